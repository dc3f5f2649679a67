// UTF-16 text, as Notepad's "Unicode" files hold it, to and from UTF-8.
#include "platform/utf16_text.h"

#include <cstdint>

#include "platform/text.h"

namespace platform {

namespace {

// Converts between UTF-16 bytes and UTF-8 in either byte order, one code point at a time.
// DecodeUtf16 joins surrogate pairs and hands each value to AppendUtf8; EncodeUtf16 measures with
// Utf8SequenceLength, decodes in place and splits large values into pairs again, writing each unit
// through AppendUnit. An unpaired surrogate travels as three bytes in UTF-8, so the two directions
// have to treat that form alike.
void AppendUnit(std::string& out, std::uint32_t unit, bool bigEndian) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    out.push_back(bigEndian ? high : low);
    out.push_back(bigEndian ? low : high);
}

}  // namespace

std::string DecodeUtf16(std::string_view bytes, bool bigEndian) {
    const auto unitAt = [&](std::size_t i) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<std::uint32_t>(bigEndian ? first << 8 | second : second << 8 | first);
    };
    std::string text;
    text.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        std::uint32_t code = unitAt(i);
        // A high surrogate needs two more bytes after its own. Without them, or when the next unit
        // is no low surrogate, it is appended alone and the next unit is read separately.
        if (code >= 0xD800 && code < 0xDC00 && i + 3 < bytes.size()) {
            const std::uint32_t low = unitAt(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200, which is 0x1F600.
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        AppendUtf8(text, static_cast<char32_t>(code));
    }
    return text;
}

std::string EncodeUtf16(std::string_view text, bool bigEndian) {
    std::string bytes;
    // Two bytes per input byte is enough: one to three UTF-8 bytes give one unit, four give two.
    bytes.reserve(text.size() * 2);
    std::size_t position = 0;
    while (position < text.size()) {
        const auto byte = [&](std::size_t i) {
            return static_cast<std::uint32_t>(static_cast<unsigned char>(text[i]));
        };
        std::size_t length = Utf8SequenceLength(text, position);
        std::uint32_t code = 0xFFFD;  // a byte that is no UTF-8 has no UTF-16 form
        // Utf8SequenceLength rejects surrogates, so ED followed by A0 to BF and a continuation
        // byte is recognised here.
        if (length == 0 && byte(position) == 0xED && position + 2 < text.size() &&
            (byte(position + 1) & 0xE0) == 0xA0 && (byte(position + 2) & 0xC0) == 0x80) {
            length = 3;  // a lone surrogate read from the file
        }
        switch (length) {
            case 1:
                code = byte(position);
                break;
            case 2:
                code = (byte(position) & 0x1F) << 6 | (byte(position + 1) & 0x3F);
                break;
            case 3:
                code = (byte(position) & 0x0F) << 12 | (byte(position + 1) & 0x3F) << 6 | (byte(position + 2) & 0x3F);
                break;
            case 4:
                code = (byte(position) & 0x07) << 18 | (byte(position + 1) & 0x3F) << 12 |
                       (byte(position + 2) & 0x3F) << 6 | (byte(position + 3) & 0x3F);
                break;
            default:
                // Steps over one bad byte, so the loop still advances.
                length = 1;
                break;
        }
        position += length;
        if (code >= 0x10000) {
            AppendUnit(bytes, 0xD800 + ((code - 0x10000) >> 10), bigEndian);
            AppendUnit(bytes, 0xDC00 + ((code - 0x10000) & 0x3FF), bigEndian);
        } else {
            AppendUnit(bytes, code, bigEndian);
        }
    }
    return bytes;
}

}  // namespace platform
