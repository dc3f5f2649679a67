// What a page's head tells search engines: noindex, a redirect, a canonical address elsewhere.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "sitemap/page_directives.h"
#include "support/temp_folder.h"

namespace {

using testing_support::TempFolder;

constexpr const char* kPage = "https://www.example.org/docs/page.html";
constexpr const char* kIndex = "https://www.example.org/docs/index.html";

struct PageCase {
    const char* fixture;
    const char* location;
    bool isIndexPage;
    bool noindex;
    bool redirect;
    bool canonicalElsewhere;
    const char* address;  // the resolved refresh or canonical address, whichever the page has
};

void PrintTo(const PageCase& c, std::ostream* os) {
    *os << c.fixture << " at " << c.location;
}

class PageDirectivesTest : public ::testing::TestWithParam<PageCase> {};

TEST_P(PageDirectivesTest, ReadsTheHeadOfTheFixture) {
    const PageCase& c = GetParam();
    sitemap::PageDirectives directives;
    directives.noindex = true;  // must be reset
    ASSERT_EQ(sitemap::ReadPageDirectives(std::string(VORLANE_FIXTURE_DIR "/pages/") + c.fixture, c.location,
                                          c.isIndexPage, directives),
              1);
    EXPECT_EQ(directives.noindex, c.noindex);
    EXPECT_EQ(directives.redirect, c.redirect);
    EXPECT_EQ(directives.canonicalElsewhere, c.canonicalElsewhere);
    EXPECT_EQ(directives.redirectTarget.empty() ? directives.canonical : directives.redirectTarget, c.address);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, PageDirectivesTest,
    ::testing::Values(
        PageCase{"noindex.html", kPage, false, true, false, false, ""},
        PageCase{"noindex_any_case.html", kPage, false, true, false, false, ""},
        PageCase{"googlebot_none.html", kPage, false, true, false, false, ""},  // "none" implies noindex
        PageCase{"nofollow_only.html", kPage, false, false, false, false, ""},
        PageCase{"noindex_in_body.html", kPage, false, false, false, false, ""},  // only the head counts
        PageCase{"redirect.html", kPage, false, false, true, false, "https://www.example.org/new/place/"},
        PageCase{"redirect_bare.html", kPage, false, false, true, false, "https://other.example/"},
        PageCase{"refresh_reload.html", kPage, false, false, false, false, ""},
        PageCase{"refresh_self.html", kPage, false, false, false, false, kPage},
        PageCase{"canonical_other.html", kPage, false, false, false, true, "https://www.example.org/blog/post/"},
        PageCase{"canonical_self.html", kPage, false, false, false, false, kPage},  // the first one counts
        PageCase{"canonical_absolute_self.html", kPage, false, false, false, false,
                 "HTTPS://WWW.EXAMPLE.ORG:443/docs/page.html#top"},
        PageCase{"canonical_absolute_self.html", "http://www.example.org/docs/page.html", false, false, false, true,
                 "HTTPS://WWW.EXAMPLE.ORG:443/docs/page.html#top"},  // another scheme, another address
        PageCase{"canonical_folder.html", kIndex, true, false, false, false, "https://www.example.org/docs/"},
        PageCase{"canonical_folder.html", kIndex, false, false, false, true, "https://www.example.org/docs/"},
        PageCase{"canonical_folder.html", kPage, true, false, false, false, "https://www.example.org/docs/"},
        PageCase{"canonical_base.html", kPage, false, false, false, true, "https://www.example.org/mirror/page.html"},
        PageCase{"canonical_token.html", kPage, false, false, false, true, "https://www.example.org/c/"},
        PageCase{"plain.html", kPage, false, false, false, false, ""},
        PageCase{"empty.html", kPage, false, false, false, false, ""},
        PageCase{"broken_bytes.html", kPage, false, false, false, false, ""}));

struct RefreshCase {
    const char* content;
    const char* target;  // "" when the refresh is no redirect
};

void PrintTo(const RefreshCase& c, std::ostream* os) {
    *os << '"' << c.content << '"';
}

class RefreshTest : public ::testing::TestWithParam<RefreshCase> {};

TEST_P(RefreshTest, RedirectsOnlyWhenTheContentNamesAnotherAddress) {
    sitemap::PageDirectives directives;
    sitemap::ParsePageDirectives(std::string("<meta http-equiv=refresh content=\"") + GetParam().content + "\">", kPage,
                                 false, directives);
    EXPECT_EQ(directives.redirect, *GetParam().target != '\0');
    if (directives.redirect) {
        EXPECT_EQ(directives.redirectTarget, GetParam().target);
    }
}

INSTANTIATE_TEST_SUITE_P(Contents, RefreshTest,
                         ::testing::Values(RefreshCase{"0;url=/a", "https://www.example.org/a"},
                                           RefreshCase{" 0 ; URL = '/a b'c", "https://www.example.org/a b"},
                                           RefreshCase{"0 url=../a", "https://www.example.org/a"},
                                           RefreshCase{".5, /a", "https://www.example.org/a"},
                                           RefreshCase{"0; https://www.example.org/a", "https://www.example.org/a"},
                                           RefreshCase{"5", ""}, RefreshCase{"0;", ""},
                                           RefreshCase{"0; url=", ""},          // the page itself
                                           RefreshCase{"x; url=/a", ""},        // no time, no refresh
                                           RefreshCase{"0;url=#top", ""},       // the page itself
                                           RefreshCase{"0; url=page.html", ""}  // the page itself
                                           ));

TEST(PageDirectives, TreatTheSiteRootAsTheRootIndexPage) {
    sitemap::PageDirectives directives;
    sitemap::ParsePageDirectives("<link rel=canonical href=https://WWW.example.org>",
                                 "https://www.example.org/index.html", true, directives);
    EXPECT_FALSE(directives.canonicalElsewhere);
    sitemap::ParsePageDirectives("<link rel=canonical href=/index.htm>", "https://www.example.org/index.html", true,
                                 directives);
    EXPECT_TRUE(directives.canonicalElsewhere);
}

TEST(PageDirectives, ReadOnlyTheFirst64KiBAndParseThePageCutThere) {
    // The head never closes within the limit; what stands beyond it is not seen.
    std::string page = "<!DOCTYPE html><html><head><meta name=robots content=noindex><style>";
    page += std::string(sitemap::kPageReadLimit, ' ');
    page += "</style><link rel=canonical href=/late/><meta http-equiv=refresh content='0;url=/late/'></head>";
    TempFolder folder;
    folder.AddFile("big.html", page);
    sitemap::PageDirectives directives;
    ASSERT_EQ(sitemap::ReadPageDirectives(folder / "big.html", kPage, false, directives), 1);
    EXPECT_TRUE(directives.noindex);
    EXPECT_FALSE(directives.canonicalElsewhere);
    EXPECT_FALSE(directives.redirect);

    sitemap::ParsePageDirectives(page, kPage, false, directives);  // the same limit for text in memory
    EXPECT_TRUE(directives.noindex);
    EXPECT_FALSE(directives.canonicalElsewhere);
}

TEST(PageDirectives, FindTheHeadWhereverAFirstPartialParseIsCut) {
    // The page is parsed first only up to a little beyond its first "<body" or "</head" text, and
    // again in full when the head did not end there. Here that text lies inside a comment, and the
    // tag that follows it in the head starts at every offset around where the first cut falls.
    const std::string body = "<p>" + std::string(4096, 'x') + "</p></body></html>";
    for (std::size_t pad = 0; pad <= 1200; ++pad) {
        const std::string page = "<!DOCTYPE html><html><head><!-- no <body> yet -->" + std::string(pad, ' ') +
                                 "<meta name=robots content=noindex></head><body>" + body;
        sitemap::PageDirectives directives;
        sitemap::ParsePageDirectives(page, kPage, false, directives);
        ASSERT_TRUE(directives.noindex) << "padding " << pad;
    }
    sitemap::PageDirectives directives;
    sitemap::ParsePageDirectives("<head><script>document.write('</head><body>');" + std::string(3000, ' ') +
                                     "</script><link rel=canonical href=/elsewhere/></head><body>" + body,
                                 kPage, false, directives);
    EXPECT_TRUE(directives.canonicalElsewhere);
}

// A tag with thousands of attributes costs no more than its first few hundred; the directives
// around it, and its own first attributes, are read as ever.
TEST(PageDirectives, ATagWithThousandsOfAttributesKeepsTheDirectivesAroundIt) {
    std::string many;
    constexpr std::string_view kDigits = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int i = 0; i < 7000; ++i) {
        many += ' ';
        many += kDigits[i / 1296 % 36];
        many += kDigits[i / 36 % 36];
        many += kDigits[i % 36];
    }
    for (const std::string& value : {std::string(" x='a > b'"), std::string(" y=\"\"")}) {
        const std::string page = "<html><head><meta name=robots content=noindex" + value + many + ">" +
                                 "<link rel=stylesheet" + many +
                                 "><link rel=canonical href=/elsewhere/></head><body></body></html>";
        ASSERT_LT(page.size(), sitemap::kPageReadLimit);
        sitemap::PageDirectives directives;
        sitemap::ParsePageDirectives(page, kPage, false, directives);
        EXPECT_TRUE(directives.noindex);
        EXPECT_EQ(directives.canonical, "https://www.example.org/elsewhere/");
        EXPECT_TRUE(directives.canonicalElsewhere);
    }
}

TEST(PageDirectives, ReportAMissingAndAnUnreadablePage) {
    TempFolder folder;
    folder.AddFile("page.html", "<meta name=robots content=noindex>");
    folder.AddFolder("folder.html");
    const int fd = open(folder.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    sitemap::PageDirectives directives;
    EXPECT_EQ(sitemap::ReadPageDirectivesAt(fd, "page.html", kPage, false, directives), 1);
    EXPECT_TRUE(directives.noindex);
    EXPECT_EQ(sitemap::ReadPageDirectivesAt(fd, "missing.html", kPage, false, directives), 0);
    EXPECT_FALSE(directives.noindex);
    EXPECT_EQ(sitemap::ReadPageDirectivesAt(fd, "folder.html", kPage, false, directives), -1);
    ASSERT_EQ(mkfifo((folder / "pipe.html").c_str(), 0644), 0);
    EXPECT_EQ(sitemap::ReadPageDirectivesAt(fd, "pipe.html", kPage, false, directives), -1);  // not waited for
    close(fd);
}

}  // namespace
