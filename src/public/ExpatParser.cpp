#include "public/ExpatParser.h"

#include <new>
#include <utility>

namespace lk {

ExpatParser::ExpatParser(StartElementHandler handler) : handler_(std::move(handler)) {}

ExpatParser::~ExpatParser() = default;

void ExpatParser::SetHandler(StartElementHandler handler) {
    handler_ = std::move(handler);
    if (xml_)
        xml_->SetHandler(handler_);
}

void ExpatParser::Initialize() {
    error_ = XmlError(QStringLiteral("初使化XML解析器错误"));
    try {
        xml_ = std::make_unique<XmlReader>(handler_, kBlockSize);
    } catch (const std::bad_alloc&) {
        throw error_;
    }
}

void ExpatParser::SetFile(const QString& path) {
    fileName_ = path;
    kind_ = SourceKind::File;
}

void ExpatParser::SetBuffer(QByteArray data) {
    buffer_ = std::move(data);
    kind_ = SourceKind::Memory;
}

void ExpatParser::Parse() {
    if (!xml_)
        Initialize();
    const XmlReader::Status status =
        kind_ == SourceKind::File ? xml_->ParseFile(fileName_) : xml_->ParseBuffer(buffer_);
    if (status == XmlReader::Status::Ok)
        return;
    if (status == XmlReader::Status::OpenFailed)
        throw error_;
    // A memory buffer is fed as one block, so its columns need no correction for bytes fed
    // before it: both kinds report Expat's position as it is.
    const XmlError& e = xml_->Error();
    error_ = XmlError(QStringLiteral("解析失败"), e.Line(), e.Column(), e.Offset());
    throw error_;
}

} // namespace lk
