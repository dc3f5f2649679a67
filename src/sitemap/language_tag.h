// The shape of a language tag, as an hreflang value of a sitemap must have it.
#pragma once

#include <string_view>

namespace sitemap {

// True when `text` is a language tag of the shape search engines read in hreflang: a language
// of two or three letters, then an optional script of four letters and an optional region of two
// letters or three digits, joined by "-", letters in any case ("de", "de-AT", "zh-Hant-TW",
// "es-419"); or "x-default" (in any case), the value that names the page for every other
// language. False for anything else, such as "en_US", "english", "de-", "sl-rozaj" or "".
bool IsLanguageTag(std::string_view text);

}  // namespace sitemap
