// Whole sitemap files written by a generation run, compared byte for byte, and its failures.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>

#include "sitemap/sitemap_generator.h"
#include "support/sitemap_checks.h"
#include "support/temp_folder.h"

namespace {

using testing_support::NamesIn;
using testing_support::ReadWholeFile;
using testing_support::TempFolder;

constexpr const char* kAddress = "http://www.example.org/";

std::string Fixture(const std::string& name) {
    return ReadWholeFile(std::string(VORLANE_FIXTURE_DIR) + "/sitemap/" + name);
}

// The locations of a sitemap, sorted, for trees whose listing order the file system decides.
std::vector<std::string> Locations(const std::string& sitemap) {
    std::vector<std::string> locations;
    const std::string open = "<loc>";
    const std::string close = "</loc>";
    for (std::size_t at = sitemap.find(open); at != std::string::npos; at = sitemap.find(open, at)) {
        at += open.size();
        locations.push_back(sitemap.substr(at, sitemap.find(close, at) - at));
    }
    std::sort(locations.begin(), locations.end());
    return locations;
}

class SitemapFileTest : public ::testing::Test {
protected:
    sitemap::SitemapSettings SettingsFor(const std::string& site) const {
        sitemap::SitemapSettings settings;
        settings.websiteUrl = kAddress;
        settings.localFolder = site + "/";
        settings.sitemapPath = output;
        return settings;
    }

    // Runs a generation; the written file's bytes.
    std::string Generate(const sitemap::SitemapSettings& settings, int expectedResult = 1) {
        sitemap::SitemapGenerator generator;
        EXPECT_EQ(generator.Generate(settings), expectedResult);
        return ReadWholeFile(settings.sitemapPath);
    }

    TempFolder temp;
    TempFolder site;
    std::string output = temp / "sitemap.xml";
};

TEST_F(SitemapFileTest, AllOptionsOnWithFolderEntries) {
    site.AddFile("news/2012/a.html");
    auto settings = SettingsFor(site.Path());
    settings.includeFolderNames = 1;
    settings.lastmod = "2012-05-17T14:03:09+05:30";
    settings.changefreq = "daily";
    settings.priority = "0.5";
    EXPECT_EQ(Generate(settings), Fixture("chain_all_options.xml"));
}

TEST_F(SitemapFileTest, AllOptionsOffListsFilesOnly) {
    site.AddFile("news/2012/a.html");
    EXPECT_EQ(Generate(SettingsFor(site.Path())), Fixture("chain_no_options.xml"));
}

TEST_F(SitemapFileTest, LastmodAloneIsTheOnlyOptionalLine) {
    site.AddFile("news/2012/a.html");
    auto settings = SettingsFor(site.Path());
    settings.lastmod = "2012-05-17";
    EXPECT_EQ(Generate(settings), Fixture("chain_date_only.xml"));
}

TEST_F(SitemapFileTest, ReservedCharactersAreEscapedAndNonAsciiStaysUtf8) {
    site.AddFile("Tom & Jerry's/na\xC3\xAFve \"quotes\" <b>.html");
    auto settings = SettingsFor(site.Path());
    settings.includeFolderNames = 1;
    EXPECT_EQ(Generate(settings), Fixture("escaping.xml"));
}

TEST_F(SitemapFileTest, LocalFolderWithNothingInItGivesTheRootEntryAlone) {
    auto settings = SettingsFor(site.AddFolder("nothing here"));
    settings.changefreq = "weekly";
    EXPECT_EQ(Generate(settings), Fixture("root_only.xml"));
}

TEST_F(SitemapFileTest, EmptyAddressGivesRelativeLocations) {
    site.AddFile("news/2012/a.html");
    auto settings = SettingsFor(site.Path());
    settings.websiteUrl.clear();
    EXPECT_EQ(Generate(settings), Fixture("no_address.xml"));
}

TEST_F(SitemapFileTest, RelativeAndUntidyFoldersGiveTheSameFileAsTheAbsoluteOne) {
    site.AddFile("news/2012/a.html");
    site.AddFolder("other");
    const std::string before = std::filesystem::current_path().string();
    ASSERT_EQ(::chdir(site.Path().c_str()), 0);
    const std::string name = std::filesystem::path(site.Path()).filename().string();
    for (const std::string& folder :
         std::vector<std::string>{".", "./", "../" + name, "../" + name + "/.", site.Path() + "//",
                                  site.Path() + "/other/..", "other/../", site.Path() + "/."}) {
        auto settings = SettingsFor(site.Path());
        settings.localFolder = folder;
        EXPECT_EQ(Generate(settings), Fixture("chain_no_options.xml")) << folder;
    }
    ASSERT_EQ(::chdir(before.c_str()), 0);
}

TEST_F(SitemapFileTest, LocalFolderRecurringBelowItselfIsCutOffAtTheStartOnly) {
    // /tmp/x/mirror/tmp/x/page.html: only the first /tmp/x/ is the local folder.
    site.AddFile("mirror" + site.Path() + "/page.html");
    auto settings = SettingsFor(site.Path());
    settings.excludeFiles = "mirrorhttp";  // the garbled text of a replacement everywhere
    const std::string w = kAddress;
    EXPECT_EQ(Locations(Generate(settings)), (std::vector<std::string>{w, w + "mirror" + site.Path() + "/page.html"}));
}

TEST_F(SitemapFileTest, ExclusionsKeepOutWholeFoldersAndMatchingFiles) {
    for (const char* file : {"index.html", "a.php", "b.html", "admin/x.html", "Admin/y.html", "administration/z.html",
                             "news/admin/old.html", "news/c.html", "images/logo.jpg", "empty/.keep"}) {
        site.AddFile(file);
    }
    auto settings = SettingsFor(site.Path());
    settings.includeFolderNames = 1;
    settings.excludeFolders = "admin,images";
    settings.excludeFiles = "*.php,index.html,.keep";
    const std::string w = kAddress;
    EXPECT_EQ(
        Locations(Generate(settings)),
        (std::vector<std::string>{w, w + "Admin", w + "Admin/y.html", w + "administration", w + "administration/z.html",
                                  w + "b.html", w + "empty", w + "news", w + "news/c.html"}));
}

// Not on the first run (its temporary file), not on the next (the file itself), with or without a
// pattern for it.
TEST_F(SitemapFileTest, SitemapInsideTheLocalFolderNeverListsItself) {
    site.AddFile("a.html");
    auto settings = SettingsFor(site.Path());
    settings.sitemapPath = site / "sitemap.xml";
    const std::string w = kAddress;
    EXPECT_EQ(Locations(Generate(settings)), (std::vector<std::string>{w, w + "a.html"}));
    EXPECT_EQ(Locations(Generate(settings)), (std::vector<std::string>{w, w + "a.html"}));
    settings.excludeFiles = "sitemap.xml";
    EXPECT_EQ(Locations(Generate(settings)), (std::vector<std::string>{w, w + "a.html"}));
}

TEST_F(SitemapFileTest, ReplacesAnExistingFile) {
    testing_support::WriteWholeFile(output, std::string(5000, '#'));
    site.AddFile("news/2012/a.html");
    EXPECT_EQ(Generate(SettingsFor(site.Path())), Fixture("chain_no_options.xml"));
}

TEST_F(SitemapFileTest, LinkBackToAnAncestorIsListedButNotEnteredAgain) {
    site.AddFile("a/b.html");
    ASSERT_EQ(::symlink("..", (site / "a/up").c_str()), 0);
    ASSERT_EQ(::symlink(temp.Path().c_str(), (site / "elsewhere").c_str()), 0);
    temp.AddFile("linked/c.html");
    auto settings = SettingsFor(site.Path());
    settings.includeFolderNames = 1;
    settings.sitemapPath = temp / "out/sitemap.xml";
    std::filesystem::create_directory(temp / "out");
    const std::string w = kAddress;
    // A link to a folder outside the walk is walked like a folder; the sitemap met there is still
    // the run's own.
    EXPECT_EQ(Locations(Generate(settings)),
              (std::vector<std::string>{w, w + "a", w + "a/b.html", w + "a/up", w + "elsewhere", w + "elsewhere/linked",
                                        w + "elsewhere/linked/c.html", w + "elsewhere/out"}));
}

TEST_F(SitemapFileTest, FoldersLinkingToEachOtherAreEachWalkedOnce) {
    // Eight folders of the site, each linking to the seven others, and four outside it that do
    // the same, reached through one link. Every link gets its entry; no folder is entered twice.
    constexpr int kInside = 8;
    constexpr int kOutside = 4;
    const auto mesh = [](TempFolder& root, const std::string& prefix, int count) {
        for (int i = 0; i < count; ++i) {
            root.AddFile(prefix + std::to_string(i) + "/page.html");
            for (int j = 0; j < count; ++j) {
                const std::string link = root / (prefix + std::to_string(i) + "/to-" + std::to_string(j));
                if (i != j) {
                    ASSERT_EQ(::symlink(("../" + prefix + std::to_string(j)).c_str(), link.c_str()), 0);
                }
            }
        }
    };
    mesh(site, "f", kInside);
    TempFolder outside;
    mesh(outside, "o", kOutside);
    ASSERT_EQ(::symlink((outside / "o0").c_str(), (site / "out").c_str()), 0);
    ASSERT_EQ(::symlink("/", (site.AddFolder("f0/deeper") + "/up-to-root").c_str()), 0);
    auto settings = SettingsFor(site.Path());
    settings.includeFolderNames = 1;
    settings.excludeFolders = "deeper";  // a link to "/" would still list the whole system once

    sitemap::SitemapGenerator generator;
    ASSERT_EQ(generator.Generate(settings), 1);
    const std::vector<std::string> locations = Locations(ReadWholeFile(output));
    const auto pages = std::count_if(locations.begin(), locations.end(),
                                     [](const std::string& l) { return l.ends_with("/page.html"); });
    EXPECT_EQ(pages, kInside + kOutside);
    for (int i = 0; i < kInside; ++i) {
        EXPECT_TRUE(std::binary_search(locations.begin(), locations.end(),
                                       kAddress + ("f" + std::to_string(i) + "/page.html")));
    }
    // The root, each folder, page and link inside, the link "out", and each page and link of the
    // four folders outside.
    const std::size_t expected = 1 + kInside * (2 + kInside - 1) + 1 + kOutside * (1 + kOutside - 1);
    EXPECT_EQ(locations.size(), expected);
    EXPECT_EQ(generator.Result().entryCount, expected);
}

// Makes `depth` nested folders of 50-character names below `folder`, a file in each, through
// descriptors, since the deep paths pass what a single path may hold.
void MakeDeepTree(const std::string& folder, int depth) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; level < depth && fd >= 0; ++level) {
        const std::string name = std::to_string(level) + std::string(48, 'd');
        ::close(::openat(fd, "p.html", O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
        ::mkdirat(fd, name.c_str(), 0755);
        const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    ::close(fd);
}

// Moves every folder of a deep chain up into `folder`, so that it can be removed by path.
void FlattenDeepTree(const std::string& folder) {
    const int top = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 1;; ++level) {
        const std::string name = std::to_string(level - 1) + std::string(48, 'd');
        const std::string child = std::to_string(level) + std::string(48, 'd');
        const int parent = ::openat(top, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (parent < 0 || ::renameat(parent, child.c_str(), top, child.c_str()) != 0) {
            ::close(parent);
            break;
        }
        ::close(parent);
    }
    ::close(top);
}

TEST_F(SitemapFileTest, DeepPathsAreAllWalkedWhateverTheirLength) {
    // 100 levels of 50 characters: beyond 259 characters and beyond the 4,095 of one Linux path.
    // Every level is reached; those whose location is longer than the protocol allows are left out.
    constexpr int kDepth = 100;
    MakeDeepTree(site.Path(), kDepth);
    sitemap::SitemapGenerator generator;
    const int result = generator.Generate(SettingsFor(site.Path()));
    FlattenDeepTree(site.Path());
    EXPECT_EQ(result, 1);
    EXPECT_EQ(generator.Result().entryCount + generator.Result().tooLongLocations, 1u + kDepth);
    EXPECT_GT(generator.Result().tooLongLocations, kDepth / 2u);
    EXPECT_EQ(generator.Result().unreadableFolders + generator.Result().unreachablePaths, 0u);
    const std::vector<std::string> locations = Locations(ReadWholeFile(output));
    const std::size_t longest =
        std::max_element(locations.begin(), locations.end(), [](const std::string& a, const std::string& b) {
            return a.size() < b.size();
        })->size();
    EXPECT_GT(longest, 2048u - 51);
    EXPECT_LE(longest, 2048u);
}

std::string g_countedSite;

int UnreadableFoldersInSite(const std::string& sitemapPath) {
    auto settings = sitemap::SitemapSettings();
    settings.websiteUrl = kAddress;
    settings.localFolder = g_countedSite;
    settings.sitemapPath = sitemapPath;
    sitemap::SitemapGenerator generator;
    const int result = generator.Generate(settings);
    return result == 1
               ? static_cast<int>(generator.Result().unreadableFolders * 10 + generator.Result().unreachablePaths)
               : -1;
}

TEST_F(SitemapFileTest, WhatCannotBeReadIsCountedAndTheRunStillSucceeds) {
    site.AddFile("a.html");
    site.AddFile("locked/b.html");
    ASSERT_EQ(::symlink("loop-b", (site / "loop-a").c_str()), 0);
    ASSERT_EQ(::symlink("loop-a", (site / "loop-b").c_str()), 0);
    ::chmod(temp.Path().c_str(), 0777);
    ::chmod(site.Path().c_str(), 0755);
    ::chmod((site / "locked").c_str(), 0);
    g_countedSite = site.Path();
    // One folder that could not be read, two links that lead nowhere but round.
    EXPECT_EQ(testing_support::RunWithoutPrivileges(UnreadableFoldersInSite, temp / "sitemap.xml"), 12);
    EXPECT_EQ(Locations(ReadWholeFile(temp / "sitemap.xml")),
              (std::vector<std::string>{kAddress, kAddress + std::string("a.html")}));
}

TEST_F(SitemapFileTest, OddNamesGiveLocationsOfTheirOwnFileThatPassTheSchema) {
    // Each name, and what a crawler must be given to ask for exactly that file.
    const std::vector<std::pair<std::string, std::string>> names = {
        {"a%20b.html", "a%2520b.html"},
        {"a b.html", "a%20b.html"},
        {"page#1.html", "page%231.html"},
        {"what?.html", "what%3F.html"},
        {"100%.html", "100%25.html"},
        {"[x].html", "%5Bx%5D.html"},
        {"caf\xC3\xA9.html", "caf\xC3\xA9.html"},                       // kept as it is
        {"caf\xE9.html", "caf%E9.html"},                                // not UTF-8
        {"tab\there.html", "tab%09here.html"},                          // a control character
        {"a&b'c!$()*+,;=:@~.html", "a&amp;b&apos;c!$()*+,;=:@~.html"},  // kept, entity-escaped
    };
    std::vector<std::string> expected = {kAddress};
    for (const auto& [name, location] : names) {
        site.AddFile("odd/" + name);
        expected.push_back(kAddress + ("odd/" + location));
    }
    expected.push_back(std::string(kAddress) + "odd");
    std::sort(expected.begin(), expected.end());
    auto settings = SettingsFor(site.Path());
    settings.includeFolderNames = 1;
    EXPECT_EQ(Locations(Generate(settings)), expected);
    EXPECT_TRUE(testing_support::ValidAgainstSchema("sitemap-0.9.xsd", {output}, temp));
}

// The protocol allows a location of 2,048 characters at most: one more, and the entry is left out
// (counted, and named by explain), so that the file still passes the schema. Characters, not
// bytes: an escaped "&" or an "é" counts one, a "%20" three.
TEST_F(SitemapFileTest, ALocationLongerThan2048CharactersIsLeftOut) {
    std::string folders;  // nine folders of 200 characters: 1,809 of the 2,025 the path may hold
    for (int level = 0; level < 9; ++level) {
        folders += std::string(199, static_cast<char>('a' + level)) + "x/";
    }
    const auto name = [](std::string_view head, std::size_t characters) {
        return std::string(head) + std::string(characters - 5 - (head.empty() ? 0 : 1), 'n') + ".html";
    };
    struct Case {
        std::string name;  // in the deepest folder
        bool listed;
    };
    const std::vector<Case> cases = {
        {name("", 216), true},          // 23 + 1,809 + 216 = 2,048
        {name("", 217), false},         // 2,049
        {name("&", 216), true},         // "&amp;" in the file
        {name("\xC3\xA9", 216), true},  // two bytes, one character
        {name(" ", 214), true},         // "%20": 216 in the location
        {name(" ", 215), false},
    };
    std::vector<std::string> expected = {kAddress};
    for (const Case& c : cases) {
        site.AddFile(folders + c.name);
        if (c.listed) {
            std::string location = kAddress + folders + c.name;
            for (std::size_t at = location.find(' '); at != std::string::npos; at = location.find(' ', at)) {
                location.replace(at, 1, "%20");
            }
            for (std::size_t at = location.find('&'); at != std::string::npos; at = location.find('&', at + 1)) {
                location.replace(at, 1, "&amp;");
            }
            expected.push_back(location);
        }
    }
    std::sort(expected.begin(), expected.end());
    const auto settings = SettingsFor(site.Path());
    sitemap::SitemapGenerator generator;
    ASSERT_EQ(generator.Generate(settings), 1);
    EXPECT_EQ(Locations(ReadWholeFile(output)), expected);
    EXPECT_EQ(generator.Result().tooLongLocations, 2u);
    EXPECT_EQ(generator.Result().entryCount, expected.size());
    EXPECT_TRUE(testing_support::ValidAgainstSchema("sitemap-0.9.xsd", {output}, temp));

    // A run that only decides says the same, and why.
    sitemap::SitemapGenerator explain;
    std::size_t tooLong = 0;
    std::size_t in = 0;
    explain.SetDecideOnly(true);
    explain.SetDecisionObserver([&](const sitemap::Decision& decision, std::string_view) {
        tooLong += decision.rule == sitemap::SelectionRule::kTooLong && !decision.in ? 1 : 0;
        in += decision.in ? 1 : 0;
    });
    ASSERT_EQ(explain.Generate(settings), 1);
    EXPECT_EQ(tooLong, 2u);
    EXPECT_EQ(in, expected.size());
}

TEST_F(SitemapFileTest, OutputFolderThatDoesNotExistFailsAndCreatesNothing) {
    auto settings = SettingsFor(site.Path());
    settings.sitemapPath = temp / "missing/sitemap.xml";
    sitemap::SitemapGenerator generator;
    EXPECT_EQ(generator.Generate(settings), 0);
    EXPECT_FALSE(std::filesystem::exists(temp / "missing"));
}

// A full disk is provoked by the file-size-limit test; a device is refused before anything is written.
TEST_F(SitemapFileTest, ADeviceAsSitemapIsRefusedAsNotARegularFile) {
    if (!std::filesystem::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full here";
    }
    site.AddFile("a.html");
    auto settings = SettingsFor(site.Path());
    settings.sitemapPath = "/dev/full";
    sitemap::SitemapGenerator generator;
    EXPECT_EQ(generator.Generate(settings), 0);
    EXPECT_EQ(generator.Result().failure, sitemap::RunFailure::kOutputNotRegularFile);
    EXPECT_EQ(generator.Result().failedPath, "/dev/full");
    EXPECT_EQ(generator.Result().notRegularKind, "a device");
}

std::string g_readableSite;  // a folder that the user "nobody" may read

int GenerateInto(const std::string& sitemapPath) {
    sitemap::SitemapSettings settings;
    settings.websiteUrl = kAddress;
    settings.sitemapPath = sitemapPath;
    settings.localFolder = g_readableSite;
    sitemap::SitemapGenerator generator;
    return generator.Generate(settings);
}

std::string g_bigSite;

int GenerateBigSiteInto(const std::string& sitemapPath) {
    sitemap::SitemapSettings settings;
    settings.websiteUrl = kAddress;
    settings.localFolder = g_bigSite + "/";
    settings.sitemapPath = sitemapPath;
    sitemap::SitemapGenerator generator;
    return generator.Generate(settings);
}

TEST_F(SitemapFileTest, DiskFullPartWayKeepsTheOldSitemapByteForByte) {
    // About 1 MiB of entries against room for 300 KiB: the failure comes in the middle of the walk.
    for (int index = 0; index < 8000; ++index) {
        site.AddFile("page" + std::to_string(index) + ".html", "");
    }
    g_bigSite = site.Path();
    const std::string old = Fixture("chain_all_options.xml");
    testing_support::WriteWholeFile(output, old);
    EXPECT_EQ(testing_support::RunWithFileSizeLimit(300 * 1024, GenerateBigSiteInto, output), 0);
    EXPECT_EQ(ReadWholeFile(output), old);
    EXPECT_EQ(NamesIn(temp.Path()), std::vector<std::string>{"sitemap.xml"});  // no temporary file left
}

// Each way a run must fail before it writes a thing: result 0, the old sitemap (or what stands at
// the output path) untouched, no temporary file left.
TEST_F(SitemapFileTest, FailedRunsKeepTheOldSitemapAndLeaveNothingBehind) {
    site.AddFile("a.html");
    const std::string old = Fixture("chain_all_options.xml");
    const std::string target = temp.AddFile("target.txt", "not a sitemap");
    const std::string fifo = temp / "fifo.xml";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const std::string folderOutput = temp.AddFolder("folder.xml");
    const std::string linkOutput = temp / "link.xml";
    ASSERT_EQ(::symlink(target.c_str(), linkOutput.c_str()), 0);
    const std::string notAFolder = temp.AddFile("file-not-folder", "x");

    struct Case {
        std::string name;
        std::string localFolder;
        std::string sitemapPath;
        sitemap::RunFailure failure;
    };
    const std::vector<Case> cases = {
        {"missing local folder", site / "missing", output, sitemap::RunFailure::kLocalFolderUnreadable},
        {"local folder is a file", notAFolder, output, sitemap::RunFailure::kLocalFolderUnreadable},
        {"empty local folder", "", output, sitemap::RunFailure::kNoLocalFolder},
        {"link at the output path", site.Path(), linkOutput, sitemap::RunFailure::kOutputNotRegularFile},
        {"folder at the output path", site.Path(), folderOutput, sitemap::RunFailure::kOutputNotRegularFile},
        {"FIFO at the output path", site.Path(), fifo, sitemap::RunFailure::kOutputNotRegularFile},
    };
    for (const Case& c : cases) {
        testing_support::WriteWholeFile(output, old);
        auto settings = SettingsFor(site.Path());
        settings.localFolder = c.localFolder;
        settings.sitemapPath = c.sitemapPath;
        sitemap::SitemapGenerator generator;
        EXPECT_EQ(generator.Generate(settings), 0) << c.name;
        EXPECT_EQ(generator.Result().failure, c.failure) << c.name;
        EXPECT_EQ(ReadWholeFile(output), old) << c.name;
        EXPECT_EQ(ReadWholeFile(target), "not a sitemap") << c.name;
        EXPECT_EQ(NamesIn(temp.Path()), (std::vector<std::string>{"fifo.xml", "file-not-folder", "folder.xml",
                                                                  "link.xml", "sitemap.xml", "target.txt"}))
            << c.name;
    }
    EXPECT_TRUE(std::filesystem::is_symlink(linkOutput));
    EXPECT_TRUE(NamesIn(folderOutput).empty());
}

TEST_F(SitemapFileTest, ReplacedSitemapKeepsItsPermissionBits) {
    site.AddFile("news/2012/a.html");
    testing_support::WriteWholeFile(output, "old");
    ASSERT_EQ(::chmod(output.c_str(), 0640), 0);
    EXPECT_EQ(Generate(SettingsFor(site.Path())), Fixture("chain_no_options.xml"));
    struct stat status {};
    ASSERT_EQ(::stat(output.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

TEST_F(SitemapFileTest, ReadOnlyOutputFolderFailsAndLeavesTheOldFile) {
    const std::string locked = temp.AddFolder("locked");
    const std::string existing = temp.AddFile("locked/old.xml", "old");
    ::chmod(temp.Path().c_str(), 0755);
    g_readableSite = temp.AddFolder("site");
    ::chmod(g_readableSite.c_str(), 0755);
    ::chmod(existing.c_str(), 0444);
    ::chmod(locked.c_str(), 0555);
    EXPECT_EQ(testing_support::RunWithoutPrivileges(GenerateInto, locked + "/sitemap.xml"), 0);
    EXPECT_EQ(testing_support::RunWithoutPrivileges(GenerateInto, existing), 0);
    EXPECT_FALSE(std::filesystem::exists(locked + "/sitemap.xml"));
    EXPECT_EQ(ReadWholeFile(existing), "old");
}

TEST_F(SitemapFileTest, RaisedCancelFlagStopsTheWalkFailsTheRunAndKeepsTheOldSitemap) {
    for (int i = 0; i < 20; ++i) {
        site.AddFile("f" + std::to_string(i) + ".html");
    }
    testing_support::WriteWholeFile(output, "old");
    std::atomic<bool> cancel{false};
    sitemap::SitemapGenerator generator;
    generator.SetCancelFlag(&cancel);
    generator.SetEntryObserver([&cancel](std::size_t entries, std::string_view) {
        if (entries == 3) {
            cancel = true;
        }
    });
    EXPECT_EQ(generator.Generate(SettingsFor(site.Path())), 0);
    EXPECT_EQ(generator.Result().failure, sitemap::RunFailure::kCancelled);
    EXPECT_EQ(generator.Result().entryCount, 3U);
    EXPECT_EQ(ReadWholeFile(output), "old");
    EXPECT_EQ(NamesIn(temp.Path()), std::vector<std::string>{"sitemap.xml"});
}

// A run killed half-way leaves its temporary file in the site; the next run neither lists it nor
// keeps it, while the file of a run still going on (this process) is left alone.
TEST_F(SitemapFileTest, TemporaryFilesOfOtherRunsAreNeverListedAndStaleOnesAreRemoved) {
    site.AddFile("a.html");
    const std::string stale = site.AddFile(".vorlane-999999999-1.tmp", "cut short");
    const timespec longAgo[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, stale.c_str(), longAgo, 0), 0);
    const std::string running = site.AddFile(".vorlane-" + std::to_string(::getpid()) + "-77.tmp", "in progress");
    auto settings = SettingsFor(site.Path());
    settings.sitemapPath = site / "sitemap.xml";

    const std::string written = Generate(settings);
    EXPECT_EQ(Locations(written), (std::vector<std::string>{std::string(kAddress), std::string(kAddress) + "a.html"}));
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(running));
}

}  // namespace
