// A run's output side: the split into numbered files and an index, gzip, the robots.txt line and
// the content dates, driven through whole runs on small generated trees.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "sitemap/sitemap_generator.h"
#include "sitemap/sitemap_index.h"
#include "support/sitemap_checks.h"
#include "support/temp_folder.h"

namespace {

using sitemap::SitemapGenerator;
using sitemap::SplitLimits;
using testing_support::Gunzip;
using testing_support::ReadWholeFile;
using testing_support::TempFolder;
using testing_support::ValidAgainstSchema;
using testing_support::WriteWholeFile;

constexpr const char* kAddress = "http://www.example.org/";

// The entries of a sitemap file: its text between header and footer.
std::string Body(const std::string& text) {
    const std::size_t start = SitemapGenerator::kHeader.size();
    return text.substr(start, text.size() - start - SitemapGenerator::kFooter.size());
}

std::vector<std::string> Locations(const std::string& text) {
    std::vector<std::string> found;
    for (std::size_t at = text.find("<loc>"); at != std::string::npos; at = text.find("<loc>", at + 1)) {
        found.push_back(text.substr(at + 5, text.find("</loc>", at) - at - 5));
    }
    return found;
}

// Temporary files left in a folder.
std::vector<std::string> Strays(const std::string& folder) {
    std::vector<std::string> strays;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename().string().ends_with(".tmp")) {
            strays.push_back(entry.path().filename().string());
        }
    }
    return strays;
}

class OutputSetTest : public ::testing::Test {
protected:
    void AddPages(int count, int from = 0) {
        for (int i = from; i < from + count; ++i) {
            site.AddFile("p" + std::to_string(100 + i) + ".html", "page " + std::to_string(i));
        }
    }

    sitemap::SitemapSettings Settings(const std::string& output) const {
        sitemap::SitemapSettings settings;
        settings.websiteUrl = kAddress;
        settings.localFolder = site.Path() + "/";
        settings.sitemapPath = output;
        settings.excludeFiles = "robots.txt,sitemap";
        return settings;
    }

    int Run(const sitemap::SitemapSettings& settings, SplitLimits limits = {}) {
        SitemapGenerator generator;
        generator.SetSplitLimits(limits);
        const int result = generator.Generate(settings);
        fileCount = generator.FileCount();
        addressKnown = generator.SitemapAddressKnown();
        failure = generator.Failure();
        contentsRead = generator.ContentsRead();
        return result;
    }

    TempFolder site;
    TempFolder out;
    std::size_t fileCount = 0;
    int addressKnown = 1;
    sitemap::RunFailure failure = sitemap::RunFailure::kNone;
    std::uint64_t contentsRead = 0;
};

// Root + 10 pages = 11 entries; split by count or by bytes, the numbered files together hold
// exactly the entries of the one file a run without limits writes, in the same order.
TEST_F(OutputSetTest, SplitsAtEitherLimitIntoValidFilesThatTogetherHoldTheWholeSitemap) {
    AddPages(10);
    const std::string whole = out / "whole.xml";
    ASSERT_EQ(Run(Settings(whole)), 1);
    ASSERT_EQ(fileCount, 1u);
    const std::string wholeText = ReadWholeFile(whole);
    const std::string body = Body(wholeText);
    const std::size_t rootBytes = body.find("</url>\r\n") + 8;
    const std::size_t pageBytes = (body.size() - rootBytes) / 10;  // the pages' entries are of one length

    struct Case {
        const char* name;
        SplitLimits limits;
        std::size_t files;
    };
    const std::uint64_t full =
        SitemapGenerator::kHeader.size() + SitemapGenerator::kFooter.size() + rootBytes + 4 * pageBytes;
    const Case cases[] = {
        {"urls", {4, 52428800}, 3},         // 4 + 4 + 3 entries
        {"bytes", {50000, full}, 3},        // root + 4 pages exactly fill the first file; 4 + 2 pages
        {"bytes-1", {50000, full - 1}, 3},  // root + 3 pages; 4 + 3 pages
        {"exact", {11, 52428800}, 1},       // fits: no index, and the earlier set's files go
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string output = site / "sitemap.xml";
        ASSERT_EQ(Run(Settings(output), c.limits), 1);
        ASSERT_EQ(fileCount, c.files);
        EXPECT_EQ(sitemap::IndexFileCountMessage(fileCount),
                  c.files == 1 ? "" : "The sitemap is an index of " + std::to_string(c.files) + " sitemap files");
        if (c.files == 1) {
            EXPECT_EQ(ReadWholeFile(output), wholeText);
            EXPECT_FALSE(platform::PathExists(site / "sitemap-1.xml"));  // the earlier set's files went
            continue;
        }
        std::string joined;
        std::vector<std::string> files;
        std::vector<std::string> expectedLocations;
        for (std::size_t number = 1; number <= c.files; ++number) {
            const std::string path = site / ("sitemap-" + std::to_string(number) + ".xml");
            const std::string text = ReadWholeFile(path);
            EXPECT_TRUE(text.starts_with(SitemapGenerator::kHeader) && text.ends_with(SitemapGenerator::kFooter));
            EXPECT_LE(text.size(), c.limits.maxBytes);
            EXPECT_LE(Locations(text).size(), c.limits.maxUrls);
            joined += Body(text);
            files.push_back(path);
            expectedLocations.push_back(std::string(kAddress) + "sitemap-" + std::to_string(number) + ".xml");
        }
        EXPECT_FALSE(platform::PathExists(site / ("sitemap-" + std::to_string(c.files + 1) + ".xml")));
        EXPECT_EQ(joined, Body(wholeText));
        const std::string index = ReadWholeFile(output);
        EXPECT_TRUE(index.starts_with(sitemap::kIndexHeader));
        EXPECT_EQ(Locations(index), expectedLocations);
        EXPECT_EQ(addressKnown, 1);
        EXPECT_TRUE(ValidAgainstSchema("sitemap-0.9.xsd", files, out));
        EXPECT_TRUE(ValidAgainstSchema("siteindex-0.9.xsd", {output}, out));
    }
    EXPECT_TRUE(Strays(site.Path()).empty());
}

TEST_F(OutputSetTest, ALongerEarlierSetLosesItsExtraFilesAndAnEntryTooLargeForAnyFileFailsTheRun) {
    AddPages(10);
    const std::string output = out / "sitemap.xml";
    ASSERT_EQ(Run(Settings(output), {2, 52428800}), 1);
    ASSERT_EQ(fileCount, 6u);
    ASSERT_EQ(Run(Settings(output), {5, 52428800}), 1);
    ASSERT_EQ(fileCount, 3u);
    EXPECT_TRUE(platform::PathExists(out / "sitemap-3.xml"));
    EXPECT_FALSE(platform::PathExists(out / "sitemap-4.xml"));
    EXPECT_FALSE(platform::PathExists(out / "sitemap-6.xml"));

    const std::string before = ReadWholeFile(output);
    EXPECT_EQ(Run(Settings(output), {5, SitemapGenerator::kHeader.size() + 10}), 0);
    EXPECT_EQ(ReadWholeFile(output), before);
    EXPECT_TRUE(Strays(out.Path()).empty());
}

// The run fails while opening its third file: every file of the old set keeps its bytes.
TEST_F(OutputSetTest, AFailureInTheMiddleOfTheSetLeavesTheOldSetAsItWas) {
    AddPages(6);
    const std::string output = out / "sitemap.xml";
    ASSERT_EQ(Run(Settings(output), {4, 52428800}), 1);  // 7 entries: 2 files
    ASSERT_EQ(fileCount, 2u);
    std::map<std::string, std::string> old;
    for (const char* name : {"sitemap.xml", "sitemap-1.xml", "sitemap-2.xml"}) {
        old[name] = ReadWholeFile(out / name);
    }
    AddPages(4, 6);  // 11 entries: 3 files
    platform::CreateFolder(out / "sitemap-3.xml");
    EXPECT_EQ(Run(Settings(output), {4, 52428800}), 0);
    EXPECT_EQ(failure, sitemap::RunFailure::kWriteFailed);
    for (const auto& [name, text] : old) {
        EXPECT_EQ(ReadWholeFile(out / name), text) << name;
    }
    EXPECT_TRUE(Strays(out.Path()).empty());
}

TEST_F(OutputSetTest, GzipCompressesEveryFileAndSplitsOnTheUncompressedBytes) {
    AddPages(10);
    const std::string plain = out / "plain.xml";
    ASSERT_EQ(Run(Settings(plain)), 1);
    ASSERT_EQ(Run(Settings(out / "split.xml"), {4, 52428800}), 1);

    sitemap::SitemapSettings settings = Settings(out / "one.xml");
    settings.output.gzip = true;
    ASSERT_EQ(Run(settings), 1);
    EXPECT_FALSE(platform::PathExists(out / "one.xml"));
    EXPECT_EQ(ReadWholeFile(out / "one.xml.gz").substr(0, 2), "\x1f\x8b");
    EXPECT_EQ(Gunzip(out / "one.xml.gz"), ReadWholeFile(plain));

    settings.sitemapPath = out / "split.xml";
    ASSERT_EQ(Run(settings, {4, 52428800}), 1);
    ASSERT_EQ(fileCount, 3u);
    for (const char* name : {"split-1.xml", "split-2.xml", "split-3.xml"}) {
        EXPECT_EQ(Gunzip(out / (std::string(name) + ".gz")), ReadWholeFile(out / name)) << name;
    }
    // Outside the local folder and no address given: the file names after the website address.
    EXPECT_EQ(addressKnown, 0);
    const std::string index = Gunzip(out / "split.xml.gz");
    EXPECT_EQ(Locations(index).back(), std::string(kAddress) + "split-3.xml.gz");

    settings.output.sitemapAddress = "https://cdn.example.org/maps/split.xml.gz";
    ASSERT_EQ(Run(settings, {4, 52428800}), 1);
    EXPECT_EQ(addressKnown, 1);
    EXPECT_EQ(Locations(Gunzip(out / "split.xml.gz")).front(), "https://cdn.example.org/maps/split-1.xml.gz");
}

TEST_F(OutputSetTest, RobotsTxtGetsOneSitemapLineAndKeepsEveryOtherByte) {
    AddPages(3);
    // An earlier run's line (gzip on, another scheme) and the lines of other sitemaps.
    WriteWholeFile(site / "robots.txt",
                   "User-agent: *\r\nSitemap: https://example.org/maps/sitemap.xml.gz\r\nDisallow: /x\r\n"
                   "sitemap : http://old.example/t.xml\r\nSitemap: http://www.example.org/news.xml\r\n# end");
    sitemap::SitemapSettings settings = Settings(site / "maps/sitemap.xml");
    settings.output.robotsSitemapLine = true;
    site.AddFolder("maps");
    ASSERT_EQ(Run(settings, {2, 52428800}), 1);
    EXPECT_EQ(ReadWholeFile(site / "robots.txt"),
              "User-agent: *\r\nSitemap: http://www.example.org/maps/sitemap.xml\r\nDisallow: /x\r\n"
              "sitemap : http://old.example/t.xml\r\nSitemap: http://www.example.org/news.xml\r\n# end");

    // A failed run leaves robots.txt alone.
    settings.output.gzip = true;
    platform::CreateFolder(site / "maps/sitemap.xml.gz");
    EXPECT_EQ(Run(settings), 0);
    EXPECT_NE(ReadWholeFile(site / "robots.txt").find("maps/sitemap.xml\r\n"), std::string::npos);

    // Created when missing.
    ::unlink((site / "robots.txt").c_str());
    settings.output.gzip = false;
    ASSERT_EQ(Run(settings), 1);
    EXPECT_EQ(ReadWholeFile(site / "robots.txt"), "Sitemap: http://www.example.org/maps/sitemap.xml\n");
}

// The content-date record's rows, path -> "size mtime date".
std::map<std::string, std::string> RecordRows(const std::string& database) {
    std::map<std::string, std::string> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT * FROM sqlite_master WHERE type = 'table'", -1, &statement, nullptr) ==
            SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW) {
                const std::string table = reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
                sqlite3_stmt* select = nullptr;
                if (sqlite3_prepare_v2(db, ("SELECT * FROM " + table).c_str(), -1, &select, nullptr) == SQLITE_OK) {
                    while (sqlite3_step(select) == SQLITE_ROW) {
                        std::string row;
                        for (int column = 1; column < sqlite3_column_count(select); ++column) {
                            const unsigned char* text = sqlite3_column_text(select, column);
                            row += (text ? reinterpret_cast<const char*>(text) : "") + std::string(" ");
                        }
                        rows[table + ":" + reinterpret_cast<const char*>(sqlite3_column_text(select, 0))] = row;
                    }
                }
                sqlite3_finalize(select);
            }
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return rows;
}

void SetModificationTime(const std::string& path, std::time_t seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

std::map<std::string, std::string> LastmodByLocation(const std::string& text) {
    std::map<std::string, std::string> found;
    for (std::size_t at = text.find("<loc>"); at != std::string::npos; at = text.find("<loc>", at + 1)) {
        const std::string location = text.substr(at + 5, text.find("</loc>", at) - at - 5);
        const std::size_t end = text.find("</url>", at);
        const std::size_t lastmod = text.find("<lastmod>", at);
        found[location] = lastmod < end ? text.substr(lastmod + 9, 25) : "";
    }
    return found;
}

TEST_F(OutputSetTest, ContentDatesMoveOnlyWithTheContentAndAFailedRunLeavesTheRecordAsItWas) {
    const std::string same = site.AddFile("same.html", "unchanged");
    const std::string edited = site.AddFile("edited.html", "first");
    SetModificationTime(same, 1000000000);    // 2001-09-09T01:46:40
    SetModificationTime(edited, 1100000000);  // 2004-11-09T11:33:20
    sitemap::SitemapSettings settings = Settings(out / "sitemap.xml");
    settings.lastmod = "2012-05-17";  // the entries' own dates win; the index would carry this
    settings.output.lastmodFromContent = true;
    settings.output.contentDatesPath = out / "dates.sqlite";

    ASSERT_EQ(Run(settings), 1);
    auto dates = LastmodByLocation(ReadWholeFile(out / "sitemap.xml"));
    EXPECT_EQ(dates[std::string(kAddress) + "same.html"], "2001-09-09T01:46:40+00:00");
    EXPECT_EQ(dates[std::string(kAddress) + "edited.html"], "2004-11-09T11:33:20+00:00");
    EXPECT_EQ(contentsRead, 2u);
    ASSERT_EQ(Run(settings), 1);
    EXPECT_EQ(contentsRead, 0u);  // nothing changed: nothing read

    // A fresh checkout: every time moves, one content changes.
    SetModificationTime(same, 1500000000);
    WriteWholeFile(edited, "second");
    SetModificationTime(edited, 1600000000);  // 2020-09-13T12:26:40
    const auto recordBefore = RecordRows(out / "dates.sqlite");
    ASSERT_FALSE(recordBefore.empty());
    site.AddFile("new.html", "new");
    platform::CreateFolder(out / "sitemap-2.xml");  // the run fails at its second file
    EXPECT_EQ(Run(settings, {2, 52428800}), 0);
    EXPECT_EQ(RecordRows(out / "dates.sqlite"), recordBefore);

    ::unlink((site / "new.html").c_str());
    ASSERT_EQ(Run(settings), 1);
    EXPECT_EQ(contentsRead, 2u);
    dates = LastmodByLocation(ReadWholeFile(out / "sitemap.xml"));
    EXPECT_EQ(dates[std::string(kAddress) + "same.html"], "2001-09-09T01:46:40+00:00");
    EXPECT_EQ(dates[std::string(kAddress) + "edited.html"], "2020-09-13T12:26:40+00:00");
    EXPECT_NE(RecordRows(out / "dates.sqlite"), recordBefore);

    // Another run holding the record: this one fails and writes nothing.
    sitemap::ContentDates other;
    ASSERT_EQ(other.Open(out / "dates.sqlite"), 1);
    const std::string written = ReadWholeFile(out / "sitemap.xml");
    WriteWholeFile(edited, "third");
    EXPECT_EQ(Run(settings), 0);
    EXPECT_EQ(failure, sitemap::RunFailure::kContentDatesFailed);
    EXPECT_EQ(ReadWholeFile(out / "sitemap.xml"), written);
}

// A folder address taken from its index page carries the page's date, not the folder's.
TEST_F(OutputSetTest, AFolderListedForItsIndexPageCarriesThePagesDate) {
    const std::string page = site.AddFile("about/index.html", "<p>about</p>");
    SetModificationTime(page, 1337243589);            // 2012-05-17T08:33:09
    SetModificationTime(site / "about", 1600000000);  // the folder: never the entry's date
    sitemap::SitemapSettings settings = Settings(out / "sitemap.xml");
    settings.selection.indexAsFolder = true;
    settings.output.contentDatesPath = out / "dates.sqlite";
    const std::string location = std::string(kAddress) + "about/";
    for (const bool fromContent : {false, true}) {
        settings.output.lastmodFromFiles = !fromContent;
        settings.output.lastmodFromContent = fromContent;
        ASSERT_EQ(Run(settings), 1);
        const auto dates = LastmodByLocation(ReadWholeFile(out / "sitemap.xml"));
        ASSERT_EQ(dates.count(location), 1u);
        EXPECT_EQ(dates.at(location), "2012-05-17T08:33:09+00:00") << fromContent;
    }
    // A checkout moves the page's time but not its content: the content date stays.
    SetModificationTime(page, 1700000000);
    ASSERT_EQ(Run(settings), 1);
    EXPECT_EQ(LastmodByLocation(ReadWholeFile(out / "sitemap.xml")).at(location), "2012-05-17T08:33:09+00:00");
}

TEST_F(OutputSetTest, LastmodFromFilesGivesEachEntryItsFileTime) {
    SetModificationTime(site.AddFile("a.html"), 1337243589);
    sitemap::SitemapSettings settings = Settings(out / "sitemap.xml");
    settings.lastmod = "2012-05-17";
    settings.output.lastmodFromFiles = true;
    ASSERT_EQ(Run(settings), 1);
    EXPECT_EQ(LastmodByLocation(ReadWholeFile(out / "sitemap.xml"))[std::string(kAddress) + "a.html"],
              "2012-05-17T08:33:09+00:00");
}

}  // namespace
