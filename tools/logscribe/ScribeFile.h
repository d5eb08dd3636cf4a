#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace scribe {

// One session log file: an 8-bit (GBK) XML document made of a declaration, the description
// comment, the root element and one record per line inside it. Appends write in place over
// the closing tag and are flushed to disk before the committed length in the side file
// "<path>.commit" moves on; a file left broken by a crash in the middle of an append is cut
// back to its last committed length when it is next opened, so earlier records survive. A
// file that cannot be repaired is moved aside (never deleted) and a new one started.
class ScribeFile {
public:
    enum class Mode { Fresh = 1, Keep = 2 };

    void Initialize(const QString& path, int mode);
    // "<NAME>" and "</NAME>"; anything else keeps "<root>"/"</root>".
    void SetRoot(QByteArrayView openTag, QByteArrayView closeTag);
    // One XML comment; anything else is kept as comment text with its dashes broken up.
    void SetDescribe(QByteArrayView comment);

    // Creates the file or repairs it; later calls do nothing once it is ready.
    bool Prepare();
    // Appends a record; a record that is not a well-formed fragment is stored escaped inside
    // <malformedrecord>.
    bool Append(QByteArrayView record);
    // Empties the log (the header and an empty root stay).
    bool Clear();

    const QString& Path() const { return path_; }
    QString CommitPath() const { return path_ + QStringLiteral(".commit"); }

private:
    QByteArray Header() const;
    QByteArray Tail() const;
    bool WriteFresh();
    bool WriteCommit(qint64 length);
    qint64 ReadCommit() const;
    bool Repair(const QByteArray& content);
    bool MoveAside();

    QString path_;
    Mode mode_ = Mode::Keep;
    QByteArray open_ = "<root>";
    QByteArray close_ = "</root>";
    QByteArray describe_;
    bool ready_ = false;
    qint64 end_ = 0; // where the closing tag starts
};

} // namespace scribe
