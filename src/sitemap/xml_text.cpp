// Escaping texts for the sitemap file.
#include "sitemap/xml_text.h"

#include <algorithm>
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

constexpr auto kIsIriPathAscii = [] {
    std::array<bool, 128> kept{};
    for (unsigned char byte = 0; byte < 0x80; ++byte) {
        const bool alphanumeric =
            (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9');
        kept[byte] = alphanumeric ||
                     std::string_view("-._~!$&'()*+,;=:@/").find(static_cast<char>(byte)) != std::string_view::npos;
    }
    return kept;
}();

// The ucschar of RFC 3987: what an IRI path may hold beyond ASCII.
bool IsIriCharacter(char32_t c) {
    if (c < 0x10000) {
        return (c >= 0xA0 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFEF);
    }
    if (c >= 0xE0000) {
        return c >= 0xE1000 && c <= 0xEFFFD;
    }
    return (c & 0xFFFF) <= 0xFFFD;  // planes 1 to 13, less each plane's two non-characters
}

char32_t DecodeUtf8(std::string_view sequence) {
    const auto byte = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(sequence[i])); };
    switch (sequence.size()) {
        case 2:
            return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
        case 3:
            return ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
        case 4:
            return ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
        default:
            return byte(0);
    }
}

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

namespace {

// kAsXml: also escapes "&" and "'", the only characters kept in an IRI path that XML reserves.
template <bool kAsXml>
void AppendIriPathTo(std::string& out, std::string_view path) {
    std::size_t position = 0;
    while (position < path.size()) {
        // Copy the longest stretch that needs no change in one go.
        std::size_t plainEnd = position;
        while (plainEnd < path.size()) {
            const auto byte = static_cast<unsigned char>(path[plainEnd]);
            if (byte < 0x80) {
                if (!kIsIriPathAscii[byte] || (kAsXml && (byte == '&' || byte == '\''))) {
                    break;
                }
                ++plainEnd;
                continue;
            }
            const std::size_t length = platform::Utf8SequenceLength(path, plainEnd);
            if (length == 0 || !IsIriCharacter(DecodeUtf8(path.substr(plainEnd, length)))) {
                break;
            }
            plainEnd += length;
        }
        out.append(path.substr(position, plainEnd - position));
        position = plainEnd;
        if (position == path.size()) {
            break;
        }

        const auto byte = static_cast<unsigned char>(path[position]);
        if (kAsXml && (byte == '&' || byte == '\'')) {
            out.append(byte == '&' ? "&amp;" : "&apos;");
            ++position;
            continue;
        }
        // A character that may not stand in the path goes out as %XX of each of its bytes.
        const std::size_t length = byte < 0x80 ? 1 : platform::Utf8SequenceLength(path, position);
        for (std::size_t i = 0; i < std::max<std::size_t>(length, 1); ++i) {
            AppendPercentEncoded(out, static_cast<unsigned char>(path[position + i]));
        }
        position += std::max<std::size_t>(length, 1);
    }
}

}  // namespace

void AppendIriPath(std::string& out, std::string_view path) {
    AppendIriPathTo<false>(out, path);
}

void AppendIriPathAsXml(std::string& out, std::string_view path) {
    AppendIriPathTo<true>(out, path);
}

}  // namespace sitemap
