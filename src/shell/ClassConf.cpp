#include "shell/ClassConf.h"

#include "messaging/Addresses.h"
#include "public/GbkText.h"
#include "public/TextUtil.h"
#include "public/XmlReader.h"

namespace lk {

ClassConf::Read_ ClassConf::Read(const QString& path) {
    Read_ out;
    bool found = false;
    XmlReader reader(
        [&](const QString& name, const XmlAttributes& attrs) {
            if (found || !SameText(name, u"bindip"))
                return;
            if (const XmlAttribute* value = FindAttribute(attrs, u"value")) {
                found = true;
                out.bindText = FromGbk(ToGbkBounded(value->value, kMaxAddressBytes));
                out.bindHost = HostFromDotted(out.bindText);
            }
        },
        kReadBlock);
    switch (reader.ParseFile(path)) {
    case XmlReader::Status::OpenFailed:
        out.result = Result::OpenFailed;
        break;
    case XmlReader::Status::ParseFailed:
        out.result = Result::ParseFailed;
        break;
    case XmlReader::Status::Ok:
        out.result = found ? Result::Ok : Result::NoAddress;
        break;
    }
    return out;
}

int ClassConf::MessageFor(Result result) {
    switch (result) {
    case Result::OpenFailed:
        return 21; // "打开文件错误"
    case Result::ParseFailed:
        return 16; // "读取注册表错误"
    default:
        return 0;
    }
}

} // namespace lk
