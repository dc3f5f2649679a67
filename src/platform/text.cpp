// Text helpers: UTF-8 well-formedness, replacing and lower-casing.
#include "platform/text.h"

#include <langinfo.h>
#include <locale.h>
#include <wctype.h>

#include <cstring>
#include <cwchar>

namespace platform {

namespace {

// Checks, decodes, encodes and rewrites text, with lower-casing as the path that ties most pieces
// together. ToLowerUtf8 handles A to Z itself, measures other sequences with Utf8SequenceLength,
// and passes only well-formed multi-byte ones through DecodeUtf8, ToLowerNonAscii and AppendUtf8.
// The decoder does no checking of its own, so the length check has to come first. The one piece of
// shared state is a locale object created on first use.
bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Expects one sequence already measured as 1 to 4 bytes. The lead-byte mask drops the length bits
// and each later byte gives six bits: C3 89 becomes 3 << 6 | 9, which is 0xC9.
char32_t DecodeUtf8(std::string_view sequence) {
    const auto byte = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(sequence[i])); };
    switch (sequence.size()) {
        case 1:
            return byte(0);
        case 2:
            return (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
        case 3:
            return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
        default:
            return (byte(0) & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 | (byte(3) & 0x3F);
    }
}

bool CurrentCharacterSetIsUtf8() {
    const char* codeset = ::nl_langinfo(CODESET);
    return codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// The "C" locale lowers A to Z only; "C.UTF-8" knows every letter. Kept for the process.
locale_t Utf8CaseLocale() {
    // A static local is initialised once even when several threads arrive together. If the locale
    // cannot be created, the null result is kept too, and ToLowerNonAscii then leaves its letter
    // alone.
    static const locale_t locale = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    return locale;
}

char32_t ToLowerNonAscii(char32_t code, bool useCurrentLocale) {
    if (code > static_cast<char32_t>(WCHAR_MAX)) {
        return code;
    }
    const auto wide = static_cast<wint_t>(code);
    wint_t lowered = wide;
    if (useCurrentLocale) {
        lowered = ::towlower(wide);
    } else if (const locale_t locale = Utf8CaseLocale(); locale != locale_t{}) {
        lowered = ::towlower_l(wide, locale);
    }
    const auto result = static_cast<char32_t>(lowered);
    // A mapping that lands on a surrogate or past U+10FFFF has no valid UTF-8 form, so the
    // original letter is kept.
    const bool encodable = result <= 0x10FFFF && (result < 0xD800 || result > 0xDFFF);
    return encodable ? result : code;
}

}  // namespace

void AppendUtf8(std::string& out, char32_t code) {
    const auto put = [&](char32_t value) { out.push_back(static_cast<char>(value)); };
    if (code < 0x80) {
        put(code);
    } else if (code < 0x800) {
        put(0xC0 | code >> 6);
        put(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        put(0xE0 | code >> 12);
        put(0x80 | (code >> 6 & 0x3F));
        put(0x80 | (code & 0x3F));
    } else {
        put(0xF0 | code >> 18);
        put(0x80 | (code >> 12 & 0x3F));
        put(0x80 | (code >> 6 & 0x3F));
        put(0x80 | (code & 0x3F));
    }
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) {
            return false;
        }
    }
    return true;
}

std::size_t Utf8SequenceLength(std::string_view text, std::size_t position) {
    const auto byteAt = [&](std::size_t offset) -> unsigned char {
        // Offsets past the end read as 0, which is no continuation byte, so a sequence cut short
        // fails the tests below without a bounds check at each step.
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
            // E0 80 to E0 9F would encode values below 0x800, which fit in two bytes or fewer.
            secondLow = 0xA0;
        } else if (lead == 0xED) {
            // ED A0 and up would be the surrogates from 0xD800.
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
    // The search resumes after the match in the source, so inserted text is not searched again:
    // replacing "aa" by "b" in "aaa" gives "ba".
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
    // Until the move below, text is unchanged, so from and to may be views into it.
    AppendReplacingAll(replaced, text, from, to);
    text = std::move(replaced);
}

std::string ToLowerUtf8(std::string_view text) {
    const bool useCurrentLocale = CurrentCharacterSetIsUtf8();
    std::string lowered;
    lowered.reserve(text.size());
    for (std::size_t position = 0; position < text.size();) {
        const char byte = text[position];
        if (byte >= 'A' && byte <= 'Z') {
            lowered.push_back(static_cast<char>(byte - 'A' + 'a'));
            ++position;
            continue;
        }
        const std::size_t length = Utf8SequenceLength(text, position);
        if (length <= 1) {
            lowered.push_back(byte);  // ASCII, or a byte that is not well-formed UTF-8
            ++position;
            continue;
        }
        AppendUtf8(lowered, ToLowerNonAscii(DecodeUtf8(text.substr(position, length)), useCurrentLocale));
        // Advances by the length read, since the lowered letter may take a different number of
        // bytes.
        position += length;
    }
    return lowered;
}

}  // namespace platform
