// The one rule for "is this address this page?": what a canonical link, a refresh and explain
// all ask of an address a page names.
#pragma once

#include <string>
#include <string_view>

namespace sitemap {

// How an address names a page, when it does.
enum class SamePage {
    kNo,                // another page
    kSameAddress,       // the page's own address, spelled as it is or otherwise
    kFolderAddress,     // its folder's address, and the page is the index page served there
    kWithoutExtension,  // its own address without the page's extension ("/post" for "/post.html")
};

// The form in which two spellings of one address are equal bytes: RFC 3986 normalisation (scheme
// and host in lower case, the default port dropped, dot segments removed, an empty path as "/",
// the fragment dropped) with every percent-encoded octet decoded. "" when `url` is not absolute.
std::string SamePageForm(std::string_view url);

// How `address` (absolute) names the page whose own address is `pageLocation` (with its file
// name: "https://www.example.org/about/index.html"). `servesFolder`: the page is the index page a
// web server answers its folder's address with (the first of the index names in use that is
// there), whether or not index pages are listed as their folders.
SamePage HowAddressNamesPage(std::string_view pageLocation, bool servesFolder, std::string_view address);

// True when `address` lies inside the website at `websiteAddress` (its folder and below).
bool IsInsideWebsite(std::string_view address, std::string_view websiteAddress);

// The extensions a host may serve a page without: ".html", ".htm" and ".xhtml", in any case. The
// length of the one `name` ends with (after a stem), else 0.
std::size_t CleanablePageExtension(std::string_view name);

}  // namespace sitemap
