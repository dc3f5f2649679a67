// Runs with the options that pick what a sitemap lists: one fixture site with every case, the
// whole sitemap and the whole explanation compared, each option on its own, and the decide-only
// run that explain and a preview use.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "sitemap/sitemap_generator.h"
#include "support/sitemap_checks.h"
#include "support/temp_folder.h"

namespace {

using sitemap::Decision;
using sitemap::SelectionOptions;
using testing_support::ReadWholeFile;
using testing_support::TempFolder;

constexpr const char* kAddress = "http://www.example.org/";

std::string Fixture(const std::string& name) {
    return ReadWholeFile(std::string(VORLANE_FIXTURE_DIR) + "/sitemap/" + name);
}

std::string Page(const std::string& head) {
    return "<!DOCTYPE html>\n<html><head><title>t</title>" + head + "</head><body>text</body></html>\n";
}

// The locations of a sitemap in file order.
std::vector<std::string> Locations(const std::string& sitemap) {
    std::vector<std::string> locations;
    for (std::size_t at = sitemap.find("<loc>"); at != std::string::npos; at = sitemap.find("<loc>", at)) {
        at += 5;
        locations.push_back(sitemap.substr(at, sitemap.find("</loc>", at) - at));
    }
    return locations;
}

bool Contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// A run over `site` that writes `sitemapPath`, every option off.
sitemap::SitemapSettings SiteSettings(const TempFolder& site, const std::string& sitemapPath) {
    sitemap::SitemapSettings settings;
    settings.websiteUrl = kAddress;
    settings.localFolder = site.Path();
    settings.sitemapPath = sitemapPath;
    return settings;
}

// A small static site as a webmaster mirrors it: pages, index pages, assets, hidden files, pages
// that ask not to be listed, a robots.txt for two crawlers, and the walk's own cases (a link back
// into the tree, a link that loops).
void MakeSite(TempFolder& site) {
    site.AddFile("index.html", Page(""));
    site.AddFile("about/index.html", Page(""));
    site.AddFile("about/index.htm", Page(""));  // the server serves index.html for /about/
    site.AddFile("about/team.html", Page("<link rel=\"canonical\" href=\"team.html\">"));
    site.AddFile("blog/Post.HTML", Page(""));
    site.AddFile("blog/index.htm", Page(""));
    site.AddFile("404.html", Page("<meta name=\"robots\" content=\"noindex, follow\">"));
    site.AddFile("old.html", Page("<meta http-equiv=\"refresh\" content=\"0; url=/about/\">"));
    site.AddFile("copy.html", Page("<link rel=\"canonical\" href=\"http://www.example.org/about/\">"));
    site.AddFile("drafts/a.html", Page(""));
    site.AddFile("drafts/public.html", Page(""));
    site.AddFile("docs/guide.pdf", "%PDF-1.4");
    site.AddFile("docs/old.pdf", "%PDF-1.4");
    site.AddFile("shop/index.html", Page(""));
    site.AddFile("img/logo.png", "png");
    site.AddFile("app.js.map", "{}");
    site.AddFile(".htaccess", "Options -Indexes");
    site.AddFile(".git/HEAD", "ref: refs/heads/main");
    site.AddFile("admin/index.html", Page(""));
    site.AddFile("contact.php", "<?php ?>");
    site.AddFile("robots.txt",
                 "# rules of the site\n"
                 "User-agent: googlebot\n"
                 "Disallow: /\n"
                 "\n"
                 "User-agent: *\n"
                 "Disallow: /drafts/\n"
                 "Allow: /drafts/public\n"
                 "Disallow: /*.pdf$\n"
                 "Allow: /docs/guide.pdf\n"
                 "Disallow: /shop/\n");
    ASSERT_EQ(::symlink("about", (site / "again").c_str()), 0);
    ASSERT_EQ(::symlink("loop", (site / "loop").c_str()), 0);
}

// What explain prints for the settings: one line per decision.
std::vector<std::string> ExplainLines(const sitemap::SitemapSettings& settings) {
    sitemap::SitemapGenerator generator;
    std::vector<std::string> lines;
    generator.SetDecideOnly(true);
    generator.SetDecisionObserver([&lines](const Decision& decision, std::string_view location) {
        lines.push_back(sitemap::ExplainLine(decision, location));
    });
    EXPECT_EQ(generator.Generate(settings), 1);
    return lines;
}

class SelectionRunTest : public ::testing::Test {
protected:
    void SetUp() override { MakeSite(site); }

    sitemap::SitemapSettings Settings(const SelectionOptions& selection) const {
        sitemap::SitemapSettings settings;
        settings.websiteUrl = kAddress;
        settings.localFolder = site.Path() + "/";
        settings.sitemapPath = output;
        settings.excludeFolders = "admin";
        settings.excludeFiles = "*.php";
        settings.selection = selection;
        return settings;
    }

    std::string Generate(const sitemap::SitemapSettings& settings) {
        sitemap::SitemapGenerator generator;
        EXPECT_EQ(generator.Generate(settings), 1);
        return ReadWholeFile(output);
    }

    std::vector<std::string> Explain(const sitemap::SitemapSettings& settings) { return ExplainLines(settings); }

    TempFolder site;
    TempFolder temp;
    std::string output = temp / "sitemap.xml";
};

TEST_F(SelectionRunTest, TheRecommendedSetGivesTheSitemapSearchEnginesTake) {
    EXPECT_EQ(Generate(Settings(SelectionOptions::Recommended())), Fixture("recommended.xml"));
}

TEST_F(SelectionRunTest, ExplainNamesTheRuleOfEveryEntryAndAgreesWithGenerate) {
    const sitemap::SitemapSettings settings = Settings(SelectionOptions::Recommended());
    const std::vector<std::string> lines = Explain(settings);
    std::string text;
    for (const std::string& line : lines) {
        text.append(line).append("\n");
    }
    EXPECT_EQ(text, Fixture("recommended_explain.txt"));

    // The "in" lines are the sitemap's locations, in its order.
    std::vector<std::string> in;
    for (const std::string& line : lines) {
        if (line.starts_with("in\t")) {
            in.push_back(line.substr(line.rfind('\t') + 1));
        }
    }
    EXPECT_EQ(in, Locations(Generate(settings)));
}

// Without the options the same explanation covers every file the Parts' rules let through.
TEST_F(SelectionRunTest, ExplainAgreesWithGenerateWithEveryOptionOff) {
    SelectionOptions sortedOnly;
    sortedOnly.sorted = true;  // only so that the order is the file system's no more
    for (int includeFolders : {0, 1}) {
        sitemap::SitemapSettings settings = Settings(sortedOnly);
        settings.includeFolderNames = includeFolders;
        std::vector<std::string> in;
        std::vector<std::string> out;
        for (const std::string& line : Explain(settings)) {
            (line.starts_with("in\t") ? in : out).push_back(line);
        }
        std::vector<std::string> locations;
        for (const std::string& line : in) {
            EXPECT_TRUE(line.starts_with("in\t\t")) << line;
            locations.push_back(line.substr(4));
        }
        EXPECT_EQ(locations, Locations(Generate(settings))) << includeFolders;
        EXPECT_TRUE(Contains(out, "out\tfolder pattern \"admin\"\thttp://www.example.org/admin"));
        EXPECT_TRUE(Contains(out, "out\tfile pattern \"*.php\"\thttp://www.example.org/contact.php"));
        EXPECT_TRUE(Contains(out, "out\tlinked folder already walked\thttp://www.example.org/again"));
        EXPECT_TRUE(Contains(out, "out\tunreadable\thttp://www.example.org/loop"));
        EXPECT_EQ(out.size(), 4u);
    }
}

// Listed folders: beside index pages listed as folders, each folder once, at the address a server
// answers for it ("about/"), which the index page does not repeat. robots.txt judges a folder by
// that address, also where the folder is listed as "about", which a server sends on to "about/".
TEST_F(SelectionRunTest, ListedFoldersTakeTheAddressAServerAnswersFor) {
    struct Case {
        bool indexAsFolder;
        std::vector<std::string> listed;
        std::vector<std::string> explained;
    };
    const std::vector<Case> cases = {
        {true,
         {"", ".git/HEAD", ".htaccess", "404.html", "about/", "about/index.htm", "about/team.html", "again/",
          "app.js.map", "blog/", "blog/Post.HTML", "copy.html", "docs/guide.pdf", "drafts/public.html", "img/logo.png",
          "old.html", "robots.txt"},
         {"in\t\thttp://www.example.org/about/", "out\tfolder without an index page\thttp://www.example.org/docs/",
          "out\tfolder without an index page\thttp://www.example.org/img/",
          "out\tindex page listed as /about/\thttp://www.example.org/about/index.html",
          "out\tindex page listed as /blog/\thttp://www.example.org/blog/index.htm",
          "out\trobots.txt line 6: Disallow: /drafts/\thttp://www.example.org/drafts/",
          "out\trobots.txt line 10: Disallow: /shop/\thttp://www.example.org/shop/"}},
        {false,
         {"",
          ".git",
          ".git/HEAD",
          ".htaccess",
          "404.html",
          "about",
          "about/index.htm",
          "about/index.html",
          "about/team.html",
          "again",
          "app.js.map",
          "blog",
          "blog/Post.HTML",
          "blog/index.htm",
          "copy.html",
          "docs",
          "docs/guide.pdf",
          "drafts/public.html",
          "img",
          "img/logo.png",
          "index.html",
          "old.html",
          "robots.txt"},
         {"in\t\thttp://www.example.org/about",
          "out\trobots.txt line 6: Disallow: /drafts/\thttp://www.example.org/drafts",
          "out\trobots.txt line 10: Disallow: /shop/\thttp://www.example.org/shop"}},
    };
    for (const Case& c : cases) {
        SelectionOptions options;
        options.indexAsFolder = c.indexAsFolder;
        options.honourRobots = true;
        options.sorted = true;
        sitemap::SitemapSettings settings = Settings(options);
        settings.includeFolderNames = 1;
        std::vector<std::string> paths = Locations(Generate(settings));
        for (std::string& path : paths) {
            path.erase(0, std::string(kAddress).size());
        }
        EXPECT_EQ(paths, c.listed) << c.indexAsFolder;
        const std::vector<std::string> lines = Explain(settings);
        for (const std::string& line : c.explained) {
            EXPECT_TRUE(Contains(lines, line)) << line;
        }
    }
}

// A folder listed at its index page's address is that page as a crawler sees it: what the page says
// of itself decides for the folder's entry too.
TEST(IndexPageRunTest, AListedFolderIsLeftOutWhereItsPageAsksNotToBeListed) {
    TempFolder site;
    TempFolder temp;
    site.AddFile("about/index.html", Page(""));
    site.AddFile("gone/index.html", Page("<meta name=\"robots\" content=\"noindex\">"));
    site.AddFile("moved/index.html", Page("<meta http-equiv=\"refresh\" content=\"0; url=/about/\">"));
    site.AddFile("same/index.html", Page("<link rel=\"canonical\" href=\"./\">"));  // its own folder address
    site.AddFile("plain/a.txt", "a");
    sitemap::SitemapSettings settings = SiteSettings(site, temp / "sitemap.xml");
    settings.includeFolderNames = 1;
    settings.selection.indexAsFolder = true;
    settings.selection.skipNoindex = true;
    settings.selection.sorted = true;
    const std::vector<std::string> lines = ExplainLines(settings);
    EXPECT_TRUE(Contains(lines, "out\tnoindex\thttp://www.example.org/gone/"));
    EXPECT_TRUE(Contains(lines, "out\tredirect: http://www.example.org/about/\thttp://www.example.org/moved/"));
    EXPECT_TRUE(Contains(lines, "out\tfolder without an index page\thttp://www.example.org/plain/"));

    sitemap::SitemapGenerator generator;
    ASSERT_EQ(generator.Generate(settings), 1);
    std::vector<std::string> paths = Locations(ReadWholeFile(settings.sitemapPath));
    for (std::string& path : paths) {
        path.erase(0, std::string(kAddress).size());
    }
    EXPECT_EQ(paths, (std::vector<std::string>{"", "about/", "plain/a.txt", "same/"}));
}

struct OneOption {
    const char* name;
    SelectionOptions options;
    std::vector<std::string> listed;  // paths below the address
    std::vector<std::string> left;
};

SelectionOptions With(void (*set)(SelectionOptions&)) {
    SelectionOptions options;
    set(options);
    return options;
}

TEST_F(SelectionRunTest, EachOptionAloneChangesOnlyWhatItSays) {
    const std::vector<OneOption> cases = {
        {"none", {}, {"index.html", "about/index.html", ".htaccess", ".git/HEAD", "drafts/a.html", "404.html"}, {}},
        {"skip hidden",
         With([](SelectionOptions& o) { o.skipHidden = true; }),
         {"img/logo.png", "about/index.html"},
         {".htaccess", ".git/HEAD"}},
        {"pages only, own list",
         With([](SelectionOptions& o) {
             o.pagesOnly = true;
             o.pageTypes = " PDF ,.htm";
         }),
         {"docs/guide.pdf", "docs/old.pdf", "blog/index.htm", "about/index.htm", ""},
         {"index.html", "img/logo.png", "robots.txt", "blog/Post.HTML"}},
        {"index as folder",
         With([](SelectionOptions& o) { o.indexAsFolder = true; }),
         {"about/", "blog/", "about/index.htm", "shop/", ""},
         {"index.html", "about/index.html", "blog/index.htm"}},
        {"index as folder, own names",
         With([](SelectionOptions& o) {
             o.indexAsFolder = true;
             o.indexNames = "index.htm";
         }),
         {"about/", "blog/", "about/index.html", "index.html"},
         {"about/index.htm", "blog/index.htm"}},
        {"robots.txt",
         With([](SelectionOptions& o) { o.honourRobots = true; }),
         {"drafts/public.html", "docs/guide.pdf", "robots.txt", "img/logo.png", ""},
         {"drafts/a.html", "docs/old.pdf", "shop/index.html"}},
        {"page directives",
         With([](SelectionOptions& o) { o.skipNoindex = true; }),
         {"about/team.html", "index.html", "app.js.map"},
         {"404.html", "old.html", "copy.html"}},
    };
    for (const OneOption& c : cases) {
        const std::vector<std::string> locations = Locations(Generate(Settings(c.options)));
        for (const std::string& path : c.listed) {
            EXPECT_TRUE(Contains(locations, kAddress + path)) << c.name << ": " << path;
        }
        for (const std::string& path : c.left) {
            EXPECT_FALSE(Contains(locations, kAddress + path)) << c.name << ": " << path;
        }
        // An index page listed as its folder is not listed twice.
        std::vector<std::string> unique = locations;
        std::sort(unique.begin(), unique.end());
        EXPECT_EQ(std::unique(unique.begin(), unique.end()), unique.end()) << c.name;
    }
}

TEST(SortedRunTest, EachFolderInByteOrderAndTheWalkDepthFirst) {
    TempFolder site;
    TempFolder temp;
    for (const char* name : {"b.html", "a/z.html", "a/B.html", "C.html", "a.html", "\xC3\xA9.html", "a/m/x", "_"}) {
        site.AddFile(name);
    }
    sitemap::SitemapSettings settings = SiteSettings(site, temp / "sitemap.xml");
    settings.includeFolderNames = 1;
    settings.selection.sorted = true;
    sitemap::SitemapGenerator generator;
    ASSERT_EQ(generator.Generate(settings), 1);
    const std::vector<std::string> expected = {"",      "C.html",   "_",      "a",      "a/B.html",     "a/m",
                                               "a/m/x", "a/z.html", "a.html", "b.html", "\xC3\xA9.html"};
    std::vector<std::string> locations = Locations(ReadWholeFile(settings.sitemapPath));
    for (std::string& location : locations) {
        location.erase(0, std::string(kAddress).size());
    }
    EXPECT_EQ(locations, expected);
}

// A sitemap inside the local folder is never listed, neither its temporary file nor, on the second
// run, the file itself: both runs write the same bytes.
TEST(SortedRunTest, ASitemapInsideTheSiteIsNotListedByEitherRun) {
    TempFolder site;
    for (const char* name : {"a.html", "z.html", "sub/b.html", "t/x.html"}) {
        site.AddFile(name);
    }
    sitemap::SitemapSettings settings = SiteSettings(site, site / "sub/sitemap.xml");
    settings.selection.sorted = true;
    sitemap::SitemapGenerator generator;
    ASSERT_EQ(generator.Generate(settings), 1);
    const std::string first = ReadWholeFile(settings.sitemapPath);
    EXPECT_EQ(Locations(first), (std::vector<std::string>{
                                    kAddress, kAddress + std::string("a.html"), kAddress + std::string("sub/b.html"),
                                    kAddress + std::string("t/x.html"), kAddress + std::string("z.html")}));
    ASSERT_EQ(generator.Generate(settings), 1);
    EXPECT_EQ(ReadWholeFile(settings.sitemapPath), first);
}

// An index page listed as its folder carries the page's time, not the folder's; so does the
// folder's own entry that stands for it when folders are listed. A folder without one has no entry.
TEST(IndexPageRunTest, TheFolderAddressCarriesThePagesFileTime) {
    TempFolder site;
    TempFolder temp;
    site.AddFile("about/index.html", Page(""));
    site.AddFile("plain/a.txt", "a");
    const timespec page[2] = {{981173106, 0}, {981173106, 0}};      // 2001-02-03T04:05:06Z
    const timespec folder[2] = {{1000000000, 0}, {1000000000, 0}};  // 2001-09-09T01:46:40Z
    ASSERT_EQ(::utimensat(AT_FDCWD, (site / "about/index.html").c_str(), page, 0), 0);
    ASSERT_EQ(::utimensat(AT_FDCWD, (site / "about").c_str(), folder, 0), 0);
    ASSERT_EQ(::utimensat(AT_FDCWD, (site / "plain").c_str(), folder, 0), 0);
    for (const int includeFolders : {0, 1}) {
        sitemap::SitemapSettings settings = SiteSettings(site, temp / "sitemap.xml");
        settings.includeFolderNames = includeFolders;
        settings.selection.indexAsFolder = true;
        sitemap::SitemapGenerator generator;
        generator.SetLastmodFromFileTimes(true);
        ASSERT_EQ(generator.Generate(settings), 1);
        const std::string sitemap = ReadWholeFile(settings.sitemapPath);
        EXPECT_NE(sitemap.find("  <loc>http://www.example.org/about/</loc>\r\n"
                               "  <lastmod>2001-02-03T04:05:06+00:00</lastmod>"),
                  std::string::npos)
            << includeFolders;
        EXPECT_EQ(sitemap.find("http://www.example.org/plain/<"), std::string::npos);
        EXPECT_EQ(Locations(sitemap).size(), 3u);
    }
}

// A robots.txt that exists but cannot be read: a web server would answer 403, which crawlers
// take as "no rules"; the run does the same and says so.
TEST(RobotsRunTest, AnUnreadableRobotsTxtAppliesNoRule) {
    TempFolder site;
    TempFolder temp;
    site.AddFile("drafts/a.html");
    site.AddFile("robots.txt/x.html");  // a folder where the file should be
    sitemap::SitemapSettings settings = SiteSettings(site, temp / "sitemap.xml");
    settings.selection.honourRobots = true;
    sitemap::SitemapGenerator generator;
    ASSERT_EQ(generator.Generate(settings), 1);
    EXPECT_EQ(generator.Result().robotsTxtState, -1);
    EXPECT_EQ(generator.Result().entryCount, 3u);

    std::filesystem::remove_all(site / "robots.txt");
    site.AddFile("robots.txt", "User-agent: *\nDisallow: /\n");
    ASSERT_EQ(generator.Generate(settings), 1);
    EXPECT_EQ(generator.Result().robotsTxtState, 1);
    EXPECT_EQ(generator.Result().entryCount, 1u);  // robots.txt itself is always allowed; the root is not
    EXPECT_EQ(Locations(ReadWholeFile(settings.sitemapPath)),
              std::vector<std::string>{"http://www.example.org/robots.txt"});
}

// Explain and a preview: every decision, no file opened, not even a temporary one.
TEST(DecideOnlyRunTest, WritesNothingAndStopsWhereTheCallerCancels) {
    TempFolder site;
    for (int i = 0; i < 20; ++i) {
        site.AddFile("page" + std::to_string(i) + ".html");
    }
    sitemap::SitemapSettings settings = SiteSettings(site, site / "sitemap.xml");

    // Not even the record of content dates is opened.
    TempFolder temp;
    settings.output.lastmodFromContent = true;
    settings.output.contentDatesPath = temp / "dates.sqlite";

    sitemap::SitemapGenerator generator;
    generator.SetDecideOnly(true);
    std::size_t decisions = 0;
    generator.SetDecisionObserver([&decisions](const Decision&, std::string_view) { ++decisions; });
    ASSERT_EQ(generator.Generate(settings), 1);
    EXPECT_EQ(decisions, 21u);
    EXPECT_EQ(generator.Result().entryCount, 21u);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(site.Path())) {
        ++files;
    }
    EXPECT_EQ(files, 20u);
    EXPECT_FALSE(std::filesystem::exists(temp / "dates.sqlite"));

    // A preview bounded to five lines: the observer raises the cancel flag at the fifth.
    std::atomic<bool> cancel{false};
    decisions = 0;
    generator.SetCancelFlag(&cancel);
    generator.SetDecisionObserver([&](const Decision&, std::string_view) {
        if (++decisions == 5) {
            cancel.store(true);
        }
    });
    EXPECT_EQ(generator.Generate(settings), 0);
    EXPECT_EQ(generator.Result().failure, sitemap::RunFailure::kCancelled);
    EXPECT_EQ(decisions, 5u);
}

}  // namespace

namespace {

// The root entry's date in dated runs: its index page's, or without one the folder's own time from
// before the run, which the sitemap written inside the site does not move, run after run.
TEST(RootDateTest, TheRootCarriesItsIndexPagesDateAndTheRunsOwnFilesDoNotMoveIt) {
    struct Case {
        const char* name;
        bool contentDates;
        bool indexPage;
        bool indexAsFolder;
        const char* lastmod;
    };
    const Case cases[] = {
        {"mtime, index page", false, true, false, "2001-02-03T04:05:06+00:00"},
        {"mtime, index page as folder", false, true, true, "2001-02-03T04:05:06+00:00"},
        {"mtime, no index page", false, false, false, "2001-09-09T01:46:40+00:00"},
        {"content, index page", true, true, true, "2001-02-03T04:05:06+00:00"},
        {"content, no index page", true, false, true, "2001-09-09T01:46:40+00:00"},
    };
    const timespec pageTime[2] = {{981173106, 0}, {981173106, 0}};      // 2001-02-03T04:05:06Z
    const timespec folderTime[2] = {{1000000000, 0}, {1000000000, 0}};  // 2001-09-09T01:46:40Z
    for (const Case& c : cases) {
        TempFolder site;
        TempFolder temp;
        site.AddFile("a.html", Page(""));
        if (c.indexPage) {
            site.AddFile("index.html", Page(""));
            ASSERT_EQ(::utimensat(AT_FDCWD, (site / "index.html").c_str(), pageTime, 0), 0);
        }
        ASSERT_EQ(::utimensat(AT_FDCWD, site.Path().c_str(), folderTime, 0), 0);
        sitemap::SitemapSettings settings = SiteSettings(site, site / "sitemap.xml");  // the usual deploy
        settings.selection.indexAsFolder = c.indexAsFolder;
        settings.selection.sorted = true;
        settings.output.lastmodFromFiles = !c.contentDates;
        settings.output.lastmodFromContent = c.contentDates;
        settings.output.contentDatesPath = temp / "dates.sqlite";
        const std::string rootEntry =
            std::string("  <loc>") + kAddress + "</loc>\r\n  <lastmod>" + c.lastmod + "</lastmod>";
        for (int run = 1; run <= 2; ++run) {
            sitemap::SitemapGenerator generator;
            ASSERT_EQ(generator.Generate(settings), 1) << c.name;
            const std::string sitemap = ReadWholeFile(settings.sitemapPath);
            EXPECT_NE(sitemap.find(rootEntry), std::string::npos) << c.name << ", run " << run << "\n" << sitemap;
            EXPECT_TRUE(testing_support::ValidAgainstSchema("sitemap-0.9.xsd", {settings.sitemapPath}, temp));
        }
    }
}

}  // namespace

namespace {

// Locations beyond ASCII: the IRI form without the option, every such byte percent-encoded with
// it, the website's own address included; explain names them as the sitemap lists them.
TEST(AsciiLocationsTest, EveryLocationIsPlainAsciiOnlyWithTheOption) {
    TempFolder site;
    TempFolder temp;
    site.AddFile(
        "\xC3\xBC"
        "ber-mich/index.html",
        Page(""));
    site.AddFile("a b.html", Page(""));
    const std::string address = "http://www.example.org/caf\xC3\xA9/";
    const struct {
        bool ascii;
        std::vector<std::string> locations;
    } cases[] = {
        {false,
         {address, address + "a%20b.html",
          address + "\xC3\xBC"
                    "ber-mich/index.html"}},
        {true,
         {"http://www.example.org/caf%C3%A9/", "http://www.example.org/caf%C3%A9/a%20b.html",
          "http://www.example.org/caf%C3%A9/%C3%BCber-mich/index.html"}},
    };
    for (const auto& c : cases) {
        sitemap::SitemapSettings settings = SiteSettings(site, temp / "sitemap.xml");
        settings.websiteUrl = address;
        settings.selection.sorted = true;
        settings.selection.asciiLocations = c.ascii;
        sitemap::SitemapGenerator generator;
        ASSERT_EQ(generator.Generate(settings), 1);
        EXPECT_EQ(Locations(ReadWholeFile(settings.sitemapPath)), c.locations) << c.ascii;
        EXPECT_TRUE(testing_support::ValidAgainstSchema("sitemap-0.9.xsd", {settings.sitemapPath}, temp));

        std::vector<std::string> explained;
        sitemap::SitemapGenerator explain;
        explain.SetDecideOnly(true);
        explain.SetDecisionObserver(
            [&explained](const Decision&, std::string_view location) { explained.emplace_back(location); });
        ASSERT_EQ(explain.Generate(settings), 1);
        EXPECT_EQ(explained, c.locations) << c.ascii;
    }
}

}  // namespace

namespace {

// A folder named for an error is that error page where a server answers it with an index page,
// listed folders included; elsewhere the name alone means nothing.
TEST(ErrorPageRunTest, AFolderNamedForAnErrorIsLeftOutWithItsIndexPage) {
    TempFolder site;
    TempFolder temp;
    site.AddFile("404/index.html", Page(""));
    site.AddFile("docs/50x/index.htm", Page(""));
    site.AddFile("500/readme.txt", "a");
    for (const bool indexAsFolder : {false, true}) {
        sitemap::SitemapSettings settings = SiteSettings(site, temp / "sitemap.xml");
        settings.includeFolderNames = 1;
        settings.selection.skipErrorPages = true;
        settings.selection.indexAsFolder = indexAsFolder;
        settings.selection.sorted = true;
        const std::vector<std::string> lines = ExplainLines(settings);
        const std::string slash = indexAsFolder ? "/" : "";
        const std::vector<std::string> expected = {
            "in\t\thttp://www.example.org/",
            "out\terror page (HTTP 404)\thttp://www.example.org/404" + slash,
            "out\terror page (HTTP 404)\thttp://www.example.org/404/index.html",
            indexAsFolder ? "out\tfolder without an index page\thttp://www.example.org/500/"
                          : "in\t\thttp://www.example.org/500",
            "in\t\thttp://www.example.org/500/readme.txt",
            indexAsFolder ? "out\tfolder without an index page\thttp://www.example.org/docs/"
                          : "in\t\thttp://www.example.org/docs",
            "out\terror page (HTTP 50x)\thttp://www.example.org/docs/50x" + slash,
            "out\terror page (HTTP 50x)\thttp://www.example.org/docs/50x/index.htm",
        };
        EXPECT_EQ(lines, expected) << indexAsFolder;
    }
}

}  // namespace
