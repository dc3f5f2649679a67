// Escaping texts for the sitemap file.
#include "sitemap/xml_text.h"

#include "platform/text.h"

namespace sitemap {

namespace {

void AppendPercentEncoded(std::string& out, unsigned char byte) {
    static constexpr char kHexDigits[] = "0123456789ABCDEF";
    out.push_back('%');
    out.push_back(kHexDigits[byte >> 4]);
    out.push_back(kHexDigits[byte & 0x0F]);
}

bool IsXmlNonCharacter(std::string_view sequence) {
    return sequence == "\xEF\xBF\xBE" || sequence == "\xEF\xBF\xBF";
}

}  // namespace

void AppendXmlText(std::string& out, std::string_view text) {
    std::size_t position = 0;
    while (position < text.size()) {
        const auto byte = static_cast<unsigned char>(text[position]);
        if (byte >= 0x80) {
            const std::size_t length = platform::Utf8SequenceLength(text, position);
            const std::string_view sequence = text.substr(position, length);
            if (length == 0 || IsXmlNonCharacter(sequence)) {
                AppendPercentEncoded(out, byte);
                ++position;
                continue;
            }
            out.append(sequence);
            position += length;
            continue;
        }
        switch (byte) {
            case '&': out.append("&amp;"); break;
            case '<': out.append("&lt;"); break;
            case '>': out.append("&gt;"); break;
            case '"': out.append("&quot;"); break;
            case '\'': out.append("&apos;"); break;
            default:
                if (byte < 0x20 || byte == 0x7F) {
                    AppendPercentEncoded(out, byte);
                } else {
                    out.push_back(static_cast<char>(byte));
                }
        }
        ++position;
    }
}

}  // namespace sitemap
