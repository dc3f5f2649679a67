// Rewriting a robots.txt around its one Sitemap line.
#include "sitemap/robots_sitemap_line.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/private_profile.h"
#include "platform/text.h"

namespace sitemap {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kField = "sitemap";

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// True when the line (without its line end) is a Sitemap line.
bool IsSitemapLine(std::string_view line) {
    std::size_t at = 0;
    while (at < line.size() && IsBlank(line[at])) {
        ++at;
    }
    if (line.size() - at < kField.size()) {
        return false;
    }
    for (const char c : kField) {
        if (platform::AsciiLower(line[at++]) != c) {
            return false;
        }
    }
    while (at < line.size() && IsBlank(line[at])) {
        ++at;
    }
    return at < line.size() && line[at] == ':';
}

// The length of the line end at text[at]: 2 for CR LF, 1 for LF or CR, 0 for none.
std::size_t LineEndLength(std::string_view text, std::size_t at) {
    if (at >= text.size()) {
        return 0;
    }
    if (text[at] == '\r') {
        return at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
    }
    return text[at] == '\n' ? 1 : 0;
}

std::string_view FirstLineEnd(std::string_view text) {
    const std::size_t at = text.find_first_of("\r\n");
    return at == std::string_view::npos ? std::string_view("\n") : text.substr(at, LineEndLength(text, at));
}

bool ReadWholeFile(const std::string& path, std::string& text, bool& missing) {
    missing = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        missing = errno == ENOENT;
        return missing;
    }
    text.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            ::close(fd);
            return got == 0;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

}  // namespace

std::string MakeRobotsText(std::string_view oldText, std::string_view address) {
    const std::string line = "Sitemap: " + std::string(address);
    std::string text;
    text.reserve(oldText.size() + line.size() + 2);
    bool replaced = false;
    std::size_t lineStart = 0;
    while (lineStart < oldText.size()) {
        std::size_t contentEnd = oldText.find_first_of("\r\n", lineStart);
        if (contentEnd == std::string_view::npos) {
            contentEnd = oldText.size();
        }
        const std::size_t next = contentEnd + LineEndLength(oldText, contentEnd);
        std::string_view content = oldText.substr(lineStart, contentEnd - lineStart);
        const std::string_view lineEnd = oldText.substr(contentEnd, next - contentEnd);
        std::string_view mark;
        if (lineStart == 0 && content.starts_with(kByteOrderMark)) {
            mark = kByteOrderMark;
            content.remove_prefix(mark.size());
        }
        if (!IsSitemapLine(content)) {
            text.append(oldText.substr(lineStart, next - lineStart));
        } else if (!replaced) {
            text.append(mark).append(line).append(lineEnd);
            replaced = true;
        }  // a later Sitemap line goes, its line end with it
        lineStart = next;
    }
    if (!replaced) {
        const std::string_view lineEnd = FirstLineEnd(oldText);
        if (!text.empty() && text.back() != '\n' && text.back() != '\r') {
            text.append(lineEnd);
        }
        text.append(line).append(lineEnd);
    }
    return text;
}

int UpdateRobotsSitemapLine(const std::string& robotsPath, std::string_view address) {
    if (robotsPath.empty() || address.empty() || address.find_first_of("\r\n") != std::string_view::npos) {
        return -1;
    }
    std::string oldText;
    bool missing = false;
    if (!ReadWholeFile(robotsPath, oldText, missing)) {
        return 0;
    }
    const std::string newText = MakeRobotsText(oldText, address);
    if (!missing && newText == oldText) {
        return 1;
    }
    // Written like a profile: through a temporary file and a rename, a link followed, the owner
    // and permissions kept, so the web server reads it as before.
    return platform::WriteProfileText(robotsPath, newText);
}

}  // namespace sitemap
