// Escaping texts for the sitemap file.
#include "sitemap/xml_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/text.h"

namespace sitemap {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

void AppendPercentEncoded(std::string& out, unsigned char byte) {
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
        // clang-format off
        switch (byte) {
            case '&': out.append("&amp;"); break;
            case '<': out.append("&lt;"); break;
            case '>': out.append("&gt;"); break;
            case '"': out.append("&quot;"); break;
            case '\'': out.append("&apos;"); break;
            default: AppendPercentEncoded(out, byte);  // control character or a byte that is not UTF-8
        }
        // clang-format on
        ++position;
    }
}

namespace {

// What one byte below 0x80 becomes in an IRI path: itself, or its replacement ("%20", "&amp;").
// A row of 8 bytes, so that any of them is copied with one fixed-size move.
struct AsciiReplacement {
    char text[7];
    unsigned char length;
};
static_assert(sizeof(AsciiReplacement) == kIriPathRoomPerByte);

template <bool kAsXml>
constexpr std::array<AsciiReplacement, 128> MakeIriPathReplacements() {
    std::array<AsciiReplacement, 128> table{};
    for (unsigned char byte = 0; byte < 0x80; ++byte) {
        AsciiReplacement& replacement = table[byte];
        if (kAsXml && (byte == '&' || byte == '\'')) {
            const std::string_view entity = byte == '&' ? "&amp;" : "&apos;";
            for (std::size_t i = 0; i < entity.size(); ++i) {
                replacement.text[i] = entity[i];
            }
            replacement.length = static_cast<unsigned char>(entity.size());
        } else if (kIsIriPathAscii[byte]) {
            replacement.text[0] = static_cast<char>(byte);
            replacement.length = 1;
        } else {
            replacement.text[0] = '%';
            replacement.text[1] = kHexDigits[byte >> 4];
            replacement.text[2] = kHexDigits[byte & 0x0F];
            replacement.length = 3;
        }
    }
    return table;
}

template <bool kAsXml>
constexpr auto kIriPathReplacements = MakeIriPathReplacements<kAsXml>();

// Two-byte UTF-8 (U+0080 to U+07FF, most accented letters) is checked here without decoding: an
// IRI path holds it from U+00A0 on.
bool IsTwoByteIriCharacter(unsigned char lead, unsigned char second) {
    return lead >= 0xC2 && lead <= 0xDF && (second & 0xC0) == 0x80 && (lead > 0xC2 || second >= 0xA0);
}

// Each ASCII byte's replacement is copied as its whole table row, of which only its length counts.
template <bool kAsXml>
char* WriteAsciiBytes(char* to, const unsigned char* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const AsciiReplacement& replacement = kIriPathReplacements<kAsXml>[bytes[i]];
        std::memcpy(to, &replacement, sizeof replacement);
        to += replacement.length;
    }
    return to;
}

// Writes the character at `position` (one ASCII byte or one UTF-8 sequence, kept or
// percent-encoded) and returns the position after it. Inlined where it is called: out of line,
// `to` would go through memory for every character.
template <bool kAsXml, bool kAsciiOnly>
[[gnu::always_inline]] inline std::size_t WriteIriCharacter(char*& to, std::string_view path, std::size_t position) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(path.data());
    const unsigned char byte = bytes[position];
    if (byte < 0x80) {
        to = WriteAsciiBytes<kAsXml>(to, bytes + position, 1);
        return position + 1;
    }
    if constexpr (kAsciiOnly) {
        *to++ = '%';
        *to++ = kHexDigits[byte >> 4];
        *to++ = kHexDigits[byte & 0x0F];
        return position + 1;
    }
    if (position + 1 < path.size() && IsTwoByteIriCharacter(byte, bytes[position + 1])) {
        std::memcpy(to, bytes + position, 2);
        to += 2;
        return position + 2;
    }
    const std::size_t length = platform::Utf8SequenceLength(path, position);
    if (length != 0 && IsIriCharacter(DecodeUtf8(path.substr(position, length)))) {
        std::memcpy(to, bytes + position, length);
        to += length;
        return position + length;
    }
    // A character that may not stand in the path goes out as %XX of each of its bytes.
    for (const std::size_t end = position + std::max<std::size_t>(length, 1); position < end; ++position) {
        *to++ = '%';
        *to++ = kHexDigits[bytes[position] >> 4];
        *to++ = kHexDigits[bytes[position] & 0x0F];
    }
    return position;
}

// The ASCII bytes whose replacement is the byte itself.
template <bool kAsXml>
constexpr auto kStandsForItself = [] {
    std::array<unsigned char, 256> plain{};
    for (unsigned char byte = 0; byte < 0x80; ++byte) {
        plain[byte] = kIriPathReplacements<kAsXml>[byte].length == 1 ? 1 : 0;
    }
    return plain;
}();

template <bool kAsXml>
bool AllStandForThemselves(const unsigned char* bytes) {
    const auto& plain = kStandsForItself<kAsXml>;
    return (plain[bytes[0]] & plain[bytes[1]] & plain[bytes[2]] & plain[bytes[3]] & plain[bytes[4]] & plain[bytes[5]] &
            plain[bytes[6]] & plain[bytes[7]]) != 0;
}

// How many bytes of a block of eight come before the first that is not ASCII (`highBits`: the
// block's top bits, not all clear).
std::size_t AsciiBytesBefore(std::uint64_t highBits) {
    const int bit =
        std::endian::native == std::endian::little ? std::countr_zero(highBits) : std::countl_zero(highBits);
    return static_cast<std::size_t>(bit) / 8;
}

// kAsXml: also escapes "&" and "'", the only characters kept in an IRI path that XML reserves.
// `to` has room for kIriPathRoomPerByte bytes per byte of the path: each ASCII byte's
// replacement is copied as its whole table row of 8 bytes, and only its length counts. The path
// is looked at eight bytes at a time: its ASCII bytes (most of a name) go out without a test per
// byte, and only a character beyond ASCII is looked at on its own.
// kAsciiOnly: every byte beyond ASCII is percent-encoded too, so the path is a URI's, not an IRI's.
template <bool kAsXml, bool kAsciiOnly = false>
char* WriteIriPathTo(char* to, std::string_view path) {
    constexpr std::size_t kBlock = 8;
    constexpr std::uint64_t kHighBits = 0x8080808080808080;
    const auto* bytes = reinterpret_cast<const unsigned char*>(path.data());
    const auto highBitsAt = [&](std::size_t blockStart) {
        std::uint64_t block;
        std::memcpy(&block, bytes + blockStart, kBlock);
        return block & kHighBits;
    };
    std::size_t position = 0;
    while (path.size() - position >= kBlock) {
        const std::uint64_t highBits = highBitsAt(position);
        if (highBits == 0) {
            if (AllStandForThemselves<kAsXml>(bytes + position)) {
                std::memcpy(to, bytes + position, kBlock);
                to += kBlock;
            } else {
                to = WriteAsciiBytes<kAsXml>(to, bytes + position, kBlock);
            }
            position += kBlock;
            continue;
        }
        const std::size_t ascii = AsciiBytesBefore(highBits);
        to = WriteAsciiBytes<kAsXml>(to, bytes + position, ascii);
        position = WriteIriCharacter<kAsXml, kAsciiOnly>(to, path, position + ascii);
    }
    // The rest is the end of the path's last eight bytes: when they are all ASCII, so is the rest.
    if (position < path.size() && path.size() >= kBlock && highBitsAt(path.size() - kBlock) == 0) {
        return WriteAsciiBytes<kAsXml>(to, bytes + position, path.size() - position);
    }
    while (position < path.size()) {
        position = WriteIriCharacter<kAsXml, kAsciiOnly>(to, path, position);
    }
    return to;
}

template <bool kAsXml, bool kAsciiOnly = false>
void AppendIriPathTo(std::string& out, std::string_view path) {
    const std::size_t start = out.size();
    out.resize(start + kIriPathRoomPerByte * path.size());
    char* const end = WriteIriPathTo<kAsXml, kAsciiOnly>(out.data() + start, path);
    out.resize(static_cast<std::size_t>(end - out.data()));
}

}  // namespace

void AppendIriPath(std::string& out, std::string_view path) {
    AppendIriPathTo<false>(out, path);
}

void AppendIriPathAsXml(std::string& out, std::string_view path) {
    AppendIriPathTo<true>(out, path);
}

char* WriteIriPathAsXml(char* to, std::string_view path) {
    return WriteIriPathTo<true>(to, path);
}

void AppendUriPath(std::string& out, std::string_view path) {
    AppendIriPathTo<false, true>(out, path);
}

void AppendUriPathAsXml(std::string& out, std::string_view path) {
    AppendIriPathTo<true, true>(out, path);
}

char* WriteUriPathAsXml(char* to, std::string_view path) {
    return WriteIriPathTo<true, true>(to, path);
}

std::size_t CharactersOfXmlText(std::string_view xml) {
    std::size_t characters = 0;
    for (std::size_t at = 0; at < xml.size(); ++at) {
        if (xml[at] == '&') {
            const std::size_t end = xml.find(';', at);
            at = end == std::string_view::npos ? xml.size() : end;
            ++characters;
        } else if ((static_cast<unsigned char>(xml[at]) & 0xC0) != 0x80) {
            ++characters;  // not a continuation byte: a character starts here
        }
    }
    return characters;
}

}  // namespace sitemap
