#pragma once
#include <QtGlobal>
#include <array>
#include <span>
#include <string>
#include <string_view>

namespace lk {

// Reads "\r\n"-ended lines from a text without copying it.
class LineReader {
public:
    explicit LineReader(std::string_view text) : text_(text) {}
    // The bytes up to the next "\r\n" (excluded); the position moves past the "\r\n".
    // A last line without "\r\n" is returned as it is; at the end of the text the result is empty.
    std::string_view ReadLine();
    bool AtEnd() const { return pos_ >= text_.size(); }

private:
    std::string_view text_;
    size_t pos_ = 0;
};

// The line and value splitter shared by headers and bodies: a body is "key:value" lines whose
// values are taken by position; the keys are informative only.
class ValueSplitter {
public:
    static constexpr int kMaxLines = 50;

    virtual ~ValueSplitter() = default;

    // The text is not copied: it must outlive the parse. It ends at its first NUL byte.
    virtual void SetText(const char* text);
    void SetText(std::string_view text);

    // Cuts the text into lines (stopping at the first empty line or after 50 lines).
    int SplitLines();
    // For lines 0..count-1: the text after the first ':' goes to values[i]. A line without ':'
    // ends the values (later lines are not read). A value of `limit` bytes or more throws
    // MessageError "解码头部错误". Slots that no line fills are left as they are.
    void SplitValues(std::span<std::string> values, int count, size_t limit);

    int LineCount() const { return lineCount_; }
    std::string_view Line(int i) const { return lines_[size_t(i)]; }

    // Decimal conversion of every received number: leading white space, one optional sign,
    // digits up to the first non-digit accumulated modulo 2^32; '-' negates.
    static quint32 ToNumber(std::string_view text);
    static qint32 ToSigned(std::string_view text) { return qint32(ToNumber(text)); }

protected:
    std::string_view text_;

private:
    std::array<std::string_view, kMaxLines> lines_{};
    int lineCount_ = 0;
};

// Slots for the values of one received body, emptied before each use.
class BodyValues {
public:
    BodyValues();
    // Empties the slots, then splits `body` into at most `lines` values.
    void Split(const char* body, int lines, size_t limit);
    const std::string& operator[](int i) const { return values_[size_t(i)]; }
    quint32 Number(int i) const { return ValueSplitter::ToNumber(values_[size_t(i)]); }
    int Size() const { return int(values_.size()); }

private:
    ValueSplitter codec_;
    std::array<std::string, 28> values_;
};

} // namespace lk
