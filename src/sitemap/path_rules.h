// Per-path rules: "PATTERN=SETTINGS", a glob on a location's path below the website address
// and what the entries it matches get (their own change frequency or priority) or whether they
// are left out. The first rule that matches an entry decides it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sitemap {

// One rule, read from its text.
struct PathRule {
    std::string text;        // as given, "blog/**=changefreq:daily,priority:0.8"
    std::string pattern;     // the part before the last "="
    std::string changefreq;  // "" when the rule leaves it to the website's own setting
    std::string priority;    // likewise
    bool exclude = false;    // the entries it matches are left out
};

// The longest pattern taken; nothing longer can be a location's path (2,048 characters, each
// written with at most a few bytes).
inline constexpr std::size_t kMostPatternBytes = 8192;

// Reads "PATTERN=SETTINGS": SETTINGS is "changefreq:WORD", "priority:P" and "exclude", one or
// more, separated by commas (blanks around each piece are no part of it). "" when the text is a
// rule, which is then in `rule`; else what is wrong with it ("\"2\" is not a priority; use ...").
std::string ParsePathRule(std::string_view text, PathRule& rule);

// "" when the rule at `index` (from 0) reads; else "rule 2 (blog/**=priority:2): " and what is wrong.
std::string NumberedRuleProblem(std::size_t index, std::string_view text);

// "" when every rule of the list reads; else the first bad one named with its number (from 1) and
// text, and what is wrong with it: "rule 2 (blog/**=priority:2): \"2\" is not a priority; use ...".
std::string PathRulesProblem(const std::vector<std::string>& rules);

// How explain names a rule: "rule 2: blog/**" for the rule at `index` (from 0).
std::string PathRuleName(std::size_t index, const PathRule& rule);

// The patterns of a run, prepared once, and the first that matches a location's path.
//
// A pattern is matched against the path below the website address ("" for the root,
// "blog/2024/post.html", "about/" for a folder listed at its index page's address): "*" stands
// for any characters within one segment, "**" for any characters across segments ("**/" at the
// start of a segment also for no segment at all), every other byte for itself. A pattern that
// ends with "/" matches its folder's entry and everything below it; "/" alone matches the root
// entry only; a leading "/" is no part of the pattern ("/blog/**" is "blog/**").
//
// The patterns become one automaton, whose states (sets of places in the patterns) are made as
// paths reach them and kept, so that a byte of a path costs one table look-up however many rules
// there are, and no pattern can make a path cost more than its length times the patterns' size:
// nothing is ever tried twice. The kept states are bounded; when they are all in use they are
// dropped and made again as needed.
class PathRuleMatcher {
public:
    // Where the text read so far leaves the patterns. Valid until the states are dropped
    // (IsCurrent tells); the text's place can then be found again with After.
    struct Place {
        std::int32_t state = 0;
        std::uint32_t generation = 0;
    };

    void Prepare(const std::vector<PathRule>& rules);
    bool Empty() const { return m_ruleCount == 0; }

    // The place after `text` ("blog/2024/", a folder's part of a path), from the start.
    Place After(std::string_view text) const;
    bool IsCurrent(const Place& place) const { return place.generation == m_generation; }

    // False when no path that goes on from `place` without another "/" can match: no file of the
    // folder `place` was found for needs a look.
    bool FilesCanMatch(const Place& place) const { return m_states[Index(place)].filesCanMatch; }

    // The index of the first rule that matches the text read up to `place` followed by `rest`,
    // or -1. `folderEntry`: the path is a folder's own entry, which a pattern ending with "/"
    // matches without its "/" too. `place` must be current.
    int Match(Place place, std::string_view rest, bool folderEntry) const;

    // The number of states made since Prepare, kept or dropped (for tests of the bound).
    std::size_t StatesMade() const { return m_statesMade; }

private:
    enum class Kind : std::uint8_t { kByte, kStar, kAnyStar, kEnd };
    struct Position {
        Kind kind = Kind::kEnd;
        unsigned char byte = 0;
        bool skipsSlash = false;     // "**/" at a segment's start: may stand for no segment at all
        bool folderEnd = false;      // a folder pattern's end before its "/": a folder's entry matches here
        bool endsInSegment = false;  // the pattern can end from here without reading a "/"
        std::int32_t rule = 0;
    };
    struct State {
        std::vector<std::uint32_t> positions;  // sorted
        std::int32_t firstMatch = -1;          // the first rule whose pattern ends here
        std::int32_t firstFolderMatch = -1;    // the same for a folder's entry
        bool filesCanMatch = false;
    };

    void Compile(const std::string& pattern, std::int32_t rule);
    void AddPosition(Kind kind, unsigned char byte, std::int32_t rule);
    void MarkEndsInSegment(std::size_t first, std::size_t end);
    void PrepareClasses();
    void Reset() const;
    std::int32_t Intern(std::vector<std::uint32_t>& positions) const;
    void Close(std::vector<std::uint32_t>& positions, std::uint32_t start) const;
    std::int32_t Next(std::int32_t state, unsigned char byte) const;
    std::int32_t MakeNext(std::int32_t state, std::size_t byteClass) const;
    std::size_t Index(const Place& place) const { return static_cast<std::size_t>(place.state); }

    static constexpr std::int32_t kDead = 0;   // no pattern can match any more
    static constexpr std::int32_t kStart = 1;  // nothing read yet

    std::size_t m_ruleCount = 0;
    std::vector<Position> m_positions;
    std::vector<std::uint32_t> m_starts;      // each rule's first position
    std::array<std::uint8_t, 256> m_class{};  // bytes the patterns do not tell apart share a class
    std::vector<unsigned char> m_classByte;   // one byte of each class
    std::size_t m_classCount = 1;
    std::size_t m_mostStates = 0;
    static constexpr std::size_t kMostStoredPositions = std::size_t{1} << 20;

    // The states made so far, and their moves by class (-1 not yet made).
    mutable std::vector<State> m_states;
    mutable std::vector<std::int32_t> m_moves;
    mutable std::unordered_map<std::string, std::int32_t> m_stateIndex;
    mutable std::uint32_t m_generation = 0;
    mutable std::size_t m_statesMade = 0;
    mutable std::size_t m_storedPositions = 0;  // in the states kept: their memory
    mutable std::vector<std::uint32_t> m_seen;  // per position: the last Close that took it
    mutable std::uint32_t m_closeCount = 0;
    mutable std::vector<std::uint32_t> m_pending;
};

}  // namespace sitemap
