// The INI layer: profiles are read and edited as text, so every line a write does not touch
// keeps its bytes, and a changed file replaces the old one in a single rename (file_replace),
// in its own encoding (UTF-16 files through utf16_text).
#include "platform/private_profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>

#include "platform/file_replace.h"
#include "platform/temporary_file.h"
#include "platform/text.h"
#include "platform/utf16_text.h"

namespace platform {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LittleEndianMark = "\xFF\xFE";
constexpr std::string_view kUtf16BigEndianMark = "\xFE\xFF";
constexpr std::string_view kLineEnd = "\r\n";  // what the program writes; other line ends are kept

using Encoding = ProfileFile::Encoding;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

bool IsLineBreak(char c) {
    return c == '\r' || c == '\n';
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

std::string_view TrimBlanks(std::string_view text) {
    const std::size_t first = SkipBlanks(text, 0, text.size());
    return text.substr(first, SkipBlanksBackwards(text, first, text.size()) - first);
}

std::size_t ByteOrderMarkLength(std::string_view text) {
    return text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
}

// One line of the text: a line ends at CR LF, at LF or at CR alone, as on Windows, so files
// from old Mac editors and CRs lost inside a CR LF file never glue two lines together.
struct Line {
    std::size_t contentEnd = 0;  // before the line end
    std::size_t end = 0;         // after the line end
    bool terminated = false;
};

// Steps through the lines of a text. The next LF is looked up once and kept, so that a file
// of CR-only lines is not searched to its end for every line.
class LineScanner {
public:
    explicit LineScanner(std::string_view text) : m_text(text) {}

    Line From(std::size_t begin) {
        if (!m_nextLfKnown || (m_nextLf != std::string_view::npos && m_nextLf < begin)) {
            m_nextLf = m_text.find('\n', begin);
            m_nextLfKnown = true;
        }
        const std::size_t lf = m_nextLf == std::string_view::npos ? m_text.size() : m_nextLf;
        const std::size_t cr = m_text.substr(0, lf).find('\r', begin);
        Line line;
        line.contentEnd = cr == std::string_view::npos ? lf : cr;
        line.terminated = line.contentEnd < m_text.size();
        line.end = line.contentEnd;
        if (line.terminated) {
            line.end += m_text[line.contentEnd] == '\r' && line.contentEnd + 1 < m_text.size() &&
                                m_text[line.contentEnd + 1] == '\n'
                            ? 2
                            : 1;
        }
        return line;
    }

private:
    std::string_view m_text;
    std::size_t m_nextLf = 0;
    bool m_nextLfKnown = false;
};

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

// The name in a section line ("[ Name ]" gives "Name"), or nothing for a line that is no section
// line. `trimmed`: the line without the blanks at its ends.
std::optional<std::string_view> SectionName(std::string_view trimmed) {
    const std::size_t close = trimmed.starts_with('[') ? trimmed.find(']') : std::string_view::npos;
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    return TrimBlanks(trimmed.substr(1, close - 1));
}

// A name is read up to the first "=" and without blanks at its ends: no other key is ever found.
bool CanBeFound(std::string_view key) {
    return key.find('=') == std::string_view::npos && !key.empty() && !IsBlank(key.front()) && !IsBlank(key.back());
}

// Where the value begins when the line text[first, last) sets the key, else npos. The key's
// name, blanks, then "=": what a name compared up to the line's first "=" gives, without
// searching every line of a large file for its "=".
std::size_t ValueOfKey(std::string_view text, std::size_t first, std::size_t last, std::string_view key) {
    if (last - first <= key.size() || !EqualsIgnoringAsciiCase(text.substr(first, key.size()), key)) {
        return std::string_view::npos;
    }
    const std::size_t equals = SkipBlanks(text, first + key.size(), last);
    if (equals >= last || text[equals] != '=') {
        return std::string_view::npos;
    }
    return SkipBlanks(text, equals + 1, last);
}

void InsertAfter(KeyLocation& location, const Line& line) {
    location.insertAt = line.end;
    location.insertAfterUnterminatedLine = !line.terminated;
}

// Visits the lines of the first section named `section`, its header first, as `visit(line, first,
// last, isHeader)` with [first, last) the line's text without the blanks around it; lines before
// the first section, empty lines and lines starting with ";" are not visited. Ends at the next
// section's header, or when `visit` returns false.
template <typename Visit>
void VisitSection(std::string_view text, std::string_view section, Visit visit) {
    bool inSection = false;
    LineScanner lines(text);
    for (std::size_t lineBegin = ByteOrderMarkLength(text); lineBegin < text.size();) {
        const Line line = lines.From(lineBegin);
        const std::size_t first = SkipBlanks(text, lineBegin, line.contentEnd);
        const std::size_t last = SkipBlanksBackwards(text, first, line.contentEnd);
        const std::string_view trimmed = text.substr(first, last - first);
        lineBegin = line.end;
        if (trimmed.empty() || trimmed.front() == ';') {
            continue;
        }
        if (const std::optional<std::string_view> name = SectionName(trimmed)) {
            if (inSection) {
                return;  // only the first section of the name counts
            }
            inSection = EqualsIgnoringAsciiCase(*name, section);
            if (inSection && !visit(line, first, last, true)) {
                return;
            }
            continue;
        }
        if (inSection && !visit(line, first, last, false)) {
            return;
        }
    }
}

// Looks for the key in the first section of that name; the first key of that name counts.
// Lines without "=" are no keys.
KeyLocation FindKey(std::string_view text, std::string_view section, std::string_view key) {
    KeyLocation found;
    const bool keyCanMatch = CanBeFound(key);
    VisitSection(text, section, [&](const Line& line, std::size_t first, std::size_t last, bool isHeader) {
        found.sectionFound = true;
        InsertAfter(found, line);
        const std::size_t valueBegin =
            isHeader || !keyCanMatch ? std::string_view::npos : ValueOfKey(text, first, last, key);
        if (valueBegin == std::string_view::npos) {
            return true;
        }
        found.keyFound = true;
        found.valueBegin = valueBegin;
        found.valueEnd = last;
        found.lineContentEnd = line.contentEnd;
        return false;
    });
    return found;
}

// Sets the key in the text: its value replaced in place, or a new line for it.
void SetKey(std::string& text, std::string_view section, std::string_view key, std::string_view value) {
    const KeyLocation location = FindKey(text, section, key);
    if (location.keyFound) {
        text.replace(location.valueBegin, location.lineContentEnd - location.valueBegin, value);
        return;
    }

    std::string keyLine;
    keyLine.append(key).append("=").append(value).append(kLineEnd);
    if (location.sectionFound) {
        if (location.insertAfterUnterminatedLine) {
            keyLine.insert(0, kLineEnd);
        }
        text.insert(location.insertAt, keyLine);
        return;
    }

    const bool lastLineUnterminated = text.size() > ByteOrderMarkLength(text) && !IsLineBreak(text.back());
    if (lastLineUnterminated) {
        text.append(kLineEnd);
    }
    text.append("[").append(section).append("]").append(kLineEnd).append(keyLine);
}

// Removes the key's line, line end included, where the key is found.
void RemoveKey(std::string& text, std::string_view section, std::string_view key) {
    const KeyLocation location = FindKey(text, section, key);
    if (!location.keyFound) {
        return;
    }
    // A key's line follows its section's line: a line break always comes before it.
    const std::size_t begin = text.find_last_of("\r\n", location.valueBegin) + 1;
    std::size_t end = location.lineContentEnd;
    if (end < text.size()) {
        end += text.compare(end, 2, "\r\n") == 0 ? 2 : 1;
    }
    text.erase(begin, end - begin);
}

// The first kMaxProfileValueLength characters; a byte that is not well-formed UTF-8 counts as
// one character.
std::string CutToMaxLength(std::string_view text) {
    std::size_t position = 0;
    for (std::size_t characters = 0; characters < kMaxProfileValueLength && position < text.size(); ++characters) {
        const std::size_t length = Utf8SequenceLength(text, position);
        position += length == 0 ? 1 : length;
    }
    return std::string(text.substr(0, position));
}

// One pair of matching quotes around a value is not part of it, as with the Windows functions.
std::string_view WithoutQuotes(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// ---- Reading files -------------------------------------------------------------------------------

// A profile's text as held in memory, with what is needed to write it back in its own form.
struct Contents {
    std::string text;
    Encoding encoding = Encoding::kBytes;
    std::string trailer;
};

enum class ReadResult { kRead, kMissing, kFailed };

// Reads at most `maxBytes` of the file; `cut` tells whether there was more.
ReadResult ReadBytes(const std::string& path, std::size_t maxBytes, std::string& bytes, bool& cut,
                     struct stat& status) {
    // Not blocking on open: a pipe among the settings files must not stall the program; only
    // regular files are read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return errno == ENOENT ? ReadResult::kMissing : ReadResult::kFailed;
    }
    bool ok = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    cut = false;
    char buffer[65536];
    while (ok) {
        if (bytes.size() >= maxBytes) {
            cut = true;
            break;
        }
        const std::size_t wanted = std::min(sizeof buffer, maxBytes - bytes.size());
        const ssize_t got = ::read(fd, buffer, wanted);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return ok ? ReadResult::kRead : ReadResult::kFailed;
}

ReadResult ReadContents(const std::string& path, std::size_t maxBytes, Contents& contents, struct stat& status) {
    std::string bytes;
    bool cut = false;
    const ReadResult result = ReadBytes(path, maxBytes, bytes, cut, status);
    if (result != ReadResult::kRead) {
        return result;
    }
    const bool littleEndian = bytes.starts_with(kUtf16LittleEndianMark);
    if (littleEndian || bytes.starts_with(kUtf16BigEndianMark)) {
        contents.encoding = littleEndian ? Encoding::kUtf16LittleEndian : Encoding::kUtf16BigEndian;
        const std::string_view units = std::string_view(bytes).substr(2);
        if (units.size() % 2 != 0 && !cut) {
            contents.trailer = units.substr(units.size() - 1);
        }
        contents.text = DecodeUtf16(units, !littleEndian);
    } else {
        contents.text = std::move(bytes);
    }
    if (cut) {
        // Only whole lines count: a value cut off at the limit would read as another value.
        std::size_t keep = contents.text.size();
        while (keep > 0 && !IsLineBreak(contents.text[keep - 1])) {
            --keep;
        }
        contents.text.resize(keep);
    }
    return ReadResult::kRead;
}

std::string EncodedBytes(const Contents& contents) {
    switch (contents.encoding) {
        case Encoding::kUtf16LittleEndian:
            return std::string(kUtf16LittleEndianMark) + EncodeUtf16(contents.text, false) + contents.trailer;
        case Encoding::kUtf16BigEndian:
            return std::string(kUtf16BigEndianMark) + EncodeUtf16(contents.text, true) + contents.trailer;
        case Encoding::kBytes:
            break;
    }
    return contents.text;
}

bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

}  // namespace

// ---- ProfileFile ---------------------------------------------------------------------------------

int ProfileFile::Read(std::size_t maxBytes) {
    m_text.clear();
    m_trailer.clear();
    m_encoding = Encoding::kBytes;
    if (!IsUsableFilePath(m_path)) {
        return -1;
    }
    Contents contents;
    struct stat status {};
    switch (ReadContents(m_path, maxBytes, contents, status)) {
        case ReadResult::kRead:
            m_text = std::move(contents.text);
            m_encoding = contents.encoding;
            m_trailer = std::move(contents.trailer);
            return 1;
        case ReadResult::kMissing:
            return 0;
        case ReadResult::kFailed:
            break;
    }
    return -1;
}

std::string ProfileFile::GetString(std::string_view section, std::string_view key,
                                   std::string_view defaultValue) const {
    if (!section.empty() && !key.empty()) {
        const KeyLocation location = FindKey(m_text, section, key);
        if (location.keyFound) {
            const std::string_view value =
                std::string_view(m_text).substr(location.valueBegin, location.valueEnd - location.valueBegin);
            return CutToMaxLength(WithoutQuotes(value));
        }
    }
    return CutToMaxLength(TrimTrailingBlanks(defaultValue));
}

int ProfileFile::GetInt(std::string_view section, std::string_view key, int defaultValue) const {
    const std::string value = GetString(section, key, "");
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
    for (; position < value.size() && value[position] >= '0' && value[position] <= '9'; ++position) {
        number = number * 10u + static_cast<std::uint32_t>(value[position] - '0');
    }
    if (negative) {
        number = 0u - number;
    }
    return static_cast<std::int32_t>(number);
}

int ProfileFile::SetString(std::string_view section, std::string_view key, std::string_view value) {
    if (section.empty() || key.empty() || HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)) {
        return 0;
    }
    SetKey(m_text, section, key, value);
    m_settings.push_back({std::string(section), std::string(key), std::string(value)});
    return 1;
}

int ProfileFile::DeleteKey(std::string_view section, std::string_view key) {
    if (section.empty() || key.empty() || HasLineBreak(section) || HasLineBreak(key)) {
        return 0;
    }
    RemoveKey(m_text, section, key);
    m_settings.push_back({std::string(section), std::string(key), std::string(), true});
    return 1;
}

std::vector<std::string> ProfileFile::KeyNames(std::string_view section) const {
    std::vector<std::string> names;
    const std::string_view text = m_text;
    VisitSection(text, section, [&](const Line& /*line*/, std::size_t first, std::size_t last, bool isHeader) {
        const std::string_view trimmed = text.substr(first, last - first);
        const std::size_t equals = trimmed.find('=');
        if (!isHeader && equals != std::string_view::npos) {
            names.emplace_back(TrimBlanks(trimmed.substr(0, equals)));
        }
        return true;
    });
    return names;
}

int ProfileFile::Commit() {
    if (m_settings.empty()) {
        return 1;
    }
    if (!IsUsableFilePath(m_path)) {
        return 0;
    }
    const std::string target = LinkTarget(m_path);
    const FolderLock lock(FolderOf(target));

    // The file is read again under the lock: whatever another writer saved meanwhile stays.
    Contents contents;
    struct stat oldStatus {};
    const ReadResult read = ReadContents(target, kWholeFile, contents, oldStatus);
    if (read == ReadResult::kFailed) {
        return 0;  // a file that cannot be read cannot be rewritten without losing its lines
    }
    if (read == ReadResult::kRead && ::access(target.c_str(), W_OK) != 0) {
        return 0;  // a read-only profile stays as it is, as on Windows
    }
    for (const KeySetting& setting : m_settings) {
        if (setting.remove) {
            RemoveKey(contents.text, setting.section, setting.key);
        } else {
            SetKey(contents.text, setting.section, setting.key, setting.value);
        }
    }
    const int replaced =
        ReplaceFileWithText(target, EncodedBytes(contents), read == ReadResult::kRead ? &oldStatus : nullptr);
    if (replaced == 1) {
        m_settings.clear();
        m_text = std::move(contents.text);
        m_encoding = contents.encoding;
        m_trailer = std::move(contents.trailer);
    }
    return replaced;
}

// ---- The single-key functions --------------------------------------------------------------------

std::string GetPrivateProfileString(std::string_view section, std::string_view key, std::string_view defaultValue,
                                    const std::string& path) {
    ProfileFile file(path);
    file.Read();
    return file.GetString(section, key, defaultValue);
}

int GetPrivateProfileInt(std::string_view section, std::string_view key, int defaultValue, const std::string& path) {
    ProfileFile file(path);
    file.Read();
    return file.GetInt(section, key, defaultValue);
}

bool WritePrivateProfileString(std::string_view section, std::string_view key, std::string_view value,
                               const std::string& path) {
    ProfileFile file(path);
    return file.SetString(section, key, value) == 1 && file.Commit() == 1;
}

}  // namespace platform
