/*
 * Wraps a Xerces-C DOM parser. DomParser starts the library, parses a file or a memory buffer into
 * a document, exposes its root as DomNode handles and serializes the document back to bytes or a
 * file. A DomErrorReporter, set as the parser's error handler, records the first error of each
 * parse, and Parse turns it into a thrown XmlError. Before each step that can fail, error_ is set
 * to that step's message so a bare throw carries it. The parser owns the documents, so DomNode
 * handles and Document() become invalid at the next Parse or on destruction.
 */
#include "public/DomParser.h"

#include "public/GbkText.h"

#include <QSaveFile>
#include <QtEndian>
#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLException.hpp>

using namespace xercesc;

namespace lk {

namespace {

const QString kInitText = QStringLiteral("初使化XML解析器错误");
const QString kParseText = QStringLiteral("解析失败");
const QString kSaveText = QStringLiteral("保存文件失败");
// The security manager caps the entity expansions one document may cause; going past this count
// fails the parse.
constexpr XMLSize_t kEntityExpansionLimit = 10000;

// A null pointer, such as a missing encoding declaration, gives an empty string; otherwise the
// 16-bit text is read up to its NUL.
QString FromXml(const XMLCh* text) {
    if (!text)
        return {};
    return QString::fromUtf16(text);
}

// A NUL-terminated copy of a QString in the library's character type.
std::u16string ToXml(const QString& text) {
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
}

} // namespace

// Records the first error or fatal error of a parse with its position; warnings are ignored.
// It does not throw through the library: the parser raises the recorded error after the parse.
class DomErrorReporter : public ErrorHandler {
public:
    void warning(const SAXParseException&) override {}
    void error(const SAXParseException& e) override { Record(e); }
    void fatalError(const SAXParseException& e) override { Record(e); }
    void resetErrors() override { failed_ = false; }

    bool Failed() const { return failed_; }
    const XmlError& Error() const { return error_; }

private:
    // Only the first problem is kept, so the reported position is that of the earliest error.
    // Later errors of the same parse are dropped.
    void Record(const SAXParseException& e) {
        if (failed_)
            return;
        failed_ = true;
        error_ = XmlError(FromXml(e.getMessage()), qint64(e.getLineNumber()),
                          qint64(e.getColumnNumber()));
    }
    bool failed_ = false;
    XmlError error_;
};

QString DomNode::Name() const {
    // A null handle gives an empty name instead of failing.
    return node_ ? FromXml(node_->getNodeName()) : QString();
}

DOMElement* DomNode::Element() const {
    // Text, comment and other non-element nodes give nullptr, so the attribute methods return
    // nothing or false for them.
    if (!node_ || node_->getNodeType() != DOMNode::ELEMENT_NODE)
        return nullptr;
    return static_cast<DOMElement*>(node_);
}

QList<DomNode> DomNode::ChildElements(const QString& name) const {
    QList<DomNode> children;
    if (!node_)
        return children;
    // Only direct children are visited, not deeper descendants. An empty name matches every
    // element.
    for (DOMNode* c = node_->getFirstChild(); c; c = c->getNextSibling()) {
        if (c->getNodeType() != DOMNode::ELEMENT_NODE)
            continue;
        if (name.isEmpty() || FromXml(c->getNodeName()).compare(name, Qt::CaseInsensitive) == 0)
            children.append(DomNode(c));
    }
    return children;
}

DomNode DomNode::FirstChildElement(const QString& name) const {
    // Builds the whole filtered list and takes its first entry; no match gives a null DomNode.
    const QList<DomNode> children = ChildElements(name);
    return children.isEmpty() ? DomNode() : children.first();
}

std::optional<QString> DomNode::Attribute(const QString& name) const {
    DOMElement* element = Element();
    if (!element)
        return std::nullopt;
    const std::u16string key = ToXml(name);
    // Looking up the attribute node tells a missing attribute apart from one whose value is empty.
    const DOMAttr* attr = element->getAttributeNode(key.c_str());
    if (!attr)
        return std::nullopt;
    return FromXml(attr->getValue());
}

bool DomNode::SetAttribute(const QString& name, const QString& value) {
    DOMElement* element = Element();
    if (!element)
        return false;
    // A DOMException, for example for a name the DOM rejects, is reported as false.
    try {
        element->setAttribute(ToXml(name).c_str(), ToXml(value).c_str());
    } catch (const DOMException&) {
        return false;
    }
    return true;
}

DomParser::DomParser() = default;

DomParser::~DomParser() {
    // The parser owns the document and must go before the library stops.
    parser_.reset();
    // The reporter and the security manager go after the parser, which holds raw pointers to both.
    reporter_.reset();
    security_.reset();
    // The library is stopped only if this object started it.
    if (platformStarted_)
        XMLPlatformUtils::Terminate();
}

void DomParser::Initialize() {
    // The message is set first, so every throw below carries it. An already created parser returns
    // early and leaves this message in place.
    error_ = XmlError(kInitText);
    if (parser_)
        return;
    try {
        // The flag keeps a retry after a partly failed Initialize from starting the library a
        // second time.
        if (!platformStarted_) {
            XMLPlatformUtils::Initialize();
            platformStarted_ = true;
        }
        security_ = std::make_unique<SecurityManager>();
        security_->setEntityExpansionLimit(kEntityExpansionLimit);
        auto parser = std::make_unique<XercesDOMParser>();
        parser->setValidationScheme(XercesDOMParser::Val_Never);
        parser->setDoNamespaces(false);
        parser->setDoSchema(false);
        parser->setValidationSchemaFullChecking(false);
        parser->setLoadExternalDTD(false);
        parser->setCreateEntityReferenceNodes(false);
        // A document never makes the parser read other files or expand entities without end.
        parser->setDisableDefaultEntityResolution(true);
        // The parser keeps only a pointer, so security_ owns the manager for the parser's
        // lifetime.
        parser->setSecurityManager(security_.get());
        reporter_ = std::make_unique<DomErrorReporter>();
        parser->setErrorHandler(reporter_.get());
        // parser_ is set only after every setting succeeded, so a failed Initialize leaves it null
        // and the next Parse tries again.
        parser_ = std::move(parser);
    } catch (const XMLException&) {
        throw XmlError(kInitText);
    } catch (const OutOfMemoryException&) {
        throw XmlError(kInitText);
    }
}

void DomParser::SetFile(const QString& path) {
    fileName_ = path;
    kind_ = SourceKind::File;
}

void DomParser::SetBuffer(QByteArray data) {
    buffer_ = std::move(data);
    kind_ = SourceKind::Memory;
}

void DomParser::Parse() {
    // Parse initialises on demand, so calling Initialize first is optional.
    if (!parser_)
        Initialize();
    error_ = XmlError(kParseText);
    document_ = nullptr;
    root_ = nullptr;
    parser_->resetDocumentPool(); // frees the documents of earlier parses
    // Clears the previous parse's flag so an old error is not reported for this parse.
    reporter_->resetErrors();
    try {
        if (kind_ == SourceKind::File) {
            parser_->parse(ToXml(fileName_).c_str());
        } else {
            // The last argument tells the source not to take ownership of the bytes, so buffer_
            // must stay unchanged during the parse. "prodInfo" names the buffer in the parser's
            // messages.
            MemBufInputSource source(reinterpret_cast<const XMLByte*>(buffer_.constData()),
                                     XMLSize_t(buffer_.size()), "prodInfo", false);
            parser_->parse(source);
        }
    } catch (const XMLException& e) {
        // An XMLException supplies only a source line, so the error has no column.
        error_ = XmlError(FromXml(e.getMessage()), qint64(e.getSrcLine()));
        throw error_;
    } catch (const DOMException& e) {
        error_ = XmlError(FromXml(e.getMessage()));
        throw error_;
    } catch (const OutOfMemoryException&) {
        // Out of memory is raised with the generic parse message and no position.
        throw error_;
    }
    // Errors passed to the handler do not throw out of parse(); they are checked here.
    if (reporter_->Failed()) {
        error_ = reporter_->Error();
        throw error_;
    }
    document_ = parser_->getDocument();
    root_ = document_ ? document_->getDocumentElement() : nullptr;
    // A document without a root element fails with the generic parse message.
    if (!root_)
        throw error_;
}

DomNode DomParser::Root() const {
    return DomNode(root_);
}

QByteArray DomParser::SavedBytes() {
    // The save message is set first; every failure below throws it.
    error_ = XmlError(kSaveText);
    if (!document_ || !root_)
        throw error_;
    // The encoding comes from the document's XML declaration; a document without one is saved as
    // ASCII.
    QString encoding = FromXml(document_->getXmlEncoding());
    if (encoding.isEmpty())
        encoding = QStringLiteral("ASCII");

    static const XMLCh kLs[] = {u'L', u'S', 0};
    // "LS" asks the registry for an implementation with load-and-save support, which can create
    // serializers.
    DOMImplementation* impl = DOMImplementationRegistry::getDOMImplementation(kLs);
    if (!impl)
        throw error_;
    DOMLSSerializer* writer = static_cast<DOMImplementationLS*>(impl)->createLSSerializer();
    QString body;
    try {
        // Only the root element is serialized, so a fresh declaration is put in front below. The
        // returned string belongs to the caller and is released once copied.
        XMLCh* text = writer->writeToString(root_);
        body = FromXml(text);
        XMLString::release(&text);
    } catch (...) {
        // The serializer is released on both the failure and the success path.
        writer->release();
        throw error_;
    }
    writer->release();

    // UTF-16 output is the byte-order mark FF FE, then each UTF-16 unit as two little-endian
    // bytes: 2 + 2 × size bytes in all.
    if (encoding.compare(u"UTF-16", Qt::CaseInsensitive) == 0) {
        const QString text = QStringLiteral("<?xml version='1.0' encoding='utf-16'?>") + body;
        QByteArray bytes(2 + text.size() * 2, Qt::Uninitialized);
        bytes[0] = char(0xFF);
        bytes[1] = char(0xFE);
        qToLittleEndian<quint16>(text.utf16(), text.size(), bytes.data() + 2);
        return bytes;
    }
    if (encoding.compare(u"UTF-8", Qt::CaseInsensitive) == 0)
        return "<?xml version='1.0' encoding='utf-8'?>" + body.toUtf8();
    if (encoding.compare(u"ASCII", Qt::CaseInsensitive) == 0) {
        // An "ascii" document read back must hold ASCII only; anything else cannot be saved
        // under that declaration without being changed.
        for (QChar c : body) {
            // Any character at or above 0x80 makes the save fail.
            if (c.unicode() >= 0x80)
                throw error_;
        }
        // The body is pure ASCII at this point, so the GBK conversion writes the same bytes.
        return "<?xml version='1.0' encoding='ascii'?>" + ToGbk(body);
    }
    // Any other declared encoding, GBK included, cannot be saved.
    throw error_;
}

void DomParser::Save(const QString& path) {
    const QByteArray bytes = SavedBytes();
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw XmlError(kSaveText);
}

} // namespace lk
