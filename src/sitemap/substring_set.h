// Many texts searched for in one path at once: the exclusion patterns of a run, prepared once.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sitemap {

// Answers "does any of these texts occur in this path?" with one pass over the path: only where
// a byte pair starts some text are texts compared, so a path that holds none of them costs one
// scan (memchr when all texts start with the same byte, as "*.php, *.jpg" and folder patterns do).
class SubstringSet {
public:
    // Replaces the texts searched for. An empty text occurs in every path.
    void Assign(const std::vector<std::string>& texts);

    // True when some text occurs in `path` (the same as any path.find(text) != npos).
    bool OccursIn(std::string_view path) const;

    // The length of the longest text (0 when there is none).
    std::size_t LongestText() const { return m_longest; }

    // True when some text holds `byte`.
    bool SomeTextHolds(char byte) const { return m_inSomeText[static_cast<unsigned char>(byte)]; }

private:
    static std::size_t PairIndex(unsigned char first, unsigned char second) {
        return static_cast<std::size_t>(first) << 8 | second;
    }
    bool IsPairStart(unsigned char first, unsigned char second) const {
        const std::size_t pair = PairIndex(first, second);
        return (m_pairStarts[pair / 64] >> (pair % 64) & 1) != 0;
    }
    // Some text starts at `at`. Inline: most bytes that start a text are followed by one that no
    // text has second (".h" of ".html" beside ".php"), and end here without a call.
    bool MatchesAt(std::string_view path, std::size_t at) const {
        const auto first = static_cast<unsigned char>(path[at]);
        return m_isWhole[first] ||
               (at + 1 < path.size() && IsPairStart(first, static_cast<unsigned char>(path[at + 1])) &&
                LongerTextStartsAt(path, at));
    }
    // Some text of two bytes or more starts at `at`, whose first two bytes are a known pair.
    bool LongerTextStartsAt(std::string_view path, std::size_t at) const;

    bool m_matchesAll = false;
    bool m_empty = true;
    std::size_t m_longest = 0;
    int m_commonFirst = -1;                               // the first byte of every text, or -1
    std::array<bool, 256> m_isFirst{};                    // some text starts with the byte
    std::array<bool, 256> m_isWhole{};                    // some text is the byte alone
    std::array<bool, 256> m_inSomeText{};                 // some text holds the byte
    std::vector<std::uint64_t> m_pairStarts;              // bit (first << 8 | second) of every longer text
    std::array<std::vector<std::string>, 256> m_byFirst;  // the longer texts, by their first byte
};

// The text a file pattern stands for: the pattern itself, or with a "*" the part the rule looks
// for (after a leading "*", the rest; otherwise the part before the first "*"). A pattern with a
// "*" excludes a path when that part occurs in it, which holds whenever the whole pattern does.
std::string FilePatternText(std::string_view pattern);

}  // namespace sitemap
