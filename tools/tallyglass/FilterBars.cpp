/*
 * Builds the filter bars. TimeRangeBox couples a preset list with two date-time edits, and
 * AlertFilterBar and SysLogFilterBar place one beside combo boxes and text fields. Each bar emits
 * applyRequested from its button or from Enter in a text field. Fields reads the current choices
 * back as raw texts and item data without parsing them. AlertFilterBar::SetFields puts such values
 * back, falling back to the first item for a value that has no item.
 */
#include "tallyglass/FilterBars.h"

#include "messaging/MessageCatalog.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tallyglass {

namespace {

// Same layout as the command line's "YYYY-MM-DD HH:MM:SS".
constexpr const char* kEditFormat = "yyyy-MM-dd HH:mm:ss";

// The object name lets the field be found by name; width is a minimum.
QLineEdit* Field(QWidget* parent, const char* name, const char* placeholder, int width) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setPlaceholderText(QString::fromUtf8(placeholder));
    edit->setClearButtonEnabled(true);
    edit->setMinimumWidth(width);
    return edit;
}

QPushButton* ApplyButton(QWidget* parent) {
    auto* button = new QPushButton(QStringLiteral("查询"), parent);
    button->setObjectName(QStringLiteral("applyFilter"));
    button->setDefault(true);
    return button;
}

} // namespace

TimeRangeBox::TimeRangeBox(QWidget* parent)
    : QWidget(parent), choice_(new QComboBox(this)), from_(new QDateTimeEdit(this)),
      to_(new QDateTimeEdit(this)) {
    choice_->setObjectName(QStringLiteral("timeRange"));
    // In the order of QuickRange.
    choice_->addItems({QStringLiteral("全部时间"), QStringLiteral("最近一小时"),
                       QStringLiteral("今天"), QStringLiteral("最近7天"),
                       QStringLiteral("自定义")});
    for (QDateTimeEdit* edit : {from_, to_}) {
        edit->setDisplayFormat(QLatin1String(kEditFormat));
        edit->setCalendarPopup(true);
    }
    from_->setObjectName(QStringLiteral("timeFrom"));
    to_->setObjectName(QStringLiteral("timeTo"));
    // The custom range starts as the whole of today, 00:00:00 to 23:59:59.
    const QDateTime now = QDateTime::currentDateTime();
    from_->setDateTime(QDateTime(now.date(), QTime(0, 0)));
    to_->setDateTime(QDateTime(now.date(), QTime(23, 59, 59)));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(choice_);
    layout->addWidget(from_);
    layout->addWidget(new QLabel(QStringLiteral("至"), this));
    layout->addWidget(to_);
    // Choosing another preset enables or disables the edits at once.
    connect(choice_, &QComboBox::currentIndexChanged, this, &TimeRangeBox::UpdateEnabled);
    // Starts on the last week, keeping today's times in the disabled edits for a later switch to
    // Custom.
    Set(QuickRange::LastWeek, from_->dateTime(), to_->dateTime());
}

// The item index is taken as the enum value, so the items above must stay in QuickRange's order.
QuickRange TimeRangeBox::Range() const {
    return QuickRange(choice_->currentIndex());
}

QDateTime TimeRangeBox::From() const {
    return from_->dateTime();
}

QDateTime TimeRangeBox::To() const {
    return to_->dateTime();
}

void TimeRangeBox::Set(QuickRange range, const QDateTime& from, const QDateTime& to) {
    choice_->setCurrentIndex(int(range));
    // An invalid time leaves its edit unchanged, so a caller can switch only the preset by passing
    // default QDateTime values.
    if (from.isValid())
        from_->setDateTime(from);
    if (to.isValid())
        to_->setDateTime(to);
    // Called directly because setCurrentIndex emits no signal when the index does not change.
    UpdateEnabled();
}

void TimeRangeBox::UpdateEnabled() {
    // The edits are editable only for Custom. For a preset they keep their last values, which
    // Fields still reads.
    const bool custom = Range() == QuickRange::Custom;
    from_->setEnabled(custom);
    to_->setEnabled(custom);
}

AlertFilterBar::AlertFilterBar(QWidget* parent)
    : QWidget(parent), range_(new TimeRangeBox(this)), severity_(new QComboBox(this)),
      src_(Field(this, "source", "来源地址或网段", 120)),
      dst_(Field(this, "destination", "目标地址或网段", 120)),
      port_(Field(this, "port", "端口", 60)), detector_(Field(this, "detector", "探测器地址", 110)),
      rule_(Field(this, "rule", "事件编号或名称", 140)), hidden_(new QComboBox(this)) {
    severity_->setObjectName(QStringLiteral("severity"));
    // Item data: the severity, -1 for all.
    severity_->addItem(QStringLiteral("全部危险程度"), -1);
    // Listed strongest first; Fields reads this data, not the index.
    severity_->addItem(QStringLiteral("严重"), 3);
    severity_->addItem(QStringLiteral("普通"), 2);
    severity_->addItem(QStringLiteral("轻微"), 1);
    severity_->addItem(QStringLiteral("未知"), 0);
    hidden_->setObjectName(QStringLiteral("hidden"));
    // The data is the HiddenState value, read back by casting.
    hidden_->addItem(QStringLiteral("过滤与否"), int(HiddenState::Any));
    hidden_->addItem(QStringLiteral("已过滤"), int(HiddenState::Hidden));
    hidden_->addItem(QStringLiteral("未过滤"), int(HiddenState::Shown));

    QPushButton* apply = ApplyButton(this);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("时间"), this), 0, 0);
    // The time range spans columns 1 to 3 above source, destination and port. Column 7 stretches
    // so that the fields stay at the left.
    grid->addWidget(range_, 0, 1, 1, 3);
    grid->addWidget(severity_, 0, 4);
    grid->addWidget(hidden_, 0, 5);
    grid->addWidget(new QLabel(QStringLiteral("条件"), this), 1, 0);
    grid->addWidget(src_, 1, 1);
    grid->addWidget(dst_, 1, 2);
    grid->addWidget(port_, 1, 3);
    grid->addWidget(detector_, 1, 4);
    grid->addWidget(rule_, 1, 5);
    grid->addWidget(apply, 1, 6);
    grid->setColumnStretch(7, 1);

    connect(apply, &QPushButton::clicked, this, &AlertFilterBar::applyRequested);
    // Enter in any text field applies the filter like the button does.
    for (QLineEdit* edit : {src_, dst_, port_, detector_, rule_})
        connect(edit, &QLineEdit::returnPressed, this, &AlertFilterBar::applyRequested);
}

AlertFilterFields AlertFilterBar::Fields() const {
    AlertFilterFields f;
    f.range = range_->Range();
    f.customFrom = range_->From();
    f.customTo = range_->To();
    // -1 when all severities are chosen.
    f.severity = severity_->currentData().toInt();
    f.src = src_->text();
    f.dst = dst_->text();
    f.port = port_->text();
    f.detector = detector_->text();
    f.ruleOrText = rule_->text();
    f.hidden = HiddenState(hidden_->currentData().toInt());
    return f;
}

void AlertFilterBar::SetFields(const AlertFilterFields& f) {
    range_->Set(f.range, f.customFrom, f.customTo);
    // findData gives -1 for a value with no item, and qMax turns that into the first item, the one
    // for all.
    severity_->setCurrentIndex(qMax(0, severity_->findData(f.severity)));
    src_->setText(f.src);
    dst_->setText(f.dst);
    port_->setText(f.port);
    detector_->setText(f.detector);
    rule_->setText(f.ruleOrText);
    hidden_->setCurrentIndex(qMax(0, hidden_->findData(int(f.hidden))));
}

SysLogFilterBar::SysLogFilterBar(QWidget* parent)
    : QWidget(parent), range_(new TimeRangeBox(this)), danger_(new QComboBox(this)),
      text_(Field(this, "text", "内容、来源或用户", 180)) {
    danger_->setObjectName(QStringLiteral("danger"));
    danger_->addItem(QStringLiteral("全部危险程度"), -1);
    // One item per catalogue entry, with its code as data, after the -1 item for all.
    for (const lk::CodedText& entry : lk::MessageCatalog::SeverityNames)
        danger_->addItem(QString::fromUtf8(entry.text), int(entry.code));
    QPushButton* apply = ApplyButton(this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("时间"), this));
    layout->addWidget(range_);
    layout->addWidget(danger_);
    layout->addWidget(text_);
    layout->addWidget(apply);
    layout->addStretch(1);
    connect(apply, &QPushButton::clicked, this, &SysLogFilterBar::applyRequested);
    connect(text_, &QLineEdit::returnPressed, this, &SysLogFilterBar::applyRequested);
}

SysLogFilterFields SysLogFilterBar::Fields() const {
    SysLogFilterFields f;
    f.range = range_->Range();
    f.customFrom = range_->From();
    f.customTo = range_->To();
    f.danger = danger_->currentData().toInt();
    f.text = text_->text();
    return f;
}

} // namespace tallyglass
