// Address texts compared as the web compares them: percent-encoding normalised, relative
// references resolved against a page's own address.
#pragma once

#include <string>
#include <string_view>

namespace sitemap {

// Appends `text` (a path, or a path and query) to `out` in the one form in which equal addresses
// are equal bytes: %XX of an unreserved character (letters, digits, "-._~") is decoded, other %XX
// keep their encoding with upper-case hex digits, and every byte that an address cannot hold as
// it is (beyond ASCII as in raw UTF-8 names, controls, space, "\"#%<>\\^`{|}" and a "%" not
// followed by two hex digits) is encoded. With `encodeQueryDelimiters`, ":/?@[]" after the first
// "?" are encoded too, as robots.txt matching asks (a query may carry them either way).
void AppendNormalisedUrlText(std::string& out, std::string_view text, bool encodeQueryDelimiters = false);

// True when AppendNormalisedUrlText would copy `text` unchanged.
bool IsNormalisedUrlText(std::string_view text, bool encodeQueryDelimiters = false);

// Resolves `reference` (an href as written in a page) against the absolute address `base`, as a
// browser does for http and https addresses: blanks around it and tabs and line breaks in it are
// dropped, "\" counts as "/", dot segments are removed. "" when `base` is not absolute.
std::string ResolveUrl(std::string_view base, std::string_view reference);

// `text` with every %XX (two hex digits) replaced by its byte; a "%" without them stays.
std::string DecodePercentEncoding(std::string_view text);

// The form of an absolute address in which two addresses of the same resource compare equal:
// scheme and host in lower case, the scheme's default port dropped, an empty path as "/", path
// and query normalised as above, the fragment dropped. "" when `url` is not absolute.
std::string ComparableUrl(std::string_view url);

// The part of an absolute address that robots.txt rules are matched against: from the first "/"
// after the host on, query included, fragment left off; "/" when the address has no path.
// ("https://www.example.org/a/b.html?x#top" gives "/a/b.html?x".) `url` as written, unescaped.
std::string_view UrlPathAndQuery(std::string_view url);

}  // namespace sitemap
