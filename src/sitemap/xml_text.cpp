// Escaping texts for the sitemap file.
#include "sitemap/xml_text.h"

#include <array>

#include "platform/text.h"

namespace sitemap {

namespace {

void AppendPercentEncoded(std::string& out, unsigned char byte) {
    static constexpr char kHexDigits[] = "0123456789ABCDEF";
    out.push_back('%');
    out.push_back(kHexDigits[byte >> 4]);
    out.push_back(kHexDigits[byte & 0x0F]);
}

constexpr auto kIsPlainAscii = [] {
    std::array<bool, 128> plain{};
    for (unsigned char byte = 0x20; byte < 0x7F; ++byte) {
        plain[byte] = byte != '&' && byte != '<' && byte != '>' && byte != '"' && byte != '\'';
    }
    return plain;
}();

bool IsXmlNonCharacter(std::string_view sequence) {
    return sequence == "\xEF\xBF\xBE" || sequence == "\xEF\xBF\xBF";
}

}  // namespace

void AppendXmlText(std::string& out, std::string_view text) {
    std::size_t position = 0;
    while (position < text.size()) {
        // Copy the longest stretch that needs no change in one go.
        std::size_t plainEnd = position;
        while (plainEnd < text.size()) {
            const auto byte = static_cast<unsigned char>(text[plainEnd]);
            if (byte < 0x80) {
                if (!kIsPlainAscii[byte]) {
                    break;
                }
                ++plainEnd;
                continue;
            }
            const std::size_t length = platform::Utf8SequenceLength(text, plainEnd);
            if (length == 0 || IsXmlNonCharacter(text.substr(plainEnd, length))) {
                break;
            }
            plainEnd += length;
        }
        out.append(text.substr(position, plainEnd - position));
        position = plainEnd;
        if (position == text.size()) {
            break;
        }

        const auto byte = static_cast<unsigned char>(text[position]);
        switch (byte) {
            case '&': out.append("&amp;"); break;
            case '<': out.append("&lt;"); break;
            case '>': out.append("&gt;"); break;
            case '"': out.append("&quot;"); break;
            case '\'': out.append("&apos;"); break;
            default: AppendPercentEncoded(out, byte);  // control character or a byte that is not UTF-8
        }
        ++position;
    }
}

}  // namespace sitemap
