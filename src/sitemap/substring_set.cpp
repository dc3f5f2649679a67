// The prepared exclusion patterns: one scan of a path finds whether any of them occurs in it.
#include "sitemap/substring_set.h"

#include <algorithm>
#include <cstring>

namespace sitemap {

// Rebuilds every table, so a set can be assigned again without traces of the earlier texts. Longer
// texts are copied into m_byFirst, so `texts` need not outlive the call.
void SubstringSet::Assign(const std::vector<std::string>& texts) {
    m_matchesAll = false;
    m_empty = texts.empty();
    m_longest = 0;
    m_commonFirst = -1;
    m_isFirst.fill(false);
    m_isWhole.fill(false);
    m_inSomeText.fill(false);
    // One bit for each of the 65536 byte pairs, in 1024 words of 64 bits.
    m_pairStarts.assign(65536 / 64, 0);
    for (std::vector<std::string>& group : m_byFirst) {
        group.clear();
    }
    bool firstSeen = false;
    for (const std::string& text : texts) {
        m_longest = std::max(m_longest, text.size());
        for (const char byte : text) {
            m_inSomeText[static_cast<unsigned char>(byte)] = true;
        }
        // An empty text has no first byte to file it under, so it only sets the flag that OccursIn
        // reads before scanning.
        if (text.empty()) {
            m_matchesAll = true;
            continue;
        }
        const auto first = static_cast<unsigned char>(text[0]);
        // firstSeen tells "no first byte yet" from "first bytes differ", since m_commonFirst is -1
        // in both cases. Once two texts differ it stays -1, because no byte value equals -1.
        if (!firstSeen) {
            m_commonFirst = first;
            firstSeen = true;
        } else if (m_commonFirst != first) {
            m_commonFirst = -1;
        }
        m_isFirst[first] = true;
        if (text.size() == 1) {
            m_isWhole[first] = true;
            continue;
        }
        const std::size_t pair = PairIndex(first, static_cast<unsigned char>(text[1]));
        // For ".php" the pair is 0x2E, 0x70: index 11888, so bit 48 of word 185.
        m_pairStarts[pair / 64] |= std::uint64_t{1} << (pair % 64);
        m_byFirst[first].push_back(text);
    }
}

// The texts are short (".php"), and their first byte is known to match: compared here, byte by
// byte, they cost less than a call that compares.
bool SubstringSet::LongerTextStartsAt(std::string_view path, std::size_t at) const {
    const std::size_t room = path.size() - at;
    const char* const candidate = path.data() + at;
    for (const std::string& text : m_byFirst[static_cast<unsigned char>(path[at])]) {
        if (text.size() > room) {
            continue;
        }
        // The group was chosen by the first byte, so comparing starts at the second.
        std::size_t same = 1;
        while (same < text.size() && candidate[same] == text[same]) {
            ++same;
        }
        if (same == text.size()) {
            return true;
        }
    }
    return false;
}

bool SubstringSet::OccursIn(std::string_view path) const {
    if (m_matchesAll) {
        return true;
    }
    if (m_empty) {
        return false;
    }
    // With one shared first byte, memchr jumps from candidate to candidate; `at < end` keeps its
    // length above zero.
    if (m_commonFirst >= 0) {
        const char* start = path.data();
        const char* end = start + path.size();
        for (const char* at = start; at < end; ++at) {
            at = static_cast<const char*>(std::memchr(at, m_commonFirst, static_cast<std::size_t>(end - at)));
            if (at == nullptr) {
                return false;
            }
            if (MatchesAt(path, static_cast<std::size_t>(at - start))) {
                return true;
            }
        }
        return false;
    }
    for (std::size_t at = 0; at < path.size(); ++at) {
        if (m_isFirst[static_cast<unsigned char>(path[at])] && MatchesAt(path, at)) {
            return true;
        }
    }
    return false;
}

std::string FilePatternText(std::string_view pattern) {
    // "*.php" gives ".php" and "cache*.tmp" gives "cache". A lone "*" gives an empty text, which
    // SubstringSet takes as occurring in every path.
    const std::size_t star = pattern.find('*');
    if (star == std::string_view::npos) {
        return std::string(pattern);
    }
    return std::string(star == 0 ? pattern.substr(1) : pattern.substr(0, star));
}

}  // namespace sitemap
