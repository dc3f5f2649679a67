// The generator's optional parts: each entry's own file time as lastmod, and the entry observer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "sitemap/sitemap_generator.h"
#include "support/temp_folder.h"

namespace {

using testing_support::ReadWholeFile;
using testing_support::TempFolder;

// Runs the sitemap generator against small folder trees made on disk and compares the written
// file, its entry count and the observer's calls with known results. The fixture supplies two
// temporary folders and ready settings; each test fills the site folder, calls Generate and reads
// the sitemap back from the path in the settings. The helpers pin what would otherwise vary
// between machines: file times and the local time zone. Times have to be stamped once the tree is
// complete and before Generate runs.
constexpr const char* kAddress = "http://www.example.org/";

// Sets access and modification time alike. With AT_SYMLINK_NOFOLLOW a symbolic link would be
// stamped itself, not its target. A failed assertion here only returns from this helper, so the
// calling test is marked as failed but runs on.
void SetModificationTime(const std::string& path, std::time_t seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Sets the local time zone for the life of the object.
class ScopedTimeZone {
public:
    // The member initialiser sets TZ before the body runs, so tzset already reads the new zone.
    explicit ScopedTimeZone(const std::string& zone) : m_zone("TZ", zone) { ::tzset(); }

private:
    // Members are destroyed in reverse order of declaration, so this one has to stay above m_zone.
    // Swapped, tzset would run while TZ still held the test's zone, and later tests would inherit
    // it.
    struct ResetAfterwards {
        ~ResetAfterwards() { ::tzset(); }
    } m_reset;  // destroyed after m_zone has put the old value back
    testing_support::ScopedEnvironment m_zone;
};

// Location -> lastmod ("" when the entry has none), for every entry of a sitemap.
std::map<std::string, std::string> LastmodByLocation(const std::string& sitemap) {
    std::map<std::string, std::string> entries;
    // Searching again from one character past the last hit keeps the same tag from being found
    // twice; npos ends the loop.
    for (std::size_t at = sitemap.find("<url>"); at != std::string::npos; at = sitemap.find("<url>", at + 1)) {
        const std::size_t end = sitemap.find("</url>", at);
        const std::string entry = sitemap.substr(at, end - at);
        // Returns the text between a tag's opening and closing form within this one entry, or an
        // empty string when the tag is absent. The text is taken as written, with no entities
        // decoded.
        const auto between = [&](const std::string& tag) {
            const std::size_t open = entry.find("<" + tag + ">");
            if (open == std::string::npos) {
                return std::string();
            }
            // The 2 stands for the angle brackets: for "loc" the text starts 3 + 2 = 5 characters
            // after the opening bracket.
            const std::size_t from = open + tag.size() + 2;
            return entry.substr(from, entry.find("</" + tag + ">") - from);
        };
        // Entries with the same location share one key, so the later one replaces the earlier and
        // the map holds distinct locations.
        entries[between("loc")] = between("lastmod");
    }
    return entries;
}

// The cases cover the epoch, a leap day in a century year, a time before 1970 and both sides of
// the last second that fits four year digits. For 1337243589, 15477 whole days leave 30789
// seconds, which is 8 h 33 min 9 s.
TEST(FileTimeLastmodTest, WritesUtcInTheW3cForm) {
    const std::vector<std::pair<std::int64_t, std::string>> cases = {
        {0, "1970-01-01T00:00:00+00:00"},
        {1337243589, "2012-05-17T08:33:09+00:00"},
        {951782400, "2000-02-29T00:00:00+00:00"},
        {-1, "1969-12-31T23:59:59+00:00"},
        {253402300799, "9999-12-31T23:59:59+00:00"},
        {253402300800, ""},  // the year 10000 has no place in the form
    };
    for (const auto& [seconds, expected] : cases) {
        EXPECT_EQ(sitemap::SitemapGenerator::FileTimeLastmod(seconds), expected) << seconds;
    }
}

class RunOptionsTest : public ::testing::Test {
protected:
    // The local folder ends in a slash, and the observer test compares against this exact
    // spelling. The sitemap goes to the other temporary folder, so a run does not find its own
    // output among the site's files.
    sitemap::SitemapSettings Settings() const {
        sitemap::SitemapSettings settings;
        settings.websiteUrl = kAddress;
        settings.localFolder = site.Path() + "/";
        settings.sitemapPath = temp / "sitemap.xml";
        return settings;
    }

    TempFolder temp;
    TempFolder site;
};

TEST_F(RunOptionsTest, FileTimesGiveEveryEntryItsOwnLastmodInUtc) {
    // In a POSIX zone string a minus sign means east of Greenwich, so local time is UTC+5:30 here.
    // If it leaked into the output, 08:33:09 would read 14:03:09.
    const ScopedTimeZone zone("XST-5:30");  // far from UTC, so that a local time would show
    site.AddFile("a.html");
    site.AddFile("news/b.html");
    ASSERT_EQ(::symlink("missing.html", (site / "dangling.html").c_str()), 0);
    // Stamping starts only now because creating a file or link changes the modification time of
    // the folder that holds it. A later AddFile would overwrite the times given to news and to the
    // site folder.
    SetModificationTime(site / "a.html", 1337243589);
    SetModificationTime(site / "news/b.html", 951782400);
    SetModificationTime(site / "news", 1000000000);
    SetModificationTime(site.Path(), 1500000000);

    auto settings = Settings();
    settings.includeFolderNames = 1;
    settings.lastmod = "2012-05-17";  // the files' times take its place
    settings.changefreq = "daily";
    sitemap::SitemapGenerator generator;
    generator.SetLastmodFromFileTimes(true);
    ASSERT_EQ(generator.Generate(settings), 1);

    const std::string w = kAddress;
    // The whole map is compared, so an unexpected location fails the test as surely as a missing
    // one. The dangling link also shows that the fixed lastmod from the settings is not used as a
    // fallback.
    const std::map<std::string, std::string> expected = {
        {w, "2017-07-14T02:40:00+00:00"},  // the local folder's own time
        {w + "a.html", "2012-05-17T08:33:09+00:00"},
        {w + "news", "2001-09-09T01:46:40+00:00"},
        {w + "news/b.html", "2000-02-29T00:00:00+00:00"},
        {w + "dangling.html", ""},  // no time to be had: no lastmod rather than a wrong one
    };
    const std::string sitemap = ReadWholeFile(settings.sitemapPath);
    EXPECT_EQ(LastmodByLocation(sitemap), expected);
    // The map says nothing about layout, so this checks the indentation, the CRLF line end and
    // that changefreq directly follows lastmod.
    EXPECT_NE(sitemap.find("  <lastmod>2012-05-17T08:33:09+00:00</lastmod>\r\n  <changefreq>daily</changefreq>"),
              std::string::npos);
}

TEST_F(RunOptionsTest, ObserverSeesEveryEntryWithItsFolderAndLeavesTheFileAlone) {
    site.AddFile("a.html");
    site.AddFile("news/b.html");
    site.AddFile("admin/c.html");

    auto settings = Settings();
    settings.includeFolderNames = 1;
    settings.excludeFolders = "admin";
    sitemap::SitemapGenerator plain;
    ASSERT_EQ(plain.Generate(settings), 1);
    // Both runs write to the same path, so the first result has to be read before the second run
    // replaces it.
    const std::string withoutObserver = ReadWholeFile(settings.sitemapPath);

    std::vector<std::pair<std::size_t, std::string>> calls;
    sitemap::SitemapGenerator observed;
    // Each call's folder view is copied into a string at once, so the list does not depend on the
    // view after the callback returns.
    observed.SetEntryObserver(
        [&calls](std::size_t entries, std::string_view folder) { calls.emplace_back(entries, folder); });
    ASSERT_EQ(observed.Generate(settings), 1);

    EXPECT_EQ(ReadWholeFile(settings.sitemapPath), withoutObserver);
    EXPECT_EQ(observed.Result().entryCount, 4u);  // root, a.html, news, news/b.html
    // An assertion that stops the test, since calls[0] is read below.
    ASSERT_EQ(calls.size(), 4u);
    std::multimap<std::string, std::size_t> byFolder;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        // The observer gets a running count that includes the current entry: 1, 2, 3, 4.
        EXPECT_EQ(calls[i].first, i + 1);
        byFolder.emplace(calls[i].second, calls[i].first);
    }
    EXPECT_EQ(calls[0].second, settings.localFolder);  // the root entry comes first
    // The root, a.html and the news folder itself are reported under the local folder; only
    // news/b.html is reported under news, whose path carries no trailing slash.
    EXPECT_EQ(byFolder.count(settings.localFolder), 3u);
    EXPECT_EQ(byFolder.count(site / "news"), 1u);
}

// One generator runs twice on the same tree. Each run lists the root and a.html, so the count is
// 2; a count carried over would give 4.
TEST_F(RunOptionsTest, EntryCountStartsAgainWithEveryRun) {
    site.AddFile("a.html");
    sitemap::SitemapGenerator generator;
    ASSERT_EQ(generator.Generate(Settings()), 1);
    ASSERT_EQ(generator.Generate(Settings()), 1);
    EXPECT_EQ(generator.Result().entryCount, 2u);
}

}  // namespace
