// The rules of a site's robots.txt for every crawler, and the decision they give for a location.
#include "sitemap/robots_rules.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool RobotsPatternMatches(std::string_view pattern, bool anchored, std::string_view path) {
    // Glob matching with one remembered star: on a mismatch, the last "*" takes one more byte.
    std::size_t p = 0;
    std::size_t s = 0;
    std::size_t star = std::string_view::npos;
    std::size_t mark = 0;
    while (true) {
        if (!anchored && p == pattern.size()) {
            return true;
        }
        if (s == path.size()) {
            break;
        }
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = s;
        } else if (p < pattern.size() && pattern[p] == path[s]) {
            ++p;
            ++s;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            s = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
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
        std::size_t end = text.find_first_of("\r\n", position);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(position, end - position);
        position = end;
        if (position < text.size() && text[position] == '\r' && position + 1 < text.size() &&
            text[position + 1] == '\n') {
            ++position;
        }
        ++position;

        line = line.substr(0, line.find('#'));
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            continue;
        }
        const std::string_view key = Trim(line.substr(0, colon));
        const std::string_view value = Trim(line.substr(colon + 1));
        if (platform::EqualsIgnoringAsciiCase(key, "user-agent")) {
            if (!readingAgents) {
                forEveryone = false;  // a user-agent line after rules starts a new group
            }
            readingAgents = true;
            forEveryone = forEveryone || value == "*";
            continue;
        }
        const bool allow = platform::EqualsIgnoringAsciiCase(key, "allow");
        if (!allow && !platform::EqualsIgnoringAsciiCase(key, "disallow")) {
            continue;  // sitemap, crawl-delay and unknown keys neither end nor join a group
        }
        readingAgents = false;
        if (!forEveryone || value.empty() || (value.front() != '/' && value.front() != '*')) {
            continue;
        }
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
        m_rules.push_back(std::move(rule));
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
    int fd;
    do {
        fd = openat(folderFd, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return errno == ENOENT || errno == ENOTDIR ? 0 : -1;
    }
    // Only a regular file is read: a pipe or a device under that name would never end.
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
    const RobotsRule* best = nullptr;
    for (const RobotsRule& rule : m_rules) {
        if (!RobotsPatternMatches(rule.pattern, rule.anchored, path)) {
            continue;
        }
        if (best == nullptr || rule.MatchLength() > best->MatchLength() ||
            (rule.MatchLength() == best->MatchLength() && rule.allow && !best->allow)) {
            best = &rule;
        }
    }
    if (best != nullptr) {
        decision.allowed = best->allow;
        decision.rule = best;
    }
    return decision;
}

}  // namespace sitemap
