// The sitemap index text, the numbered file names and addresses, and the split rule.
#include "sitemap/sitemap_index.h"

#include <filesystem>
#include <system_error>

#include "platform/file_system.h"
#include "sitemap/xml_text.h"

namespace sitemap {

namespace {

constexpr std::string_view kGzipExtension = ".gz";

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

std::string AbsoluteNormalPath(std::string_view path) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(path), error);
    if (error) {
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
    if (base.empty() || base.back() != platform::kSeparator) {
        base.push_back(platform::kSeparator);
    }
    const std::string file = AbsoluteNormalPath(filePath);
    if (file.size() <= base.size() || file.compare(0, base.size(), base) != 0) {
        return false;
    }
    relative = file.substr(base.size());
    return true;
}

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
    if (slash == std::string_view::npos || slash < hostStart) {
        return std::string(address) + "/";
    }
    return std::string(address.substr(0, slash + 1));
}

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

std::string MakeIndexText(const std::vector<std::string>& addresses, std::string_view lastmod) {
    std::string text(kIndexHeader);
    for (const std::string& address : addresses) {
        AppendIndexEntry(text, address, lastmod);
    }
    text.append(kIndexFooter);
    return text;
}

std::string MakeGzipPath(std::string_view path, bool gzip) {
    std::string result(path);
    if (gzip && !EndsWithGzipExtension(path)) {
        result.append(kGzipExtension);
    }
    return result;
}

std::string MakeNumberedPath(std::string_view outputPath, std::size_t number, bool gzip) {
    std::string_view path = outputPath;
    std::string_view gzipExtension;  // kept as the user spelt it
    if (EndsWithGzipExtension(path) && path.size() - kGzipExtension.size() > FileNameStart(path)) {
        gzipExtension = path.substr(path.size() - kGzipExtension.size());
        path.remove_suffix(kGzipExtension.size());
    }
    const std::size_t nameStart = FileNameStart(path);
    std::size_t extension = path.rfind('.');
    if (extension == std::string_view::npos || extension <= nameStart) {
        extension = path.size();
    }
    std::string numbered(path.substr(0, extension));
    numbered.append("-").append(std::to_string(number)).append(path.substr(extension));
    numbered.append(gzipExtension);
    return MakeGzipPath(numbered, gzip);
}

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

SplitPolicy::SplitPolicy(std::size_t headerBytes, std::size_t footerBytes, SplitLimits limits)
    : headerBytes(headerBytes), footerBytes(footerBytes), limits(limits), bytesInFile(headerBytes) {}

// The entry does not fit in the current file (Place's test): a new file, when it fits in any.
int SplitPolicy::PlaceInNextFile(std::size_t entryBytes) {
    const std::uint64_t alone = std::uint64_t{headerBytes} + entryBytes + footerBytes;
    if (limits.maxUrls == 0 || alone > limits.maxBytes) {
        return -1;
    }
    ++fileCount;
    urlsInFile = 1;
    bytesInFile = std::uint64_t{headerBytes} + entryBytes;
    return 0;
}

}  // namespace sitemap
