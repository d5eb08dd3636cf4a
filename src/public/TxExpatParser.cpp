#include "public/TxExpatParser.h"

#include <new>
#include <utility>

namespace lk {

TxExpatParser::TxExpatParser(StartElementHandler handler) : handler_(std::move(handler)) {}

TxExpatParser::~TxExpatParser() = default;

void TxExpatParser::SetHandler(StartElementHandler handler) {
    handler_ = std::move(handler);
    if (xml_)
        xml_->SetHandler(handler_);
}

void TxExpatParser::Initialize() {
    error_ = TxXMLError(QStringLiteral("初使化XML解析器错误"));
    try {
        xml_ = std::make_unique<TxXML>(handler_, kBlockSize);
    } catch (const std::bad_alloc&) {
        throw error_;
    }
}

void TxExpatParser::SetFile(const QString& path) {
    fileName_ = path;
    kind_ = SourceKind::File;
}

void TxExpatParser::SetBuffer(QByteArray data) {
    buffer_ = std::move(data);
    kind_ = SourceKind::Memory;
}

void TxExpatParser::Parse() {
    if (!xml_)
        Initialize();
    const TxXML::Status status =
        kind_ == SourceKind::File ? xml_->ParseFile(fileName_) : xml_->ParseBuffer(buffer_);
    if (status == TxXML::Status::Ok)
        return;
    if (status == TxXML::Status::OpenFailed)
        throw error_;
    // A memory buffer is fed as one block, so its columns need no correction for bytes fed
    // before it: both kinds report Expat's position as it is.
    const TxXMLError& e = xml_->Error();
    error_ = TxXMLError(QStringLiteral("解析失败"), e.Line(), e.Column(), e.Offset());
    throw error_;
}

} // namespace lk
