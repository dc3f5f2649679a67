// Checking a sitemap against its website: one sitemap per kind of problem, the lines it gives and
// the result.
#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "sitemap/sitemap_check.h"
#include "support/temp_folder.h"

namespace {

using testing_support::TempFolder;

// Runs the sitemap check over small websites built in temporary folders and compares the exact
// lines and result it gives. A test fills a folder through MakeSite, writes a sitemap with the
// text helpers or WriteGzip, and passes its path with Settings to Check, which returns an Outcome.
// Expected lines have three parts split by tabs: the place (file and, where known, line number),
// the message, and the address, which may be empty. The line numbers rest on the exact layout that
// the text helpers give, so a change to one of them shifts the expectations. Where a test needs
// counters or cancelling, it drives SitemapCheck itself. The last test calls ReadW3cDatetime
// directly.
constexpr std::string_view kSite = "http://www.example.org/";
// 2030-01-01T00:00:00Z: lastmods after it lie in the future.
constexpr std::int64_t kNow = 1893456000;

// Puts the given tag in front of the title inside the head, so the pages of the site differ only
// in what they say to a crawler. An empty head gives a page with nothing against its being listed.
std::string Page(std::string_view head) {
    return "<!DOCTYPE html><html><head>" + std::string(head) + "<title>t</title></head><body>b</body></html>\n";
}

// The website: the pages that a run with the options below lists are "/", "/about/" and
// "/a.html"; the others are left out by robots.txt or by what they say about themselves.
void MakeSite(TempFolder& site) {
    site.AddFile("index.html", Page(""));
    site.AddFile("about/index.html", Page(""));
    site.AddFile("a.html", Page(""));
    // This page and the next two are the ones skipNoindex keeps out of the walk: a noindex, an
    // immediate refresh to another page, and a canonical that names another page.
    site.AddFile("draft.html", Page(R"(<meta name="robots" content="noindex">)"));
    site.AddFile("moved.html", Page(R"(<meta http-equiv="refresh" content="0; url=/a.html">)"));
    site.AddFile("copy.html", Page(R"(<link rel="canonical" href="http://www.example.org/a.html">)"));
    site.AddFile("private/secret.html", Page(""));
    site.AddFile("robots.txt", "User-agent: *\nDisallow: /private/\n");
}

// The options under which the folder gives just the three pages of Listed. Tests that change an
// option alter the returned copy before they call Check.
sitemap::SitemapSettings Settings(const TempFolder& site) {
    sitemap::SitemapSettings settings;
    settings.websiteUrl = kSite;
    settings.localFolder = site.Path() + "/";
    // With indexAsFolder the file about/index.html is listed as "/about/", which is why a sitemap
    // entry for about/index.html counts as another spelling of it.
    settings.selection.indexAsFolder = settings.selection.pagesOnly = true;
    settings.selection.honourRobots = settings.selection.skipNoindex = true;
    return settings;
}

// A sitemap with one <url> per line: line 3 holds the first.
std::string Sitemap(const std::vector<std::string>& urls) {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\" "
        "xmlns:image=\"http://www.google.com/schemas/sitemap-image/1.1\">\n";
    for (const std::string& url : urls) {
        text += url + "\n";
    }
    return text + "</urlset>\n";
}

// Builds one entry without a line feed, so that Sitemap alone decides the line numbers. Extra
// elements such as a lastmod go behind the location as they are; nothing is escaped, so the path
// must already be valid in XML.
std::string Url(std::string_view path, std::string_view more = "") {
    return "<url><loc>http://www.example.org/" + std::string(path) + "</loc>" + std::string(more) + "</url>";
}

// The three pages the folder gives, on lines 3 to 5.
std::vector<std::string> Listed(std::vector<std::string> more = {}) {
    std::vector<std::string> urls = {Url(""), Url("about/"), Url("a.html")};
    urls.insert(urls.end(), more.begin(), more.end());
    return urls;
}

// Returns void because the ASSERT macros leave the function with a plain return. Such a failure
// ends this helper only, not the test that called it.
void WriteGzip(const std::string& path, std::string_view text) {
    gzFile file = ::gzopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // gzwrite returns the number of uncompressed bytes it took, so the size of the text is the
    // right thing to compare with, whatever the packed size is.
    ASSERT_EQ(::gzwrite(file, text.data(), static_cast<unsigned>(text.size())), static_cast<int>(text.size()));
    ::gzclose(file);
}

// What one run gave. The result starts at -1, which no test expects, and unreadable is the
// sentence kept for a file that could not be read as a sitemap.
struct Outcome {
    int result = -1;
    std::vector<std::string> lines;
    std::string unreadable;
};

// Uses a new SitemapCheck for each call, so no locations or counts carry over between runs. The
// clock, limits and verbosity are set before Run, and UnreadableLine is asked for after it. Fixing
// the clock to kNow keeps the lastmod cases independent of the day the tests run.
Outcome Check(const std::string& path, const sitemap::SitemapSettings& settings, sitemap::SplitLimits limits = {},
              bool verbose = false) {
    sitemap::SitemapCheck check;
    check.SetNow(kNow);
    check.SetLimits(limits);
    check.SetVerbose(verbose);
    Outcome outcome;
    // The callback is handed a view, so each line is copied into a string of its own to outlast
    // the call.
    outcome.result = check.Run(path, settings, [&outcome](std::string_view line) { outcome.lines.emplace_back(line); });
    outcome.unreadable = check.UnreadableLine();
    return outcome;
}

// "{s}" in an expected line stands for the sitemap's path.
std::vector<std::string> Expand(std::vector<std::string> lines, const std::string& path) {
    for (std::string& line : lines) {
        // Searches from the start after each replacement, because a line may hold the placeholder
        // twice, as "{s}:6 duplicate of {s}:5" does. The loop ends only if the path does not
        // contain "{s}".
        for (std::size_t at = line.find("{s}"); at != std::string::npos; at = line.find("{s}")) {
            line.replace(at, 3, path);
        }
    }
    return lines;
}

// A plain-text sitemap of these lines, each ended by a line feed: line 1 holds the first.
std::string TextSitemap(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

// One row of the table below. The name is printed when an expectation fails, and an empty list of
// lines means that the check must find nothing and return 0.
struct ProblemCase {
    const char* name;
    std::vector<std::string> urls;  // <url> elements, or the lines of a plain-text sitemap
    std::vector<std::string> lines;
    // Chooses both the file name and the layout: sitemap.txt through TextSitemap if true,
    // sitemap.xml through Sitemap if not.
    bool text = false;
};

TEST(SitemapCheckTest, EachKindOfProblemGivesItsLine) {
    // One character over the limit: "deep/" has 5 characters and the x's number 2,048 - 23 - 4 =
    // 2,021, so the path has 2,026 and with the 23 of the site address the location has 2,049. No
    // such file is made, hence a second line for it.
    const std::string longPath = "deep/" + std::string(2048 - kSite.size() - 4, 'x');
    std::string images;
    // One image more than the 1,000 an entry may carry.
    for (int i = 0; i < 1001; ++i) {
        images += "<image:image><image:loc>http://www.example.org/p.png</image:loc></image:image>";
    }
    const std::vector<ProblemCase> cases = {
        {"clean", Listed(), {}},
        {"noindex", Listed({Url("draft.html")}), {"{s}:6\tthe page says noindex\thttp://www.example.org/draft.html"}},
        {"redirect",
         Listed({Url("moved.html")}),
         {"{s}:6\tthe page redirects to http://www.example.org/a.html\thttp://www.example.org/moved.html"}},
        {"canonical",
         Listed({Url("copy.html")}),
         {"{s}:6\tthe page names another canonical address: http://www.example.org/a.html\t"
          "http://www.example.org/copy.html"}},
        {"robots",
         Listed({Url("private/secret.html")}),
         {"{s}:6\trobots.txt line 2 disallows it: Disallow: /private/\thttp://www.example.org/private/secret.html"}},
        {"missing file",
         Listed({Url("gone.html")}),
         {"{s}:6\tno such file in the local folder\thttp://www.example.org/gone.html"}},
        {"outside",
         Listed({"<url><loc>https://other.example/a.html</loc></url>"}),
         {"{s}:6\toutside the website address http://www.example.org/\thttps://other.example/a.html"}},
        {"duplicate", Listed({Url("a.html")}), {"{s}:6\tduplicate of {s}:5\thttp://www.example.org/a.html"}},
        {"another spelling",
         Listed({Url("about/index.html"), "<url><loc>HTTP://WWW.EXAMPLE.ORG:80/%61.html</loc></url>"}),
         {"{s}:6\tthe same page as http://www.example.org/about/ ({s}:4)\thttp://www.example.org/about/index.html",
          "{s}:7\tthe same page as http://www.example.org/a.html ({s}:5)\tHTTP://WWW.EXAMPLE.ORG:80/%61.html"}},
        {"lastmod in the future",
         {Url("", "<lastmod>2030-01-01T00:00:01Z</lastmod>"), Url("about/", "<lastmod>2030-01-02</lastmod>"),
          Url("a.html", "<lastmod>2030-01-01</lastmod>")},
         {"{s}:3\tlastmod lies in the future: 2030-01-01T00:00:01Z\thttp://www.example.org/",
          "{s}:4\tlastmod lies in the future: 2030-01-02\thttp://www.example.org/about/"}},
        {"lastmod not W3C",
         Listed({Url("draft.html", "<lastmod>yesterday</lastmod>")}),
         {"{s}:6\tlastmod is not a W3C datetime: \"yesterday\"\thttp://www.example.org/draft.html",
          "{s}:6\tthe page says noindex\thttp://www.example.org/draft.html"}},
        {"location too long",
         Listed({Url(longPath)}),
         {"{s}:6\tlocation longer than 2,048 characters\thttp://www.example.org/" + longPath,
          "{s}:6\tno such file in the local folder\thttp://www.example.org/" + longPath}},
        {"too many images",
         Listed({Url("about/", images)}),
         {"{s}:6\t1,001 images, more than the 1,000 an entry may carry\thttp://www.example.org/about/",
          "{s}:6\tduplicate of {s}:4\thttp://www.example.org/about/"}},
        {"schema",
         Listed({Url("a.html", "<changefreq>often</changefreq>")}),
         {"{s}:6\tschema: Element 'changefreq': [facet 'enumeration'] The value 'often' is not an element of the set "
          "{'always', 'hourly', 'daily', 'weekly', 'monthly', 'yearly', 'never'}.\t",
          "{s}:6\tduplicate of {s}:5\thttp://www.example.org/a.html"}},
        {"plain text, one problem of each kind a text can have",
         {"http://www.example.org/", "http://www.example.org/about/", "http://www.example.org/a.html", "",
          "http://www.example.org/draft.html", "http://www.example.org/moved.html", "http://www.example.org/copy.html",
          "http://www.example.org/private/secret.html", "http://www.example.org/gone.html",
          "https://other.example/a.html", "http://www.example.org/a.html",
          "  HTTP://WWW.EXAMPLE.ORG:80/about/index.html\r", "www.example.org/a.html",
          "http://www.example.org/" + longPath},
         {"{s}:5\tthe page says noindex\thttp://www.example.org/draft.html",
          "{s}:6\tthe page redirects to http://www.example.org/a.html\thttp://www.example.org/moved.html",
          std::string("{s}:7\tthe page names another canonical address: http://www.example.org/a.html\t") +
              "http://www.example.org/copy.html",
          "{s}:8\trobots.txt line 2 disallows it: Disallow: /private/\thttp://www.example.org/private/secret.html",
          "{s}:9\tno such file in the local folder\thttp://www.example.org/gone.html",
          "{s}:10\toutside the website address http://www.example.org/\thttps://other.example/a.html",
          "{s}:11\tduplicate of {s}:3\thttp://www.example.org/a.html",
          "{s}:12\tthe same page as http://www.example.org/about/ ({s}:2)\tHTTP://WWW.EXAMPLE.ORG:80/about/index.html",
          "{s}:13\tnot an absolute address\twww.example.org/a.html",
          "{s}:14\tlocation longer than 2,048 characters\thttp://www.example.org/" + longPath,
          "{s}:14\tno such file in the local folder\thttp://www.example.org/" + longPath},
         true},
        {"left out",
         {Url("")},
         {"{f}\tnot in the sitemap, though the options would list it\thttp://www.example.org/a.html",
          "{f}\tnot in the sitemap, though the options would list it\thttp://www.example.org/about/",
          "{f}\t2 pages of the folder not in the sitemap, though the options would list them\t"}},
    };
    for (const ProblemCase& c : cases) {
        // A new folder for each case, so no sitemap or page of an earlier case is there to be
        // found.
        TempFolder site;
        MakeSite(site);
        // The sitemap stands inside the website folder beside robots.txt. The first case expects
        // no lines at all, so neither file may be reported as a left-out page.
        const std::string path = site / (c.text ? "sitemap.txt" : "sitemap.xml");
        testing_support::WriteWholeFile(path, c.text ? TextSitemap(c.urls) : Sitemap(c.urls));
        sitemap::SitemapSettings settings = Settings(site);
        // Without sorting, the file system would decide the order of the left-out pages; sorted,
        // a.html comes before about/.
        settings.selection.sorted = true;
        const Outcome outcome = Check(path, settings);
        std::vector<std::string> expected = Expand(c.lines, path);
        for (std::string& line : expected) {
            // A left-out page has no place in the sitemap, so its line begins with the local
            // folder, written with the slash that Settings adds.
            if (line.starts_with("{f}")) {
                line.replace(0, 3, site.Path() + "/");
            }
        }
        EXPECT_EQ(outcome.lines, expected) << c.name;
        // A single line of any kind is enough for the result 1.
        EXPECT_EQ(outcome.result, c.lines.empty() ? 0 : 1) << c.name;
    }
}

// The walk of the folder vouches for a location it lists in the sitemap's spelling only as far
// as it looked: robots.txt it did not honour, pages it did not read and a canonical in another
// spelling still give their lines.
TEST(SitemapCheckTest, ALocationTheWalkListsKeepsTheLinesTheWalkDidNotLookFor) {
    struct Case {
        const char* name;
        bool honourRobots;
        bool skipNoindex;
        std::vector<std::string> urls;
        std::vector<std::string> lines;
    };
    // The sitemap has to list what the loosened walk now finds. With pages not read, the walk
    // lists draft.html, moved.html and copy.html as well, and a sitemap without them would get
    // left-out lines on top of the expected ones.
    const std::vector<Case> cases = {
        {"robots.txt not honoured",
         false,
         true,
         Listed({Url("private/secret.html")}),
         {"{s}:6\trobots.txt line 2 disallows it: Disallow: /private/\thttp://www.example.org/private/secret.html"}},
        {"pages not read",
         true,
         false,
         Listed({Url("draft.html"), Url("moved.html"), Url("copy.html")}),
         {"{s}:6\tthe page says noindex\thttp://www.example.org/draft.html",
          "{s}:7\tthe page redirects to http://www.example.org/a.html\thttp://www.example.org/moved.html",
          "{s}:8\tthe page names another canonical address: http://www.example.org/a.html\t"
          "http://www.example.org/copy.html"}},
        {"canonical in another spelling",
         true,
         true,
         Listed({Url("c/")}),
         {"{s}:6\tlisted in another spelling than its canonical address http://www.example.org/c/index.html\t"
          "http://www.example.org/c/"}},
    };
    for (const Case& c : cases) {
        TempFolder site;
        MakeSite(site);
        // The last case is recognised by its last entry. Its page is made for that case alone,
        // since in the other folders it would be one more page that their sitemaps do not name.
        if (c.urls.back() == Url("c/")) {
            site.AddFile("c/index.html", Page(R"(<link rel="canonical" href="/c/index.html">)"));
        }
        const std::string path = site / "sitemap.xml";
        testing_support::WriteWholeFile(path, Sitemap(c.urls));
        sitemap::SitemapSettings settings = Settings(site);
        settings.selection.honourRobots = c.honourRobots;
        settings.selection.skipNoindex = c.skipNoindex;
        const Outcome outcome = Check(path, settings);
        EXPECT_EQ(outcome.lines, Expand(c.lines, path)) << c.name;
        EXPECT_EQ(outcome.result, 1) << c.name;
    }
}

TEST(SitemapCheckTest, LeftOutPagesAreCountedWithAFewNamedUnlessAllAreAsked) {
    TempFolder site;
    MakeSite(site);
    // Seven pages are more than the five that a run without verbose names, so the two runs below
    // must differ.
    for (int i = 0; i < 7; ++i) {
        site.AddFile("new" + std::to_string(i) + ".html", Page(""));
    }
    const std::string path = site / "sitemap.xml";
    testing_support::WriteWholeFile(path, Sitemap(Listed()));
    sitemap::SitemapSettings settings = Settings(site);
    // Fixes the order to new0 up to new6, which the indexes into the lines rely on.
    settings.selection.sorted = true;
    const Outcome some = Check(path, settings);
    // Five named pages and the total make six lines. ASSERT stops the test here if there are
    // fewer, before the indexing below reads past the end.
    ASSERT_EQ(some.lines.size(), 6U);
    EXPECT_EQ(some.lines[0], site.Path() +
                                 "/\tnot in the sitemap, though the options would list it\t"
                                 "http://www.example.org/new0.html");
    EXPECT_EQ(some.lines[5], site.Path() +
                                 "/\t7 pages of the folder not in the sitemap, though the options would "
                                 "list them (the first 5 named above)\t");
    // Verbose names all seven pages, so the total is the eighth line and new6.html, which the
    // first run did not name, is at index 6.
    const Outcome all = Check(path, settings, {}, true);
    ASSERT_EQ(all.lines.size(), 8U);
    EXPECT_EQ(all.lines[6], site.Path() +
                                "/\tnot in the sitemap, though the options would list it\t"
                                "http://www.example.org/new6.html");
    EXPECT_EQ(all.result, 1);
}

// The files are looked at beside the reading, a batch at a time: the lines still come in the
// sitemap's order, each with its own line number, also beyond line 65,535.
TEST(SitemapCheckTest, ManyProblemsKeepTheirOrderAndLineNumbers) {
    TempFolder site;
    MakeSite(site);
    std::vector<std::string> urls = Listed();
    std::vector<std::string> expected;
    for (int i = 0; i < 700; ++i) {
        const std::string name = "gone" + std::to_string(i) + ".html";
        const int line = 6 + 2 * i;
        urls.push_back(Url(name, i % 3 == 0 ? "<lastmod>never</lastmod>" : ""));
        // Every third round also has a bad lastmod, so one entry gives two lines. The lastmod line
        // must come first even though the file is looked at separately.
        if (i % 3 == 0) {
            expected.push_back("{s}:" + std::to_string(line) +
                               "\tlastmod is not a W3C datetime: \"never\"\thttp://www.example.org/" + name);
        }
        expected.push_back("{s}:" + std::to_string(line) +
                           "\tno such file in the local folder\thttp://www.example.org/" + name);
        urls.push_back(Url("a.html"));
        expected.push_back("{s}:" + std::to_string(line + 1) + "\tduplicate of {s}:5\thttp://www.example.org/a.html");
    }
    urls.push_back(std::string(70000, '\n') + Url("draft.html"));
    expected.push_back("{s}:" + std::to_string(6 + 2 * 700 + 70000) +
                       "\tthe page says noindex\thttp://www.example.org/draft.html");
    const std::string path = site / "sitemap.xml";
    testing_support::WriteWholeFile(path, Sitemap(urls));
    const Outcome outcome = Check(path, Settings(site));
    EXPECT_EQ(outcome.lines, Expand(expected, path));
    EXPECT_EQ(outcome.result, 1);
}

// Lowers one limit at a time through SplitLimits, locations first and bytes second, and leaves the
// other too high to matter. The line names the file without a line number, because the fault
// belongs to the whole file.
TEST(SitemapCheckTest, LimitsOfOneFileAreCountedPerFile) {
    TempFolder site;
    MakeSite(site);
    const std::string path = site / "sitemap.xml";
    testing_support::WriteWholeFile(path, Sitemap(Listed()));
    const Outcome urls = Check(path, Settings(site), {2, 52428800});
    // Three locations are counted and no page is called left out, so entries beyond the limit must
    // still be read and compared with the folder.
    EXPECT_EQ(urls.lines, Expand({"{s}\t3 locations, more than the 2 a sitemap may hold\t"}, path));
    const std::string text = site / "sitemap.txt";
    // Four lines but three locations: the empty one must not count towards the limit.
    testing_support::WriteWholeFile(text, TextSitemap({"http://www.example.org/", "", "http://www.example.org/a.html",
                                                       "http://www.example.org/about/"}));
    const Outcome lines = Check(text, Settings(site), {2, 52428800});
    EXPECT_EQ(lines.lines, Expand({"{s}\t3 locations, more than the 2 a sitemap may hold\t"}, text));
    const Outcome bytes = Check(path, Settings(site), {50000, 100});
    // The expected size is taken from the same text that was written, so it follows any change to
    // the helpers.
    EXPECT_EQ(bytes.lines, Expand({"{s}\t" + std::to_string(Sitemap(Listed()).size()) +
                                   " bytes uncompressed, more than the 100 a sitemap file may have\t"},
                                  path));
}

// Another program's set: a gzip index at the root listing gzip and plain files beside it, one
// of them missing, one of them an index itself.
TEST(SitemapCheckTest, ReadsAnotherProgramsGzipIndexAndTheFilesBesideIt) {
    TempFolder site;
    MakeSite(site);
    const std::string index = site / "sitemap_index.xml.gz";
    WriteGzip(index,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<sitemapindex xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n"
              "<sitemap><loc>http://www.example.org/page-sitemap.xml.gz</loc><lastmod>2024-05-01</lastmod></sitemap>\n"
              "<sitemap><loc>http://www.example.org/post-sitemap.xml</loc></sitemap>\n"
              "<sitemap><loc>http://www.example.org/gone-sitemap.xml</loc></sitemap>\n"
              "<sitemap><loc>http://www.example.org/nested.xml</loc><lastmod>2024-99</lastmod></sitemap>\n"
              "</sitemapindex>\n");
    WriteGzip(site / "page-sitemap.xml.gz", Sitemap({Url(""), Url("about/")}));
    // The second entry repeats, in another spelling, a page of the first file. The line for it
    // must name both files, so known locations are kept across the whole set.
    testing_support::WriteWholeFile(site / "post-sitemap.xml", Sitemap({Url("a.html"), Url("about/index.html")}));
    testing_support::WriteWholeFile(site / "nested.xml", "<sitemapindex/>");
    const Outcome outcome = Check(index, Settings(site));
    const std::string folder = site.Path() + "/";
    EXPECT_EQ(outcome.lines,
              (std::vector<std::string>{
                  index + ":6\tlastmod is not a W3C datetime: \"2024-99\"\thttp://www.example.org/nested.xml",
                  folder + "post-sitemap.xml:4\tthe same page as http://www.example.org/about/ (" + folder +
                      "page-sitemap.xml.gz:4)\thttp://www.example.org/about/index.html",
                  index + ":5\tthe index lists a file that is not beside it: " + folder +
                      "gone-sitemap.xml\thttp://www.example.org/gone-sitemap.xml",
                  folder + "nested.xml\tthe file the index lists is an index: an index may list sitemaps only, not "
                           "other indexes\t",
              }));
    EXPECT_EQ(outcome.result, 1);
}

// Our own plain-text set: an XML index listing numbered text files beside it, one of them gzip;
// the lines of a text file are where its problems are.
TEST(SitemapCheckTest, ReadsAnIndexOfPlainTextFilesOneOfThemGzip) {
    TempFolder site;
    MakeSite(site);
    const std::string index = site / "sitemap_index.xml";
    testing_support::WriteWholeFile(index,
                                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                    "<sitemapindex xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n"
                                    "<sitemap><loc>http://www.example.org/sitemap1.txt</loc></sitemap>\n"
                                    "<sitemap><loc>http://www.example.org/sitemap2.txt.gz</loc></sitemap>\n"
                                    "</sitemapindex>\n");
    testing_support::WriteWholeFile(site / "sitemap1.txt",
                                    TextSitemap({"http://www.example.org/", "", "http://www.example.org/gone.html"}));
    WriteGzip(site / "sitemap2.txt.gz", TextSitemap({"http://www.example.org/about/", "http://www.example.org/a.html",
                                                     "http://www.example.org/"}));
    // Used directly instead of through Check because the counters are read from the object after
    // Run. The clock is not set, as no entry has a lastmod.
    sitemap::SitemapCheck check;
    std::vector<std::string> lines;
    const int result = check.Run(index, Settings(site), [&lines](std::string_view line) { lines.emplace_back(line); });
    const std::string folder = site.Path() + "/";
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  folder + "sitemap1.txt:3\tno such file in the local folder\thttp://www.example.org/gone.html",
                  folder + "sitemap2.txt.gz:3\tduplicate of " + folder + "sitemap1.txt:1\thttp://www.example.org/",
              }));
    EXPECT_EQ(result, 1);
    // Two locations in the first file, whose empty line does not count, and three in the second;
    // the duplicate is counted too.
    EXPECT_EQ(check.EntryCount(), 5U);
    // The index counts as a file along with the two it lists.
    EXPECT_EQ(check.FileCount(), 3U);
}

TEST(SitemapCheckTest, AFileThatIsNoSitemapIsUnreadableWithOneLine) {
    TempFolder site;
    MakeSite(site);
    struct Case {
        const char* name;
        std::string text;  // "-": no file
        std::string line;
        bool gzip = false;
    };
    // The length is given because the data holds NUL bytes, and a string made from the bare
    // literal would end at the first of them.
    const std::string binary("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    const std::vector<Case> cases = {
        {"missing", "-", " cannot be read: No such file or directory"},
        {"empty", "", " is not XML: the file is empty"},
        {"html", "<html><body>x</body></html>",
         " is not a sitemap: its root element is <html>, not <urlset> or "
         "<sitemapindex>"},
        {"binary", binary, " is not a sitemap: it holds binary data, neither XML nor text"},
        {"binary in gzip", binary, " is not a sitemap: it holds binary data, neither XML nor text", true},
        {"text with a NUL", std::string("http://www.example.org/\n\0\n", 26),
         " is not a sitemap: it holds binary data, neither XML nor text"},
        {"not UTF-8", "http://www.example.org/caf\xE9.html\n",
         " is not a sitemap: it holds binary data, neither XML nor text"},
    };
    for (const Case& c : cases) {
        const std::string path = site / "sitemap.xml";
        // All cases share one path, so the file of the case before is removed first; otherwise a
        // case marked "-" would find it. On the first round there is nothing to remove, and the
        // return value is ignored.
        std::remove(path.c_str());
        if (c.gzip) {
            WriteGzip(path, c.text);
        } else if (c.text != "-") {
            testing_support::WriteWholeFile(path, c.text);
        }
        const Outcome outcome = Check(path, Settings(site));
        // An unreadable file has its own result, 2, and its sentence comes from UnreadableLine.
        // Nothing goes to the callback, so a caller that only collects lines would see an empty
        // list.
        EXPECT_EQ(outcome.result, 2) << c.name;
        EXPECT_EQ(outcome.unreadable, path + c.line) << c.name;
        EXPECT_TRUE(outcome.lines.empty()) << c.name;
    }
}

// Unlike a file that is no sitemap at all, one that breaks off gives the result 1: the entries
// read before the break are checked as usual, and the break is one more line after theirs.
TEST(SitemapCheckTest, XmlThatBreaksOffIsAProblemAfterWhatWasRead) {
    TempFolder site;
    MakeSite(site);
    const std::string path = site / "sitemap.xml";
    std::string text = Sitemap(Listed({Url("gone.html")}));
    text.resize(text.find("</urlset>"));  // the last entry is whole, the root element never ends
    testing_support::WriteWholeFile(path, text);
    const Outcome outcome = Check(path, Settings(site));
    ASSERT_EQ(outcome.lines.size(), 2U);
    EXPECT_EQ(outcome.lines[0], path + ":6\tno such file in the local folder\thttp://www.example.org/gone.html");
    // Only the start of the message is compared, so the wording of the parser's reason may vary.
    EXPECT_TRUE(outcome.lines[1].starts_with(path + ":6\tthe XML is broken here, the rest of the file is not read: "))
        << outcome.lines[1];
    EXPECT_EQ(outcome.result, 1);
}

// The folder is walked beside the reading: a folder that cannot be walked still leaves the
// sitemap's own lines, and says so once; a cancelled check stops the walk and compares nothing.
TEST(SitemapCheckTest, AFolderThatCannotBeWalkedOrACancelLeavesTheSitemapsOwnLines) {
    TempFolder site;
    MakeSite(site);
    // The sitemap lives outside the website folder, so it can still be read when the folder named
    // in the settings does not exist.
    TempFolder out;
    const std::string path = out / "sitemap.xml";
    testing_support::WriteWholeFile(path, Sitemap(Listed({Url("a.html")})));

    sitemap::SitemapSettings gone = Settings(site);
    // Every file below the missing folder is missing as well, so each entry gives its usual line,
    // and the failed walk adds a single one at the end instead of a list of left-out pages.
    gone.localFolder = site / "no such folder/";
    const Outcome outcome = Check(path, gone);
    EXPECT_EQ(outcome.result, sitemap::SitemapCheck::kProblems);
    EXPECT_EQ(
        outcome.lines,
        Expand({"{s}:3\tno such file in the local folder\thttp://www.example.org/",
                "{s}:4\tno such file in the local folder\thttp://www.example.org/about/",
                "{s}:5\tno such file in the local folder\thttp://www.example.org/a.html",
                "{s}:6\tduplicate of {s}:5\thttp://www.example.org/a.html",
                gone.localFolder + "\tthe local folder could not be read, so the sitemap was not compared with it\t"},
               path));
    // The three pages the folder gives are left out of this one; cancelled, none is named.
    testing_support::WriteWholeFile(path, Sitemap({Url("a.html")}));
    sitemap::SitemapCheck check;
    // Raised before Run starts, so the outcome does not depend on timing. The check is given the
    // flag's address, so the flag has to live until Run returns.
    const std::atomic<bool> cancel{true};
    check.SetCancelFlag(&cancel);
    std::vector<std::string> lines;
    // A cancelled run with no lines returns the same result as one that found nothing, so a caller
    // must ask Cancelled to tell them apart.
    EXPECT_EQ(check.Run(path, Settings(site), [&lines](std::string_view line) { lines.emplace_back(line); }),
              sitemap::SitemapCheck::kClean);
    EXPECT_TRUE(check.Cancelled());
    EXPECT_EQ(lines, std::vector<std::string>{});
    EXPECT_EQ(Check(path, Settings(site)).lines.size(), 3U);  // not cancelled: "/" and "/about/" left out, counted
}

// Full times must give the exact second: 01:00 at +01:00 is midnight UTC, thus kNow, and a
// fraction of a second is dropped. A year, month or day without a time is taken as 14 hours before
// midnight UTC, the moment it begins in the zone furthest ahead, +14:00. So 2030 gives 1893456000
// - 50400 = 1893405600.
TEST(SitemapCheckTest, ReadsW3cDatetimes) {
    struct Case {
        const char* text;
        bool valid;
        std::int64_t seconds;
    };
    const std::vector<Case> cases = {
        {"2030-01-01T00:00:00Z", true, kNow},
        {"2030-01-01T01:00+01:00", true, kNow},
        {"2030-01-01T00:00:00.25Z", true, kNow},
        {"2030-01-01", true, kNow - 14 * 3600},
        {"2030", true, kNow - 14 * 3600},
        {"2030-01", true, kNow - 14 * 3600},
        {"2024-02-29", true, 1709164800 - 14 * 3600},
        {"2023-02-29", false, 0},
        {"2030-01-01T00:00:00", false, 0},  // a time needs its zone
        {"2030-01-01T24:00Z", false, 0},
        {"2030-01-01 00:00Z", false, 0},
        {"2030-1-1", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        std::int64_t seconds = 0;
        EXPECT_EQ(sitemap::ReadW3cDatetime(c.text, seconds), c.valid) << c.text;
        // For rejected text only the return value is checked; what is left in seconds is not
        // pinned down.
        if (c.valid) {
            EXPECT_EQ(seconds, c.seconds) << c.text;
        }
    }
}

}  // namespace
