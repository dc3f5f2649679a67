// The robots.txt Sitemap line: bytes before and after, and the file written around it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <vector>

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
        // An earlier run's line: another scheme, without "www.", percent-encoded, the other gzip form.
        RobotsCase{"EarlierRunsLineReplacedInPlace",
                   "User-agent: *\nSitemap: http://example.org/%73itemap.xml\nDisallow: /x\n",
                   "User-agent: *\n" + S + "\nDisallow: /x\n"},
        RobotsCase{"ReplacedKeepingItsOwnLineEnd", "A: 1\nSitemap: https://www.example.org/sitemap.xml.gz\r\nB: 2\n",
                   "A: 1\n" + S + "\r\nB: 2\n"},
        RobotsCase{"PathAloneReplacedWithoutLineEndAtTheEnd", "A: 1\r\nSitemap: /sitemap.xml", "A: 1\r\n" + S},
        // Field names in any case, blanks before the name and before the colon, host case, ports.
        RobotsCase{"FirstOfOursReplacedTheRestRemoved",
                   "SITEMAP: https://WWW.Example.ORG:443/sitemap.xml\r\nUser-agent: *\r\n  sitemap\t: "
                   "http://www.example.org:80/sitemap.xml.gz # old\r\nDisallow:\r\nSiteMap:" +
                       std::string(kAddress),
                   S + "\r\nUser-agent: *\r\nDisallow:\r\n"},
        // Other tools' sitemaps, and look-alikes of ours on another site, path or query, stay.
        RobotsCase{
            "OtherSitemapsKept",
            "Sitemap: https://www.example.org/news-sitemap.xml\nSitemap: https://cdn.example.net/sitemap.xml\n"
            "Sitemap: https://www.example.org/blog/sitemap.xml\nSitemap: https://www.example.org/sitemap.xml?v=2\n"
            "Sitemap: ftp://www.example.org/sitemap.xml\nSitemap:\n",
            "Sitemap: https://www.example.org/news-sitemap.xml\nSitemap: https://cdn.example.net/sitemap.xml\n"
            "Sitemap: https://www.example.org/blog/sitemap.xml\nSitemap: https://www.example.org/sitemap.xml?v=2\n"
            "Sitemap: ftp://www.example.org/sitemap.xml\nSitemap:\n" +
                S + "\n"},
        RobotsCase{
            "OursBetweenOthersReplacedInPlace",
            "Sitemap: https://www.example.org/video.xml\r\nSitemap: http://example.org/sitemap.xml.gz\r\n"
            "Sitemap: https://www.example.org/news.xml\r\n",
            "Sitemap: https://www.example.org/video.xml\r\n" + S + "\r\nSitemap: https://www.example.org/news.xml\r\n"},
        RobotsCase{"ByteOrderMarkKept", "\xEF\xBB\xBFSitemap: /sitemap.xml\nA: 1\n", "\xEF\xBB\xBF" + S + "\nA: 1\n"},
        // Not Sitemap lines: other fields, comments, a name that only starts alike.
        RobotsCase{"LookAlikesKept", "Sitemaps: a\n# Sitemap: b\nSitemap-x: c\nX Sitemap: d\n",
                   "Sitemaps: a\n# Sitemap: b\nSitemap-x: c\nX Sitemap: d\n" + S + "\n"},
        // Empty lines, blanks and stray bytes elsewhere are kept to the byte.
        RobotsCase{"OtherBytesUntouched", "\n\r\n  \t\nUser-agent: \xE9*  \nSitemap: /sitemap.xml\n\n",
                   "\n\r\n  \t\nUser-agent: \xE9*  \n" + S + "\n\n"},
        // A line of ours removed between a CR and a blank line's LF: the blank line stays one.
        RobotsCase{"RemovedLineKeepsTheBlankLineAfterACr",
                   "A: 1\rSitemap: /sitemap.xml\rSitemap: /sitemap.xml.gz\n\nUser-agent: *\n",
                   "A: 1\r" + S + "\r\n\nUser-agent: *\n"},
        RobotsCase{"AlreadyRight", S + "\n", S + "\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// UTF-16 text, with its byte-order mark, in either byte order.
std::string Utf16(std::string_view ascii, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char c : ascii) {
        bytes += bigEndian ? std::string(1, '\0') + c : std::string(1, c) + '\0';
    }
    return bytes;
}

TEST(RobotsTextUtf16Test, StaysUtf16InItsByteOrder) {
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        EXPECT_EQ(sitemap::MakeRobotsText(
                      Utf16("User-agent: *\r\nSitemap: /sitemap.xml\r\nDisallow: /x\r\n", bigEndian), kAddress),
                  Utf16("User-agent: *\r\n" + S + "\r\nDisallow: /x\r\n", bigEndian));
        EXPECT_EQ(
            sitemap::MakeRobotsText(Utf16("User-agent: *\nSitemap: https://x.example/n.xml", bigEndian), kAddress),
            Utf16("User-agent: *\nSitemap: https://x.example/n.xml\n" + S + "\n", bigEndian));
    }
    // Units beyond ASCII (a surrogate pair, a lone surrogate) and a last odd byte keep their bytes.
    using namespace std::string_literals;
    const std::string oddBody = "\xFF\xFE"s + "A\0:\0 \0\x3D\xD8\x00\xDE\x00\xDC\n\0"s + "\x7F"s;
    EXPECT_EQ(sitemap::MakeRobotsText(oddBody, kAddress),
              oddBody.substr(0, oddBody.size() - 1) + Utf16(S + "\n", false).substr(2) + "\x7F");
}

// Whatever the mix of line ends, marks and lines: the lines that do not name this sitemap keep
// every byte (line ends included), in order, and exactly one line of ours is left.
TEST(RobotsTextPropertyTest, EveryOtherLineKeepsItsBytes) {
    const std::vector<std::string> contents = {"",
                                               "User-agent: *",
                                               "Disallow: /private/",
                                               "  ",
                                               "# comment",
                                               "Sitemap: https://www.example.org/news.xml",
                                               "Sitemap: /sitemap.xml",
                                               "sitemap : http://example.org/sitemap.xml.gz",
                                               "SITEMAP:https://www.example.org/sitemap.xml",
                                               "Allow: /\xC3\xA9t\xC3\xA9",
                                               "Crawl-delay: 5"};
    const std::vector<std::string> ends = {"\n", "\r", "\r\n", ""};
    const auto isOurs = [](const std::string& content) { return content.find("sitemap.xml") != std::string::npos; };
    struct Line {
        std::string content;
        std::string end;
    };
    // Splits text as robots.txt is read: CR LF, LF or CR ends a line.
    const auto split = [](const std::string& text) {
        std::vector<Line> lines;
        std::size_t at = 0;
        while (at < text.size()) {
            const std::size_t end = std::min(text.find_first_of("\r\n", at), text.size());
            const std::size_t next = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : end < text.size() ? 1 : 0);
            lines.push_back({text.substr(at, end - at), text.substr(end, next - end)});
            at = next;
        }
        return lines;
    };
    std::mt19937 random(20261217);
    for (int round = 0; round < 3000; ++round) {
        const bool mark = random() % 8 == 0;
        std::string body;
        const int count = static_cast<int>(random() % 9);
        for (int i = 0; i < count; ++i) {
            body += contents[random() % contents.size()] + ends[random() % (i + 1 == count ? 4 : 3)];
        }
        const std::string text = (mark ? "\xEF\xBB\xBF" : "") + body;
        SCOPED_TRACE(::testing::PrintToString(text));
        const std::string result = sitemap::MakeRobotsText(text, kAddress);
        if (mark) {
            ASSERT_TRUE(result.starts_with("\xEF\xBB\xBF"));
        }
        const std::vector<Line> after = split(mark ? result.substr(3) : result);
        // Exactly one line of ours, holding the address.
        int ours = 0;
        std::vector<Line> others;
        for (const Line& line : after) {
            if (isOurs(line.content)) {
                ++ours;
                EXPECT_EQ(line.content, S);
            } else {
                others.push_back(line);
            }
        }
        EXPECT_EQ(ours, 1);
        std::vector<Line> expected;
        for (const Line& line : split(body)) {
            if (!isOurs(line.content)) {
                expected.push_back(line);
            }
        }
        ASSERT_EQ(others.size(), expected.size());
        for (std::size_t i = 0; i < others.size(); ++i) {
            EXPECT_EQ(others[i].content, expected[i].content) << i;
            // A line end may change in two places only: a CR before a removed line of ours becomes
            // CR LF (so that it does not merge with an LF after it), and an unfinished last line is
            // ended when the line of ours is appended after it.
            if (expected[i].end.empty() && i + 1 == expected.size()) {
                EXPECT_TRUE(others[i].end.empty() || i + 1 < after.size()) << i;
            } else if (expected[i].end == "\r" && others[i].end != "\r") {
                EXPECT_EQ(others[i].end, "\r\n") << i;
            } else {
                EXPECT_EQ(others[i].end, expected[i].end) << i;
            }
        }
        // Rewriting again changes nothing.
        EXPECT_EQ(sitemap::MakeRobotsText(result, kAddress), result);
    }
}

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
    WriteWholeFile(robots, "User-agent: *\r\nSitemap: /sitemap.xml\r\n");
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

// Whatever stands at robots.txt that is not a regular file the runner may write: the step is
// refused with its reason, and nothing is written to it or through it.
struct SpecialCase {
    const char* name;
    // Makes robots.txt; gives the path whose bytes must not change ("" for none).
    std::string (*make)(TempFolder& site, const std::string& robots, TempFolder& elsewhere);
    const char* reason;  // "" when the step runs as "nobody" and only its result is seen
};

void PrintTo(const SpecialCase& c, std::ostream* os) {
    *os << c.name;
}

int UpdateAsNobody(const std::string& robots) {
    return sitemap::UpdateRobotsSitemapLine(robots, kAddress);
}

class RobotsSpecialFileTest : public ::testing::TestWithParam<SpecialCase> {};

TEST_P(RobotsSpecialFileTest, IsRefusedAndNothingIsWrittenThroughIt) {
    TempFolder site;
    TempFolder elsewhere;
    const std::string robots = site / "robots.txt";
    const std::string kept = GetParam().make(site, robots, elsewhere);
    if (kept == "skip") {
        GTEST_SKIP() << "cannot be made here";
    }
    const std::string keptBytes = kept.empty() ? "" : ReadWholeFile(kept);
    struct stat before {};
    ASSERT_EQ(::lstat(robots.c_str(), &before), 0);
    std::string reason;
    const auto started = std::chrono::steady_clock::now();
    if (*GetParam().reason == '\0') {
        EXPECT_EQ(testing_support::RunWithoutPrivileges(UpdateAsNobody, robots), 0);
    } else {
        EXPECT_EQ(sitemap::UpdateRobotsSitemapLine(robots, kAddress, &reason), 0);
        EXPECT_EQ(reason.find(GetParam().reason), 0u) << reason;
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << "it must not block";
    struct stat after {};
    ASSERT_EQ(::lstat(robots.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "robots.txt was replaced";
    EXPECT_EQ(after.st_mode, before.st_mode);
    if (!kept.empty()) {
        EXPECT_EQ(ReadWholeFile(kept), keptBytes);
    }
    for (const auto& entry : std::filesystem::directory_iterator(site.Path())) {
        EXPECT_FALSE(entry.path().filename().string().starts_with(".vorlane-")) << entry.path();
    }
}

std::string LinkOut(TempFolder&, const std::string& robots, TempFolder& elsewhere) {
    const std::string target = elsewhere.AddFile("crontab", "* * * * * backup\n");
    ::symlink(target.c_str(), robots.c_str());
    return target;
}
std::string LinkIn(TempFolder& site, const std::string& robots, TempFolder&) {
    const std::string target = site.AddFile("shared/robots.txt", "User-agent: *\n");
    ::symlink(target.c_str(), robots.c_str());
    return target;
}
std::string Dangling(TempFolder&, const std::string& robots, TempFolder& elsewhere) {
    ::symlink((elsewhere / "made-by-the-run").c_str(), robots.c_str());
    return "";
}
std::string Chain(TempFolder& site, const std::string& robots, TempFolder& elsewhere) {
    const std::string target = elsewhere.AddFile("profile", "PATH=/bin\n");
    ::symlink(target.c_str(), (site / "step").c_str());
    ::symlink((site / "step").c_str(), robots.c_str());
    return target;
}
std::string Fifo(TempFolder&, const std::string& robots, TempFolder&) {
    ::mkfifo(robots.c_str(), 0644);
    return "";
}
std::string LinkToDevZero(TempFolder&, const std::string& robots, TempFolder&) {
    ::symlink("/dev/zero", robots.c_str());
    return "";
}
std::string ZeroDevice(TempFolder&, const std::string& robots, TempFolder&) {
    return ::mknod(robots.c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0 ? "" : "skip";
}
std::string Folder(TempFolder&, const std::string& robots, TempFolder&) {
    testing_support::MakeFolders(robots);
    return "";
}
std::string TooLarge(TempFolder&, const std::string& robots, TempFolder&) {
    WriteWholeFile(robots, "User-agent: *\n" + std::string(600 * 1024, '#') + "\n");
    return robots;
}
// Run as "nobody" in a folder it may write: a file its owner made read-only, and one of another
// owner (root's 0644) that it may read but not write.
std::string ReadOnly(TempFolder& site, const std::string& robots, TempFolder&) {
    WriteWholeFile(robots, "User-agent: *\n");
    ::chmod(site.Path().c_str(), 0777);
    ::chmod(robots.c_str(), 0444);
    if (::geteuid() == 0) {
        ::chown(robots.c_str(), 65534, 65534);
    }
    return robots;
}
std::string ForeignOwned(TempFolder& site, const std::string& robots, TempFolder&) {
    if (::geteuid() != 0) {
        return "skip";  // only root can give a file to another owner
    }
    WriteWholeFile(robots, "User-agent: *\n");
    ::chmod(site.Path().c_str(), 0777);
    ::chmod(robots.c_str(), 0644);
    return robots;
}

INSTANTIATE_TEST_SUITE_P(Table, RobotsSpecialFileTest,
                         ::testing::Values(SpecialCase{"LinkOutOfTheSite", LinkOut, "is a symbolic link"},
                                           SpecialCase{"LinkInsideTheSite", LinkIn, "is a symbolic link"},
                                           SpecialCase{"DanglingLink", Dangling, "is a symbolic link"},
                                           SpecialCase{"ChainOfLinks", Chain, "is a symbolic link"},
                                           SpecialCase{"Fifo", Fifo, "is not a regular file"},
                                           SpecialCase{"LinkToDevZero", LinkToDevZero, "is a symbolic link"},
                                           SpecialCase{"ZeroDevice", ZeroDevice, "is not a regular file"},
                                           SpecialCase{"Folder", Folder, "is a folder"},
                                           SpecialCase{"LargerThanCrawlersRead", TooLarge, "is larger than 512 KiB"},
                                           SpecialCase{"ReadOnly", ReadOnly, ""},
                                           SpecialCase{"ForeignOwned", ForeignOwned, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RobotsFileTest, ACancelledStepWritesNothing) {
    WriteWholeFile(robots, "A: 1\n");
    const std::atomic<bool> cancel{true};
    std::string reason;
    EXPECT_EQ(sitemap::UpdateRobotsSitemapLine(robots, kAddress, &reason, &cancel), -1);
    EXPECT_EQ(reason, "interrupted");
    EXPECT_EQ(ReadWholeFile(robots), "A: 1\n");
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
