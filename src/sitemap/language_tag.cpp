// The shape of a language tag: BCP 47's language, script and region subtags.
#include "sitemap/language_tag.h"

#include <cstddef>

#include "platform/text.h"

namespace sitemap {

namespace {

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The next subtag of `text` from `at` on, up to "-" or the end; `at` moves past the "-".
std::string_view NextSubtag(std::string_view text, std::size_t& at) {
    const std::size_t dash = text.find('-', at);
    const std::string_view subtag =
        text.substr(at, dash == std::string_view::npos ? std::string_view::npos : dash - at);
    at = dash == std::string_view::npos ? text.size() + 1 : dash + 1;
    return subtag;
}

bool All(std::string_view part, bool (*test)(char)) {
    for (const char c : part) {
        if (!test(c)) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool IsLanguageTag(std::string_view text) {
    if (platform::EqualsIgnoringAsciiCase(text, "x-default")) {
        return true;
    }
    std::size_t at = 0;
    std::string_view subtag = NextSubtag(text, at);
    if (subtag.size() < 2 || subtag.size() > 3 || !All(subtag, IsLetter)) {
        return false;
    }
    if (at > text.size()) {
        return true;
    }
    subtag = NextSubtag(text, at);
    if (subtag.size() == 4 && All(subtag, IsLetter)) {
        if (at > text.size()) {
            return true;
        }
        subtag = NextSubtag(text, at);
    }
    const bool region = (subtag.size() == 2 && All(subtag, IsLetter)) || (subtag.size() == 3 && All(subtag, IsDigit));
    return region && at > text.size();
}

}  // namespace sitemap
