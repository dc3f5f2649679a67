// The sitemap index text, the numbered file names and addresses, and the split rule.
#include "sitemap/sitemap_index.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/file_system.h"
#include "platform/text.h"
#include "sitemap/xml_text.h"

namespace sitemap {

namespace {

// Builds the text of a sitemap index, along with the file names, addresses and dates that go with
// it, and starts the next file when an entry no longer fits the current one. Numbered names are
// made by cutting the output path at the place of the number and joining the pieces again. The
// same cut serves to recognise such names, so making and matching must keep one format. An index
// text can also be read back into the file names it lists. The functions work on text passed in
// and open no files; only SplitPolicy keeps counts between calls.
constexpr std::string_view kGzipExtension = ".gz";

// Either letter case counts, so "a.xml.GZ" matches. The size test keeps the substr and the three
// indexes into the tail in range.
bool EndsWithGzipExtension(std::string_view path) {
    if (path.size() < kGzipExtension.size()) {
        return false;
    }
    const std::string_view tail = path.substr(path.size() - kGzipExtension.size());
    return tail[0] == '.' && (tail[1] == 'g' || tail[1] == 'G') && (tail[2] == 'z' || tail[2] == 'Z');
}

// Where the file name starts: after the last separator.
std::size_t FileNameStart(std::string_view path) {
    const std::size_t separator = path.rfind(platform::kSeparator);
    return separator == std::string_view::npos ? 0 : separator + 1;
}

// Made absolute against the current directory, then "." and ".." steps are folded by text alone:
// "/a/b/../c" becomes "/a/c". Symbolic links are not followed.
std::string AbsoluteNormalPath(std::string_view path) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(path), error);
    if (error) {
        // Without a current directory to build on, the path is normalised as given rather than
        // failing the caller.
        absolute = std::filesystem::path(path);
    }
    return absolute.lexically_normal().string();
}

// The path of `filePath` below `folder`, or false when it is not below it.
bool RelativePathIn(std::string_view folder, std::string_view filePath, std::string& relative) {
    if (folder.empty()) {
        return false;
    }
    std::string base = AbsoluteNormalPath(folder);
    // The closing separator makes the prefix test stop at a whole folder name: "/site/" does not
    // match "/site-old/a.xml", while "/site" would.
    if (base.empty() || base.back() != platform::kSeparator) {
        base.push_back(platform::kSeparator);
    }
    const std::string file = AbsoluteNormalPath(filePath);
    // A file path no longer than the base would leave an empty relative path, so the folder itself
    // is not below itself. `relative` is untouched on false.
    if (file.size() <= base.size() || file.compare(0, base.size(), base) != 0) {
        return false;
    }
    relative = file.substr(base.size());
    return true;
}

// Puts exactly one "/" between the two when `relative` has no leading separator, and turns
// platform separators into "/". Other characters are copied without percent-escaping.
void AppendWithSlash(std::string& address, std::string_view relative) {
    if (address.empty() || address.back() != '/') {
        address.push_back('/');
    }
    for (const char c : relative) {
        address.push_back(c == platform::kSeparator ? '/' : c);
    }
}

// The address up to and including its last "/" after the host; the whole address plus "/"
// when it names a host only.
std::string FolderOfAddress(std::string_view address) {
    const std::size_t scheme = address.find("://");
    const std::size_t hostStart = scheme == std::string_view::npos ? 0 : scheme + 3;
    const std::size_t slash = address.rfind('/');
    // In an address with a scheme but no path, the last "/" is the one of "://", which lies before
    // the host. Taking it would cut the host off.
    if (slash == std::string_view::npos || slash < hostStart) {
        return std::string(address) + "/";
    }
    return std::string(address.substr(0, slash + 1));
}

// Making, checking and finding a tag in a name all use this length; after a change, names written
// with the old length are no longer recognised.
constexpr std::size_t kRunTagSize = 4;

// A path split where a numbered file's number goes: `stem` + "-<number>" + `extension` +
// `gzipExtension` (a final ".gz" set aside, as the user spelt it).
struct NumberedNameParts {
    std::string_view stem;
    std::string_view extension;
    std::string_view gzipExtension;
};

// "out/sitemap.xml.gz" gives "out/sitemap", ".xml" and ".gz". The parts are views into `path`, so
// the text behind it must outlive them.
NumberedNameParts SplitForNumbers(std::string_view path) {
    NumberedNameParts parts;
    // A file called just ".gz" keeps its name as the stem, since setting the extension aside would
    // leave no name.
    if (EndsWithGzipExtension(path) && path.size() - kGzipExtension.size() > FileNameStart(path)) {
        parts.gzipExtension = path.substr(path.size() - kGzipExtension.size());
        path.remove_suffix(kGzipExtension.size());
    }
    const std::size_t nameStart = FileNameStart(path);
    std::size_t extension = path.rfind('.');
    // A dot in a folder name ("a.b/sitemap") or at the start of the file name (".map") begins no
    // extension; the number then goes at the very end.
    if (extension == std::string_view::npos || extension <= nameStart) {
        extension = path.size();
    }
    parts.stem = path.substr(0, extension);
    parts.extension = path.substr(extension);
    return parts;
}

// No leading zero, as std::to_string writes none, and at most 20 digits, the length of the largest
// 64-bit number.
bool IsDecimalNumber(std::string_view text) {
    return !text.empty() && text.size() <= 20 && text[0] != '0' &&
           text.find_first_not_of("0123456789") == std::string_view::npos;
}

bool IsXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The character an XML entity or character reference names ("amp", "#233", "#xE9"), or 0 for
// anything else (and for a reference to no Unicode character).
char32_t EntityCharacter(std::string_view entity) {
    constexpr std::pair<std::string_view, char32_t> kNamed[] = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    for (const auto& [name, character] : kNamed) {
        if (entity == name) {
            return character;
        }
    }
    if (entity.size() < 2 || entity[0] != '#') {
        return 0;
    }
    const bool hex = entity[1] == 'x' || entity[1] == 'X';
    // Copied because strtoul needs a terminated string, which a view into the text does not give.
    const std::string digits(entity.substr(hex ? 2 : 1));
    char* stop = nullptr;
    const unsigned long code = digits.empty() ? 0 : std::strtoul(digits.c_str(), &stop, hex ? 16 : 10);
    // `stop` stays null when there are no digits ("#x"), so it must be tested before it is read. A
    // stray character after the digits also refuses the reference.
    if (stop == nullptr || *stop != '\0' || code > 0x10FFFF) {
        return 0;
    }
    return static_cast<char32_t>(code);
}

// The text of an XML element's content: the five named entities and character references
// decoded (a reference beyond ASCII as UTF-8); anything else is kept as it stands.
std::string DecodeXmlText(std::string_view text) {
    // Only leading space goes here; IndexedFileNames has already cut the trailing space.
    while (!text.empty() && IsXmlSpace(text.front())) {
        text.remove_prefix(1);
    }
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t end = text[i] == '&' ? text.find(';', i) : std::string_view::npos;
        // The longest reference needed, "&#x10FFFF;", has its ";" 9 places after the "&", so a
        // limit of 10 admits it and keeps a lone "&" from pairing with a distant ";".
        const char32_t character =
            end == std::string_view::npos || end - i > 10 ? 0 : EntityCharacter(text.substr(i + 1, end - i - 1));
        if (character == 0) {
            out.push_back(text[i]);
            continue;
        }
        platform::AppendUtf8(out, character);
        // Continuing after the ";" decodes each reference once: "&amp;lt;" becomes "&lt;" and not
        // "<".
        i = end;
    }
    return out;
}

// `value` is escaped but `tag` is written as it stands, so it must be a plain element name.
void AppendElementLine(std::string& out, std::string_view tag, std::string_view value) {
    out.append("  <").append(tag).append(">");
    AppendXmlText(out, value);
    out.append("</").append(tag).append(">\r\n");
}

}  // namespace

void AppendIndexEntry(std::string& out, std::string_view address, std::string_view lastmod) {
    out.append(" <sitemap>\r\n");
    AppendElementLine(out, "loc", address);
    if (!lastmod.empty()) {
        AppendElementLine(out, "lastmod", lastmod);
    }
    out.append(" </sitemap>\r\n");
}

// Each entry gets the same `lastmod`; an empty one leaves the line out. No addresses give a header
// and footer only.
std::string MakeIndexText(const std::vector<std::string>& addresses, std::string_view lastmod) {
    std::string text(kIndexHeader);
    for (const std::string& address : addresses) {
        AppendIndexEntry(text, address, lastmod);
    }
    text.append(kIndexFooter);
    return text;
}

// With `gzip` false a ".gz" already in the path stays, and with it true none is added twice.
std::string MakeGzipPath(std::string_view path, bool gzip) {
    std::string result(path);
    if (gzip && !EndsWithGzipExtension(path)) {
        result.append(kGzipExtension);
    }
    return result;
}

std::string MakeNumberedPath(std::string_view outputPath, std::size_t number, bool gzip) {
    return MakeNumberedPath(outputPath, {}, number, gzip);
}

// "sitemap.xml" with tag "a1b2", number 3 and gzip gives "sitemap-a1b2-3.xml.gz".
// IsNumberedFileName reads this format back, so change the two together.
std::string MakeNumberedPath(std::string_view outputPath, std::string_view tag, std::size_t number, bool gzip) {
    const NumberedNameParts parts = SplitForNumbers(outputPath);
    std::string numbered(parts.stem);
    numbered.append("-");
    if (!tag.empty()) {
        numbered.append(tag).append("-");
    }
    numbered.append(std::to_string(number)).append(parts.extension).append(parts.gzipExtension);
    return MakeGzipPath(numbered, gzip);
}

// The output's own extension is replaced: "urls.txt" gives "urls_index.xml", and "urls.txt.gz"
// gives "urls_index.xml.gz".
std::string MakeTextIndexPath(std::string_view outputPath, bool gzip) {
    const NumberedNameParts parts = SplitForNumbers(outputPath);
    std::string index(parts.stem);
    index.append("_index.xml").append(parts.gzipExtension);
    return MakeGzipPath(index, gzip);
}

// Requiring both a digit and a letter keeps a plain number ("2024") or a plain word ("news") in a
// file name from being taken for a tag.
bool IsRunTag(std::string_view text) {
    if (text.size() != kRunTagSize) {
        return false;
    }
    bool digit = false;
    bool letter = false;
    for (const char c : text) {
        digit = digit || (c >= '0' && c <= '9');
        letter = letter || (c >= 'a' && c <= 'z');
        if (!(c >= '0' && c <= '9') && !(c >= 'a' && c <= 'z')) {
            return false;
        }
    }
    return digit && letter;
}

// Takes the seed's lowest base-36 digits, lowest first, so equal seeds give equal tags. The result
// must satisfy IsRunTag.
std::string MakeRunTag(std::uint64_t seed) {
    constexpr std::string_view kDigits = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string tag;
    for (std::size_t i = 0; i < kRunTagSize; ++i) {
        tag.push_back(kDigits[seed % kDigits.size()]);
        seed /= kDigits.size();
    }
    // At least one digit and one letter: the seed's last bits decide which place gives way.
    if (tag.find_first_of("0123456789") == std::string::npos) {
        tag[seed % kRunTagSize] = kDigits[seed % 10];
    } else if (tag.find_first_not_of("0123456789") == std::string::npos) {
        // Seed 0 first gives "0000"; place 0 then becomes kDigits[10], and the tag is "a000".
        tag[seed % kRunTagSize] = kDigits[10 + seed % 26];
    }
    return tag;
}

// The output name's own ".gz" is ignored and `name` is tried as it stands, then without its ".gz",
// so plain and compressed files both match. `tag` is set only on true, and to empty when the name
// has none.
bool IsNumberedFileName(std::string_view outputName, std::string_view name, std::string* tag) {
    const NumberedNameParts parts = SplitForNumbers(outputName);
    for (const bool withoutGzip : {false, true}) {
        std::string_view candidate = name;
        if (withoutGzip) {
            if (!EndsWithGzipExtension(candidate)) {
                break;
            }
            candidate.remove_suffix(kGzipExtension.size());
        }
        // The 2 stands for the "-" and at least one digit. Testing the size first keeps the index
        // in range and stops stem and extension from overlapping in a short name.
        if (candidate.size() < parts.stem.size() + 2 + parts.extension.size() || !candidate.starts_with(parts.stem) ||
            candidate[parts.stem.size()] != '-' || !candidate.ends_with(parts.extension)) {
            continue;
        }
        std::string_view middle = candidate.substr(parts.stem.size() + 1);
        middle.remove_suffix(parts.extension.size());
        std::string_view foundTag;
        // For "a1b2-3" the tag is set aside and "3" is left. In "news-3" the word is no run tag,
        // so the whole middle fails the number test.
        if (middle.size() > kRunTagSize + 1 && middle[kRunTagSize] == '-' && IsRunTag(middle.substr(0, kRunTagSize))) {
            foundTag = middle.substr(0, kRunTagSize);
            middle.remove_prefix(kRunTagSize + 1);
        }
        if (IsDecimalNumber(middle)) {
            if (tag != nullptr) {
                tag->assign(foundTag);
            }
            return true;
        }
    }
    return false;
}

std::vector<std::string> IndexedFileNames(std::string_view text) {
    std::vector<std::string> names;
    // An ordinary sitemap also has <loc> elements, but they name pages; without this test they
    // would be returned as files.
    if (text.find("<sitemapindex") == std::string_view::npos) {
        return names;
    }
    constexpr std::string_view kOpen = "<loc>";
    constexpr std::string_view kClose = "</loc>";
    for (std::size_t at = text.find(kOpen); at != std::string_view::npos; at = text.find(kOpen, at)) {
        at += kOpen.size();
        const std::size_t end = text.find(kClose, at);
        // In a text cut off inside an element, the names read so far are still returned.
        if (end == std::string_view::npos) {
            break;
        }
        std::string_view location = text.substr(at, end - at);
        while (!location.empty() && IsXmlSpace(location.back())) {
            location.remove_suffix(1);
        }
        const std::size_t slash = location.rfind('/');
        names.push_back(DecodeXmlText(slash == std::string_view::npos ? location : location.substr(slash + 1)));
        at = end + kClose.size();
    }
    return names;
}

// The file's place below the local folder decides first, then the folder of the sitemap's address.
// Returns 0 when neither applies and the address is just the website's plus the file name, with
// the file's folder lost.
int MakeFileAddress(std::string_view websiteUrl, std::string_view localFolder, std::string_view sitemapAddress,
                    std::string_view filePath, std::string& address) {
    std::string relative;
    if (RelativePathIn(localFolder, filePath, relative)) {
        address.assign(websiteUrl);
        AppendWithSlash(address, relative);
        return 1;
    }
    const std::string_view fileName = filePath.substr(FileNameStart(filePath));
    if (!sitemapAddress.empty()) {
        address = FolderOfAddress(sitemapAddress);
        address.append(fileName);
        return 1;
    }
    address.assign(websiteUrl);
    AppendWithSlash(address, fileName);
    return 0;
}

std::string UtcDateTime(std::int64_t secondsSinceEpoch) {
    const auto seconds = static_cast<std::time_t>(secondsSinceEpoch);
    std::tm utc{};
    // The cast back catches a time_t too narrow for the value. Failure gives an empty string, as
    // does a year that does not fit four digits.
    if (static_cast<std::int64_t>(seconds) != secondsSinceEpoch || ::gmtime_r(&seconds, &utc) == nullptr) {
        return {};
    }
    const long long year = static_cast<long long>(utc.tm_year) + 1900;
    if (year < 1 || year > 9999) {
        return {};
    }
    char text[64];  // room for any int the compiler cannot rule out
    // tm_mon counts from 0, hence the + 1. Second 0 gives "1970-01-01T00:00:00+00:00".
    std::snprintf(text, sizeof text, "%04lld-%02d-%02dT%02d:%02d:%02d+00:00", year, utc.tm_mon + 1, utc.tm_mday,
                  utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

// `bytesInFile` includes the header from the start but never the footer, which has to be added
// when testing against the limit.
SplitPolicy::SplitPolicy(std::size_t headerBytes, std::size_t footerBytes, SplitLimits limits)
    : headerBytes(headerBytes), footerBytes(footerBytes), limits(limits), bytesInFile(headerBytes) {}

// The entry does not fit in the current file (Place's test): a new file, when it fits in any.
int SplitPolicy::PlaceInNextFile(std::size_t entryBytes) {
    // Widened to 64 bits before adding, so the sum cannot wrap where size_t has 32. With header
    // 100, entry 50 and footer 10 it is 160, which a limit of 160 still admits.
    const std::uint64_t alone = std::uint64_t{headerBytes} + entryBytes + footerBytes;
    if (limits.maxUrls == 0 || alone > limits.maxBytes) {
        // Returned before any count changes, so the caller can skip the entry and go on with the
        // current file.
        return -1;
    }
    ++fileCount;
    // The new file already holds this entry, so the counts start with it and not from zero.
    urlsInFile = 1;
    bytesInFile = std::uint64_t{headerBytes} + entryBytes;
    return 0;
}

}  // namespace sitemap
