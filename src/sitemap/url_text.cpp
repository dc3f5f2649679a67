// Address texts compared as the web compares them.
#include "sitemap/url_text.h"

#include "platform/text.h"

namespace sitemap {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Takes both cases of hex digit; -1 marks any other character, as 0 is a valid digit value.
int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

bool IsAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
// The characters whose escaped and plain forms mean the same in RFC 3986, which is why
// NormaliseEscape may decode them and no others.
bool IsUnreserved(char c) {
    return IsAlpha(c) || IsDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

// Bytes no address holds as they are.
bool MustBeEncoded(unsigned char c) {
    // Takes an unsigned byte so that bytes from 0x80 up compare as large values, not negative
    // ones. "%" is not listed here because Normalise must first see whether it begins an escape.
    if (c < 0x21 || c >= 0x7F) {
        return true;
    }
    switch (c) {
        case '"':
        case '#':
        case '<':
        case '>':
        case '\\':
        case '^':
        case '`':
        case '{':
        case '|':
        case '}':
            return true;
        default:
            return false;
    }
}

// These may stand in a query either plain or escaped. Normalise encodes them there only on
// request, so that both spellings come out the same.
bool IsQueryDelimiter(char c) {
    return c == ':' || c == '/' || c == '?' || c == '@' || c == '[' || c == ']';
}

void AppendEncoded(std::string& out, unsigned char c) {
    out += '%';
    out += kHexDigits[c >> 4];
    out += kHexDigits[c & 0x0F];
}

// The byte a percent escape at `i` stands for ("%7e": 0x7E), or -1 when no escape is there.
int EscapedByte(std::string_view text, std::size_t i) {
    // Both digits must lie inside the text: in "a%2" the "%" at 1 would need index 3, so it is no
    // escape, and Normalise turns the text into "a%252".
    if (text[i] != '%' || i + 2 >= text.size()) {
        return -1;
    }
    const int high = HexValue(text[i + 1]);
    const int low = HexValue(text[i + 2]);
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

// An escape in its normal form: an unreserved byte decoded, any other in upper-case hex digits.
// True when that changes it.
bool NormaliseEscape(std::string* out, std::string_view escape, unsigned char value) {
    // "%7e" becomes "~"; "%2f" stays an escape and becomes "%2F", because a decoded "/" would read
    // as a path separator.
    const bool decode = IsUnreserved(static_cast<char>(value));
    if (out != nullptr) {
        if (decode) {
            *out += static_cast<char>(value);
        } else {
            AppendEncoded(*out, value);
        }
    }
    // `escape` holds exactly the three characters "%XX". An escape that stays encoded changes only
    // when one of its digits is in lower case.
    return decode || escape[1] != kHexDigits[value >> 4] || escape[2] != kHexDigits[value & 0x0F];
}

// A byte of no escape, encoded when `encode`, which is then returned.
bool NormaliseByte(std::string* out, char c, bool encode) {
    if (out != nullptr) {
        if (encode) {
            AppendEncoded(*out, static_cast<unsigned char>(c));
        } else {
            *out += c;
        }
    }
    return encode;
}

// Walks the text once; with `out` null it only tells whether anything would change.
bool Normalise(std::string* out, std::string_view text, bool encodeQueryDelimiters) {
    bool changed = false;
    bool inQuery = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (const int value = EscapedByte(text, i); value >= 0) {
            // The call stands left of "||" on purpose: the other way round, once something had
            // changed, the call would be skipped and its output lost.
            changed = NormaliseEscape(out, text.substr(i, 3), static_cast<unsigned char>(value)) || changed;
            // Together with the loop's own step this passes all three characters of the escape.
            i += 2;
            continue;
        }
        // A "%" that gets here begins no valid escape, so it is encoded as "%25".
        const bool encode = c == '%' || MustBeEncoded(static_cast<unsigned char>(c)) ||
                            (encodeQueryDelimiters && inQuery && IsQueryDelimiter(c));
        // Set after `encode` is worked out, so the first "?" itself stays plain. With
        // encodeQueryDelimiters "/a?b/c" becomes "/a?b%2Fc": only the "/" behind the "?" is
        // encoded. An escaped "%3F" never reaches this line and starts no query.
        inQuery = inQuery || c == '?';
        changed = NormaliseByte(out, c, encode) || changed;
    }
    return changed;
}

// Views into the text given to SplitUrl, which must outlive them. The flags tell a part that is
// present but empty from one that is absent: "/a?" has a query, "/a" has none.
struct UrlParts {
    std::string_view scheme;
    bool hasAuthority = false;
    std::string_view authority;
    std::string_view path;
    bool hasQuery = false;
    std::string_view query;
    bool hasFragment = false;
    std::string_view fragment;
};

// RFC 3986's split of a reference into its five parts.
UrlParts SplitUrl(std::string_view text) {
    UrlParts parts;
    std::size_t position = 0;
    if (!text.empty() && IsAlpha(text[0])) {
        std::size_t end = 1;
        while (end < text.size() &&
               (IsAlpha(text[end]) || IsDigit(text[end]) || text[end] == '+' || text[end] == '-' || text[end] == '.')) {
            ++end;
        }
        // Without a ":" straight after the scheme characters the run belongs to the path: in
        // "a/b:c" it stops at "/", so there is no scheme and `position` stays 0.
        if (end < text.size() && text[end] == ':') {
            parts.scheme = text.substr(0, end);
            position = end + 1;
        }
    }
    if (text.substr(position, 2) == "//") {
        // The authority runs to the first of "/?#", so behind an authority the path is either
        // empty or starts with "/". ResolveUrl relies on this when it merges paths.
        const std::size_t end = text.find_first_of("/?#", position + 2);
        parts.hasAuthority = true;
        parts.authority = text.substr(position + 2, (end == std::string_view::npos ? text.size() : end) - position - 2);
        position = end == std::string_view::npos ? text.size() : end;
    }
    std::size_t end = text.find_first_of("?#", position);
    parts.path = text.substr(position, (end == std::string_view::npos ? text.size() : end) - position);
    position = end == std::string_view::npos ? text.size() : end;
    if (position < text.size() && text[position] == '?') {
        end = text.find('#', position);
        parts.hasQuery = true;
        parts.query = text.substr(position + 1, (end == std::string_view::npos ? text.size() : end) - position - 1);
        position = end == std::string_view::npos ? text.size() : end;
    }
    // Whatever is left here starts with "#", since the steps before stop only there or at the end.
    if (position < text.size()) {
        parts.hasFragment = true;
        parts.fragment = text.substr(position + 1);
    }
    return parts;
}

// RFC 3986 5.2.4.
std::string RemoveDotSegments(std::string_view input) {
    std::string output;
    // Each turn shortens the input or ends it, moving finished segments to `output`. For
    // "/a/../c.html", "/a" is moved, "/../" takes it back out and leaves "/c.html", which is moved
    // last.
    while (!input.empty()) {
        if (input.starts_with("../")) {
            input.remove_prefix(3);
        } else if (input.starts_with("./") || input.starts_with("/./")) {
            input.remove_prefix(2);
        } else if (input == "/.") {
            input = "/";
        } else if (input.starts_with("/../") || input == "/..") {
            // A final "/.." leaves "/" as input, so the result still ends in a slash: "/a/.."
            // gives "/". With nothing left in `output` to take back, the ".." is simply dropped.
            input = input.size() == 3 ? std::string_view("/") : input.substr(3);
            const std::size_t cut = output.rfind('/');
            output.erase(cut == std::string::npos ? 0 : cut);
        } else if (input == "." || input == "..") {
            input = {};
        } else {
            // The search skips a leading "/", so a segment is taken with the slash before it and
            // is at least one byte long; otherwise the loop would not end.
            const std::size_t next = input.find('/', input[0] == '/' ? 1 : 0);
            const std::size_t length = next == std::string_view::npos ? input.size() : next;
            output.append(input.substr(0, length));
            input.remove_prefix(length);
        }
    }
    return output;
}

bool IsWebScheme(std::string_view scheme) {
    std::string lower;
    for (const char c : scheme) {
        lower += platform::AsciiLower(c);
    }
    return lower == "http" || lower == "https";
}

// The reference as a browser reads an href: blanks around it and tabs and line breaks in it do not
// count, and "\" before the query is a "/" for web addresses.
std::string CleanReference(std::string_view reference) {
    while (!reference.empty() && static_cast<unsigned char>(reference.front()) <= 0x20) {
        reference.remove_prefix(1);
    }
    while (!reference.empty() && static_cast<unsigned char>(reference.back()) <= 0x20) {
        reference.remove_suffix(1);
    }
    // Tabs and line breaks go before the split, since one inside the scheme would keep SplitUrl
    // from recognising it.
    std::string cleaned;
    for (const char c : reference) {
        if (c != '\t' && c != '\n' && c != '\r') {
            cleaned += c;
        }
    }
    const UrlParts parts = SplitUrl(cleaned);
    // A reference without a scheme takes that of the base, so it is treated like a web address
    // here.
    if (parts.scheme.empty() || IsWebScheme(parts.scheme)) {
        const std::size_t end = cleaned.find_first_of("?#");
        for (std::size_t i = 0; i < (end == std::string::npos ? cleaned.size() : end); ++i) {
            if (cleaned[i] == '\\') {
                cleaned[i] = '/';
            }
        }
    }
    return cleaned;
}

// Writes "://" in any case, so callers pass a scheme and an authority that were both present in
// their source.
std::string Compose(std::string_view scheme, std::string_view authority, std::string_view path, bool hasQuery,
                    std::string_view query, bool hasFragment, std::string_view fragment) {
    std::string url;
    url.append(scheme).append("://").append(authority).append(path);
    if (hasQuery) {
        url.append("?").append(query);
    }
    if (hasFragment) {
        url.append("#").append(fragment);
    }
    return url;
}

}  // namespace

void AppendNormalisedUrlText(std::string& out, std::string_view text, bool encodeQueryDelimiters) {
    Normalise(&out, text, encodeQueryDelimiters);
}

// Runs the same walk as AppendNormalisedUrlText without writing, so the two cannot disagree on
// what counts as normalised.
bool IsNormalisedUrlText(std::string_view text, bool encodeQueryDelimiters) {
    return !Normalise(nullptr, text, encodeQueryDelimiters);
}

std::string ResolveUrl(std::string_view base, std::string_view reference) {
    const UrlParts b = SplitUrl(base);
    if (b.scheme.empty() || !b.hasAuthority) {
        return {};
    }
    // `r` holds views into `cleaned`, which therefore has to stay alive and unchanged until the
    // address is composed.
    const std::string cleaned = CleanReference(reference);
    const UrlParts r = SplitUrl(cleaned);
    if (!r.scheme.empty()) {
        if (!r.hasAuthority) {
            return {};  // mailto:, javascript: and the like name no page
        }
        return Compose(r.scheme, r.authority, RemoveDotSegments(r.path), r.hasQuery, r.query, r.hasFragment,
                       r.fragment);
    }
    if (r.hasAuthority) {
        return Compose(b.scheme, r.authority, RemoveDotSegments(r.path), r.hasQuery, r.query, r.hasFragment,
                       r.fragment);
    }
    // An empty path means the page itself: "?p=2" replaces the base's query, while "#top" or an
    // empty reference keeps it. The base's fragment is never carried over.
    if (r.path.empty()) {
        return Compose(b.scheme, b.authority, b.path, r.hasQuery || b.hasQuery, r.hasQuery ? r.query : b.query,
                       r.hasFragment, r.fragment);
    }
    std::string path;
    if (r.path.front() == '/') {
        path = RemoveDotSegments(r.path);
    } else {
        std::string merged;
        if (b.path.empty()) {
            merged = "/";
        } else {
            // Keeps the base path up to its last "/": base "/a/b.html" and reference "../c.html"
            // merge to "/a/../c.html", which gives "/c.html".
            merged = b.path.substr(0, b.path.rfind('/') + 1);
        }
        merged.append(r.path);
        path = RemoveDotSegments(merged);
    }
    return Compose(b.scheme, b.authority, path, r.hasQuery, r.query, r.hasFragment, r.fragment);
}

std::string DecodePercentEncoding(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            // Decoded bytes are not looked at again, so "%2541" gives "%41" and not "A".
            decoded += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

std::string ComparableUrl(std::string_view url) {
    const UrlParts parts = SplitUrl(url);
    if (parts.scheme.empty() || !parts.hasAuthority) {
        return {};
    }
    std::string result;
    for (const char c : parts.scheme) {
        result += platform::AsciiLower(c);
    }
    result += "://";
    std::string_view authority = parts.authority;
    // The user part is copied as written, because only scheme and host ignore case. Taking it off
    // first also keeps a ":" in it from being read as the start of a port.
    const std::size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
        result.append(authority.substr(0, at + 1));
        authority.remove_prefix(at + 1);
    }
    // The port follows the last ":" that is not inside an IPv6 literal.
    const std::size_t bracket = authority.rfind(']');
    const std::size_t colon = authority.rfind(':');
    std::string_view host = authority;
    std::string_view port;
    // In "[::1]" the last ":" stands before the "]", so there is no port; in "[::1]:8080" it
    // stands after it.
    if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
    }
    for (const char c : host) {
        result += platform::AsciiLower(c);
    }
    // A view into `result`, so it is valid only until the next append; defaultPort is worked out
    // before that. "http" with port 80 drops the port, "https" with port 80 keeps it, and a bare
    // ":" is dropped too.
    const std::string_view scheme = std::string_view(result).substr(0, parts.scheme.size());
    const bool defaultPort = port.empty() || (scheme == "http" && port == "80") || (scheme == "https" && port == "443");
    if (!defaultPort) {
        result.append(":").append(port);
    }
    const std::string path = parts.path.empty() ? std::string("/") : RemoveDotSegments(parts.path);
    AppendNormalisedUrlText(result, path);
    if (parts.hasQuery) {
        result += '?';
        AppendNormalisedUrlText(result, parts.query);
    }
    return result;
}

std::string_view UrlPathAndQuery(std::string_view url) {
    // The fragment goes first, so that a "/" inside it is not taken for the start of the path.
    const std::size_t fragment = url.find('#');
    url = url.substr(0, fragment);
    const std::size_t scheme = url.find("://");
    const std::size_t start = url.find_first_of("/?", scheme == std::string_view::npos ? 0 : scheme + 3);
    // A "?" before any "/" means there is no path, and the result is "/" alone. Otherwise the
    // result is a view into `url`, valid only as long as that text.
    if (start == std::string_view::npos || url[start] == '?') {
        return "/";
    }
    return url.substr(start);
}

}  // namespace sitemap
