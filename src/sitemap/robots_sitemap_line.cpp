// Rewriting a robots.txt around this sitemap's Sitemap line.
#include "sitemap/robots_sitemap_line.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/file_replace.h"
#include "platform/temporary_file.h"
#include "platform/text.h"
#include "sitemap/url_text.h"

namespace sitemap {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LittleEndianMark = "\xFF\xFE";
constexpr std::string_view kUtf16BigEndianMark = "\xFE\xFF";
constexpr std::string_view kField = "sitemap";
constexpr std::string_view kGzipExtension = ".gz";

template <class Unit>
bool IsBlank(Unit c) {
    return c == Unit(' ') || c == Unit('\t');
}

// ---- Comparing addresses -------------------------------------------------------------------------

// An address reduced to what tells one sitemap file from another on the same site.
struct ComparedAddress {
    std::string host;  // lower case, without "www." and a default port; empty for a path alone
    std::string path;  // path and query, in the normalised form of url_text
};

bool Reduce(std::string_view address, ComparedAddress& reduced) {
    reduced = {};
    const std::size_t schemeEnd = address.find("://");
    std::string_view path;
    if (address.starts_with('/') && !address.starts_with("//")) {
        path = address;
    } else if (schemeEnd != std::string_view::npos) {
        const std::string_view scheme = address.substr(0, schemeEnd);
        if (!platform::EqualsIgnoringAsciiCase(scheme, "http") && !platform::EqualsIgnoringAsciiCase(scheme, "https")) {
            return false;
        }
        std::string_view rest = address.substr(schemeEnd + 3);
        const std::size_t authorityEnd = std::min(rest.find_first_of("/?"), rest.size());
        std::string_view authority = rest.substr(0, authorityEnd);
        path = rest.substr(authorityEnd);
        if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
            authority.remove_prefix(at + 1);
        }
        for (const std::string_view port : {":80", ":443"}) {
            if (authority.ends_with(port)) {
                authority.remove_suffix(port.size());
            }
        }
        for (const char c : authority) {
            reduced.host.push_back(platform::AsciiLower(c));
        }
        if (reduced.host.starts_with("www.")) {
            reduced.host.erase(0, 4);
        }
        if (reduced.host.empty()) {
            return false;
        }
    } else {
        return false;
    }
    if (!path.starts_with('/')) {
        reduced.path.push_back('/');
    }
    AppendNormalisedUrlText(reduced.path, path);
    return true;
}

// The same path and query with ".gz" added to or dropped from the path.
std::string OtherGzipForm(std::string_view pathAndQuery) {
    const std::size_t queryStart = std::min(pathAndQuery.find('?'), pathAndQuery.size());
    std::string_view path = pathAndQuery.substr(0, queryStart);
    std::string other;
    if (path.ends_with(kGzipExtension)) {
        path.remove_suffix(kGzipExtension.size());
        other = path;
    } else {
        other.assign(path).append(kGzipExtension);
    }
    return other.append(pathAndQuery.substr(queryStart));
}

// ---- Lines in code units -------------------------------------------------------------------------

// The line's units as UTF-8, for comparing its value: a UTF-16 pair becomes one code point, a
// lone surrogate its three-byte form.
std::string AsUtf8(std::string_view units) {
    return std::string(units);
}

std::string AsUtf8(std::u16string_view units) {
    std::string text;
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t code = units[i];
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] < 0xE000) {
            code = 0x10000 + ((code - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        }
        platform::AppendUtf8(text, code);
    }
    return text;
}

// The value of the line (without its line end) when it is a Sitemap line.
template <class Unit>
bool SitemapLineValue(std::basic_string_view<Unit> line, std::basic_string_view<Unit>& value) {
    std::size_t at = 0;
    while (at < line.size() && IsBlank(line[at])) {
        ++at;
    }
    if (line.size() - at < kField.size()) {
        return false;
    }
    for (const char c : kField) {
        const Unit unit = line[at++];
        if (unit >= 0x80 || platform::AsciiLower(static_cast<char>(unit)) != c) {
            return false;
        }
    }
    while (at < line.size() && IsBlank(line[at])) {
        ++at;
    }
    if (at >= line.size() || line[at] != Unit(':')) {
        return false;
    }
    value = line.substr(at + 1);
    return true;
}

// The length of the line end at text[at]: 2 for CR LF, 1 for LF or CR, 0 for none.
template <class Unit>
std::size_t LineEndLength(std::basic_string_view<Unit> text, std::size_t at) {
    if (at >= text.size()) {
        return 0;
    }
    if (text[at] == Unit('\r')) {
        return at + 1 < text.size() && text[at + 1] == Unit('\n') ? 2 : 1;
    }
    return text[at] == Unit('\n') ? 1 : 0;
}

template <class Unit>
std::size_t FindLineEnd(std::basic_string_view<Unit> text, std::size_t from) {
    for (std::size_t at = from; at < text.size(); ++at) {
        if (text[at] == Unit('\r') || text[at] == Unit('\n')) {
            return at;
        }
    }
    return text.size();
}

template <class Unit>
std::basic_string<Unit> ReplaceLines(std::basic_string_view<Unit> oldText, std::basic_string_view<Unit> mark,
                                     std::basic_string_view<Unit> line, std::string_view address) {
    const auto namesOurs = [address](std::basic_string_view<Unit> value) {
        return NamesSitemap(AsUtf8(value), address);
    };

    std::basic_string<Unit> text;
    text.reserve(oldText.size() + line.size() + 2);
    bool replaced = false;
    std::size_t lineStart = 0;
    while (lineStart < oldText.size()) {
        const std::size_t contentEnd = FindLineEnd(oldText, lineStart);
        const std::size_t next = contentEnd + LineEndLength(oldText, contentEnd);
        std::basic_string_view<Unit> content = oldText.substr(lineStart, contentEnd - lineStart);
        const std::basic_string_view<Unit> lineEnd = oldText.substr(contentEnd, next - contentEnd);
        std::basic_string_view<Unit> lineMark;
        if (lineStart == 0 && !mark.empty() && content.starts_with(mark)) {
            lineMark = mark;
            content.remove_prefix(mark.size());
        }
        std::basic_string_view<Unit> value;
        if (!SitemapLineValue(content, value) || !namesOurs(value)) {
            text.append(oldText.substr(lineStart, next - lineStart));
        } else if (!replaced) {
            text.append(lineMark).append(line).append(lineEnd);
            replaced = true;
        } else if (!text.empty() && text.back() == Unit('\r') && next < oldText.size() && oldText[next] == Unit('\n')) {
            // A later line of ours goes, its line end with it; a CR before it and an LF after it
            // would read as one line end, so the CR becomes a CR LF of its own.
            text.push_back(Unit('\n'));
        }
        lineStart = next;
    }
    if (!replaced) {
        const std::size_t firstEnd = FindLineEnd(oldText, 0);
        std::basic_string_view<Unit> lineEnd = oldText.substr(firstEnd, LineEndLength(oldText, firstEnd));
        static constexpr Unit kLf[] = {Unit('\n')};
        if (lineEnd.empty()) {
            lineEnd = std::basic_string_view<Unit>(kLf, 1);
        }
        if (!text.empty() && text != mark && text.back() != Unit('\n') && text.back() != Unit('\r')) {
            text.append(lineEnd);
        }
        text.append(line).append(lineEnd);
    }
    return text;
}

// ---- UTF-16 --------------------------------------------------------------------------------------

std::u16string Utf16Units(std::string_view bytes, bool bigEndian) {
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        units.push_back(static_cast<char16_t>(bigEndian ? first << 8 | second : second << 8 | first));
    }
    return units;
}

void AppendUtf16Bytes(std::string& bytes, std::u16string_view units, bool bigEndian) {
    for (const char16_t unit : units) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes.push_back(bigEndian ? high : low);
        bytes.push_back(bigEndian ? low : high);
    }
}

std::u16string Utf16FromUtf8(std::string_view text) {
    std::u16string units;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t length = platform::Utf8SequenceLength(text, at);
        const auto byte = [&](std::size_t i) {
            return static_cast<char32_t>(static_cast<unsigned char>(text[at + i]));
        };
        char32_t code = 0xFFFD;
        switch (length) {
            case 1:
                code = byte(0);
                break;
            case 2:
                code = (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
                break;
            case 3:
                code = (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
                break;
            case 4:
                code = (byte(0) & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 | (byte(3) & 0x3F);
                break;
            default:
                break;
        }
        at += length == 0 ? 1 : length;
        if (code >= 0x10000) {
            units.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(code));
        }
    }
    return units;
}

// ---- The file ------------------------------------------------------------------------------------

enum class ReadOutcome { kRead, kMissing, kRefused };

// Reads the robots.txt at `path` if it is one that may be rewritten, else says why not.
ReadOutcome ReadRobotsFile(const std::string& path, std::string& text, struct stat& status, std::string& reason,
                           const std::atomic<bool>* cancel) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (errno == ENOENT) {
            return ReadOutcome::kMissing;
        }
        reason = errno == ELOOP ? "is a symbolic link" : std::strerror(errno);
        return ReadOutcome::kRefused;
    }
    if (::fstat(fd, &status) != 0) {
        reason = std::strerror(errno);
    } else if (S_ISDIR(status.st_mode)) {
        reason = "is a folder";
    } else if (!S_ISREG(status.st_mode)) {
        reason = "is not a regular file (a pipe, device or other special file)";
    } else if (static_cast<std::uint64_t>(status.st_size) > kRobotsRewriteLimit) {
        reason = "is larger than 512 KiB, of which crawlers read no more";
    }
    text.clear();
    text.reserve(reason.empty() ? static_cast<std::size_t>(status.st_size) : 0);
    char buffer[65536];
    while (reason.empty()) {
        if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
            reason = "interrupted";
            break;
        }
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            reason = std::strerror(errno);
        } else if (got == 0) {
            break;
        } else if (text.size() + static_cast<std::size_t>(got) > kRobotsRewriteLimit) {
            reason = "is larger than 512 KiB, of which crawlers read no more";  // it grew meanwhile
        } else {
            text.append(buffer, static_cast<std::size_t>(got));
        }
    }
    ::close(fd);
    if (!reason.empty()) {
        return ReadOutcome::kRefused;
    }
    // The same rule as for a profile: a file its owner made read-only, or that belongs to another
    // user who did not let the runner write it, is not replaced behind their back.
    if (::access(path.c_str(), W_OK) != 0) {
        reason = std::strerror(errno);
        return ReadOutcome::kRefused;
    }
    return ReadOutcome::kRead;
}

}  // namespace

bool NamesSitemap(std::string_view value, std::string_view address) {
    while (!value.empty() && IsBlank(value.front())) {
        value.remove_prefix(1);
    }
    value = value.substr(0, std::min(value.find_first_of(" \t#"), value.size()));
    ComparedAddress ours;
    ComparedAddress theirs;
    if (value.empty() || !Reduce(address, ours) || !Reduce(value, theirs)) {
        return false;
    }
    if (!theirs.host.empty() && theirs.host != ours.host) {
        return false;
    }
    return theirs.path == ours.path || theirs.path == OtherGzipForm(ours.path);
}

std::string MakeRobotsText(std::string_view oldText, std::string_view address) {
    const std::string line = "Sitemap: " + std::string(address);
    const bool littleEndian = oldText.starts_with(kUtf16LittleEndianMark);
    if (!littleEndian && !oldText.starts_with(kUtf16BigEndianMark)) {
        return ReplaceLines<char>(oldText, kUtf8Mark, line, address);
    }
    // UTF-16: the lines are found and kept in code units, and the new line is written as such.
    std::string_view body = oldText.substr(2);
    const std::string_view trailer = body.substr(body.size() - body.size() % 2);
    body.remove_suffix(trailer.size());
    const std::u16string units = Utf16Units(body, !littleEndian);
    const std::u16string line16 = Utf16FromUtf8(line);
    const std::u16string newUnits = ReplaceLines<char16_t>(units, {}, line16, address);
    std::string text(oldText.substr(0, 2));
    text.reserve(2 + newUnits.size() * 2 + trailer.size());
    AppendUtf16Bytes(text, newUnits, !littleEndian);
    return text.append(trailer);
}

int UpdateRobotsSitemapLine(const std::string& robotsPath, std::string_view address, std::string* reason,
                            const std::atomic<bool>* cancel) {
    std::string why;
    const auto result = [&](int code) {
        if (reason != nullptr) {
            *reason = code == 1 ? std::string() : why;
        }
        return code;
    };
    if (robotsPath.empty() || address.empty() || address.find_first_of("\r\n") != std::string_view::npos) {
        why = "no usable path or address";
        return result(-1);
    }
    // Writers of the folder take turns, so a profile-like writer there never loses this change.
    const platform::FolderLock lock(platform::FolderOf(robotsPath));
    std::string oldText;
    struct stat oldStatus {};
    const ReadOutcome read = ReadRobotsFile(robotsPath, oldText, oldStatus, why, cancel);
    if (read == ReadOutcome::kRefused) {
        return result(why == "interrupted" ? -1 : 0);
    }
    const std::string newText = MakeRobotsText(oldText, address);
    if (read == ReadOutcome::kRead && newText == oldText) {
        return result(1);
    }
    if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
        why = "interrupted";
        return result(-1);
    }
    // Through a temporary file and a rename of the name itself: never through a link that may
    // have taken the file's place meanwhile. The owner and permissions are kept, so the web
    // server reads it as before.
    errno = 0;
    const int written =
        platform::ReplaceFileWithText(robotsPath, newText, read == ReadOutcome::kRead ? &oldStatus : nullptr);
    if (written != 1) {
        why = errno != 0 ? std::strerror(errno) : "could not be written";
    }
    return result(written);
}

}  // namespace sitemap
