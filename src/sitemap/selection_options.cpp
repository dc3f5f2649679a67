// The selection options, the rules among them that need no walk, and the words of a decision.
#include "sitemap/selection_options.h"

#include <array>

#include "platform/text.h"

namespace sitemap {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The type as a suffix of the name, after a stem; checked without copying either.
bool HasType(std::string_view name, std::string_view type) {
    const bool dotted = !type.empty() && type.front() == '.';
    const std::size_t suffix = type.size() + (dotted ? 0 : 1);
    if (type.empty() || type == "." || name.size() <= suffix) {
        return false;
    }
    if (!platform::EqualsIgnoringAsciiCase(name.substr(name.size() - type.size()), type)) {
        return false;
    }
    return dotted || name[name.size() - suffix] == '.';
}

constexpr std::array<std::string_view, 4> kHtmlTypes = {".html", ".htm", ".xhtml", ".shtml"};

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
    return options;
}

bool SelectionOptions::AnyOn() const {
    return indexAsFolder || pagesOnly || skipHidden || honourRobots || skipNoindex || sorted;
}

std::vector<std::string> ParseNameList(std::string_view text) {
    std::vector<std::string> names;
    std::size_t position = 0;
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
    decision.in = robots.allowed;
    decision.line = robots.rule->line;
    return decision;
}

Decision Decision::Page(const PageDirectives& directives) {
    if (directives.noindex) {
        return Out(SelectionRule::kNoindex);
    }
    if (directives.redirect) {
        return Out(SelectionRule::kRedirect);
    }
    if (directives.canonicalElsewhere) {
        return Out(SelectionRule::kCanonicalElsewhere);
    }
    return Listed();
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

std::string Decision::Text() const {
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
            return "redirect";
        case SelectionRule::kCanonicalElsewhere:
            return "canonical elsewhere";
        case SelectionRule::kIndexPage:
            return "index page listed as " + detail;
        case SelectionRule::kLinkedFolderWalked:
            return "linked folder already walked";
        case SelectionRule::kUnreadable:
            return "unreadable";
        case SelectionRule::kTooLong:
            return "location longer than 2,048 characters";
    }
    return {};
}

std::string ExplainLine(const Decision& decision, std::string_view locationOrPath) {
    std::string line(decision.Word());
    line.append("\t").append(decision.Text()).append("\t").append(locationOrPath);
    return line;
}

}  // namespace sitemap
