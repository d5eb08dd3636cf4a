/*
 * Builds the modal dialog that collects a TCP session pattern and a recording time, then hands
 * them to the shared SessionRecorder. The constructor creates each field with its range and
 * default. SetTarget names the detector in both the caption and the recorder, and StartRecording
 * sends to whatever target the recorder holds, so SetTarget should come first. "确定" runs
 * StartRecording, which builds a SessionPattern through Pattern and starts the recorder only when
 * both addresses parse. The event filter keeps focus off the read-only bandwidth warning.
 */
#include "detectors/SessionRecordingDialog.h"

#include "detectors/DetectorConsole.h"
#include "messaging/Addresses.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

namespace lk {

namespace {
const char* const kBandwidthWarning =
    "TCP SESSION 记录会把探测器看到的会话内容通过网络传回控制台，占用探测器与控制台之间的带宽。"
    "\r\n请尽量缩小地址和端口的范围，并设置合适的记录时间。";

QLineEdit* AddressEdit(const char* name) {
    auto* edit = new QLineEdit(QStringLiteral("0.0.0.0"));
    edit->setObjectName(QString::fromLatin1(name));
    static const QRegularExpression dotted(
        QStringLiteral("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$"));
    edit->setValidator(new QRegularExpressionValidator(dotted, edit));
    return edit;
}

QSpinBox* SpinEdit(const char* name, int low, int high, int value) {
    auto* spin = new QSpinBox;
    spin->setObjectName(QString::fromLatin1(name));
    spin->setRange(low, high);
    spin->setValue(value);
    return spin;
}

// The address in its canonical dotted form, or nothing.
std::optional<QString> Dotted(const QLineEdit* edit) {
    // The text is trimmed and passed through its numeric value, so the pattern carries the form
    // DottedFromHost writes rather than the text as typed.
    const std::optional<quint32> host = HostFromDotted(edit->text().trimmed());
    if (!host)
        return std::nullopt;
    return DottedFromHost(*host);
}
} // namespace

SessionRecordingDialog::SessionRecordingDialog(SessionRecorder& recorder, DetectorConsole& console,
                                               QWidget* parent)
    : QDialog(parent), recorder_(recorder), console_(console), source_(AddressEdit("sourceEdit")),
      sourcePort_(SpinEdit("sourcePortSpin", 0, 65535, 0)),
      destination_(AddressEdit("destinationEdit")),
      destinationPort_(SpinEdit("destinationPortSpin", 1, 65535, 1)),
      seconds_(SpinEdit("secondsSpin", 0, SessionRecorder::kMaxSeconds, kDefaultSeconds)),
      memo_(new QPlainTextEdit), ok_(new QPushButton(QStringLiteral("确定"))) {
    setObjectName(QStringLiteral("SessionRecordingDialog"));
    setWindowTitle(QStringLiteral("TCP SESSION 记录"));
    setModal(true);

    memo_->setObjectName(QStringLiteral("bandwidthWarning"));
    memo_->setPlainText(QString::fromUtf8(kBandwidthWarning));
    memo_->setReadOnly(true);
    memo_->setContextMenuPolicy(Qt::NoContextMenu);
    // The filter lets eventFilter see focus entering the warning and move it on.
    memo_->installEventFilter(this);

    auto* time = new QHBoxLayout;
    time->addWidget(seconds_);
    time->addWidget(new QLabel(QStringLiteral("秒")));
    time->addWidget(new QLabel(QStringLiteral("(0-99999)")));

    auto* page = new QGroupBox(QStringLiteral("TCP SESSION 参数"));
    auto* form = new QFormLayout(page);
    form->addRow(QStringLiteral("源地址"), source_);
    form->addRow(QStringLiteral("源端口"), sourcePort_);
    form->addRow(QStringLiteral("目的地址"), destination_);
    form->addRow(QStringLiteral("目的端口"), destinationPort_);
    form->addRow(QStringLiteral("记录时间"), time);
    form->addRow(memo_);

    auto* buttons = new QDialogButtonBox;
    ok_->setObjectName(QStringLiteral("btnOk"));
    ok_->setDefault(true);
    auto* quit = new QPushButton(QStringLiteral("退出"));
    quit->setObjectName(QStringLiteral("btnExit"));
    auto* help = new QPushButton(QStringLiteral("帮助"));
    help->setObjectName(QStringLiteral("btnHelp"));
    // "确定" uses ActionRole and is connected only to StartRecording, so a start leaves the dialog
    // open.
    buttons->addButton(ok_, QDialogButtonBox::ActionRole);
    buttons->addButton(quit, QDialogButtonBox::RejectRole);
    buttons->addButton(help, QDialogButtonBox::HelpRole);
    connect(ok_, &QPushButton::clicked, this, [this] { StartRecording(); });
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] { console_.ShowHelpTopic(kHelpTopic); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(page);
    layout->addWidget(buttons);
}

void SessionRecordingDialog::SetTarget(quint32 netAddress) {
    recorder_.SetTarget(netAddress);
    setWindowTitle(QStringLiteral("TCP SESSION记录 - [ ") + DottedFromNet(netAddress) +
                   QStringLiteral(" ]"));
}

std::optional<SessionPattern> SessionRecordingDialog::Pattern() const {
    const std::optional<QString> source = Dotted(source_);
    const std::optional<QString> destination = Dotted(destination_);
    if (!source || !destination)
        return std::nullopt;
    return SessionPattern{*source, sourcePort_->value(), *destination, destinationPort_->value()};
}

bool SessionRecordingDialog::StartRecording() {
    const std::optional<SessionPattern> pattern = Pattern();
    if (!pattern) {
        (Dotted(source_) ? destination_ : source_)->setFocus();
        return false;
    }
    // Start stops and replaces any recording already running on this recorder before it sends the
    // new one.
    recorder_.Start(*pattern, seconds_->value());
    return true;
}

bool SessionRecordingDialog::eventFilter(QObject* watched, QEvent* e) {
    // The warning is only read: entering it moves on to "确定".
    if (watched == memo_ && e->type() == QEvent::FocusIn)
        ok_->setFocus();
    // The base result is returned unchanged, so the focus event still reaches the warning; "确定"
    // only takes the focus.
    return QDialog::eventFilter(watched, e);
}

} // namespace lk
