// Text helpers: UTF-8 well-formedness and replacing.
#include "platform/text.h"

namespace platform {

namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

std::size_t Utf8SequenceLength(std::string_view text, std::size_t position) {
    const auto byteAt = [&](std::size_t offset) -> unsigned char {
        return position + offset < text.size() ? static_cast<unsigned char>(text[position + offset]) : 0;
    };
    const unsigned char lead = byteAt(0);
    if (position >= text.size()) {
        return 0;
    }
    if (lead < 0x80) {
        return 1;
    }
    // The ranges of the second byte exclude overlong forms, surrogates and values past U+10FFFF.
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
    std::size_t length = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) {
            secondLow = 0xA0;
        } else if (lead == 0xED) {
            secondHigh = 0x9F;
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) {
            secondLow = 0x90;
        } else if (lead == 0xF4) {
            secondHigh = 0x8F;
        }
    } else {
        return 0;
    }
    const unsigned char second = byteAt(1);
    if (second < secondLow || second > secondHigh) {
        return 0;
    }
    for (std::size_t offset = 2; offset < length; ++offset) {
        if (!IsContinuation(byteAt(offset))) {
            return 0;
        }
    }
    return length;
}

void AppendReplacingAll(std::string& out, std::string_view text, std::string_view from, std::string_view to) {
    if (from.empty()) {
        out.append(text);
        return;
    }
    std::size_t start = 0;
    for (std::size_t hit = text.find(from); hit != std::string_view::npos; hit = text.find(from, start)) {
        out.append(text.substr(start, hit - start));
        out.append(to);
        start = hit + from.size();
    }
    out.append(text.substr(start));
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    if (from.empty() || text.find(from) == std::string::npos) {
        return;
    }
    std::string replaced;
    replaced.reserve(text.size());
    AppendReplacingAll(replaced, text, from, to);
    text = std::move(replaced);
}

}  // namespace platform
