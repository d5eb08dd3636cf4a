#pragma once
#include "public/XmlError.h"
#include "public/XmlReader.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace lk {

// Expat reader with the error reporting of the DOM wrapper: every failure raises XmlError.
// Use: Initialize(), SetFile() or SetBuffer(), Parse().
class ExpatParser {
public:
    enum class SourceKind { File = 1, Memory = 2 };
    static constexpr qsizetype kBlockSize = 2047;

    explicit ExpatParser(StartElementHandler handler = {});
    ~ExpatParser();

    void SetHandler(StartElementHandler handler);

    // Creates the parser; failure raises XmlError "初使化XML解析器错误".
    void Initialize();

    void SetFile(const QString& path); // source kind 1
    void SetBuffer(QByteArray data);   // source kind 2
    SourceKind Kind() const { return kind_; }

    // Parses the source (initialising first if needed). A file is read in blocks of 2047 bytes;
    // a memory buffer is one block. A parse error raises XmlError "解析失败" with Expat's line
    // and column; a file that cannot be opened raises the current error as it stands.
    void Parse();

    // The current error: its message is the text of the last step that could fail.
    const XmlError& Error() const { return error_; }

private:
    StartElementHandler handler_;
    std::unique_ptr<XmlReader> xml_;
    QString fileName_;
    QByteArray buffer_;
    SourceKind kind_ = SourceKind::File;
    XmlError error_;
};

} // namespace lk
