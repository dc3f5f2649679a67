// Which folders and files the exclusion patterns keep out of the sitemap.
#include <gtest/gtest.h>

#include "sitemap/sitemap_generator.h"
#include "sitemap/split_list.h"

namespace {

constexpr const char* kLocalFolder = "/srv/site/";

// A generator set up as a run sets it up before the walk.
struct PreparedGenerator {
    explicit PreparedGenerator(const std::string& folders, const std::string& files,
                               const std::string& localFolder = kLocalFolder) {
        sitemap::SitemapSettings settings;
        settings.localFolder = localFolder;
        settings.excludeFolders = folders;
        settings.excludeFiles = files;
        generator.UseSettings(settings);
    }
    sitemap::SitemapGenerator generator;
};

struct RuleCase {
    std::string patterns;
    std::string path;  // relative to the local folder
    int excluded;
};

void PrintTo(const RuleCase& c, std::ostream* os) {
    *os << '"' << c.patterns << "\" on \"" << c.path << '"';
}

class FilePatternTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(FilePatternTest, MatchesPlainSubstringsAndTheFirstStar) {
    PreparedGenerator prepared("", GetParam().patterns);
    EXPECT_EQ(prepared.generator.IsExcludedFile(kLocalFolder + GetParam().path), GetParam().excluded);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FilePatternTest,
    ::testing::Values(RuleCase{"robots.txt", "robots.txt", 1}, RuleCase{"robots.txt", "news/robots.txt", 1},
                      RuleCase{"robots.txt", "old_robots.txt", 1}, RuleCase{"robots.txt", "robots.txt.bak", 1},
                      RuleCase{"robots.txt", "robots.html", 0},  //
                      RuleCase{"index.html", "myindex.html", 1}, RuleCase{"index.html", "index.htm", 0},
                      RuleCase{"*.php", "a.php", 1}, RuleCase{"*.php", "news/b.php", 1}, RuleCase{"*.php", "a.php5", 1},
                      RuleCase{"*.php", "x.php.bak", 1}, RuleCase{"*.php", "lib.php/readme.txt", 1},
                      RuleCase{"*.php", "a.html", 0},
                      // across the last separator, from the earliest byte a pattern can begin in
                      RuleCase{"s/p", "docs/page.html", 1}, RuleCase{"docs/page", "my/docs/page.html", 1},
                      RuleCase{"x.php,cs/pa", "docs/page.html", 1}, RuleCase{"s/p", "docs/x/page.html", 0},
                      RuleCase{"index*", "index.htm", 1}, RuleCase{"index*", "reindex.txt", 1},
                      RuleCase{"index*", "index/a.html", 1}, RuleCase{"index*", "a.html", 0},
                      RuleCase{"*.*", "a.html", 0},  // ".*" literally, which no name holds
                      RuleCase{"*", "anything", 1},  //
                      RuleCase{"a*b", "cat.html", 1}, RuleCase{"a*b", "dog.html", 0},
                      RuleCase{"*.JPG", "photo.jpg", 0},        // letters compared exactly
                      RuleCase{"**.jpg", "photo.jpg", 0},       // the rest after a leading *
                      RuleCase{"**.jpg", "photo*.jpg", 1},      // ... must occur literally
                      RuleCase{"x.html, a.html", "a.html", 0},  // " a.html": the blank counts
                      RuleCase{"x.html,a.html", "a.html", 1},   // any pattern of the list
                      RuleCase{"site", "index.html", 0},        // the local folder is cut off
                      RuleCase{"", "index.html", 0}));          // no patterns, nothing excluded

class FolderPatternTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(FolderPatternTest, MatchesWholeFolderNamesAtAnyDepth) {
    PreparedGenerator prepared(GetParam().patterns, "");
    EXPECT_EQ(prepared.generator.IsExcludedFolder(kLocalFolder + GetParam().path), GetParam().excluded);
}

INSTANTIATE_TEST_SUITE_P(Cases, FolderPatternTest,
                         ::testing::Values(RuleCase{"admin", "admin", 1}, RuleCase{"/admin", "admin", 1},
                                           RuleCase{"admin/", "admin", 1}, RuleCase{"admin", "news/admin", 1},
                                           RuleCase{"admin", "admin/", 1},  // a trailing separator changes nothing
                                           RuleCase{"admin", "Admin", 0},   // other case, other folder
                                           RuleCase{"admin", "administration", 0}, RuleCase{"admin", "myadmin", 0},
                                           RuleCase{"admin", "admin-docs", 0},  //
                                           RuleCase{"news/admin", "news/admin", 1}, RuleCase{"news/admin", "admin", 0},
                                           RuleCase{"news/admin", "old/admin", 0},  //
                                           RuleCase{"adm*", "admin", 0},            // no wildcard for folders
                                           RuleCase{"images,admin", "admin", 1},    //
                                           RuleCase{"site", "news", 0},  // the local folder itself is cut off
                                           RuleCase{"", "admin", 0}));

TEST(FolderPatterns, AreWrappedInSeparatorsOnce) {
    PreparedGenerator prepared("admin,/admin,admin/,/admin/,admin/old", "");
    EXPECT_EQ(prepared.generator.FolderExclusions(),
              (std::vector<std::string>{"/admin/", "/admin/", "/admin/", "/admin/", "/admin/old/"}));
}

TEST(ExclusionRules, WithoutALocalFolderSeeTheFullPath) {
    // Nothing is cut off, so a file pattern can hit a folder part of the path.
    PreparedGenerator prepared("srv", "site", "");
    EXPECT_EQ(prepared.generator.IsExcludedFile("/srv/site/index.html"), 1);
    EXPECT_EQ(prepared.generator.IsExcludedFolder("/srv/site"), 1);
}

}  // namespace
