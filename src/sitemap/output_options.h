// What a run does with its output beyond the one sitemap file: compression, the robots.txt line,
// the sitemap's own address and where each entry's lastmod comes from.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sitemap {

// Every option off gives the sitemap of a plain run, byte for byte.
struct OutputOptions {
    bool gzip = false;  // every file written is gzip-compressed, its name ends with ".gz"
    // Format=txt: one location a line (UTF-8, LF), nothing else; split files go under an XML
    // index at MakeTextIndexPath.
    bool plainText = false;
    bool robotsSitemapLine = false;   // the local folder's robots.txt gets the "Sitemap:" line
    std::string sitemapAddress;       // where search engines find the sitemap; empty: worked out
    bool lastmodFromFiles = false;    // each entry: its own file's modification time
    bool lastmodFromContent = false;  // each entry: the date its file's content last changed
    // Each page: the modification date it declares; other entries, and pages that declare none,
    // as with lastmodFromContent (whose record this needs too).
    bool lastmodFromPage = false;
    // The content-date record the user named; empty: the program's own record of the website.
    std::string contentDatesPath;
    // The program's own record of the website and where earlier versions kept it (moved to the
    // former on the first run that needs it), worked out by the caller from the program's folders.
    std::string ownContentDatesPath;
    std::string earlierContentDatesPath;
    // IndexNow: after a successful run the addresses that changed go to the search engines under
    // this key ("" for none; needs the content-date record, which knows what changed: see
    // UsesContentDates).
    std::string indexNowKey;
    std::string indexNowEndpoint;  // "": the shared endpoint (kIndexNowDefaultEndpoint)
    bool indexNowDryRun = false;   // tell what would be sent; send nothing
};

// True when a run dates entries by the content-date record.
inline bool UsesContentDates(const OutputOptions& output) {
    return output.lastmodFromContent || output.lastmodFromPage;
}

// The record a run reads and writes: the one the user named, else the program's own.
inline const std::string& ContentDatesPathOf(const OutputOptions& output) {
    return output.contentDatesPath.empty() ? output.ownContentDatesPath : output.contentDatesPath;
}

// The texts shown to the user.
inline constexpr std::string_view kMessageSitemapAddressGuessed =
    "The sitemap is not inside the local folder and no sitemap address is set: search engines are told to "
    "find it at the website address + its file name";
inline constexpr std::string_view kMessageRobotsLineFailed = "The Sitemap line could not be written to robots.txt";
inline constexpr std::string_view kMessageContentDatesNotSaved = "The content dates could not be saved";
// A damaged content-date record was moved aside to `asidePath` and a new one begun.
inline std::string ContentDatesMovedAsideMessage(const std::string& asidePath) {
    return "The content-date record was damaged: moved aside to " + asidePath +
           " and begun anew; the dates start over from the files' modification times";
}

// What a front end says after the success message of a run that wrote `fileCount` files: nothing
// for one file, else how many files the index lists.
inline std::string IndexFileCountMessage(std::size_t fileCount) {
    return fileCount > 1 ? "The sitemap is an index of " + std::to_string(fileCount) + " sitemap files" : std::string();
}

}  // namespace sitemap
