// What an HTML page says about itself to search engines: noindex, a redirect, a canonical
// address elsewhere. Read from the page's head with a real HTML parser.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "sitemap/same_page.h"

namespace sitemap {

struct PageDirectives {
    bool noindex = false;                         // <meta name="robots|googlebot" content="... noindex|none ...">
    bool redirect = false;                        // <meta http-equiv="refresh"> to another page
    bool canonicalElsewhere = false;              // <link rel="canonical"> naming another page
    SamePage canonicalNamesPage = SamePage::kNo;  // how the canonical names this page, when it does
    std::string redirectTarget;                   // the refresh's address, resolved ("" when none)
    std::string canonical;                        // the canonical address, resolved ("" when none)
};

// Only the beginning of a page is read: the head comes first, and a page cut here still parses.
inline constexpr std::size_t kPageReadLimit = 64 * 1024;

// Parses `html` (at most its first kPageReadLimit bytes) and fills `directives` from the
// elements in its head. `pageLocation` is the page file's own absolute address (for an index
// page, with its file name: "http://www.example.org/about/index.html"); references are resolved
// against it, or against the page's <base href>. A canonical or a refresh naming the page itself
// (HowAddressNamesPage, `isIndexPage` telling that the page is the one its folder's address
// serves) is not elsewhere.
void ParsePageDirectives(std::string_view html, std::string_view pageLocation, bool isIndexPage,
                         PageDirectives& directives);

// Reads the first kPageReadLimit bytes of the file at `path` and parses them as above.
// 1 when read, 0 when the file cannot be opened, -1 when it cannot be read; `directives` stays
// empty unless 1.
int ReadPageDirectives(const std::string& path, std::string_view pageLocation, bool isIndexPage,
                       PageDirectives& directives);

// The same for `name` inside the open folder `folderFd` (links followed).
int ReadPageDirectivesAt(int folderFd, const char* name, std::string_view pageLocation, bool isIndexPage,
                         PageDirectives& directives);

}  // namespace sitemap
