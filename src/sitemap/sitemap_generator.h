// One generation run: settings in, sitemap file out.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "platform/file_find.h"
#include "sitemap/sitemap_settings.h"

namespace sitemap {

class SitemapGenerator {
public:
    SitemapGenerator() = default;
    SitemapGenerator(const SitemapGenerator&) = delete;
    SitemapGenerator& operator=(const SitemapGenerator&) = delete;

    // Writes the sitemap for the settings. 1 when the file was written completely, 0 when it
    // could not be opened or a write (or the final close) failed.
    int Generate(const SitemapSettings& settings);

    // 1 when outputPath was created or emptied and opened for writing, 0 otherwise.
    int OpenOutput();

    // Writes the whole text. -1 for an empty text (nothing written), or on a write error, after
    // which the file is closed and every later write fails too; 1 otherwise.
    int WriteText(std::string_view text);

    // 1 when the file was closed cleanly, -1 when closing reported an error.
    int CloseOutput();

    // Writes the <url> entry of a file or folder path, or of the local folder itself (the root).
    void WriteUrlEntry(std::string_view path);

    // Wraps every folder pattern in separators, so that it matches whole folder names only.
    void PrepareFolderPatterns();

    // Walks a folder depth-first, writing an entry per accepted file (and folder, on request).
    void WalkFolder(const std::string& folder);

    // 1 when a folder (full path) is excluded by a folder pattern, else 0.
    int IsExcludedFolder(std::string_view path) const;

    // 1 when a file (full path) is excluded by a file pattern, else 0.
    int IsExcludedFile(std::string_view path) const;

    const std::string& OutputPath() const { return outputPath; }
    const std::vector<std::string>& FileExclusions() const { return fileExclusions; }
    const std::vector<std::string>& FolderExclusions() const { return folderExclusions; }

    // Used by the generator and by anyone who needs to know its format.
    static constexpr std::string_view kHeader =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\r\n"
        "<!-- created with Vorlane www.tessaly.example -->\r\n";
    static constexpr std::string_view kFooter = "</urlset>";

    // Takes the settings and builds the pattern lists as a run does before its walk, so that
    // the exclusion tests can be asked without a run.
    void UseSettings(const SitemapSettings& newSettings);

private:
    void PrepareExclusions();
    void WalkFolderContents(const std::string& folder);

    SitemapSettings settings;
    std::string outputPath;
    std::vector<std::string> fileExclusions;
    std::vector<std::string> folderExclusions;
    platform::File outputFile;

    bool writeFailed = false;
    std::string entryText;                          // reused for every entry
    std::string locationText;                       // reused for every entry
    mutable std::string pathScratch;                // reused by the exclusion tests
    std::vector<platform::FolderId> foldersOnWalk;  // to leave links back to them alone
};

}  // namespace sitemap
