// Folders read ahead on other threads: the same sitemap, byte for byte, as the walk alone writes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>

#include "sitemap/sitemap_generator.h"
#include "support/temp_folder.h"

namespace {

using testing_support::ReadWholeFile;
using testing_support::TempFolder;

// A tree that gives the readers every case: a folder wider than the window of listings held,
// a chain deeper than the walk's own stack of folders is long, subtrees the walk leaves out
// (excluded, or behind a link it does not follow), links into and out of the tree and a loop,
// names to escape, empty folders, and a folder that cannot be read.
class ReadAheadTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 300; ++i) {  // wide: more subfolders than listings may be held
            const std::string folder = "wide/d" + std::to_string(i);
            site.AddFile(folder + "/page " + std::to_string(i) + ".html", PageSaying(i));
            site.AddFile(folder + "/other.html", PageSaying(i + 1));
            // Times of their own, one hour apart: a time taken from another file's record shows.
            const timespec times[2] = {{0, UTIME_OMIT}, {1000000000 + 3600L * i, 0}};
            ASSERT_EQ(
                ::utimensat(AT_FDCWD, (site / (folder + "/page " + std::to_string(i) + ".html")).c_str(), times, 0), 0);
            if (i % 3 == 0) {
                site.AddFile(folder + "/sub/inner&" + std::to_string(i) + ".php");
                site.AddFolder(folder + "/sub/empty");
            }
        }
        std::string deep = "deep";
        for (int level = 0; level < 70; ++level) {
            deep += "/l" + std::to_string(level);
            site.AddFile(deep + "/f.html");
        }
        for (int i = 0; i < 40; ++i) {  // left out by name: not read ahead
            site.AddFile("admin/a" + std::to_string(i) + "/x/secret.html");
            site.AddFile(".hidden/h" + std::to_string(i) + "/x/dot.html");
        }
        site.AddFile("wide/d7/sub/left.html");  // left out by a pattern of two names: read ahead all the same
        site.AddFile("café/é #1.html");
        outside.AddFile("linked/l1/a.html");
        outside.AddFile("linked/l2/b.html");
        ASSERT_EQ(::symlink(outside.Path().c_str(), (site / "out").c_str()), 0);
        ASSERT_EQ(::symlink("../wide/d3", (site / "café/again").c_str()), 0);  // walked anyway
        ASSERT_EQ(::symlink("..", (site / "deep/l0/up").c_str()), 0);          // a loop
        site.AddFile("locked/hidden.html");
        ASSERT_EQ(::chmod((site / "locked").c_str(), 0), 0);
    }
    void TearDown() override { ::chmod((site / "locked").c_str(), 0700); }

    // Pages whose heads say nothing, and among them some that leave themselves out, name another
    // page as their canonical or a translation (read only where the run reads pages).
    static std::string PageSaying(int i) {
        static const char* const kSayings[] = {"", "<meta name=robots content=noindex>", "",
                                               "<link rel=canonical href=/wide/d1/other.html>",
                                               "<link rel=alternate hreflang=de href=/wide/d2/other.html>"};
        return std::string("<html><head><title>A page</title>") + kSayings[i % 5] + "</head><body>Text</body></html>";
    }

    sitemap::SitemapSettings Settings(int jobs) const {
        sitemap::SitemapSettings settings;
        settings.websiteUrl = "http://www.example.org/";
        settings.localFolder = site.Path() + "/";
        settings.sitemapPath = temp / ("sitemap-" + std::to_string(jobs) + ".xml");
        settings.excludeFolders = "admin,wide/d7/sub";
        settings.selection.skipHidden = skipHidden;
        settings.excludeFiles = excludeFiles;
        settings.includeFolderNames = 1;
        settings.changefreq = "daily";
        settings.jobs = jobs;
        settings.selection.sorted = readsPages;
        settings.selection.skipNoindex = readsPages;
        settings.selection.alternates = readsPages;
        return settings;
    }

    // Writes the sitemap with `jobs` threads; the file's bytes, with the counts of the run.
    // `watched`: every decision is told to an observer, which takes each file through the walk's
    // full tests instead of straight from its folder's listing.
    std::string Run(int jobs, bool fileTimes, bool watched = false) {
        sitemap::SitemapGenerator generator;
        generator.SetLastmodFromFileTimes(fileTimes);
        std::size_t decisions = 0;
        if (watched) {
            generator.SetDecisionObserver([&](const sitemap::Decision&, std::string_view) { ++decisions; });
        }
        const sitemap::SitemapSettings settings = Settings(jobs);
        EXPECT_EQ(generator.Generate(settings), 1);
        return ReadWholeFile(settings.sitemapPath) + "\nentries " + std::to_string(generator.Result().entryCount) +
               ", unreadable " + std::to_string(generator.Result().unreadableFolders) + ", unreachable " +
               std::to_string(generator.Result().unreachablePaths);
    }

    TempFolder temp;
    TempFolder site;
    TempFolder outside;
    bool skipHidden = false;
    bool readsPages = false;  // sorted, as --recommended is, and pages read for their heads
    std::string excludeFiles = "*.php";
};

TEST_F(ReadAheadTest, WritesTheSameBytesAsOneThread) {
    for (const auto& [fileTimes, pages] : {std::pair{false, false}, std::pair{true, false}, std::pair{false, true}}) {
        skipHidden = fileTimes;  // both ways of leaving out hidden folders, without doubling the runs
        readsPages = pages;
        const std::string alone = Run(1, fileTimes);
        ASSERT_EQ(alone.find("wide/d1/page%201.html") == std::string::npos, pages);  // noindex
        ASSERT_EQ(alone.find("xhtml:link") != std::string::npos, pages);
        ASSERT_EQ(alone.find("left.html"), std::string::npos);
        ASSERT_EQ(alone.find("dot.html") == std::string::npos, skipHidden);
        ASSERT_NE(alone.find("/deep/l0/l1/l2/l3/l4/l5/l6/l7/l8/l9/l10/"), std::string::npos);
        ASSERT_NE(alone.find("wide/d299/page%20299.html"), std::string::npos);
        ASSERT_NE(alone.find("out/linked/l2/b.html"), std::string::npos);
        ASSERT_EQ(alone.find("secret.html"), std::string::npos);
        if (!testing_support::PermissionsAreBypassed()) {
            ASSERT_NE(alone.find("unreadable 1"), std::string::npos);
        }
        for (const int jobs : {2, 3, 8, 0}) {
            // Several runs: the threads meet at other places each time.
            for (int run = 0; run < 5; ++run) {
                ASSERT_EQ(Run(jobs, fileTimes), alone)
                    << jobs << " jobs, run " << run << ", file times " << fileTimes << ", pages " << pages;
            }
        }
    }
}

// Where the process may open few files, the readers hold fewer folders open, and a folder a reader
// could not open is opened again by the walk: no folder goes missing for want of a descriptor.
// In a child process: a run raises the soft limit to the hard one, so both are lowered, for good.
TEST_F(ReadAheadTest, FewDescriptorsLeaveNoFolderOut) {
    const std::string alone = Run(1, false);
    const auto runsAlikeWithFewFiles = [&] {
        rlimit few{};
        few.rlim_cur = few.rlim_max = 140;  // the walk's 70 levels fit, 128 listings more do not
        bool same = ::setrlimit(RLIMIT_NOFILE, &few) == 0;
        for (int run = 0; run < 5 && same; ++run) {
            same = Run(2, false) == alone;
        }
        return same;
    };
    EXPECT_EXIT(std::exit(runsAlikeWithFewFiles() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

// A walk holds a folder open per level: a chain deeper than the soft limit on open files (1024
// on many systems) is walked to its end all the same, within the hard limit.
TEST(DeepTreeTest, IsWalkedWholePastTheSoftLimitOnOpenFiles) {
    TempFolder site;
    TempFolder temp;
    std::string deep;
    for (int level = 0; level < 200; ++level) {
        deep += "d/";
        site.AddFile(deep + "f.html");
    }
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    ASSERT_GE(saved.rlim_max, 400u);
    for (const int jobs : {1, 2}) {
        rlimit few = saved;
        few.rlim_cur = 64;
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &few), 0);
        sitemap::SitemapSettings settings;
        settings.websiteUrl = "http://www.example.org/";
        settings.localFolder = site.Path();
        settings.sitemapPath = temp / "sitemap.xml";
        settings.jobs = jobs;
        sitemap::SitemapGenerator generator;
        EXPECT_EQ(generator.Generate(settings), 1);
        EXPECT_EQ(generator.Result().entryCount, 201u) << jobs;
        EXPECT_EQ(generator.Result().unreadableFolders, 0u) << jobs;
        EXPECT_NE(ReadWholeFile(settings.sitemapPath).find("<loc>http://www.example.org/" + deep + "f.html</loc>"),
                  std::string::npos);

        // A run that only decides (explain, the preview) goes as deep.
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &few), 0);
        sitemap::SitemapGenerator explain;
        explain.SetDecideOnly(true);
        EXPECT_EQ(explain.Generate(settings), 1);
        EXPECT_EQ(explain.Result().entryCount, 201u) << jobs;
        EXPECT_EQ(explain.Result().unreadableFolders, 0u) << jobs;
    }
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
}

// Paths longer than the system takes in one piece (PATH_MAX) are reached from their open folder:
// every file and folder still carries its time, a folder listed at its index page's address that
// page's. Such paths have short locations where the local folder itself lies deep; the chain is
// made one folder at a time, as no path to its end would be taken.
TEST(DeepTreeTest, PathsLongerThanTheSystemTakesKeepTheirFileTimes) {
    TempFolder site;
    TempFolder temp;
    const int rootLevel = (PATH_MAX - 200 - static_cast<int>(site.Path().size())) / 4;  // the local folder
    const int levels = rootLevel + 250;
    int folder = ::open(site.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; level < levels && folder >= 0; ++level) {
        ASSERT_EQ(::mkdirat(folder, "ddd", 0755), 0);
        const int below = ::openat(folder, "ddd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const int page = ::openat(below, "index.html", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(page, 0);
        ::close(page);
        ::close(folder);
        folder = below;
    }
    ::close(folder);
    std::string root = site.Path();
    for (int level = 0; level < rootLevel; ++level) {
        root += "/ddd";
    }
    ASSERT_LT(root.size(), static_cast<std::size_t>(PATH_MAX));
    const std::size_t below = levels - rootLevel;  // folders below the local folder, each with a page
    for (const bool indexAsFolder : {false, true}) {
        sitemap::SitemapSettings settings;
        settings.websiteUrl = "http://www.example.org/";
        settings.localFolder = root;
        settings.sitemapPath = temp / "sitemap.xml";
        settings.includeFolderNames = 1;
        settings.selection.indexAsFolder = indexAsFolder;
        sitemap::SitemapGenerator generator;
        generator.SetLastmodFromFileTimes(true);
        EXPECT_EQ(generator.Generate(settings), 1);
        // The root, and each folder; without the option also each page, the root's own too.
        const std::size_t entries = indexAsFolder ? 1 + below : 2 + 2 * below;
        EXPECT_EQ(generator.Result().entryCount, entries) << indexAsFolder;
        EXPECT_EQ(generator.Result().tooLongLocations, 0u);
        const std::string sitemap = ReadWholeFile(settings.sitemapPath);
        std::size_t dated = 0;
        for (std::size_t at = sitemap.find("<lastmod>"); at != std::string::npos;
             at = sitemap.find("<lastmod>", at + 1)) {
            ++dated;
        }
        EXPECT_EQ(dated, entries) << indexAsFolder;
    }
}

// The usual file is written straight from its folder's listing; whatever the listing cannot vouch
// for (links, types it does not tell, names of this program's temporary files) takes the full
// tests. Both ways write the same bytes.
TEST_F(ReadAheadTest, FilesFromTheListingAreWrittenAsTheFullTestsWriteThem) {
    ASSERT_EQ(::symlink("page 1.html", (site / "wide/d1/link to page.html").c_str()), 0);
    ASSERT_EQ(::symlink("nothing.html", (site / "wide/d1/dangling.html").c_str()), 0);
    ASSERT_EQ(::mkfifo((site / "wide/d2/pipe.html").c_str(), 0600), 0);
    site.AddFile("wide/d2/.vorlane-someone else's.html");
    site.AddFile("wide/d2/.vorlane-123-4.tmp");  // a profile being saved
    site.AddFile("wide/d4/x.php.html");          // excluded by the pattern in its name
    site.AddFile("wide/d5.php/in.html");         // excluded by the pattern in its folder
    site.AddFile("wide/d6/long " + std::string(200, 'n') + ".html");
    excludeFiles = "*.php,*d9/pa";  // a pattern that begins in the folder's part of the path
    for (const auto& [jobs, fileTimes] : {std::pair{1, false}, std::pair{2, false}, std::pair{1, true}}) {
        const std::string fromListing = Run(jobs, fileTimes);
        ASSERT_NE(fromListing.find("wide/d1/link%20to%20page.html"), std::string::npos);
        ASSERT_NE(fromListing.find("wide/d2/.vorlane-someone%20else&apos;s.html"), std::string::npos);
        ASSERT_EQ(fromListing.find("vorlane-123-4.tmp"), std::string::npos);
        ASSERT_EQ(fromListing.find("x.php.html"), std::string::npos);
        ASSERT_EQ(fromListing.find("in.html"), std::string::npos);
        ASSERT_EQ(fromListing.find("wide/d9/page"), std::string::npos);
        ASSERT_NE(fromListing.find("wide/d19/page"), std::string::npos);
        EXPECT_EQ(Run(jobs, fileTimes, true), fromListing) << jobs << " jobs, file times " << fileTimes;
    }
}

TEST_F(ReadAheadTest, CancelStopsTheThreadsAndKeepsTheOldSitemap) {
    const sitemap::SitemapSettings settings = Settings(4);
    testing_support::WriteWholeFile(settings.sitemapPath, "old");
    for (const std::size_t stopAt : {2u, 50u, 400u}) {
        std::atomic<bool> cancel{false};
        sitemap::SitemapGenerator generator;
        generator.SetCancelFlag(&cancel);
        std::size_t seen = 0;
        generator.SetEntryObserver([&](std::size_t entries, std::string_view) {
            seen = entries;
            if (entries == stopAt) {
                cancel = true;
            }
        });
        EXPECT_EQ(generator.Generate(settings), 0);
        EXPECT_EQ(generator.Result().failure, sitemap::RunFailure::kCancelled);
        EXPECT_EQ(seen, stopAt);  // not one entry after the flag
        EXPECT_EQ(ReadWholeFile(settings.sitemapPath), "old");
    }
}

}  // namespace

namespace {

TEST(ReadAheadThreads, JobsAsGivenOnePerCoreForZeroTwoByDefaultAndABound) {
    EXPECT_EQ(sitemap::FolderReadAhead::ThreadsForJobs(1), 1u);
    EXPECT_EQ(sitemap::FolderReadAhead::ThreadsForJobs(3), 3u);
    EXPECT_EQ(sitemap::FolderReadAhead::ThreadsForJobs(-1),
              std::min(2u, std::max(1u, std::thread::hardware_concurrency())));
    EXPECT_EQ(sitemap::FolderReadAhead::ThreadsForJobs(100000), 256u);
    EXPECT_EQ(sitemap::FolderReadAhead::ThreadsForJobs(0), std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace
