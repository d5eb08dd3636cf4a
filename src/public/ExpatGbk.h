#pragma once
#include <expat.h>

namespace lk {

// Lets `parser` read 8-bit documents that declare the encoding "GBK" (also "GB2312", "CP936"
// and "windows-936"): single bytes 00-7F stand for themselves, 81-FE start a double-byte
// character decoded through Qt's GBK converter. Must be called before parsing starts; it stays
// in force across XML_ParserReset.
void InstallGbkEncoding(XML_Parser parser);

} // namespace lk
