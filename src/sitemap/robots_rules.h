// The rules of a site's robots.txt (RFC 9309) for every crawler ("*"), and the decision they give
// for a location.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sitemap {

// One Allow or Disallow line of the "*" group.
struct RobotsRule {
    bool allow = false;
    int line = 0;           // 1-based line number in robots.txt
    std::string text;       // "Disallow: /drafts/": the key spelled so, the pattern as written
    std::string pattern;    // the pattern in the compared form, without a closing "$"
    bool anchored = false;  // the pattern ended with "$": the whole path must match
    std::size_t MatchLength() const { return pattern.size() + (anchored ? 1 : 0); }
};

// What the rules say for one location. `rule` is the rule that decided (it lives as long as the
// RobotsRules it came from), or null when none matched and the location is allowed.
struct RobotsDecision {
    bool allowed = true;
    const RobotsRule* rule = nullptr;
};

class RobotsRules {
public:
    // The RFC asks crawlers to parse at least 500 KiB; the rest of a larger file is ignored, and
    // with it the line the limit cuts through.
    static constexpr std::size_t kParseLimit = 512 * 1024;

    // Replaces the rules with those of the text's "*" groups: every group whose user-agent lines
    // include "*" (compared without regard to case) counts, several of them combined. Lines
    // before the first user-agent line, lines without a known key and empty patterns are ignored
    // (an empty Disallow allows everything). A UTF-8 byte-order mark is skipped; CR, LF and CRLF
    // all end a line; "#" starts a comment.
    void Parse(std::string_view text);

    // Reads and parses robots.txt at `path`. 1 when it was read, 0 when there is no such file,
    // -1 when it exists but cannot be read; in the last two cases no rule is left, so everything
    // is allowed.
    int Load(const std::string& path);

    // The same for `name` inside the open folder `folderFd`.
    int LoadAt(int folderFd, const char* name);

    // The decision for a location's path (from its first "/" on, with any query; raw UTF-8 and
    // percent-encoded forms are compared alike). The longest matching pattern decides; between
    // an Allow and a Disallow of the same length, Allow wins; between two of the same kind, the
    // earlier line. "/robots.txt" itself is always allowed.
    RobotsDecision Decide(std::string_view path) const;

    const std::vector<RobotsRule>& Rules() const { return m_rules; }

private:
    int LoadFromFd(int fd);

    std::vector<RobotsRule> m_rules;
};

// True when `path` matches the compared-form pattern: "*" stands for any bytes; without
// `anchored` the pattern need only match the beginning of the path.
bool RobotsPatternMatches(std::string_view pattern, bool anchored, std::string_view path);

}  // namespace sitemap
