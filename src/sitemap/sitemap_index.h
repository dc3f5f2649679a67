// A sitemap split over numbered files: the index that lists them, their names, their addresses
// and the rule that decides when a file is full.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sitemap {

// The index's own header and footer, in the form of the sitemap's (CR LF line ends, the
// program's comment line, no line end after the footer).
inline constexpr std::string_view kIndexHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<sitemapindex xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\r\n"
    "<!-- created with Vorlane www.tessaly.example -->\r\n";
inline constexpr std::string_view kIndexFooter = "</sitemapindex>";

// Appends the index entry of one file, its address and lastmod escaped as XML text:
//  <sitemap>\r\n  <loc>address</loc>\r\n  <lastmod>lastmod</lastmod>\r\n </sitemap>\r\n
// The lastmod line is left out when `lastmod` is empty.
void AppendIndexEntry(std::string& out, std::string_view address, std::string_view lastmod);

// The whole index text: header, one entry per address in the given order (each with the same
// lastmod, or none when it is empty), footer.
std::string MakeIndexText(const std::vector<std::string>& addresses, std::string_view lastmod);

// The path a file is written at: `path` itself, or with ".gz" added when gzip is on (unless its
// name already ends with ".gz", in any case).
std::string MakeGzipPath(std::string_view path, bool gzip);

// The path of numbered file `number` (1, 2, ...) of the set whose index goes to `outputPath`:
// "-<number>" goes before the file name's last extension, after a final ".gz" is set aside,
// then the gzip rule above applies.
//   /s/sitemap.xml      -> /s/sitemap-1.xml        (gzip: /s/sitemap-1.xml.gz)
//   /s/sitemap.xml.gz   -> /s/sitemap-1.xml.gz
//   /s/map              -> /s/map-1                (no extension)
//   /s/.map             -> /s/.map-1               (a leading dot starts no extension)
//   /s/v1.2/map         -> /s/v1.2/map-1           (dots in folder names do not count)
std::string MakeNumberedPath(std::string_view outputPath, std::size_t number, bool gzip);

// The same with a run tag before the number, the form a split set is written in, so that no file
// of an earlier set is ever written over:
//   /s/sitemap.xml, "k3f9", 2 -> /s/sitemap-k3f9-2.xml   (gzip: /s/sitemap-k3f9-2.xml.gz)
std::string MakeNumberedPath(std::string_view outputPath, std::string_view tag, std::size_t number, bool gzip);

// Where the XML index of a split plain-text sitemap goes: beside it, its name without its
// extension + "_index.xml" (+ ".gz" by the gzip rule): /s/sitemap.txt -> /s/sitemap_index.xml.
std::string MakeTextIndexPath(std::string_view outputPath, bool gzip);

// A run tag: four characters of "0-9a-z", at least one of them a digit and one a letter (so that
// words and years, as in "sitemap-news-1.xml" or "sitemap-2024-1.xml", are never taken for one).
bool IsRunTag(std::string_view text);

// A run tag made from `seed` (any number; a run takes a random one).
std::string MakeRunTag(std::uint64_t seed);

// True when `name` is the name of a numbered file of the output whose file name is `outputName`,
// in either form (with or without ".gz" at the end, in any case): the tagged form of
// MakeNumberedPath ("sitemap-k3f9-2.xml") or the untagged form earlier versions wrote
// ("sitemap-2.xml"). The number is decimal without leading zeros. `tag`, when not null, gets the
// tag ("" for the untagged form).
bool IsNumberedFileName(std::string_view outputName, std::string_view name, std::string* tag = nullptr);

// The file names a sitemap index lists: of each <loc>, what follows its last "/", as XML text
// decoded. Empty when `text` is not a sitemap index.
std::vector<std::string> IndexedFileNames(std::string_view text);

// The absolute address at which search engines find the file at `filePath`:
// - inside `localFolder`: `websiteUrl` + the path relative to the folder ("/" between them,
//   separators made "/"); paths are compared after being made absolute and lexically normal
//   ("a/./b", "a/../b"), links are not followed;
// - else, when `sitemapAddress` is set: its folder part (everything up to its last "/" after the
//   host; the whole address when it names only a host, or ends with "/") + the file's name. So
//   the option may name the sitemap's own address or its folder's;
// - else `websiteUrl` + the file's name.
// 1 for the first two, 0 for the last, a guess that the caller should warn about.
int MakeFileAddress(std::string_view websiteUrl, std::string_view localFolder, std::string_view sitemapAddress,
                    std::string_view filePath, std::string& address);

// A time as a W3C datetime in UTC, "2012-05-17T08:33:09+00:00"; empty for a time outside the
// years 1 to 9999, which the form cannot hold.
std::string UtcDateTime(std::int64_t secondsSinceEpoch);

// The protocol's limits of one sitemap file; tests use small ones.
struct SplitLimits {
    std::size_t maxUrls = 50000;
    std::uint64_t maxBytes = 52428800;  // of uncompressed text, header and footer included
};

// Decides, entry by entry, which numbered file an entry goes to, so that every file stays within
// both limits. A run starts in file 1 with its header counted; the footer's bytes are reserved in
// every decision. Holds counts only.
class SplitPolicy {
public:
    SplitPolicy(std::size_t headerBytes, std::size_t footerBytes, SplitLimits limits = {});

    // Counts the next entry of `entryBytes` bytes into a file:
    //  1  it goes into the current file;
    //  0  the current file is full: the caller ends it (footer) and starts the next (header), and
    //     the entry goes there; it is already counted in the new file;
    // -1  it could not fit even in a file of its own (header + entry + footer > maxBytes, or
    //     maxUrls is 0); nothing is counted.
    // `extraHere` and `extraInNext`: bytes the file's header grows by for this entry (namespaces
    // it declares once a file carries their elements), in the current file or in a new one; they
    // count with the entry.
    int Place(std::size_t entryBytes, std::size_t extraHere = 0, std::size_t extraInNext = 0) {
        if (urlsInFile < limits.maxUrls && bytesInFile + extraHere + entryBytes + footerBytes <= limits.maxBytes) {
            ++urlsInFile;
            bytesInFile += extraHere + entryBytes;
            return 1;
        }
        return PlaceInNextFile(entryBytes + extraInNext);
    }

    // The files begun so far: 1 until the first split. More than 1 means an index is needed.
    std::size_t FileCount() const { return fileCount; }

private:
    int PlaceInNextFile(std::size_t entryBytes);

    std::size_t headerBytes;
    std::size_t footerBytes;
    SplitLimits limits;
    std::size_t fileCount = 1;
    std::size_t urlsInFile = 0;
    std::uint64_t bytesInFile = 0;
};

}  // namespace sitemap
