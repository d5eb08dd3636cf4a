/*
 * Cuts texts into "\r\n" lines without copying and copies the text after each line's first colon
 * into caller slots, by position. SplitValues re-splits the current text on every call. BodyValues
 * pairs its own splitter with 28 slots for bodies.
 */
#include "messaging/ValueSplitter.h"

#include "messaging/ConsoleErrors.h"
#include "messaging/MessageCatalog.h"
#include "messaging/MessageTypes.h"
#include "public/TextUtil.h"

#include <cstring>

namespace lk {

std::string_view LineReader::ReadLine() {
    // At the end of the text the result is empty, just like a blank line. Callers therefore cannot
    // tell the two apart, and SplitLines stops on either.
    if (pos_ >= text_.size())
        return {};
    const size_t eol = text_.find("\r\n", pos_);
    std::string_view line;
    if (eol == std::string_view::npos) {
        line = text_.substr(pos_);
        pos_ = text_.size();
    } else {
        line = text_.substr(pos_, eol - pos_);
        pos_ = eol + 2;
    }
    return line;
}

void ValueSplitter::SetText(const char* text) {
    text_ = text ? std::string_view(text, std::strlen(text)) : std::string_view();
    lineCount_ = 0;
}

void ValueSplitter::SetText(std::string_view text) {
    const size_t nul = text.find('\0');
    // Truncating at the first NUL makes a view over a fixed buffer behave like the C-string
    // overload.
    text_ = nul == std::string_view::npos ? text : text.substr(0, nul);
    lineCount_ = 0;
}

int ValueSplitter::SplitLines() {
    LineReader in(text_);
    lineCount_ = 0;
    while (lineCount_ < kMaxLines) {
        std::string_view line = in.ReadLine();
        // A blank line ends the split, so the empty line of a "\r\n\r\n" trailer ends it.
        if (line.empty())
            break;
        lines_[size_t(lineCount_++)] = line;
    }
    return lineCount_;
}

void ValueSplitter::SplitValues(std::span<std::string> values, int count, size_t limit) {
    SplitLines();
    // The count is capped by the lines found and the slots given, so a short text or a small span
    // never indexes past either.
    const int n = std::min<int>({count, lineCount_, int(values.size())});
    for (int i = 0; i < n; ++i) {
        std::string_view line = lines_[size_t(i)];
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            break;
        // Only the first colon splits, so "time:12:30" yields the value "12:30".
        std::string_view value = line.substr(colon + 1);
        if (value.size() >= limit)
            throw MessageError(MessageCatalog::Message(37)); // "解码头部错误"
        values[size_t(i)].assign(value);
    }
}

quint32 ValueSplitter::ToNumber(std::string_view text) {
    return LeadingUInt32(QByteArrayView(text.data(), qsizetype(text.size())));
}

BodyValues::BodyValues() {
    for (auto& v : values_)
        v.reserve(Body::kValueSlotBytes);
}

void BodyValues::Split(const char* body, int lines, size_t limit) {
    // The slots are cleared because SplitValues leaves unfilled slots as they are; otherwise a
    // body with fewer lines would keep values from an earlier body.
    for (auto& v : values_)
        v.clear();
    codec_.SetText(body);
    codec_.SplitValues(values_, lines, limit);
}

} // namespace lk
