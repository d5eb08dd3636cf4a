#pragma once
#include <QByteArray>
#include <QByteArrayView>

namespace lk {

// One request on the installation's local socket, from a second start of the console or
// from the parameter set-up tool to the running console.
//
// On the wire: a 32-bit big-endian body length L (1..kMaxBody), then the body. Its first
// byte is the operation: 1 = raise the window (L = 1); 2 = copy-data record (L >= 5): a
// 32-bit big-endian record kind (0..3) followed by the record's bytes.
struct LocalFrame {
    enum class Op : quint8 { Raise = 1, CopyData = 2 };

    static constexpr qsizetype kHeaderSize = 4;
    static constexpr qsizetype kMaxBody = 1 << 20;
    static constexpr int kMaxKind = 3;

    Op op = Op::Raise;
    int kind = 0;
    QByteArray bytes;

    static QByteArray EncodeRaise();
    // Empty when the kind is outside 0..kMaxKind or the record does not fit a frame.
    static QByteArray EncodeCopyData(int kind, QByteArrayView bytes);
};

} // namespace lk
