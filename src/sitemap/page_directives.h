// What an HTML page says about itself to search engines: noindex, a redirect, a canonical
// address elsewhere; on request its language alternates, its own modification date and the
// images it shows. Read with a real HTML parser, in one pass over the page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sitemap/same_page.h"

namespace sitemap {

// What a page is read for beyond its directives. Each costs only when asked for.
struct PageReading {
    bool alternates = false;  // <link rel="alternate" hreflang="..." href="..."> in the head
    bool date = false;        // the modification date the page declares (see DateSource)
    bool images = false;      // <img> of the body and og:image; the body is read up to kPageBodyReadLimit

    bool Any() const { return alternates || date || images; }
};

// An alternate of the page in another language (or for every other language: "x-default").
struct PageAlternate {
    std::string language;       // the hreflang value, blanks around it dropped ("x-default" in lower case)
    std::string address;        // resolved against the page or its <base href>; "" when it names no web address
    bool isLanguageTag = true;  // false: the value is no language tag (IsLanguageTag), and the alternate is void
};

// Where a page's date comes from; the first that gives a readable date wins, in this order.
enum class DateSource {
    kNone,
    kArticleModifiedTime,   // <meta property="article:modified_time" content="...">
    kOgUpdatedTime,         // <meta property="og:updated_time" content="...">
    kItempropDateModified,  // <meta itemprop="dateModified" content="...">, head or body
    kJsonLd,                // "dateModified" of a <script type="application/ld+json"> block, head or body
    kLastModifiedMeta,      // <meta name="last-modified"> or <meta http-equiv="last-modified">
};

// The words explain uses for a source: "article:modified_time", "JSON-LD dateModified", ...
std::string_view DateSourceName(DateSource source);

// A declared date that could not be read: it is passed over.
struct IgnoredDate {
    DateSource source = DateSource::kNone;
    std::string value;  // as written; for a JSON-LD block that is not JSON, ""
};

struct PageDirectives {
    bool noindex = false;                         // <meta name="robots|googlebot" content="... noindex|none ...">
    bool redirect = false;                        // <meta http-equiv="refresh"> to another page
    bool canonicalElsewhere = false;              // <link rel="canonical"> naming another page
    SamePage canonicalNamesPage = SamePage::kNo;  // how the canonical names this page, when it does
    std::string redirectTarget;                   // the refresh's address, resolved ("" when none)
    std::string canonical;                        // the canonical address, resolved ("" when none)

    // With PageReading::alternates: every alternate of the head with an hreflang value and an
    // address, in the page's order (exact repeats once).
    std::vector<PageAlternate> alternates;

    // With PageReading::date: the first readable date of the sources in their order, as a lastmod
    // (ReadDeclaredDate) and the moment it names; kNone and "" when the page declares none.
    DateSource dateSource = DateSource::kNone;
    std::string lastmod;
    std::int64_t lastmodSeconds = 0;
    std::vector<IgnoredDate> ignoredDates;  // the values passed over before it, in that order

    // With PageReading::images: the addresses of the images, resolved, in the page's order
    // (og:image first), each once (spellings of one address count as one).
    std::vector<std::string> images;
};

// What the head of a page says before it is taken for the page: the values as the page writes
// them, so that they do not depend on where the page is listed (see TakePageHead). Read for a
// page's directives and alternates; what the date and images need lies elsewhere.
struct PageHead {
    bool noindex = false;
    bool haveBase = false;
    std::string base;
    bool haveRefresh = false;
    std::string refresh;  // the refresh's address, as written
    bool haveCanonical = false;
    std::string canonical;
    std::vector<std::pair<std::string, std::string>> alternates;  // hreflang, href, with PageReading::alternates

    // True when the page's directives are all empty: no base alone makes any.
    bool SaysNothing() const { return !noindex && !haveRefresh && !haveCanonical && alternates.empty(); }
    // About what it takes in memory.
    std::size_t Size() const;
};

// Only the beginning of a page is read: the head comes first, and a page cut here still parses.
inline constexpr std::size_t kPageReadLimit = 64 * 1024;
// A page's file is read this far first: most pages are whole in it, and most heads end in it.
inline constexpr std::size_t kPageFirstRead = 16 * 1024;
// Images are taken from the body, which is read this far; what lies beyond is not looked at.
inline constexpr std::size_t kPageBodyReadLimit = 1024 * 1024;

// Parses `html` (at most its first kPageReadLimit bytes, or kPageBodyReadLimit when images are
// read) and fills `directives` from the elements in its head, and what `reading` asks for. `pageLocation` is the page
// file's own absolute address (for an index page, with its file name: "http://www.example.org/about/index.html");
// references are resolved against it, or against the page's <base href>. A canonical or a refresh naming the page
// itself (HowAddressNamesPage, `isIndexPage` telling that the page is the one its folder's address serves) is not
// elsewhere.
void ParsePageDirectives(std::string_view html, std::string_view pageLocation, bool isIndexPage,
                         PageDirectives& directives, const PageReading& reading = {});

// False when the parse above, with `reading`, surely finds nothing in `html`: none of the words
// that a directive (or, with PageReading::alternates, an alternate) is made of stands in it, nor
// a character reference that could spell one. Always true when the date or images are read.
bool MayHoldDirectives(std::string_view html, const PageReading& reading = {});

// Reads the file at `path` and parses it as above: its first kPageReadLimit (or
// kPageBodyReadLimit) bytes, or when neither the date nor images are read, only as far as its head
// takes (from kPageFirstRead bytes on), and not at all when MayHoldDirectives says there is nothing.
// 1 when read, 0 when the file cannot be opened, -1 when it cannot be read; `directives` stays
// empty unless 1.
int ReadPageDirectives(const std::string& path, std::string_view pageLocation, bool isIndexPage,
                       PageDirectives& directives, const PageReading& reading = {});

// The same for `name` inside the open folder `folderFd` (links followed).
int ReadPageDirectivesAt(int folderFd, const char* name, std::string_view pageLocation, bool isIndexPage,
                         PageDirectives& directives, const PageReading& reading = {});

// Reads the head of the page `name` inside the open folder `folderFd` as ReadPageDirectivesAt does
// when `reading` asks for neither the date nor images (false when it asks for either), as far as
// the head takes; the page is parsed only when MayHoldDirectives says it may say something. 1
// when read, 0 when the file cannot be opened, -1 when it cannot be read. `listedRegular`: the
// folder's listing says the file is a regular file, which spares looking at it again.
int ReadPageHeadAt(int folderFd, const char* name, PageHead& head, const PageReading& reading,
                   bool listedRegular = false);

// The directives of a page whose head says `head` (ReadPageHeadAt), at `pageLocation`, as
// ReadPageDirectivesAt gives them.
void TakePageHead(const PageHead& head, std::string_view pageLocation, bool isIndexPage, PageDirectives& directives,
                  const PageReading& reading);

}  // namespace sitemap
