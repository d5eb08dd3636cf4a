#pragma once
#include "public/XmlError.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include <xercesc/util/XercesDefs.hpp>

XERCES_CPP_NAMESPACE_BEGIN
class DOMDocument;
class DOMElement;
class DOMNode;
class SecurityManager;
class XercesDOMParser;
XERCES_CPP_NAMESPACE_END

namespace lk {

class DomErrorReporter;

// A thin handle on one node of a parsed document; valid while its parser lives.
class DomNode {
public:
    DomNode() = default;
    explicit DomNode(xercesc::DOMNode* node) : node_(node) {}

    bool IsNull() const { return node_ == nullptr; }
    QString Name() const;
    // The child elements, all of them or those with this name (letter case ignored).
    QList<DomNode> ChildElements(const QString& name = {}) const;
    DomNode FirstChildElement(const QString& name) const;
    // An attribute's value; nothing when the node has no such attribute.
    std::optional<QString> Attribute(const QString& name) const;
    // Sets (or creates) an attribute; false when the node is not an element.
    bool SetAttribute(const QString& name, const QString& value);
    xercesc::DOMNode* Node() const { return node_; }

private:
    xercesc::DOMElement* Element() const;
    xercesc::DOMNode* node_ = nullptr;
};

// DOM reading and writing of a whole document over Xerces-C. Use: Initialize(), SetFile() or
// SetBuffer(), Parse(), then Root(); optionally Save(). Every failure raises XmlError.
class DomParser {
public:
    enum class SourceKind { File = 1, Memory = 2 };

    DomParser();
    ~DomParser();
    DomParser(const DomParser&) = delete;
    DomParser& operator=(const DomParser&) = delete;

    // Starts the library and creates a non-validating parser ("初使化XML解析器错误").
    void Initialize();
    void SetFile(const QString& path);
    void SetBuffer(QByteArray data);
    SourceKind Kind() const { return kind_; }

    // Parses the source; an error raises XmlError with the parser's line, column and message.
    void Parse();
    // Writes the document: UTF-16 with its byte-order mark when the document declares UTF-16,
    // otherwise 8-bit text under the declaration of its encoding ("保存文件失败").
    void Save(const QString& path);
    // The bytes Save writes.
    QByteArray SavedBytes();

    xercesc::DOMDocument* Document() const { return document_; }
    DomNode Root() const;
    const XmlError& Error() const { return error_; }

private:
    std::unique_ptr<xercesc::XercesDOMParser> parser_;
    std::unique_ptr<DomErrorReporter> reporter_;
    std::unique_ptr<xercesc::SecurityManager> security_;
    QString fileName_;
    QByteArray buffer_;
    XmlError error_;
    SourceKind kind_ = SourceKind::File;
    xercesc::DOMDocument* document_ = nullptr;
    xercesc::DOMElement* root_ = nullptr;
    bool platformStarted_ = false;
};

} // namespace lk
