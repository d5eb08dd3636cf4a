#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace lk {

// \etc\class.conf: the console's own address ("bindip").
class ClassConf {
public:
    static constexpr int kReadBlock = 8000;
    static constexpr int kMaxAddressBytes = 31;

    enum class Result { Ok, OpenFailed, ParseFailed, NoAddress };
    struct Read_ {
        Result result = Result::NoAddress;
        QString bindText;                // the first "bindip" value, at most 31 bytes
        std::optional<quint32> bindHost; // when it parses as a dotted address
    };
    static Read_ Read(const QString& path);
    // The console message code to show for a failed read (0 when there is nothing to show).
    static int MessageFor(Result result);

    // The file of a fresh installation: the root "CLASS" and one "bindip" parameter.
    static QByteArray Render(const QString& bindAddress);
    // `document` with the "value" of its first "bindip" element set to `bindAddress`, every
    // other byte as it was. A document without that element or attribute gets it added (the
    // element as the root's first child). Nothing when the document does not parse.
    static std::optional<QByteArray> WithBindAddress(QByteArrayView document,
                                                     const QString& bindAddress);
};

} // namespace lk
