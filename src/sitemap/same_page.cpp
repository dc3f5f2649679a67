// The one rule for "is this address this page?".
#include "sitemap/same_page.h"

#include <array>

#include "platform/text.h"
#include "sitemap/url_text.h"

namespace sitemap {

namespace {

constexpr std::array<std::string_view, 3> kCleanableExtensions = {".html", ".htm", ".xhtml"};

}  // namespace

std::string SamePageForm(std::string_view url) {
    // The normalised form encodes every byte an address cannot hold as it is, so raw UTF-8 and
    // its encoded spelling meet here, and decoding brings "%26" and "&" together too.
    return DecodePercentEncoding(ComparableUrl(url));
}

std::size_t CleanablePageExtension(std::string_view name) {
    for (const std::string_view extension : kCleanableExtensions) {
        if (name.size() > extension.size() &&
            platform::EqualsIgnoringAsciiCase(name.substr(name.size() - extension.size()), extension) &&
            name[name.size() - extension.size() - 1] != '/') {
            return extension.size();
        }
    }
    return 0;
}

SamePage HowAddressNamesPage(std::string_view pageLocation, bool servesFolder, std::string_view address) {
    const std::string other = SamePageForm(address);
    if (other.empty()) {
        return SamePage::kNo;
    }
    const std::string page = SamePageForm(pageLocation);
    if (other == page) {
        return SamePage::kSameAddress;
    }
    if (page.find('?') != std::string::npos) {
        return SamePage::kNo;
    }
    const std::string_view pageView(page);
    if (servesFolder && other == pageView.substr(0, pageView.rfind('/') + 1)) {
        return SamePage::kFolderAddress;
    }
    const std::size_t extension = CleanablePageExtension(pageView);
    if (extension != 0 && other == pageView.substr(0, pageView.size() - extension)) {
        return SamePage::kWithoutExtension;
    }
    return SamePage::kNo;
}

bool IsInsideWebsite(std::string_view address, std::string_view websiteAddress) {
    std::string website = SamePageForm(websiteAddress);
    const std::string other = SamePageForm(address);
    if (website.empty() || other.empty()) {
        return false;
    }
    // The website is its folder: "https://example.org/docs" holds "https://example.org/docs/a".
    if (website.back() != '/') {
        if (other == website) {
            return true;
        }
        website.push_back('/');
    }
    return other.starts_with(website);
}

}  // namespace sitemap
