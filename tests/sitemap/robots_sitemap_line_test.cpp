// The robots.txt Sitemap line: bytes before and after, and the file written around it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "sitemap/robots_sitemap_line.h"
#include "support/temp_folder.h"

namespace {

using testing_support::ReadWholeFile;
using testing_support::TempFolder;
using testing_support::WriteWholeFile;

constexpr const char* kAddress = "https://www.example.org/sitemap.xml";

struct RobotsCase {
    const char* name;
    std::string before;
    std::string after;
};

void PrintTo(const RobotsCase& c, std::ostream* os) {
    *os << c.name;
}

class RobotsTextTest : public ::testing::TestWithParam<RobotsCase> {};

TEST_P(RobotsTextTest, HoldsExactlyOneSitemapLine) {
    EXPECT_EQ(sitemap::MakeRobotsText(GetParam().before, kAddress), GetParam().after);
}

const std::string S = std::string("Sitemap: ") + kAddress;

INSTANTIATE_TEST_SUITE_P(
    Cases, RobotsTextTest,
    ::testing::Values(
        RobotsCase{"Empty", "", S + "\n"},
        RobotsCase{"AppendedWithLf", "User-agent: *\nDisallow: /x\n", "User-agent: *\nDisallow: /x\n" + S + "\n"},
        RobotsCase{"AppendedWithTheFilesCrLf", "User-agent: *\r\nDisallow:\r\n",
                   "User-agent: *\r\nDisallow:\r\n" + S + "\r\n"},
        RobotsCase{"AppendedWithTheFilesCr", "User-agent: *\rDisallow:\r", "User-agent: *\rDisallow:\r" + S + "\r"},
        // The first line end decides, whatever the others are.
        RobotsCase{"MixedEndsFirstWins", "A: 1\r\nB: 2\nC: 3\r", "A: 1\r\nB: 2\nC: 3\r" + S + "\r\n"},
        RobotsCase{"UnfinishedLastLineIsEndedFirst", "User-agent: *\r\nDisallow: /x",
                   "User-agent: *\r\nDisallow: /x\r\n" + S + "\r\n"},
        RobotsCase{"OneUnfinishedLine", "User-agent: *", "User-agent: *\n" + S + "\n"},
        RobotsCase{"ReplacedInPlace", "User-agent: *\nSitemap: http://old.example/a.xml\nDisallow: /x\n",
                   "User-agent: *\n" + S + "\nDisallow: /x\n"},
        RobotsCase{"ReplacedKeepingItsOwnLineEnd", "A: 1\nSitemap: old\r\nB: 2\n", "A: 1\n" + S + "\r\nB: 2\n"},
        RobotsCase{"ReplacedWithoutLineEndAtTheEnd", "A: 1\r\nSitemap: old", "A: 1\r\n" + S},
        // Field names in any case, blanks before the name and before the colon.
        RobotsCase{"FirstOfManyReplacedTheRestRemoved",
                   "SITEMAP: a\r\nUser-agent: *\r\n  sitemap\t: b\r\nDisallow:\r\nSiteMap:c",
                   S + "\r\nUser-agent: *\r\nDisallow:\r\n"},
        RobotsCase{"EmptyValueIsASitemapLineToo", "Sitemap:\nA: 1\n", S + "\nA: 1\n"},
        RobotsCase{"ByteOrderMarkKept", "\xEF\xBB\xBFSitemap: old\nA: 1\n", "\xEF\xBB\xBF" + S + "\nA: 1\n"},
        // Not Sitemap lines: other fields, comments, a name that only starts alike.
        RobotsCase{"LookAlikesKept", "Sitemaps: a\n# Sitemap: b\nSitemap-x: c\nX Sitemap: d\n",
                   "Sitemaps: a\n# Sitemap: b\nSitemap-x: c\nX Sitemap: d\n" + S + "\n"},
        // Empty lines, blanks and stray bytes elsewhere are kept to the byte.
        RobotsCase{"OtherBytesUntouched", "\n\r\n  \t\nUser-agent: \xE9*  \nSitemap: x\n\n",
                   "\n\r\n  \t\nUser-agent: \xE9*  \n" + S + "\n\n"},
        RobotsCase{"AlreadyRight", S + "\n", S + "\n"}),
    [](const auto& info) { return std::string(info.param.name); });

class RobotsFileTest : public ::testing::Test {
protected:
    TempFolder site;
    std::string robots = site / "robots.txt";

    // The folder's entries other than robots.txt: a temporary file must not stay behind.
    int StrayFiles() const {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(site.Path())) {
            count += entry.path().filename() != "robots.txt";
        }
        return count;
    }
};

TEST_F(RobotsFileTest, CreatedWhenMissing) {
    EXPECT_EQ(sitemap::UpdateRobotsSitemapLine(robots, kAddress), 1);
    EXPECT_EQ(ReadWholeFile(robots), S + "\n");
    EXPECT_EQ(StrayFiles(), 0);
}

TEST_F(RobotsFileTest, RewrittenKeepingItsPermissions) {
    WriteWholeFile(robots, "User-agent: *\r\nSitemap: old\r\n");
    ASSERT_EQ(::chmod(robots.c_str(), 0644), 0);
    struct stat before {};
    ASSERT_EQ(::stat(robots.c_str(), &before), 0);
    EXPECT_EQ(sitemap::UpdateRobotsSitemapLine(robots, kAddress), 1);
    EXPECT_EQ(ReadWholeFile(robots), "User-agent: *\r\n" + S + "\r\n");
    struct stat after {};
    ASSERT_EQ(::stat(robots.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "replaced by a rename, not written in place";
    EXPECT_EQ(after.st_mode & 07777, 0644u);
    EXPECT_EQ(StrayFiles(), 0);
}

TEST_F(RobotsFileTest, LinkTargetRewrittenAndLinkKept) {
    const std::string target = site.AddFile("shared/robots.txt", "A: 1\n");
    ASSERT_EQ(::symlink(target.c_str(), robots.c_str()), 0);
    EXPECT_EQ(sitemap::UpdateRobotsSitemapLine(robots, kAddress), 1);
    EXPECT_TRUE(std::filesystem::is_symlink(robots));
    EXPECT_EQ(ReadWholeFile(target), "A: 1\n" + S + "\n");
}

TEST_F(RobotsFileTest, BadArgumentsChangeNothing) {
    WriteWholeFile(robots, "A: 1\n");
    EXPECT_EQ(sitemap::UpdateRobotsSitemapLine(robots, ""), -1);
    EXPECT_EQ(sitemap::UpdateRobotsSitemapLine(robots, "https://x.example/\nDisallow: /"), -1);
    EXPECT_EQ(sitemap::UpdateRobotsSitemapLine("", kAddress), -1);
    EXPECT_EQ(ReadWholeFile(robots), "A: 1\n");
}

TEST_F(RobotsFileTest, MissingFolderFails) {
    EXPECT_EQ(sitemap::UpdateRobotsSitemapLine(site / "missing/robots.txt", kAddress), 0);
}

TEST_F(RobotsFileTest, UnreadableFileFailsAndIsKept) {
    WriteWholeFile(robots, "A: 1\n");
    // A folder where the file should be cannot be read as one: root cannot either.
    const std::string folderInstead = site.AddFolder("folder/robots.txt");
    EXPECT_EQ(sitemap::UpdateRobotsSitemapLine(folderInstead, kAddress), 0);
    EXPECT_TRUE(std::filesystem::is_directory(folderInstead));
}

int UpdateInReadOnlyFolder(const std::string& robots) {
    return sitemap::UpdateRobotsSitemapLine(robots, kAddress);
}

TEST_F(RobotsFileTest, ReadOnlyFolderFailsAndKeepsTheFile) {
    WriteWholeFile(robots, "A: 1\n");
    ASSERT_EQ(::chmod(robots.c_str(), 0644), 0);
    ASSERT_EQ(::chmod(site.Path().c_str(), 0555), 0);
    EXPECT_EQ(testing_support::RunWithoutPrivileges(UpdateInReadOnlyFolder, robots), 0);
    EXPECT_EQ(ReadWholeFile(robots), "A: 1\n");
    EXPECT_EQ(StrayFiles(), 0);
}

int UpdateWithAFullDisk(const std::string& robots) {
    return sitemap::UpdateRobotsSitemapLine(robots, kAddress);
}

TEST_F(RobotsFileTest, FullDiskFailsAndKeepsTheOldFile) {
    // Longer than the size limit below, so the new text cannot be written whole.
    const std::string old = "User-agent: *\n" + std::string(200, '#') + "\n";
    WriteWholeFile(robots, old);
    EXPECT_EQ(testing_support::RunWithFileSizeLimit(100, UpdateWithAFullDisk, robots), -1);
    EXPECT_EQ(ReadWholeFile(robots), old);
    EXPECT_EQ(StrayFiles(), 0);
}

}  // namespace
