/*
 * Validates what the operator typed as a ping target and builds the command line for the system
 * ping. Check accepts dotted IPv4 first. Text containing a colon is then read as IPv6, and
 * anything else is turned into its ASCII form and tested as a host name. PingProgram looks for
 * ping in fixed system folders. PingArguments turns an address and checked options into ping's
 * argument list.
 */
#include "netecho/PingCommand.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace netecho {

std::variant<PingTarget, QString> PingTarget::Check(const QString& typed) {
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return QStringLiteral("请输入目标地址或主机名");
    PingTarget target;
    static const QRegularExpression dotted(QStringLiteral(
        R"(^(25[0-5]|2[0-4]\d|1\d\d|[1-9]?\d)(\.(25[0-5]|2[0-4]\d|1\d\d|[1-9]?\d)){3}$)"));
    if (dotted.match(text).hasMatch()) {
        target.address = QHostAddress(text);
        return target;
    }
    // Any colon means an IPv6 attempt: a parse failure or an IPv4 result is refused here rather
    // than tried as a name.
    if (text.contains(QLatin1Char(':'))) {
        QHostAddress address;
        if (address.setAddress(text) && address.protocol() == QAbstractSocket::IPv6Protocol) {
            target.address = address;
            return target;
        }
        // The message quotes the text as typed, untrimmed.
        return QStringLiteral("'%1' 不是有效的IP地址").arg(typed);
    }
    // Transitional processing gives the ASCII (punycode) form of international names; an empty
    // result means the conversion failed and is refused below.
    const QString ascii = QString::fromLatin1(QUrl::toAce(text, QUrl::AceTransitionalProcessing));
    static const QRegularExpression name(QStringLiteral(
        R"(^(?=.{1,253}\.?$)[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?(\.[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*\.?$)"));
    // A name made of digits and dots only would be read as an address by the resolver.
    static const QRegularExpression numeric(QStringLiteral(R"(^[0-9.]+$)"));
    if (ascii.isEmpty() || !name.match(ascii).hasMatch() || numeric.match(ascii).hasMatch())
        return QStringLiteral("'%1' 不是IP地址，也不是有效的主机名").arg(typed);
    target.hostName = ascii;
    return target;
}

std::optional<QString> PingOptions::Check() const {
    if (count < 0 || count > kMaxCount)
        return QStringLiteral("次数应在 0 到 %1 之间（0 表示一直 ping 到停止）").arg(kMaxCount);
    if (intervalMs < kMinIntervalMs || intervalMs > kMaxIntervalMs)
        return QStringLiteral("间隔应在 %1 到 %2 秒之间")
            .arg(kMinIntervalMs / 1000.0)
            .arg(kMaxIntervalMs / 1000);
    if (size < 0 || size > kMaxSize)
        return QStringLiteral("数据大小应在 0 到 %1 字节之间").arg(kMaxSize);
    if (timeoutSec < 1 || timeoutSec > kMaxTimeout)
        return QStringLiteral("超时应在 1 到 %1 秒之间").arg(kMaxTimeout);
    return std::nullopt;
}

QString PingProgram() {
    // Only these folders are searched, in this order, and the first regular executable file named
    // ping wins.
    for (const char* dir : {"/usr/bin", "/bin", "/usr/sbin", "/sbin"}) {
        const QFileInfo ping(QLatin1String(dir) + QStringLiteral("/ping"));
        if (ping.isFile() && ping.isExecutable())
            return ping.filePath();
    }
    return {};
}

QStringList PingArguments(const QHostAddress& address, const PingOptions& o) {
    // -n keeps addresses numeric and -O reports each reply that misses its time. The family flag
    // follows the address, so a name resolved to IPv6 is pinged over IPv6.
    QStringList args = {QStringLiteral("-n"), QStringLiteral("-O"),
                        address.protocol() == QAbstractSocket::IPv6Protocol ? QStringLiteral("-6")
                                                                            : QStringLiteral("-4")};
    // A count of 0 adds no -c, so ping runs until it is stopped.
    if (o.count > 0)
        args << QStringLiteral("-c") << QString::number(o.count);
    // The interval is written as seconds with three decimals, so 1500 ms gives 1.500 and 200 ms
    // gives 0.200. The "--" ends the options, so the address is never read as one.
    args << QStringLiteral("-i")
         << QStringLiteral("%1.%2")
                .arg(o.intervalMs / 1000)
                .arg(o.intervalMs % 1000, 3, 10, QLatin1Char('0'))
         << QStringLiteral("-s") << QString::number(o.size) << QStringLiteral("-W")
         << QString::number(o.timeoutSec) << QStringLiteral("--") << address.toString();
    return args;
}

} // namespace netecho
