// The selection options, the rules among them that need no walk, and the words of a decision.
#include "sitemap/selection_options.h"

#include <array>

#include "platform/text.h"
#include "sitemap/same_page.h"

namespace sitemap {

namespace {

// Only spaces and tabs count as blank, so a line break inside a typed list stays part of the name
// next to it.
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The type as a suffix of the name, after a stem; checked without copying either.
bool HasType(std::string_view name, std::string_view type) {
    const bool dotted = !type.empty() && type.front() == '.';
    // The number of bytes the suffix takes in the name, with the dot counted even when the type is
    // typed without one. Both ".html" and "html" give 5, so "a.html" (6 bytes) has a stem and
    // ".html" (5 bytes) has none.
    const std::size_t suffix = type.size() + (dotted ? 0 : 1);
    // An empty type or a lone "." would otherwise match every name that ends in a dot. The length
    // test also keeps the subtractions below from wrapping around.
    if (type.empty() || type == "." || name.size() <= suffix) {
        return false;
    }
    if (!platform::EqualsIgnoringAsciiCase(name.substr(name.size() - type.size()), type)) {
        return false;
    }
    // A type typed without its dot still needs one in the name: "html" matches "a.html" but not
    // "myhtml".
    return dotted || name[name.size() - suffix] == '.';
}

constexpr std::array<std::string_view, 4> kHtmlTypes = {".html", ".htm", ".xhtml", ".shtml"};

// The status codes a server answers with an error page: the assigned 4xx and 5xx codes.
bool IsErrorStatus(int code) {
    // The gaps are deliberate to the result: a number outside these ranges, such as 420 or 509, is
    // no error code here, so "420.html" stays an ordinary page.
    return (code >= 400 && code <= 418) || (code >= 421 && code <= 426) || code == 428 || code == 429 || code == 431 ||
           code == 451 || (code >= 500 && code <= 508) || code == 510 || code == 511;
}

std::string Lower(std::string_view text) {
    std::string lower;
    for (const char c : text) {
        lower += platform::AsciiLower(c);
    }
    return lower;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Accepts lower-case a to f only, so callers pass text that has been through Lower. `least` is a
// minimum; longer runs of digits pass too.
bool IsHexDigits(std::string_view text, std::size_t least) {
    if (text.size() < least) {
        return false;
    }
    for (const char c : text) {
        if (!IsDigit(c) && !(c >= 'a' && c <= 'f')) {
            return false;
        }
    }
    return true;
}

// "404", "50x", "4xx": the code, or the group, an error page is named for; "" when none.
std::string ErrorCodeOf(std::string_view lower) {
    if (lower.size() != 3 || (lower[0] != '4' && lower[0] != '5')) {
        return {};
    }
    // Three digits must form an assigned code: "404" gives 4 * 100 + 0 * 10 + 4 and is kept, while
    // "499" gives "".
    if (IsDigit(lower[1]) && IsDigit(lower[2])) {
        return IsErrorStatus((lower[0] - '0') * 100 + (lower[1] - '0') * 10 + (lower[2] - '0')) ? std::string(lower)
                                                                                                : std::string();
    }
    // The group forms are exactly "40x", "50x", "4xx" and "5xx"; "41x" falls through to "".
    if ((lower[1] == '0' || lower[1] == 'x') && lower[2] == 'x') {
        return std::string(lower);
    }
    return {};
}

// The error a name stem (lower case) stands for: "404" for "404", "error-404", "404_error",
// "404-not-found"; "not found" for "not-found" and the like; "" for any other name.
std::string ErrorNamed(std::string_view stem) {
    for (const std::string_view notFound :
         {"notfound", "not-found", "not_found", "page-not-found", "page_not_found", "pagenotfound"}) {
        if (stem == notFound) {
            return "not found";
        }
    }
    const auto separator = [](char c) { return c == '-' || c == '_'; };
    // A stem that begins with "error" is settled in this branch. At most one separator is dropped,
    // and the rest must be a code and nothing more: "error404" and "error-404" match, "errors" and
    // "error-404-page" do not.
    if (stem.starts_with("error")) {
        stem.remove_prefix(5);
        if (!stem.empty() && separator(stem.front())) {
            stem.remove_prefix(1);
        }
        return ErrorCodeOf(stem).empty() ? std::string() : "HTTP " + ErrorCodeOf(stem);
    }
    // A longer stem counts only when a separator and one of the known words follow its first three
    // characters, so an article such as "404-ways-to-cook" is kept. The size test also makes sure
    // that `rest` has a first character to look at.
    if (stem.size() > 3) {
        const std::string_view rest = stem.substr(3);
        bool known = false;
        for (const std::string_view suffix : {"error", "page", "notfound", "not-found", "not_found"}) {
            known = known || (separator(rest.front()) && rest.substr(1) == suffix);
        }
        if (!known) {
            return {};
        }
        // The known word alone proves nothing. The three characters left must still pass
        // ErrorCodeOf, so "100-page" is no error page.
        stem = stem.substr(0, 3);
    }
    const std::string code = ErrorCodeOf(stem);
    return code.empty() ? std::string() : "HTTP " + code;
}

// The stem of a page's name, without its HTML type; "" when the name is no HTML page.
std::string_view HtmlStem(std::string_view name) {
    for (const std::string_view type : kHtmlTypes) {
        if (HasType(name, type)) {
            // The type in the table includes its dot, so the stem ends before it. The result is a
            // view into `name` and lives only as long as that does.
            return name.substr(0, name.size() - type.size());
        }
    }
    return {};
}

// The verification files of the search engines and webmaster consoles, by name: a file that only
// proves who owns the site to one of them, never a page for anyone to find.
std::string VerificationFileOf(std::string_view name, const FileStartReader& readStart) {
    // The whole name is lowered once, so the prefixes, the hexadecimal digits and the ending below
    // are all compared without regard to case.
    const std::string lower = Lower(name);
    if (lower == "bingsiteauth.xml") {
        return "Bing";
    }
    if (!lower.ends_with(".html")) {
        return {};
    }
    // Drops the 5 bytes of ".html". The view points into `lower`, which has to outlive it.
    const std::string_view stem = std::string_view(lower).substr(0, lower.size() - 5);
    // The digits must run from the prefix to the end of the stem: "google" and 8 or more of them
    // match, but "google12345678-old" does not.
    const auto hexAfter = [&](std::string_view prefix, std::size_t least) {
        return stem.starts_with(prefix) && IsHexDigits(stem.substr(prefix.size()), least);
    };
    if (hexAfter("google", 8)) {
        // Google's file holds one line, "google-site-verification: google<hex>.html"; a page of
        // the site under such a name holds something else and stays.
        std::string start = readStart ? readStart(256) : std::string();
        std::size_t at = 0;
        while (at < start.size() && (start[at] == ' ' || start[at] == '\t' || start[at] == '\r' || start[at] == '\n')) {
            ++at;
        }
        // 25 is the length of "google-site-verification:". When the text is blank or empty, `at`
        // equals its size, which compare accepts as a start.
        return start.compare(at, 25, "google-site-verification:") == 0 ? "Google" : std::string();
    }
    if (hexAfter("yandex_", 8)) {
        return "Yandex";
    }
    if (hexAfter("naver", 16)) {
        return "Naver";
    }
    if (hexAfter("pinterest-", 5)) {
        return "Pinterest";
    }
    // 13 is the length of "baidu_verify_", so at least 6 characters must follow it. They may be of
    // any kind, as no hexadecimal test is made.
    if (stem.starts_with("baidu_verify_") && stem.size() > 13 + 5) {
        return "Baidu";
    }
    return {};
}

// Starts every decision that names a rule as "out". Factories whose rule can also list an entry
// set `in` afterwards.
Decision Out(SelectionRule rule, std::string_view detail = {}) {
    Decision decision;
    decision.in = false;
    decision.rule = rule;
    decision.detail = detail;
    return decision;
}

}  // namespace

SelectionOptions SelectionOptions::Recommended() {
    SelectionOptions options;
    options.indexAsFolder = true;
    options.pagesOnly = true;
    options.skipHidden = true;
    options.honourRobots = true;
    options.skipNoindex = true;
    options.sorted = true;
    options.skipErrorPages = true;
    options.asciiLocations = true;
    options.alternates = true;
    return options;
}

// A new on/off option has to be added here as well, or a website with only that option set would
// count as having none.
bool SelectionOptions::AnyOn() const {
    return indexAsFolder || pagesOnly || skipHidden || honourRobots || skipNoindex || sorted || skipErrorPages ||
           asciiLocations || cleanUrls || alternates || images;
}

std::vector<std::string> ParseNameList(std::string_view text) {
    std::vector<std::string> names;
    std::size_t position = 0;
    // The test is <= so that the empty piece after a final comma is visited too. For "a," the
    // position goes 0, 2, 3: the piece at 2 is empty and dropped, and 3 ends the loop. substr
    // accepts a start equal to the size.
    while (position <= text.size()) {
        std::size_t end = text.find(',', position);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view piece = text.substr(position, end - position);
        while (!piece.empty() && IsBlank(piece.front())) {
            piece.remove_prefix(1);
        }
        while (!piece.empty() && IsBlank(piece.back())) {
            piece.remove_suffix(1);
        }
        if (!piece.empty()) {
            names.emplace_back(piece);
        }
        position = end + 1;
    }
    return names;
}

int IsPageType(std::string_view name, const std::vector<std::string>& types) {
    for (const std::string& type : types) {
        if (HasType(name, type)) {
            return 1;
        }
    }
    return 0;
}

int IsIndexName(std::string_view name, const std::vector<std::string>& names) {
    for (const std::string& index : names) {
        if (name == index) {
            return 1;
        }
    }
    return 0;
}

int IsHiddenName(std::string_view name) {
    return !name.empty() && name.front() == '.' ? 1 : 0;
}

int IsHtmlName(std::string_view name) {
    for (const std::string_view type : kHtmlTypes) {
        if (HasType(name, type)) {
            return 1;
        }
    }
    return 0;
}

// Every name the rule knows begins with a digit or one of these letters, in either case: most
// names of a site are ruled out by their first byte, without a copy.
bool MayBeErrorOrVerificationName(std::string_view name) {
    if (name.empty()) {
        return false;
    }
    const char first = platform::AsciiLower(name.front());
    // The letters are the first ones of the names known above: "bing" and "baidu", "error",
    // "naver" and "not-found", "google", "page-not-found" and "pinterest", "yandex". A new name
    // that begins with another letter must add it here, or ErrorPageRule never gets to test it.
    return IsDigit(first) || std::string_view("bengpy").find(first) != std::string_view::npos;
}

std::string ErrorPageRule(std::string_view name, std::string_view folderName, bool isIndexPage,
                          const FileStartReader& readStart) {
    // The folder's name counts only for an index page: "404/index.html" fails on its own "i" but
    // passes on the "4" of its folder.
    if (!MayBeErrorOrVerificationName(name) && !(isIndexPage && MayBeErrorOrVerificationName(folderName))) {
        return {};
    }
    const std::string_view stem = HtmlStem(name);
    if (!stem.empty()) {
        // The file's own name is tried before its folder's, so "404.html" is reported by its own
        // code wherever it lies.
        const std::string error = ErrorNamed(Lower(stem));
        if (!error.empty()) {
            return "error page (" + error + ")";
        }
        if (isIndexPage) {
            const std::string folderError = ErrorNamed(Lower(folderName));
            if (!folderError.empty()) {
                return "error page (" + folderError + ")";
            }
        }
    }
    // Reached for names without an HTML type as well, since one of the verification files ends in
    // ".xml".
    const std::string engine = VerificationFileOf(name, readStart);
    return engine.empty() ? std::string() : "verification file (" + engine + ")";
}

// Applies the same test as a page's stem, so folders named "error-404" or "not-found" count
// besides "404" and "50x".
int IsErrorFolderName(std::string_view name) {
    return ErrorNamed(Lower(name)).empty() ? 0 : 1;
}

// A location without any "/" comes back whole. The result is a view into the caller's text, not a
// copy.
std::string_view IndexFolderLocation(std::string_view location) {
    const std::size_t slash = location.rfind('/');
    return slash == std::string_view::npos ? location : location.substr(0, slash + 1);
}

Decision Decision::FolderPattern(std::string_view pattern) {
    return Out(SelectionRule::kFolderPattern, pattern);
}

Decision Decision::FilePattern(std::string_view pattern) {
    return Out(SelectionRule::kFilePattern, pattern);
}

Decision Decision::Hidden() {
    return Out(SelectionRule::kHidden);
}

Decision Decision::NotAPage() {
    return Out(SelectionRule::kNotAPage);
}

Decision Decision::Robots(const RobotsDecision& robots) {
    if (robots.rule == nullptr) {
        return Listed();
    }
    Decision decision = Out(SelectionRule::kRobots, robots.rule->text);
    // Replaces the "out" set by Out: a matching rule that allows the page gives "in" and still
    // names its text and line.
    decision.in = robots.allowed;
    decision.line = robots.rule->line;
    return decision;
}

// A redirect says more than noindex: the page is not there at all (alias and pagination pages
// carry both).
Decision Decision::Page(const PageDirectives& directives, std::string_view websiteAddress) {
    if (directives.redirect) {
        return Out(SelectionRule::kRedirect, directives.redirectTarget);
    }
    if (directives.noindex) {
        return Out(SelectionRule::kNoindex);
    }
    if (directives.canonicalElsewhere) {
        const bool inside = IsInsideWebsite(directives.canonical, websiteAddress);
        return Out(inside ? SelectionRule::kDuplicate : SelectionRule::kCanonicalElsewhere, directives.canonical);
    }
    return Listed();
}

Decision Decision::ErrorPage(std::string_view rule) {
    return Out(SelectionRule::kErrorPage, rule);
}

Decision Decision::NoIndexPage() {
    return Out(SelectionRule::kNoIndexPage);
}

Decision Decision::IndexPage(std::string_view folderAddress, bool listed) {
    Decision decision = Out(SelectionRule::kIndexPage, folderAddress);
    decision.in = listed;
    return decision;
}

Decision Decision::LinkedFolderWalked(bool listed) {
    Decision decision = Out(SelectionRule::kLinkedFolderWalked);
    decision.in = listed;
    return decision;
}

Decision Decision::Unreadable() {
    return Out(SelectionRule::kUnreadable);
}

Decision Decision::TooLong() {
    return Out(SelectionRule::kTooLong);
}

Decision Decision::OwnOutput() {
    return Out(SelectionRule::kOwnOutput);
}

Decision Decision::PathRule(std::string_view rule) {
    return Out(SelectionRule::kPathRule, rule);
}

std::string Decision::Text() const {
    std::string text = RuleText();
    if (!setBy.empty()) {
        text.append(text.empty() ? "" : "; ").append(setBy);
    }
    return text;
}

std::string Decision::RuleText() const {
    // The switch has no default, so a compiler can warn when a new SelectionRule lacks its words
    // here.
    switch (rule) {
        case SelectionRule::kNone:
            return {};
        case SelectionRule::kFolderPattern:
            return "folder pattern \"" + detail + "\"";
        case SelectionRule::kFilePattern:
            return "file pattern \"" + detail + "\"";
        case SelectionRule::kHidden:
            return "hidden";
        case SelectionRule::kNotAPage:
            return "not a page";
        case SelectionRule::kRobots:
            return "robots.txt line " + std::to_string(line) + ": " + detail;
        case SelectionRule::kNoindex:
            return "noindex";
        case SelectionRule::kRedirect:
            return "redirect: " + detail;
        case SelectionRule::kCanonicalElsewhere:
            return "canonical elsewhere: " + detail;
        case SelectionRule::kDuplicate:
            return "duplicate of " + detail;
        case SelectionRule::kErrorPage:
            // The detail already holds the full words from ErrorPageRule, such as "error page
            // (HTTP 404)", so nothing is put before it.
            return detail;
        case SelectionRule::kNoIndexPage:
            return "folder without an index page";
        case SelectionRule::kIndexPage:
            return "index page listed as " + detail;
        case SelectionRule::kLinkedFolderWalked:
            return "linked folder already walked";
        case SelectionRule::kUnreadable:
            return "unreadable";
        case SelectionRule::kTooLong:
            return "location longer than 2,048 characters";
        case SelectionRule::kOwnOutput:
            return "own output";
        case SelectionRule::kPathRule:
            return detail;
    }
    return {};
}

std::string ExplainLine(const Decision& decision, std::string_view locationOrPath) {
    std::string line(decision.Word());
    // Both tabs are written even when the reason is empty, so a plainly listed entry reads "in",
    // two tabs and its location, and the location stays in the third column.
    line.append("\t").append(decision.Text()).append("\t").append(locationOrPath);
    return line;
}

}  // namespace sitemap
