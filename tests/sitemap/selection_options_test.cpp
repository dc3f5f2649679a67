// The selection options' defaults, the name rules that need no walk, and the words of a decision.
#include <gtest/gtest.h>

#include "sitemap/selection_options.h"

namespace {

using sitemap::Decision;
using sitemap::SelectionOptions;

// Checks the selection options and the small rules built on them, none of which needs a folder on
// disk. The first test fixes the defaults and the recommended set; the next ones cover turning a
// comma-separated list into names and asking whether a file name is a page, an index page, hidden
// or HTML. The last test builds decisions of many kinds, some from parsed robots rules and page
// directives, and compares the line each one prints. List texts go through ParseNameList first,
// and the name rules take its result.
TEST(SelectionOptions, AreAllOffUnlessSetAndAllOnWhenRecommended) {
    const SelectionOptions defaults;
    EXPECT_FALSE(defaults.AnyOn());
    EXPECT_EQ(defaults.indexNames, "index.html,index.htm");
    EXPECT_EQ(defaults.pageTypes, ".html,.htm,.xhtml,.shtml,.pdf");

    const SelectionOptions recommended = SelectionOptions::Recommended();
    // Walks the flags through pointers to members, so one loop body serves them all. A new flag
    // has to be added to this list by hand to be covered.
    for (bool SelectionOptions::*flag :
         {&SelectionOptions::indexAsFolder, &SelectionOptions::pagesOnly, &SelectionOptions::skipHidden,
          &SelectionOptions::honourRobots, &SelectionOptions::skipNoindex, &SelectionOptions::sorted,
          &SelectionOptions::skipErrorPages, &SelectionOptions::asciiLocations, &SelectionOptions::cleanUrls,
          &SelectionOptions::alternates, &SelectionOptions::images}) {
        // Clean URLs depend on the host, images cost a read of every body: never recommended.
        EXPECT_EQ(recommended.*flag, flag != &SelectionOptions::cleanUrls && flag != &SelectionOptions::images);
        // A fresh object with a single flag set shows that AnyOn notices each flag by itself and
        // does not depend on another being on.
        SelectionOptions one;
        one.*flag = true;
        EXPECT_TRUE(one.AnyOn());
    }
    EXPECT_EQ(recommended.indexNames, defaults.indexNames);
    EXPECT_EQ(recommended.pageTypes, defaults.pageTypes);

    // A changed list switches nothing on: AnyOn answers for the flags, not for the names they work
    // with.
    SelectionOptions listsOnly;
    listsOnly.pageTypes = ".php";
    EXPECT_FALSE(listsOnly.AnyOn());
}

// The first text splits at its commas into four pieces; the third is empty and dropped, and the
// others lose the spaces and tabs at their ends. Order is kept. A text of only blanks and commas
// gives an empty list, just as an empty text does.
TEST(ParseNameList, TrimsBlanksAndDropsEmptyPieces) {
    using List = std::vector<std::string>;
    EXPECT_EQ(sitemap::ParseNameList(" .html, .htm,,\t.pdf \t"), (List{".html", ".htm", ".pdf"}));
    EXPECT_EQ(sitemap::ParseNameList("index.html"), (List{"index.html"}));
    EXPECT_EQ(sitemap::ParseNameList("my page.html , x"), (List{"my page.html", "x"}));  // inner blanks stay
    EXPECT_EQ(sitemap::ParseNameList(" , ,"), List{});
    EXPECT_EQ(sitemap::ParseNameList(""), List{});
}

// One question to the page type rule: a list as a user would write it, a file name, and 1 or 0 for
// whether the name's extension is on the list.
struct NameCase {
    const char* list;
    const char* name;
    int expected;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of NameCase. Without it a failing case would be shown as raw bytes, not as a name and its list.
void PrintTo(const NameCase& c, std::ostream* os) {
    *os << '"' << c.name << "\" in \"" << c.list << '"';
}

class PageTypeTest : public ::testing::TestWithParam<NameCase> {};

// The list is parsed anew for each case, so blanks and missing dots in it are tested along with
// the comparison.
TEST_P(PageTypeTest, ComparesTheExtensionInAnyCase) {
    EXPECT_EQ(sitemap::IsPageType(GetParam().name, sitemap::ParseNameList(GetParam().list)), GetParam().expected);
}

// Spelled out, not taken from the options, so these cases keep their meaning if the default list
// changes.
constexpr const char* kTypes = ".html,.htm,.xhtml,.shtml,.pdf";

// A type matches the end of the name, from its dot, with at least one character before it. So
// "html" is treated like ".html": a.html matches, ahtml lacks the dot and .html lacks a stem. A
// type may hold several dots: .tar.gz fits site.TAR.GZ but not site.gz. An empty list matches
// nothing.
INSTANTIATE_TEST_SUITE_P(Cases, PageTypeTest,
                         ::testing::Values(NameCase{kTypes, "a.html", 1}, NameCase{kTypes, "A.HTML", 1},
                                           NameCase{kTypes, "a.Htm", 1}, NameCase{kTypes, "guide.pdf", 1},
                                           NameCase{kTypes, "x.SHTML", 1}, NameCase{kTypes, "a.html.bak", 0},
                                           NameCase{kTypes, "a.htmlx", 0}, NameCase{kTypes, "app.js.map", 0},
                                           NameCase{kTypes, "photo.jpg", 0},
                                           NameCase{kTypes, ".html", 0},  // a name with no stem
                                           NameCase{kTypes, "html", 0}, NameCase{kTypes, "xhtml", 0},
                                           NameCase{"html, pdf", "a.html", 1},  // types without the dot
                                           NameCase{"html", "ahtml", 0}, NameCase{"html", ".html", 0},
                                           NameCase{".tar.gz", "site.TAR.GZ", 1}, NameCase{".tar.gz", "site.gz", 0},
                                           NameCase{"", "a.html", 0}));

// Unlike page types, index names are compared whole and with regard to case, so Index.html is not
// an index page here. An empty list has no index names.
TEST(NameRules, IndexNamesMatchExactly) {
    const std::vector<std::string> names = sitemap::ParseNameList(sitemap::kDefaultIndexNames);
    EXPECT_EQ(sitemap::IsIndexName("index.html", names), 1);
    EXPECT_EQ(sitemap::IsIndexName("index.htm", names), 1);
    EXPECT_EQ(sitemap::IsIndexName("Index.html", names), 0);
    EXPECT_EQ(sitemap::IsIndexName("index.html.bak", names), 0);
    EXPECT_EQ(sitemap::IsIndexName("myindex.html", names), 0);
    EXPECT_EQ(sitemap::IsIndexName("index.html", {}), 0);
}

// Only a leading dot counts. The empty name is a case of its own, having no first character to
// look at.
TEST(NameRules, HiddenNamesBeginWithADot) {
    EXPECT_EQ(sitemap::IsHiddenName(".git"), 1);
    EXPECT_EQ(sitemap::IsHiddenName(".htaccess"), 1);
    EXPECT_EQ(sitemap::IsHiddenName("a.b"), 0);
    EXPECT_EQ(sitemap::IsHiddenName("x."), 0);
    EXPECT_EQ(sitemap::IsHiddenName(""), 0);
}

// guide.pdf is refused here although .pdf is among the default page types: being listed as a page
// and being read as HTML are separate questions.
TEST(NameRules, OnlyHtmlTypesHaveAHeadToRead) {
    EXPECT_EQ(sitemap::IsHtmlName("a.html"), 1);
    EXPECT_EQ(sitemap::IsHtmlName("a.HTM"), 1);
    EXPECT_EQ(sitemap::IsHtmlName("a.xhtml"), 1);
    EXPECT_EQ(sitemap::IsHtmlName("a.shtml"), 1);
    EXPECT_EQ(sitemap::IsHtmlName("guide.pdf"), 0);
    EXPECT_EQ(sitemap::IsHtmlName("style.css"), 0);
}

// The file name is cut off and the last slash kept, for a full address and for a bare path alike.
// At the top of the site only the root address remains.
TEST(NameRules, AnIndexPageIsListedAsItsFolder) {
    EXPECT_EQ(sitemap::IndexFolderLocation("https://www.example.org/about/index.html"),
              "https://www.example.org/about/");
    EXPECT_EQ(sitemap::IndexFolderLocation("https://www.example.org/index.htm"), "https://www.example.org/");
    EXPECT_EQ(sitemap::IndexFolderLocation("/about/index.html"), "/about/");
}

TEST(Decision, SpeaksTheWordsExplainPrints) {
    sitemap::RobotsRules robots;
    robots.Parse("User-agent: *\n\n\n\n\nAllow: /drafts/ok/\nDisallow: /drafts/\n");
    sitemap::PageDirectives noindexAndCanonical;
    noindexAndCanonical.noindex = true;
    noindexAndCanonical.canonicalElsewhere = true;
    noindexAndCanonical.canonical = "http://www.example.org/a/";
    sitemap::PageDirectives canonical;
    canonical.canonicalElsewhere = true;
    canonical.canonical = "https://other.example/a";
    // Differs from the directives above only in its address, which separates the two wordings for
    // a canonical.
    sitemap::PageDirectives duplicate = canonical;
    // Once the host's case, the default port and the "b/../" are evened out, this address lies
    // inside the website, so the page is called a duplicate. The printed line still shows the
    // address exactly as the page gave it.
    duplicate.canonical = "http://WWW.example.org:80/b/../a%2Bb";
    // Carries a redirect, noindex and a canonical at once, so the expected line shows which of
    // them wins.
    sitemap::PageDirectives all = noindexAndCanonical;
    all.redirect = true;
    all.redirectTarget = "http://www.example.org/new/";
    constexpr std::string_view kWebsite = "http://www.example.org/";

    // Each line is verdict, reason and path, separated by tabs; without a reason the two tabs
    // stand side by side. Being listed can also carry a reason: an Allow rule is named although
    // the page stays in, while a path that no robots rule matches reads like a plain listing.
    // /drafts/ok/x.html fits both robots rules, and the Allow decides. For index pages and linked
    // folders the flag chooses between in and out, and the wording stays the same.
    const struct {
        Decision decision;
        const char* line;
    } cases[] = {
        {Decision::Listed(), "in\t\t/a.html"},
        {Decision::FolderPattern("admin"), "out\tfolder pattern \"admin\"\t/a.html"},
        {Decision::FilePattern("*.php"), "out\tfile pattern \"*.php\"\t/a.html"},
        {Decision::Hidden(), "out\thidden\t/a.html"},
        {Decision::NotAPage(), "out\tnot a page\t/a.html"},
        {Decision::Robots(robots.Decide("/drafts/x.html")), "out\trobots.txt line 7: Disallow: /drafts/\t/a.html"},
        {Decision::Robots(robots.Decide("/drafts/ok/x.html")), "in\trobots.txt line 6: Allow: /drafts/ok/\t/a.html"},
        {Decision::Robots(robots.Decide("/x.html")), "in\t\t/a.html"},
        // A redirect comes first, then noindex, then the canonical, each naming its address.
        {Decision::Page(all, kWebsite), "out\tredirect: http://www.example.org/new/\t/a.html"},
        {Decision::Page(noindexAndCanonical, kWebsite), "out\tnoindex\t/a.html"},
        {Decision::Page(canonical, kWebsite), "out\tcanonical elsewhere: https://other.example/a\t/a.html"},
        {Decision::Page(duplicate, kWebsite), "out\tduplicate of http://WWW.example.org:80/b/../a%2Bb\t/a.html"},
        {Decision::Page({}, kWebsite), "in\t\t/a.html"},
        {Decision::ErrorPage("error page (HTTP 404)"), "out\terror page (HTTP 404)\t/a.html"},
        {Decision::NoIndexPage(), "out\tfolder without an index page\t/a.html"},
        {Decision::IndexPage("/about/", true), "in\tindex page listed as /about/\t/a.html"},
        {Decision::IndexPage("/", false), "out\tindex page listed as /\t/a.html"},
        {Decision::LinkedFolderWalked(true), "in\tlinked folder already walked\t/a.html"},
        {Decision::LinkedFolderWalked(false), "out\tlinked folder already walked\t/a.html"},
        {Decision::Unreadable(), "out\tunreadable\t/a.html"},
    };
    // The path is the same throughout, so a difference between lines comes from the decision
    // alone.
    for (const auto& c : cases) {
        EXPECT_EQ(sitemap::ExplainLine(c.decision, "/a.html"), c.line);
    }
}

}  // namespace
