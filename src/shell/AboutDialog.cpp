/*
 * Collects host name, user, operating system and memory figures into SystemFacts, and lays them
 * out in an about box under a scaled splash picture, the version line and the credit text, with
 * one OK button that accepts the dialog.
 */
#include "shell/AboutDialog.h"

#include "platform/PhysicalMemory.h"
#include "shell/SplashScreen.h"

#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSysInfo>
#include <QVBoxLayout>

namespace lk {

SystemFacts SystemFacts::Gather() {
    SystemFacts facts;
    facts.computerName = QSysInfo::machineHostName();
    // The user name falls back from USER to LOGNAME, and when both are empty to the last component
    // of the home directory path.
    facts.userName = qEnvironmentVariable("USER", qEnvironmentVariable("LOGNAME"));
    if (facts.userName.isEmpty())
        facts.userName = QDir::home().dirName();
    // The system line reads as the product name followed by the kernel type and kernel version in
    // parentheses.
    facts.operatingSystem = QSysInfo::prettyProductName() + QStringLiteral(" (") +
                            QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion() +
                            QLatin1Char(')');
    const PhysicalMemory memory = PhysicalMemory::Read();
    facts.totalMemoryKB = memory.totalKB;
    facts.freeMemoryKB = memory.freeKB;
    return facts;
}

QString AboutDialog::MemoryLine(const QString& label, qint64 kb) {
    // A negative count, the -1 that SystemFacts uses for unknown, shows as a dash; 2048 gives the
    // label followed by "2048 KB".
    return label + (kb < 0 ? QStringLiteral("-") : QString::number(kb) + QStringLiteral(" KB"));
}

AboutDialog::AboutDialog(const SystemFacts& facts, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutDialog"));
    setWindowTitle(QStringLiteral("关于岚镜"));

    auto* picture = new QLabel(this);
    // The splash picture is scaled to 320 pixels wide, keeping its aspect ratio.
    picture->setPixmap(SplashScreen::Picture().scaledToWidth(320, Qt::SmoothTransformation));
    auto* version = new QLabel(QStringLiteral("版本号: ") + QString::fromLatin1(kVersion), this);
    version->setObjectName(QStringLiteral("LabelVersion"));
    auto* credits = new QLabel(
        QStringLiteral("This product includes software developed by the OpenSSL Project\n"
                       "for use in the OpenSSL Toolkit (http://www.openssl.org/).\n"
                       "This product includes cryptographic software written by\n"
                       "Eric Young (eay@cryptsoft.com)."),
        this);
    credits->setObjectName(QStringLiteral("LabelCredits"));

    auto* group = new QGroupBox(this);
    group->setObjectName(QStringLiteral("systemGroup"));
    auto* lines = new QVBoxLayout(group);
    const QStringList texts = {
        QStringLiteral("计算机名称: ") + facts.computerName,
        QStringLiteral("当前用户: ") + facts.userName,
        QStringLiteral("操作系统: ") + facts.operatingSystem,
        MemoryLine(QStringLiteral("物理内存总数: "), facts.totalMemoryKB),
        MemoryLine(QStringLiteral("物理内存剩余: "), facts.freeMemoryKB),
    };
    for (const QString& text : texts)
        lines->addWidget(new QLabel(text, group));

    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    // As the default button, OK also answers the Enter key, so Enter closes the box through
    // accept.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // Created without a parent; it becomes owned by the dialog's layout when addLayout takes it
    // below.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(picture, 0, Qt::AlignHCenter);
    layout->addWidget(version);
    layout->addWidget(credits);
    layout->addWidget(group);
    layout->addLayout(buttons);
}

} // namespace lk
