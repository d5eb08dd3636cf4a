#pragma once
#include "rules/files/CustomRuleText.h"

#include <QByteArray>
#include <QDialog>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;

namespace lk {

class RuleEditorWindow;

// An address range an object of the address book stands for, both ends in host byte order.
struct PickedRange {
    quint32 start = 0;
    quint32 end = 0;
};

// Opens the object picker (the address book) modally; the range of the object the operator
// picked, or nothing when none was picked.
using ObjectPicker = std::function<std::optional<PickedRange>(QWidget* parent)>;

// The source fields for a picked range: the range's first address under the narrowest of the
// dialog's masks (32, 24, 16, 8, 0) whose block holds the whole range.
struct MaskedAddress {
    QString address;
    QString mask;
};
MaskedAddress CoveringAddress(const PickedRange& range);

// The add dialog of the rule editor: writes a custom, URL filter or keyword filter rule into
// the editor's open template, on the page that matches the editor's current page.
class CustomRuleDialog : public QDialog {
    Q_OBJECT
public:
    enum Page { CustomPage = 0, UrlPage, KeywordPage };

    // `ruleKey` enciphers the rule texts; an empty picker disables the "OPX对象" button.
    CustomRuleDialog(RuleEditorWindow& editor, QByteArray ruleKey, ObjectPicker picker = {},
                     QWidget* parent = nullptr);

    // Shows the page of the editor's current page, modally (nothing on the system page).
    void Open();
    // The page choice of Open without the modal loop; false on the editor's system page.
    bool Prepare();
    int CurrentPage() const;

    // "确定": asks, then runs the generator of the shown page.
    void Confirm();
    // The generators; true when rules were added.
    bool AddCustomRule();
    bool AddUrlRule();
    bool AddKeywordRule();

    CustomRuleFields CustomFields() const;
    // "OPX对象": the picked object's range fills the source address and mask.
    void PickSourceObject();
    KeywordProtocol ChosenKeywordProtocol() const;

private:
    void BuildWidgets();
    QWidget* BuildCustomPage();
    QWidget* BuildUrlPage();
    QWidget* BuildKeywordPage();
    // Checks the ids of `count` new rules of this kind; says so when the range is used up.
    std::optional<quint32> NewIds(const AddedRuleKind& kind, int count);
    // Puts the rules into the editor's map and under the root of its page's tree.
    void AddRules(int editorPage, const AddedRuleKind& kind, quint32 firstId,
                  const QList<QByteArray>& texts, const QByteArray& msg);

    RuleEditorWindow& editor_;
    QByteArray ruleKey_;
    ObjectPicker picker_;

    QStackedWidget* pages_ = nullptr;
    QLineEdit* edSrcIP_ = nullptr;
    QComboBox* cbSrcMask_ = nullptr;
    QSpinBox* seSrcPort_ = nullptr;
    QComboBox* cbSrcChoice_ = nullptr;
    QPushButton* btnObject_ = nullptr;
    QLineEdit* edDstIP_ = nullptr;
    QComboBox* cbDstMask_ = nullptr;
    QSpinBox* seDstPort_ = nullptr;
    QComboBox* cbDstChoice_ = nullptr;
    QComboBox* cbProtocol_ = nullptr;
    QComboBox* cbLevel_ = nullptr;
    QSpinBox* seRate_ = nullptr;
    QLineEdit* edSignature_ = nullptr;
    QCheckBox* cbHex_ = nullptr;
    QLineEdit* edEventName_ = nullptr;
    QLineEdit* edURL_ = nullptr;
    QList<QRadioButton*> keywordProtocols_;
    QLineEdit* edKeyword_ = nullptr;
};

// The editor's "增加规则..." hook: reads the rule text key of the installation and opens the
// dialog on the editor.
std::function<void(RuleEditorWindow&)> CustomRuleAdder(QString appPath, ObjectPicker picker = {});

} // namespace lk
