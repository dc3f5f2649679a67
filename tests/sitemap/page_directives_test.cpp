// What a page's head tells search engines: noindex, a redirect, a canonical address elsewhere.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <initializer_list>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "sitemap/page_directives.h"
#include "support/temp_folder.h"

namespace {

using testing_support::TempFolder;
using namespace std::string_view_literals;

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

// The first parse stops right after the body's start tag when one follows the head closely: a
// ">" inside that tag, a tag that only begins with "body", a "<body" in a comment or a script, and
// head elements between "</head>" and "<body>" all still give the whole page's directives.
TEST(PageDirectives, CutAfterTheBodyTagKeepsEveryDirectiveOfTheHead) {
    const std::string noindex = "<meta name=robots content=noindex>";
    const std::string canonical = "<link rel=canonical href=/elsewhere/>";
    const std::string body = "<p>" + std::string(4096, 'x') + "</p></body></html>";
    struct Case {
        std::string page;
        bool noindex;
        bool canonicalElsewhere;
    };
    const std::vector<Case> cases = {
        {"<html><head>" + noindex + "</head><body>" + canonical + body, true, false},
        {"<html><head>" + noindex + "</head><body data-x='a>b'>" + canonical + body, true, false},
        {"<html><head>" + noindex + "</head>\n" + canonical + "\n<body class=home>" + body, true, true},
        {"<html><head>" + noindex + "</head><bodyguard></bodyguard>" + canonical + "<body>" + body, true, false},
        {"<html><head><!-- </head><body> -->" + noindex + "</head><body>" + body, true, false},
        {"<html><head><script>'</head><body>'</script>" + canonical + "</head><body>" + body, false, true},
        {"<html><head><title></head><body></title>" + noindex + "</head><body>" + body, true, false},
        {"<html><head>" + noindex + "</head><body", true, false},
        {"<html><head></head><BODY\n>" + noindex + body, false, false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        sitemap::PageDirectives directives;
        sitemap::ParsePageDirectives(cases[i].page, kPage, false, directives);
        EXPECT_EQ(directives.noindex, cases[i].noindex) << "case " << i;
        EXPECT_EQ(directives.canonicalElsewhere, cases[i].canonicalElsewhere) << "case " << i;
    }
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

// Everything the head's reading gives, in one text, so that two readings compare whole.
std::string Described(const sitemap::PageDirectives& d) {
    std::string text = std::to_string(d.noindex) + std::to_string(d.redirect) + std::to_string(d.canonicalElsewhere) +
                       std::to_string(static_cast<int>(d.canonicalNamesPage)) + " [" + d.redirectTarget + "] [" +
                       d.canonical + "]";
    for (const sitemap::PageAlternate& alternate : d.alternates) {
        text += " " + alternate.language + "=" + alternate.address + (alternate.isLanguageTag ? "" : "?");
    }
    return text;
}

std::string Joined(std::initializer_list<std::string_view> parts) {
    std::string joined;
    for (const std::string_view part : parts) {
        joined += part;
    }
    return joined;
}

const std::string kNothing = Described(sitemap::PageDirectives{});

struct QuickCase {
    std::string_view head;
    bool mayHold;  // what the quick scan says, without alternates
};

void PrintTo(const QuickCase& c, std::ostream* os) {
    *os << '"' << c.head << '"';
}

class QuickScanTest : public ::testing::TestWithParam<QuickCase> {};

// The scan may pass a page over only when the parser finds nothing in it: for every head, with
// and without alternates, a "nothing" from the scan must be the parser's own answer.
TEST_P(QuickScanTest, SaysNothingOnlyWhereTheParserFindsNothing) {
    const std::string page = std::string("<!DOCTYPE html><html><head><meta charset=utf-8><title>T</title>") +
                             std::string(GetParam().head) + "</head><body><p>Text &amp; more &copy;</p></body></html>";
    for (const bool alternates : {false, true}) {
        sitemap::PageReading reading;
        reading.alternates = alternates;
        sitemap::PageDirectives directives;
        sitemap::ParsePageDirectives(page, kPage, false, directives, reading);
        const bool mayHold = sitemap::MayHoldDirectives(page, reading);
        if (!mayHold) {
            EXPECT_EQ(Described(directives), kNothing) << "alternates " << alternates;
        }
        if (!alternates) {
            EXPECT_EQ(mayHold, GetParam().mayHold);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Heads, QuickScanTest,
    ::testing::Values(
        QuickCase{"<meta name=viewport content='width=device-width'><link rel=stylesheet href=/s.css>", false},
        QuickCase{"", false}, QuickCase{"<meta name=robots content='index, follow'>", false},  // nothing acted on
        QuickCase{"<base href=/elsewhere/>", false},                     // only with an address to resolve
        QuickCase{"<meta name=rob\0ots content=noindex>"sv, false},      // the parser reads no "robots" either
        QuickCase{"<link rel=alternate hreflang=de href=/de/>", false},  // read only with alternates
        QuickCase{"<meta name=ROBOTS content=NOINDEX>", true}, QuickCase{"<meta name=googlebot content=None>", true},
        QuickCase{"<meta name='robots' content='nofollow,noindex'>", true},
        QuickCase{"<meta name=\"&#114;obots\" content=noindex>", true},
        QuickCase{"<meta name=robots content=\"&#x6E;oindex\">", true},
        QuickCase{"<meta name=robots content=\"&fjlig;x\">", true},  // one that stands for letters
        QuickCase{"<META HTTP-EQUIV=Refresh CONTENT='0;url=/new/'>", true},
        QuickCase{"<link rel=CANONICAL href=/c/>", true},
        QuickCase{"<link rel='canonical' href=/docs/page.html>", true},
        QuickCase{"<script>var s = '</head><body>';</script><meta name=robots content=noindex>", true},
        QuickCase{"<!-- <body> --><link rel=canonical href=/c/>", true},
        QuickCase{"<noscript><meta http-equiv=refresh content='0; url=/js/'></noscript>", true}),
    [](const ::testing::TestParamInfo<QuickCase>& info) { return "Head" + std::to_string(info.index); });

// The scan's rule in its plainest form, for texts without "&": the words as they stand, in any case.
bool MayHoldByTheRule(std::string text, bool alternates) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    const auto has = [&text](std::string_view word) { return text.find(word) != std::string::npos; };
    if ((has("robots") || has("googlebot")) && (has("noindex") || has("none"))) {
        return true;
    }
    return has("refresh") || has("canonical") || (alternates && has("hreflang") && has("alternate"));
}

// The scan looks at many bytes at once: every word is found at every offset around and across
// those blocks and at the very end, in any case, and near misses are not taken for words.
TEST(PageDirectives, QuickScanFindsEveryWordWhereverItStands) {
    const std::vector<std::string> pieces = {"robots",   "googlebot", "noindex", "none",     "refresh", "canonical",
                                             "hreflang", "alternate", "robot",   "oogleboT", "noindx",  "refres",
                                             "anonical", "hreflan",   "ob",      "eb",       "ex",      "fr",
                                             "ca",       "hr",        "x",       " "};
    std::mt19937 random(29);
    int held = 0;
    for (int text = 0; text < 20000; ++text) {
        std::string html(random() % 40, 'x');
        const std::size_t count = random() % 4;
        for (std::size_t piece = 0; piece < count; ++piece) {
            std::string word = pieces[random() % pieces.size()];
            for (char& c : word) {
                c = random() % 4 == 0 ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
            }
            html += word + std::string(random() % 20, random() % 2 == 0 ? ' ' : '\xC3');
        }
        for (const bool alternates : {false, true}) {
            sitemap::PageReading reading;
            reading.alternates = alternates;
            const bool expected = MayHoldByTheRule(html, alternates);
            ASSERT_EQ(sitemap::MayHoldDirectives(html, reading), expected) << html << ", alternates " << alternates;
            held += expected ? 1 : 0;
        }
    }
    EXPECT_GT(held, 1000);
}

// A page is read only as far as its head: its file gives the same directives as the whole page
// parsed in memory, wherever the head ends around the first read's end, and wherever a false end
// of the head (in a comment, in a script) lies.
TEST(PageDirectives, ReadingAFileAsFarAsItsHeadGivesWhatTheWholePageGives) {
    const std::string body = "<body><p>" + std::string(70 * 1024, 'x') + "</p></body></html>";
    const std::string directives =
        "<meta name=robots content=noindex><link rel=canonical href=/c/>"
        "<link rel=alternate hreflang=de href=/de/>";
    std::vector<std::string> pages;
    for (const std::size_t size : std::initializer_list<std::size_t>{
             100, sitemap::kPageFirstRead - 2000, sitemap::kPageFirstRead - 1100, sitemap::kPageFirstRead - 1030,
             sitemap::kPageFirstRead - 1000, sitemap::kPageFirstRead - 30, sitemap::kPageFirstRead + 10, 20000,
             sitemap::kPageReadLimit - 500, sitemap::kPageReadLimit + 500}) {
        const std::string padding = Joined({"<style>", std::string(size, ' '), "</style>"});
        const std::string lines(size % 2000, '\n');
        pages.push_back(Joined({"<html><head>", padding, directives, "</head>", body}));
        pages.push_back(Joined({"<html><head>", directives, padding, "</head>", body}));
        pages.push_back(Joined({"<html><head><!-- <body> -->", padding, directives, "</head>", body}));
        pages.push_back(Joined({"<html><head><script>'</head>'</script>", padding, directives, "</head>", body}));
        pages.push_back(Joined({"<html><head>", padding, "</head>", lines, directives, body}));
        pages.push_back(Joined({"<html><head>", padding, "</head>", body.substr(0, size)}));  // nothing in it
        pages.push_back(Joined({"<html><head>", padding, directives}));  // the file ends in the head
    }
    pages.push_back(std::string(sitemap::kPageFirstRead, ' '));  // exactly the first read
    int saidNothing = 0;
    TempFolder folder;
    const int fd = open(folder.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const std::string name = "page" + std::to_string(i) + ".html";
        folder.AddFile(name, pages[i]);
        for (const bool alternates : {false, true}) {
            sitemap::PageReading reading;
            reading.alternates = alternates;
            sitemap::PageDirectives read;
            sitemap::PageDirectives parsed;
            ASSERT_EQ(sitemap::ReadPageDirectivesAt(fd, name.c_str(), kPage, false, read, reading), 1);
            sitemap::ParsePageDirectives(pages[i], kPage, false, parsed, reading);
            EXPECT_EQ(Described(read), Described(parsed)) << "page " << i << ", alternates " << alternates;
            // Its head read on its own, as a reader ahead of the walk reads it, and taken for the page.
            sitemap::PageHead head;
            ASSERT_EQ(sitemap::ReadPageHeadAt(fd, name.c_str(), head, reading), 1);
            sitemap::PageDirectives taken;
            sitemap::TakePageHead(head, kPage, false, taken, reading);
            EXPECT_EQ(Described(taken), Described(read)) << "page " << i << ", alternates " << alternates;
            // The same where the folder's listing told it is a regular file, which is not looked at.
            sitemap::PageHead listed;
            ASSERT_EQ(sitemap::ReadPageHeadAt(fd, name.c_str(), listed, reading, true), 1);
            sitemap::TakePageHead(listed, kPage, false, taken, reading);
            EXPECT_EQ(Described(taken), Described(read)) << "page " << i << ", listed, alternates " << alternates;
            saidNothing += head.SaysNothing() ? 1 : 0;
            EXPECT_EQ(head.SaysNothing(), Described(read) == Described(sitemap::PageDirectives())) << "page " << i;
        }
    }
    EXPECT_GE(saidNothing, 20);  // the pages with nothing in them, both ways
    sitemap::PageReading dates;
    dates.date = true;
    sitemap::PageHead head;
    EXPECT_EQ(sitemap::ReadPageHeadAt(fd, "page5.html", head, dates), -1);  // the whole page is read for a date
    EXPECT_EQ(sitemap::ReadPageHeadAt(fd, "missing.html", head, {}), 0);
    close(fd);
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
