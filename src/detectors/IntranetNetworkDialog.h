#pragma once
#include "detectors/params/IntranetParameters.h"

#include <QDialog>
#include <vector>

class QLineEdit;
class QPushButton;

namespace lk {

// Asks for one network (address and mask) of an intranet detector's list and checks it
// against the other rows of that list before it is taken.
class IntranetNetworkDialog : public QDialog {
    Q_OBJECT
public:
    // `editedRow` is the row being edited (prefilled from it), or -1 to add a network.
    IntranetNetworkDialog(const std::vector<IntranetNetwork>& list, int editedRow,
                          QWidget* parent = nullptr);

    IntranetNetwork Network() const;
    void SetNetwork(const IntranetNetwork& network);

    // "确定": the checks; the dialog closes accepted only when they pass.
    void AcceptIfValid();

    QLineEdit* Address() const { return address_; }
    QLineEdit* Mask() const { return mask_; }

    // A line edit that takes a dotted IPv4 address.
    static QLineEdit* MakeAddressEdit(const QString& name, QWidget* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<IntranetNetwork> list_;
    int editedRow_;
    QLineEdit* address_;
    QLineEdit* mask_;
};

} // namespace lk
