#pragma once
#include "alerts/AddressBook.h"

#include <QDialog>
#include <QStringList>
#include <optional>

class QLineEdit;
class QPlainTextEdit;

namespace lk {

// What the node dialog checks on "确定", in this order, and the field a refusal focuses.
struct NodeInputCheck {
    enum class Field { None, Name, Start };
    QString message; // empty: accepted
    Field focus = Field::None;
};

// `treeNames`: the texts of every node in the editor's tree; `selectedName`: the selected
// node's text, if a node is selected. Addresses in host byte order.
NodeInputCheck CheckNodeInput(const QString& name, quint32 start, quint32 end,
                              const QStringList& treeNames,
                              const std::optional<QString>& selectedName);

// The dialog that names a node of the address book and gives it one address range.
class AddressNodeDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxName = 15;
    static constexpr int kMaxLocation = 128;

    AddressNodeDialog(const AddressNode& node, QStringList treeNames,
                      std::optional<QString> selectedName, QWidget* parent = nullptr);

    // The node with what was entered (after OK).
    const AddressNode& Node() const { return node_; }
    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AddressNode node_;
    QStringList treeNames_;
    std::optional<QString> selectedName_;
    QLineEdit* name_;
    QLineEdit* start_;
    QLineEdit* end_;
    QPlainTextEdit* location_;
};

// A dotted address field's value (host byte order); a text that is no address counts as 0.
quint32 AddressFieldValue(const QString& text);

} // namespace lk
