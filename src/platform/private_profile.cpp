// The INI layer: profiles are read and edited as text, so every line a write does not touch
// keeps its bytes, and a changed file replaces the old one in a single rename.
#include "platform/private_profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>

#include "platform/text.h"

namespace platform {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kLineEnd = "\r\n";  // what the program writes; other line ends are kept

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::size_t SkipBlanks(std::string_view text, std::size_t position, std::size_t end) {
    while (position < end && IsBlank(text[position])) {
        ++position;
    }
    return position;
}

std::size_t SkipBlanksBackwards(std::string_view text, std::size_t begin, std::size_t end) {
    while (end > begin && IsBlank(text[end - 1])) {
        --end;
    }
    return end;
}

std::string_view TrimTrailingBlanks(std::string_view text) {
    return text.substr(0, SkipBlanksBackwards(text, 0, text.size()));
}

// Names are compared like the Windows profile functions do for plain ASCII names.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    const auto lower = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

std::size_t ByteOrderMarkLength(std::string_view text) {
    return text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
}

// What a search for one key found in a profile's text, as offsets into it.
struct KeyLocation {
    bool sectionFound = false;
    bool keyFound = false;
    std::size_t valueBegin = 0;  // the value, blanks around it excluded
    std::size_t valueEnd = 0;
    std::size_t lineContentEnd = 0;  // where the key's line ends, before its line end
    // Where a new key of the section goes: just after the section's last line that is neither
    // blank nor a comment, so blank lines and comments before the next section stay below it.
    std::size_t insertAt = 0;
    bool insertAfterUnterminatedLine = false;
};

// Looks for the key in the first section of that name; the first key of that name counts.
// Lines before the first section, lines starting with ";" and lines without "=" are no keys.
KeyLocation FindKey(std::string_view text, std::string_view section, std::string_view key) {
    KeyLocation found;
    bool inSection = false;
    std::size_t lineBegin = ByteOrderMarkLength(text);
    while (lineBegin < text.size()) {
        const std::size_t newline = text.find('\n', lineBegin);
        const bool terminated = newline != std::string_view::npos;
        const std::size_t lineEnd = terminated ? newline + 1 : text.size();
        std::size_t contentEnd = terminated ? newline : text.size();
        if (terminated && contentEnd > lineBegin && text[contentEnd - 1] == '\r') {
            --contentEnd;
        }
        const std::size_t first = SkipBlanks(text, lineBegin, contentEnd);
        const std::size_t last = SkipBlanksBackwards(text, first, contentEnd);
        const std::string_view trimmed = text.substr(first, last - first);

        if (trimmed.empty() || trimmed.front() == ';') {
            lineBegin = lineEnd;
            continue;
        }
        if (trimmed.front() == '[') {
            const std::size_t close = trimmed.find(']');
            if (close != std::string_view::npos) {
                if (inSection) {
                    break;
                }
                if (EqualsIgnoringCase(trimmed.substr(1, close - 1), section)) {
                    inSection = true;
                    found.sectionFound = true;
                    found.insertAt = lineEnd;
                    found.insertAfterUnterminatedLine = !terminated;
                }
                lineBegin = lineEnd;
                continue;
            }
        }
        if (inSection) {
            found.insertAt = lineEnd;
            found.insertAfterUnterminatedLine = !terminated;
            const std::size_t equals = trimmed.find('=');
            if (equals != std::string_view::npos) {
                const std::size_t nameEnd = SkipBlanksBackwards(text, first, first + equals);
                if (EqualsIgnoringCase(text.substr(first, nameEnd - first), key)) {
                    found.keyFound = true;
                    found.valueBegin = SkipBlanks(text, first + equals + 1, last);
                    found.valueEnd = last;
                    found.lineContentEnd = contentEnd;
                    return found;
                }
            }
        }
        lineBegin = lineEnd;
    }
    return found;
}

// The file's text with the key set: its value replaced in place, or a new line for it.
std::string WithKeySet(std::string text, std::string_view section, std::string_view key,
                       std::string_view value) {
    const KeyLocation location = FindKey(text, section, key);
    if (location.keyFound) {
        text.replace(location.valueBegin, location.lineContentEnd - location.valueBegin, value);
        return text;
    }

    std::string keyLine;
    keyLine.append(key).append("=").append(value).append(kLineEnd);
    if (location.sectionFound) {
        if (location.insertAfterUnterminatedLine) {
            keyLine.insert(0, kLineEnd);
        }
        text.insert(location.insertAt, keyLine);
        return text;
    }

    const bool lastLineUnterminated =
        text.size() > ByteOrderMarkLength(text) && text.back() != '\n';
    if (lastLineUnterminated) {
        text.append(kLineEnd);
    }
    text.append("[").append(section).append("]").append(kLineEnd).append(keyLine);
    return text;
}

// The first kMaxProfileValueLength characters; a byte that is not well-formed UTF-8 counts as
// one character.
std::string CutToMaxLength(std::string_view text) {
    std::size_t position = 0;
    for (std::size_t characters = 0; characters < kMaxProfileValueLength && position < text.size();
         ++characters) {
        const std::size_t length = Utf8SequenceLength(text, position);
        position += length == 0 ? 1 : length;
    }
    return std::string(text.substr(0, position));
}

// One pair of matching quotes around a value is not part of it, as with the Windows functions.
std::string_view WithoutQuotes(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

bool IsUsablePath(const std::string& path) {
    return !path.empty() && path.find('\0') == std::string::npos && path.back() != '/';
}

enum class ReadResult { kRead, kMissing, kFailed };

ReadResult ReadProfileText(const std::string& path, std::string& text, struct stat& status) {
    // Not blocking on open: a pipe among the settings files must not stall the program; only
    // regular files are read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return errno == ENOENT ? ReadResult::kMissing : ReadResult::kFailed;
    }
    bool ok = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    char buffer[8192];
    while (ok) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return ok ? ReadResult::kRead : ReadResult::kFailed;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A profile reached through a link is changed where it lies, and the link stays a link.
std::string ResolveLink(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
        return path;
    }
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        return path;
    }
    std::string target = resolved;
    std::free(resolved);
    return target;
}

// Writes the bytes to a new file beside `path`, flushes it to disk and renames it over `path`:
// at every moment the profile is either the old file or the new one. `oldStatus` gives the old
// file's permissions to keep; a new file gets the usual ones (0666 less the umask).
bool ReplaceFile(const std::string& path, std::string_view bytes, const struct stat* oldStatus) {
    static unsigned attempts = 0;
    const std::string folder = FolderOf(path);
    std::string temporary;
    int fd = -1;
    for (int tries = 0; fd < 0 && tries < 100; ++tries) {
        temporary = folder + ".vorlane-" + std::to_string(::getpid()) + "-" +
                    std::to_string(++attempts) + ".tmp";
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            return false;
        }
    }
    if (fd < 0) {
        return false;
    }

    bool ok = WriteAll(fd, bytes);
    ok = ok && (oldStatus == nullptr || ::fchmod(fd, oldStatus->st_mode & 07777) == 0);
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }

    // The rename itself lasts only once the folder is on disk; a failure here loses nothing.
    const int folderFd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return true;
}

}  // namespace

std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, const std::string& path) {
    std::string text;
    struct stat status {};
    if (!section.empty() && !key.empty() && IsUsablePath(path) &&
        ReadProfileText(path, text, status) == ReadResult::kRead) {
        const KeyLocation location = FindKey(text, section, key);
        if (location.keyFound) {
            const std::string_view value = std::string_view(text).substr(
                location.valueBegin, location.valueEnd - location.valueBegin);
            return CutToMaxLength(WithoutQuotes(value));
        }
    }
    return CutToMaxLength(TrimTrailingBlanks(defaultValue));
}

int GetPrivateProfileInt(std::string_view section, std::string_view key, int defaultValue,
                         const std::string& path) {
    const std::string value = GetPrivateProfileString(section, key, "", path);
    if (value.empty()) {
        return defaultValue;
    }
    std::size_t position = 0;
    const bool negative = value[0] == '-';
    if (value[0] == '-' || value[0] == '+') {
        ++position;
    }
    // Leading digits count and the rest is ignored; like the Windows conversion, the number
    // wraps around in 32 bits instead of failing.
    std::uint32_t number = 0;
    for (; position < value.size() && value[position] >= '0' && value[position] <= '9';
         ++position) {
        number = number * 10u + static_cast<std::uint32_t>(value[position] - '0');
    }
    if (negative) {
        number = 0u - number;
    }
    return static_cast<std::int32_t>(number);
}

bool WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, const std::string& path) {
    if (section.empty() || key.empty() || !IsUsablePath(path)) {
        return false;
    }
    const std::string target = ResolveLink(path);
    std::string text;
    struct stat oldStatus {};
    const ReadResult read = ReadProfileText(target, text, oldStatus);
    if (read == ReadResult::kFailed) {
        return false;  // a file that cannot be read cannot be rewritten without losing its lines
    }
    if (read == ReadResult::kRead && ::access(target.c_str(), W_OK) != 0) {
        return false;  // a read-only profile stays as it is, as on Windows
    }
    const std::string updated = WithKeySet(std::move(text), section, key, value);
    return ReplaceFile(target, updated, read == ReadResult::kRead ? &oldStatus : nullptr);
}

}  // namespace platform
