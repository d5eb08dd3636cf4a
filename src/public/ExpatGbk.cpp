/*
 * Installs an Expat unknown-encoding handler. For GBK names, the handler fills Expat's 256-entry
 * byte map and hands Expat a Qt decoder for the two-byte sequences. Expat then holds the decoder
 * through the data pointer and frees it through Release.
 */
#include "public/ExpatGbk.h"

#include "public/TextUtil.h"

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <memory>

namespace lk {

namespace {

// Names are compared with SameText against this list; any other encoding name makes the handler
// report failure.
constexpr const char* kGbkNames[] = {"GBK", "GB2312", "CP936", "windows-936"};

// The character of one complete byte sequence, or -1 when GBK does not define it.
int Decode(QStringDecoder& decoder, QByteArrayView bytes) {
    const QString text = decoder.decode(bytes);
    // Anything other than exactly one 16-bit character gives -1, for example an unassigned pair
    // that decodes to U+FFFD, or a character outside the basic plane.
    if (text.size() != 1 || text[0] == QChar::ReplacementCharacter || text[0].isSurrogate())
        return -1;
    return text[0].unicode();
}

int XMLCALL ConvertDoubleByte(void* data, const char* s) {
    return Decode(*static_cast<QStringDecoder*>(data), QByteArrayView(s, 2));
}

void XMLCALL Release(void* data) {
    delete static_cast<QStringDecoder*>(data);
}

int XMLCALL UnknownEncoding(void*, const XML_Char* name, XML_Encoding* info) {
    bool known = false;
    for (const char* gbk : kGbkNames)
        known = known || SameText(QByteArrayView(name), QByteArrayView(gbk));
    if (!known)
        return XML_STATUS_ERROR;

    // Stateless decoding makes each two-byte call independent of earlier calls.
    auto decoder = std::make_unique<QStringDecoder>("GBK", QStringConverter::Flag::Stateless);
    if (!decoder->isValid())
        return XML_STATUS_ERROR;
    // In the map, a value 0-127 is the byte's own character, and -2 marks a byte that starts a
    // two-byte sequence.
    for (int b = 0; b < 0x80; ++b)
        info->map[b] = b;
    for (int b = 0x81; b <= 0xFE; ++b)
        info->map[b] = -2;
    // 80 and FF are single bytes that the code page may or may not assign.
    for (const int b : {0x80, 0xFF}) {
        const char byte = char(b);
        // A single byte that the decoder maps to no character gets -1.
        info->map[b] = Decode(*decoder, QByteArrayView(&byte, 1));
    }
    info->convert = &ConvertDoubleByte;
    info->release = &Release;
    // Ownership passes to Expat here; on an early return above, the unique_ptr frees the decoder
    // instead.
    info->data = decoder.release();
    return XML_STATUS_OK;
}

} // namespace

void InstallGbkEncoding(XML_Parser parser) {
    XML_SetUnknownEncodingHandler(parser, &UnknownEncoding, nullptr);
}

} // namespace lk
