#pragma once
#include "sv/SessionRecord.h"

#include <QByteArrayView>
#include <QList>

namespace sv {

// What one read of the session log found. Offsets are byte offsets in the file.
struct SessionLogRead {
    QList<SessionRecord> records;
    qint64 headerEnd = -1;   // just after the root's start tag; -1 when it was not reached
    qint64 recordsEnd = -1;  // just after the last whole record (without one: where records
                             // would start)
    bool complete = false;   // the root element was closed
    qint64 errorOffset = -1; // where reading stopped on an error, -1 when it did not
    QString errorText;       // the XML parser's message for it
    bool empty = false;      // the document has no bytes at all

    // What could not be read, for the operator; empty when everything was. `fileSize` counts
    // the bytes left unshown.
    QString Problem(qint64 fileSize) const;
};

// Reads the session log written by the console's log writer: an 8-bit (GBK) XML document whose
// root holds one element per record. Whatever can be read is returned; a file cut in the middle
// of a record, or broken later on, keeps every whole record before that point.
class SessionLogReader {
public:
    static SessionLogRead Parse(QByteArrayView document);

    // The records after `restOffset` only: `header` is the file up to the end of the root's
    // start tag, `rest` the file from `restOffset` (the end of a whole record, or of the
    // header) on. Offsets in the result are file offsets.
    static SessionLogRead ParseFrom(QByteArrayView header, QByteArrayView rest, qint64 restOffset);
};

// A session record's "A:P" (or "[A]:P") as address and port; the port is -1 when missing or
// not a number from 0 to 65535.
std::pair<QString, int> SplitEndpoint(const QString& text);

// The text of a record the writer kept escaped ("\\" for "\", "\xNN" for a byte) as its bytes.
QByteArray UnescapeStoredRecord(const QString& text);

} // namespace sv
