// The one rule for "is this address this page?", and the names of error pages and verification
// files: tables of the spellings real sites use.
#include <gtest/gtest.h>

#include <string>

#include "sitemap/same_page.h"
#include "sitemap/selection_options.h"

namespace {

using sitemap::SamePage;

// Checks, table by table, how an address is matched to a page, whether an address lies inside a
// website, and which file names mark error pages or verification files. Each row of a table
// becomes a test of its own: the instantiation hands it to the parameterised test, which passes
// the inputs to the function and compares the answer with the row's last field. The page
// comparison has four answers, while the error page rule answers with a text that is empty when
// nothing applies. That rule is also given a callback for the file's content, and the test records
// whether it was used.
struct SamePageCase {
    const char* page;
    bool servesFolder;
    const char* address;
    SamePage expected;
};

class SamePageTest : public ::testing::TestWithParam<SamePageCase> {};

// The page and the address are printed on failure, since the result alone would not tell which
// spelling went wrong.
TEST_P(SamePageTest, ComparesAsTheRuleSays) {
    const SamePageCase& c = GetParam();
    EXPECT_EQ(sitemap::HowAddressNamesPage(c.page, c.servesFolder, c.address), c.expected)
        << c.page << " " << c.address;
}

constexpr const char* kAbout = "https://site.example/about/index.html";
// Raw UTF-8 bytes, a percent-encoded space and a bare ampersand are mixed on purpose. A hex escape
// in a literal runs on for as long as hex digits follow; here the percent sign and the letter m
// end it. Text starting with a to f or a digit would need the literal to be split.
constexpr const char* kCafe = "https://site.example/caf\xC3\xA9%20&%20cr\xC3\xA8me/index.html";

// The second row combines several normalisations: scheme and host compare in any case, :443 is the
// default port for https, "./" and "x/../" vanish, and the fragment is dropped, which leaves the
// page's own address. A query is not dropped, so ?lang=de names something else. An extension may
// be left off but not exchanged: a.html answers to /a, not to /a.htm, and .shtml may not be left
// off at all. In the last row an empty path counts as "/".
INSTANTIATE_TEST_SUITE_P(
    Spellings, SamePageTest,
    ::testing::Values(
        SamePageCase{kAbout, true, "https://site.example/about/index.html", SamePage::kSameAddress},
        SamePageCase{kAbout, true, "HTTPS://Site.Example:443/about/./x/../index.html#top", SamePage::kSameAddress},
        SamePageCase{kAbout, true, "https://site.example/%61bout/index.html", SamePage::kSameAddress},
        SamePageCase{kAbout, true, "https://site.example/about/", SamePage::kFolderAddress},
        SamePageCase{kAbout, false, "https://site.example/about/", SamePage::kNo},  // not the page served there
        SamePageCase{kAbout, true, "https://site.example/about", SamePage::kNo},    // a redirect away
        SamePageCase{kAbout, true, "https://site.example/about/index", SamePage::kWithoutExtension},
        SamePageCase{kAbout, true, "http://site.example/about/", SamePage::kNo},  // another scheme
        SamePageCase{kAbout, true, "https://site.example:8443/about/", SamePage::kNo},
        SamePageCase{kAbout, true, "https://site.example/about/?lang=de", SamePage::kNo},
        SamePageCase{kAbout, true, "/about/", SamePage::kNo},  // only absolute addresses compare
        // Every percent-encoded octet counts as its byte, on both sides.
        SamePageCase{kCafe, true, "https://site.example/caf%C3%A9%20%26%20cr%C3%A8me/", SamePage::kFolderAddress},
        SamePageCase{kCafe, true, "https://site.example/caf%c3%a9 & cr\xC3\xA8me/", SamePage::kFolderAddress},
        SamePageCase{"https://site.example/rock'n'roll/c++.html", false, "https://site.example/rock%27n%27roll/c%2B%2B",
                     SamePage::kWithoutExtension},
        SamePageCase{"https://site.example/2024/01/05/post-1.html", false, "https://site.example/2024/01/05/post-1",
                     SamePage::kWithoutExtension},
        SamePageCase{"https://site.example/a.HTM", false, "https://site.example/a", SamePage::kWithoutExtension},
        SamePageCase{"https://site.example/a.xhtml", false, "https://site.example/a", SamePage::kWithoutExtension},
        SamePageCase{"https://site.example/a.shtml", false, "https://site.example/a", SamePage::kNo},
        SamePageCase{"https://site.example/a.html", false, "https://site.example/a.htm", SamePage::kNo},
        SamePageCase{"https://site.example/a.html", false, "https://site.example/", SamePage::kNo},
        SamePageCase{"https://site.example/index.html", true, "https://site.example", SamePage::kFolderAddress}));

// The website's path has to match up to a slash or the end. /projects/a begins with the letters of
// /project, but the next character is an s, so it lies outside. The folder itself counts as inside
// with or without its slash when both sides are spelled alike, and %61 is decoded to a. A parent
// folder or another scheme is outside.
TEST(SamePage, InsideTheWebsiteIsItsFolderAndBelow) {
    EXPECT_TRUE(sitemap::IsInsideWebsite("https://DOCS.example.org/project/a/", "https://docs.example.org/project/"));
    EXPECT_TRUE(sitemap::IsInsideWebsite("https://docs.example.org/project", "https://docs.example.org/project"));
    EXPECT_TRUE(sitemap::IsInsideWebsite("https://docs.example.org/project/%61", "https://docs.example.org/project"));
    EXPECT_FALSE(sitemap::IsInsideWebsite("https://docs.example.org/projects/a", "https://docs.example.org/project"));
    EXPECT_FALSE(sitemap::IsInsideWebsite("https://docs.example.org/", "https://docs.example.org/project/"));
    EXPECT_FALSE(sitemap::IsInsideWebsite("http://docs.example.org/project/", "https://docs.example.org/project/"));
}

struct ErrorPageCase {
    const char* name;
    // The name of the folder that holds the file; it matters for an index page, as the rows with
    // "404" show.
    const char* folder;
    bool isIndexPage;
    // What the reader callback hands out; most rows leave it empty because their file must not be
    // read.
    const char* content;
    // The expected reason in words, or an empty string when the name is an ordinary one.
    const char* rule;
};

class ErrorPageTest : public ::testing::TestWithParam<ErrorPageCase> {};

TEST_P(ErrorPageTest, NamesTheRule) {
    const ErrorPageCase& c = GetParam();
    // Set by the callback alone, so it tells whether the rule was settled by the name or needed
    // the content.
    bool read = false;
    // The callback receives a limit in bytes and returns at most that much; substr copes with
    // content shorter than the limit.
    const std::string rule = sitemap::ErrorPageRule(c.name, c.folder, c.isIndexPage, [&](std::size_t bytes) {
        read = true;
        return std::string(c.content).substr(0, bytes);
    });
    EXPECT_EQ(rule, c.rule) << c.name;
    // Only Google's file is worth a look inside.
    EXPECT_EQ(read, std::string(c.name).starts_with("google1234")) << c.name;
}

// Many rows come in pairs that mark a border. 404-not-found.html is an error page but
// 404-tips.html is a normal article, and error-500.html counts while error.html, with no status,
// does not. index.html in the folder 404 takes its status from the folder, but only when it is the
// index page. For Google the name is not enough: the same name passes or fails depending on
// whether the content repeats it after "google-site-verification:". The Yandex row with a
// hexadecimal tail matches, yandex_about.html does not.
INSTANTIATE_TEST_SUITE_P(
    Names, ErrorPageTest,
    ::testing::Values(
        ErrorPageCase{"404.html", "", false, "", "error page (HTTP 404)"},
        ErrorPageCase{"404.HTM", "de", false, "", "error page (HTTP 404)"},
        ErrorPageCase{"410.xhtml", "", false, "", "error page (HTTP 410)"},
        ErrorPageCase{"50x.html", "", false, "", "error page (HTTP 50x)"},
        ErrorPageCase{"5xx.html", "", false, "", "error page (HTTP 5xx)"},
        ErrorPageCase{"error-500.html", "", false, "", "error page (HTTP 500)"},
        ErrorPageCase{"error403.shtml", "", false, "", "error page (HTTP 403)"},
        ErrorPageCase{"404-not-found.html", "", false, "", "error page (HTTP 404)"},
        ErrorPageCase{"503_error.html", "", false, "", "error page (HTTP 503)"},
        ErrorPageCase{"not-found.html", "", false, "", "error page (not found)"},
        ErrorPageCase{"index.html", "404", true, "", "error page (HTTP 404)"},
        ErrorPageCase{"index.html", "404", false, "", ""},  // not the page served for /404/
        ErrorPageCase{"404.php", "", false, "", ""},        // not an HTML page
        ErrorPageCase{"404.pdf", "", false, "", ""}, ErrorPageCase{"499.html", "", false, "", ""},  // no such status
        ErrorPageCase{"200.html", "", false, "", ""}, ErrorPageCase{"4040.html", "", false, "", ""},
        ErrorPageCase{"error.html", "", false, "", ""}, ErrorPageCase{"404-tips.html", "", false, "", ""},
        ErrorPageCase{"google1234abcd5678ef90.html", "", false, "google-site-verification: google1234abcd5678ef90.html",
                      "verification file (Google)"},
        ErrorPageCase{"google1234abcd5678ef90.html", "", false, "<html>a page of ours</html>", ""},
        ErrorPageCase{"google-analytics.html", "", false, "", ""},
        ErrorPageCase{"BingSiteAuth.xml", "", false, "", "verification file (Bing)"},
        ErrorPageCase{"yandex_0123456789abcdef.html", "", false, "", "verification file (Yandex)"},
        ErrorPageCase{"naver0123456789abcdef0123456789abcdef.html", "", false, "", "verification file (Naver)"},
        ErrorPageCase{"pinterest-0a1b2.html", "", false, "", "verification file (Pinterest)"},
        ErrorPageCase{"baidu_verify_codeva-AbC123.html", "", false, "", "verification file (Baidu)"},
        ErrorPageCase{"yandex_about.html", "", false, "", ""}));

}  // namespace
