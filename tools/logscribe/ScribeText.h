#pragma once
#include <QByteArray>
#include <QByteArrayView>

namespace scribe {

// True when `record` (GBK text) is a well-formed XML fragment: elements, text, comments,
// character and predefined entity references, nothing that belongs only to a whole document.
bool IsWellFormedFragment(QByteArrayView record);

// True when `document` (GBK text) is a well-formed XML document.
bool IsWellFormedDocument(QByteArrayView document);

// `record` as element text that keeps every byte recoverable: markup characters become
// entities, a backslash becomes "\\", and bytes that cannot stand in XML text (control
// characters, broken or undefined double-byte characters) become "\xNN".
QByteArray EscapeRecord(QByteArrayView record);

// True when `tag` is "<NAME>" (open) or "</NAME>" (close) with a plain XML name.
bool IsPlainTag(QByteArrayView tag, bool closing);
// True when `comment` is one well-formed XML comment.
bool IsComment(QByteArrayView comment);

} // namespace scribe
