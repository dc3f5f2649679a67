// The rules of a site's robots.txt for every crawler, and the decision they give for a location.
#include "sitemap/robots_rules.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/text.h"
#include "sitemap/url_text.h"

namespace sitemap {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The part of an over-long file that is parsed: up to the limit, less the line it cuts through.
std::string_view WithinLimit(std::string_view text) {
    if (text.size() <= RobotsRules::kParseLimit) {
        return text;
    }
    text = text.substr(0, RobotsRules::kParseLimit);
    const std::size_t lastBreak = text.find_last_of("\r\n");
    return lastBreak == std::string_view::npos ? std::string_view{} : text.substr(0, lastBreak + 1);
}

}  // namespace

namespace {

// The first place at or after `from` where `piece` occurs in `text`, or npos. A long piece is
// searched for by Knuth-Morris-Pratt, so hostile patterns ("/*aaaa…b") cost time linear in the
// text; a short one by the library's search, whose worst case is then small too.
std::size_t FindPiece(std::string_view text, std::size_t from, std::string_view piece) {
    constexpr std::size_t kShortPiece = 16;
    if (piece.size() <= kShortPiece || text.size() - std::min(from, text.size()) < piece.size()) {
        return text.find(piece, from);
    }
    thread_local std::vector<std::size_t> failure;
    failure.assign(piece.size(), 0);
    for (std::size_t i = 1, k = 0; i < piece.size(); ++i) {
        while (k > 0 && piece[i] != piece[k]) {
            k = failure[k - 1];
        }
        if (piece[i] == piece[k]) {
            ++k;
        }
        failure[i] = k;
    }
    for (std::size_t i = from, k = 0; i < text.size(); ++i) {
        while (k > 0 && text[i] != piece[k]) {
            k = failure[k - 1];
        }
        if (text[i] == piece[k]) {
            ++k;
        }
        if (k == piece.size()) {
            return i + 1 - k;
        }
    }
    return std::string_view::npos;
}

// The line that starts at `position`, which moves to the next one (after CR, LF or CR LF).
std::string_view NextLine(std::string_view text, std::size_t& position) {
    std::size_t end = text.find_first_of("\r\n", position);
    if (end == std::string_view::npos) {
        end = text.size();
    }
    const std::string_view line = text.substr(position, end - position);
    position = end;
    if (text.substr(position).starts_with("\r\n")) {
        ++position;
    }
    ++position;
    return line;
}

// A line's field name and value, without a comment or the blanks around them: false for a line
// without a colon.
bool SplitField(std::string_view line, std::string_view& key, std::string_view& value) {
    line = line.substr(0, line.find('#'));
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
        return false;
    }
    key = Trim(line.substr(0, colon));
    value = Trim(line.substr(colon + 1));
    return true;
}

// A path the rules can match: one that begins with "/" or "*" (an empty value allows everything
// and disallows nothing, so it is no rule).
bool IsRulePath(std::string_view value) {
    return !value.empty() && (value.front() == '/' || value.front() == '*');
}

RobotsRule MakeRule(bool allow, std::string_view value, int lineNumber) {
    RobotsRule rule;
    rule.allow = allow;
    rule.line = lineNumber;
    rule.text.append(allow ? "Allow: " : "Disallow: ").append(value);
    std::string_view pattern = value;
    if (pattern.ends_with('$')) {
        rule.anchored = true;
        pattern.remove_suffix(1);
    }
    AppendNormalisedUrlText(rule.pattern, pattern, true);
    return rule;
}

}  // namespace

bool RobotsPatternMatches(std::string_view pattern, bool anchored, std::string_view path) {
    // The pattern is pieces of literal text between stars. The first piece must begin the path;
    // each middle piece is taken at its first place after the one before (a later place never
    // leaves more room); anchored, the last piece must end the path, after all the others.
    std::size_t star = pattern.find('*');
    const std::string_view first = pattern.substr(0, star);
    if (!path.starts_with(first)) {
        return false;
    }
    if (star == std::string_view::npos) {
        return !anchored || path.size() == first.size();
    }
    std::size_t position = first.size();
    while (true) {
        const std::size_t pieceStart = star + 1;
        star = pattern.find('*', pieceStart);
        const std::string_view piece = pattern.substr(pieceStart, star - std::min(star, pieceStart));
        if (star == std::string_view::npos) {
            if (!anchored) {
                return FindPiece(path, position, piece) != std::string_view::npos;
            }
            return path.size() - position >= piece.size() && path.ends_with(piece);
        }
        const std::size_t found = FindPiece(path, position, piece);
        if (found == std::string_view::npos) {
            return false;
        }
        position = found + piece.size();
    }
}

void RobotsRules::Parse(std::string_view text) {
    m_rules.clear();
    text = WithinLimit(text);
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    bool forEveryone = false;    // the group being read is one for "*"
    bool readingAgents = false;  // the last line that counted was a user-agent line
    int lineNumber = 0;
    std::size_t position = 0;
    while (position < text.size()) {
        ++lineNumber;
        std::string_view key;
        std::string_view value;
        if (!SplitField(NextLine(text, position), key, value)) {
            continue;
        }
        if (platform::EqualsIgnoringAsciiCase(key, "user-agent")) {
            // A user-agent line after rules starts a new group.
            forEveryone = (readingAgents && forEveryone) || value == "*";
            readingAgents = true;
            continue;
        }
        const bool allow = platform::EqualsIgnoringAsciiCase(key, "allow");
        if (!allow && !platform::EqualsIgnoringAsciiCase(key, "disallow")) {
            continue;  // sitemap, crawl-delay and unknown keys neither end nor join a group
        }
        readingAgents = false;
        if (forEveryone && IsRulePath(value)) {
            m_rules.push_back(MakeRule(allow, value, lineNumber));
        }
    }
    BuildIndex();
}

void RobotsRules::BuildIndex() {
    m_edges.clear();
    m_rulesAtNode.assign(1, {});
    for (std::uint32_t index = 0; index < m_rules.size(); ++index) {
        const std::string& pattern = m_rules[index].pattern;
        const std::size_t literalEnd = std::min(pattern.find('*'), pattern.size());
        std::uint32_t node = 0;
        for (std::size_t i = 0; i < literalEnd; ++i) {
            const std::uint64_t key = std::uint64_t{node} * 256 + static_cast<unsigned char>(pattern[i]);
            const auto [edge, added] = m_edges.try_emplace(key, static_cast<std::uint32_t>(m_rulesAtNode.size()));
            if (added) {
                m_rulesAtNode.emplace_back();
            }
            node = edge->second;
        }
        m_rulesAtNode[node].push_back(index);
    }
}

int RobotsRules::LoadFromFd(int fd) {
    std::string text;
    text.resize(kParseLimit + 1);  // one byte more tells that the file goes on
    std::size_t size = 0;
    while (size < text.size()) {
        const ssize_t got = read(fd, text.data() + size, text.size() - size);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            close(fd);
            m_rules.clear();
            BuildIndex();
            return -1;
        }
        if (got == 0) {
            break;
        }
        size += static_cast<std::size_t>(got);
    }
    close(fd);
    text.resize(size);
    Parse(text);
    return 1;
}

int RobotsRules::Load(const std::string& path) {
    return LoadAt(AT_FDCWD, path.c_str());
}

int RobotsRules::LoadAt(int folderFd, const char* name) {
    m_rules.clear();
    BuildIndex();
    int fd;
    do {
        fd = openat(folderFd, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return errno == ENOENT || errno == ENOTDIR ? 0 : -1;
    }
    // Only a regular file is read: a pipe or a device under that name would never end, and a
    // link (refused above, ELOOP) may lead anywhere outside the site.
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        return -1;
    }
    return LoadFromFd(fd);
}

RobotsDecision RobotsRules::Decide(std::string_view path) const {
    RobotsDecision decision;
    if (m_rules.empty() || path == "/robots.txt") {
        return decision;
    }
    std::string normalised;
    if (!IsNormalisedUrlText(path, true)) {
        AppendNormalisedUrlText(normalised, path, true);
        path = normalised;
    }
    // Only the rules whose literal beginning the path starts with can match: those met on the
    // path's way down the tree. Between equals, the earlier line decides, as in the file's order.
    const RobotsRule* best = nullptr;
    const auto consider = [&](std::uint32_t index) {
        const RobotsRule& rule = m_rules[index];
        const bool better =
            best == nullptr || rule.MatchLength() > best->MatchLength() ||
            (rule.MatchLength() == best->MatchLength() && (rule.allow != best->allow ? rule.allow : &rule < best));
        if (better && RobotsPatternMatches(rule.pattern, rule.anchored, path)) {
            best = &rule;
        }
    };
    std::uint32_t node = 0;
    for (std::size_t i = 0;; ++i) {
        for (const std::uint32_t index : m_rulesAtNode[node]) {
            consider(index);
        }
        if (i == path.size()) {
            break;
        }
        const auto edge = m_edges.find(std::uint64_t{node} * 256 + static_cast<unsigned char>(path[i]));
        if (edge == m_edges.end()) {
            break;
        }
        node = edge->second;
    }
    if (best != nullptr) {
        decision.allowed = best->allow;
        decision.rule = best;
    }
    return decision;
}

}  // namespace sitemap
