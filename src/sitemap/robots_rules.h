// The rules of a site's robots.txt (RFC 9309) for every crawler ("*"), and the decision they give
// for a location.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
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
    // -1 when it exists but cannot be read or is no regular file (a link, which is not followed,
    // a folder, pipe or device); in the last two cases no rule is left, so everything is allowed.
    // At most kParseLimit bytes and one more are read.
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
    void BuildIndex();

    std::vector<RobotsRule> m_rules;
    // The rules by the literal text before their first "*" (all of it for a rule without one):
    // a tree of bytes walked along a path, so that a path meets only the rules whose beginning
    // it starts with, however many rules there are. Node 0 is the root; an edge is keyed by
    // node * 256 + byte.
    std::unordered_map<std::uint64_t, std::uint32_t> m_edges;
    std::vector<std::vector<std::uint32_t>> m_rulesAtNode;  // rule indices whose beginning ends there
};

// True when `path` matches the compared-form pattern: "*" stands for any bytes; without
// `anchored` the pattern need only match the beginning of the path. In time linear in the
// lengths of the pattern and the path, whatever the pattern: the parts between stars are each
// found at their first place after the one before (no backtracking).
bool RobotsPatternMatches(std::string_view pattern, bool anchored, std::string_view path);

}  // namespace sitemap
