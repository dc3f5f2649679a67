// The generation run, the entry writer, the folder walk and the exclusion rules.
#include "sitemap/sitemap_generator.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "platform/file_system.h"
#include "platform/text.h"
#include "profiles/program_folders.h"
#include "sitemap/split_list.h"
#include "sitemap/xml_text.h"

namespace sitemap {

namespace {

constexpr char kSeparator = platform::kSeparator;
constexpr std::string_view kSeparatorText(&platform::kSeparator, 1);

bool EndsWith(std::string_view text, char last) { return !text.empty() && text.back() == last; }

void AppendElementLine(std::string& out, std::string_view indent, std::string_view tag, std::string_view value) {
    out.append(indent).append("<").append(tag).append(">");
    AppendXmlText(out, value);
    out.append("</").append(tag).append(">\r\n");
}

}  // namespace

int SitemapGenerator::Generate(const SitemapSettings& newSettings) {
    outputPath = newSettings.sitemapPath.empty() ? profiles::GetProductFolderPath() + "sitemap.xml"
                                                 : newSettings.sitemapPath;
    settings = newSettings;
    writeFailed = false;
    entryCount = 0;

    if (OpenOutput() == 0) {
        return 0;
    }
    PrepareRun();

    WriteText(kHeader);
    WriteEntryIn(settings.localFolder, settings.localFolder);
    WalkFolder(settings.localFolder);
    WriteText(kFooter);

    // A close that fails may have lost buffered data, so it fails the run like a failed write.
    const int closed = CloseOutput();
    return writeFailed || closed != 1 || CancelRequested() ? 0 : 1;
}

void SitemapGenerator::UseSettings(const SitemapSettings& newSettings) {
    settings = newSettings;
    PrepareRun();
}

void SitemapGenerator::PrepareRun() {
    SplitList(settings.excludeFiles, ",", fileExclusions);
    SplitList(settings.excludeFolders, ",", folderExclusions);
    PrepareFolderPatterns();

    // The optional lines are the same for every entry of a run: escape them once.
    fixedLastmodLine.clear();
    if (!settings.lastmod.empty()) {
        AppendElementLine(fixedLastmodLine, "  ", "lastmod", settings.lastmod);
    }
    fixedTailLines.clear();
    if (!settings.changefreq.empty()) {
        AppendElementLine(fixedTailLines, "  ", "changefreq", settings.changefreq);
    }
    if (!settings.priority.empty()) {
        AppendElementLine(fixedTailLines, "   ", "priority", settings.priority);
    }
}

int SitemapGenerator::OpenOutput() { return outputFile.Open(outputPath); }

int SitemapGenerator::WriteText(std::string_view text) {
    if (text.empty()) {
        return -1;
    }
    if (writeFailed) {
        return -1;
    }
    if (outputFile.Write(text) != 1) {
        writeFailed = true;
        outputFile.Close();
        return -1;
    }
    return 1;
}

int SitemapGenerator::CloseOutput() { return outputFile.Close(); }

void SitemapGenerator::WriteUrlEntry(std::string_view path) {
    // The separator replacement of the location is a no-op where the separator already is "/".
    std::string& location = locationText;
    location.clear();
    platform::AppendReplacingAll(location, path, settings.localFolder, settings.websiteUrl);
    if constexpr (kSeparator != '/') {
        std::replace(location.begin(), location.end(), kSeparator, '/');
    }

    entryText.assign(" <url>\r\n");
    AppendElementLine(entryText, "  ", "loc", location);
    if (lastmodFromFileTimes) {
        fileTimePath.assign(path);
        std::int64_t seconds = 0;
        const std::string lastmod =
            platform::GetModificationTime(fileTimePath, seconds) ? FileTimeLastmod(seconds) : std::string();
        if (!lastmod.empty()) {
            AppendElementLine(entryText, "  ", "lastmod", lastmod);
        }
    } else {
        entryText.append(fixedLastmodLine);
    }
    entryText.append(fixedTailLines);
    entryText.append(" </url>\r\n");
    WriteText(entryText);
    ++entryCount;
}

void SitemapGenerator::WriteEntryIn(std::string_view path, std::string_view folder) {
    WriteUrlEntry(path);
    if (entryObserver) {
        entryObserver(entryCount, folder);
    }
}

std::string SitemapGenerator::FileTimeLastmod(std::int64_t secondsSinceEpoch) {
    const auto seconds = static_cast<std::time_t>(secondsSinceEpoch);
    std::tm utc{};
    if (static_cast<std::int64_t>(seconds) != secondsSinceEpoch || ::gmtime_r(&seconds, &utc) == nullptr) {
        return {};
    }
    const long long year = static_cast<long long>(utc.tm_year) + 1900;
    if (year < 1 || year > 9999) {
        return {};
    }
    char text[64];  // room for any int the compiler cannot rule out
    std::snprintf(text, sizeof text, "%04lld-%02d-%02dT%02d:%02d:%02d+00:00", year, utc.tm_mon + 1, utc.tm_mday,
                  utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

void SitemapGenerator::PrepareFolderPatterns() {
    for (std::string& pattern : folderExclusions) {
        if (pattern.empty()) {
            continue;
        }
        if (pattern.front() != kSeparator) {
            pattern.insert(pattern.begin(), kSeparator);
        }
        if (pattern.back() != kSeparator) {
            pattern.push_back(kSeparator);
        }
    }
}

void SitemapGenerator::WalkFolder(const std::string& folder) {
    std::string pattern = folder;
    pattern.append(kSeparatorText).append("*.*");
    platform::FileFind search;
    if (search.FindFile(pattern)) {
        searchesOnWalk.clear();
        WalkSearch(search, folder);
    }
}

void SitemapGenerator::WalkSearch(platform::FileFind& search, std::string_view folder) {
    searchesOnWalk.push_back(&search);
    bool more = true;
    while (more && !CancelRequested()) {
        more = search.FindNextFile();
        if (search.IsDots()) {
            continue;
        }
        const std::string& path = search.GetFilePath();
        if (!search.IsDirectory()) {
            if (!IsExcludedFile(path)) {
                WriteEntryIn(path, folder);
            }
            continue;
        }
        if (IsExcludedFolder(path)) {
            continue;
        }
        if (settings.includeFolderNames == 1) {
            WriteEntryIn(path, folder);
        }
        if (LeadsBackIntoTheWalk(search)) {
            continue;
        }
        platform::FileFind subfolderSearch;
        if (subfolderSearch.FindSubfolder(search)) {
            WalkSearch(subfolderSearch, path);
        }
    }
    searchesOnWalk.pop_back();
}

// A link back to a folder of the current walk would repeat that part of the tree without end:
// such a link is listed, but not entered again.
bool SitemapGenerator::LeadsBackIntoTheWalk(const platform::FileFind& search) const {
    platform::FolderId target;
    if (!search.GetTargetFolderId(target)) {
        return false;
    }
    return std::any_of(searchesOnWalk.begin(), searchesOnWalk.end(),
                       [&](const platform::FileFind* onWalk) { return onWalk->GetFolderId() == target; });
}

int SitemapGenerator::IsExcludedFolder(std::string_view path) const {
    std::string& remainder = pathScratch;
    remainder.assign(path);
    if (!EndsWith(remainder, kSeparator)) {
        remainder.push_back(kSeparator);
    }
    std::string_view root = settings.localFolder;
    if (EndsWith(root, kSeparator)) {
        root.remove_suffix(1);
    }
    platform::ReplaceAll(remainder, root, "");

    const auto occurs = [&](const std::string& pattern) { return remainder.find(pattern) != std::string::npos; };
    return std::any_of(folderExclusions.begin(), folderExclusions.end(), occurs) ? 1 : 0;
}

int SitemapGenerator::IsExcludedFile(std::string_view path) const {
    std::string& remainder = pathScratch;
    remainder.clear();
    platform::AppendReplacingAll(remainder, path, settings.localFolder, "");

    for (const std::string& pattern : fileExclusions) {
        if (remainder.find(pattern) != std::string::npos) {
            return 1;
        }
        const std::size_t star = pattern.find('*');
        if (star == std::string::npos) {
            continue;
        }
        // Only the first "*" counts: after a leading one the rest must occur literally,
        // otherwise the part before it must.
        const std::string_view stem = star == 0 ? std::string_view(pattern).substr(1)
                                                : std::string_view(pattern).substr(0, star);
        if (remainder.find(stem) != std::string::npos) {
            return 1;
        }
    }
    return 0;
}

}  // namespace sitemap
