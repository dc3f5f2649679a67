// A run's output side: the split into numbered files and an index, gzip, the robots.txt line and
// the content dates, driven through whole runs on small generated trees.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/output_lock.h"
#include "sitemap/sitemap_generator.h"
#include "sitemap/sitemap_index.h"
#include "support/sitemap_checks.h"
#include "support/temp_folder.h"

namespace {

using sitemap::SitemapGenerator;
using sitemap::SplitLimits;
using testing_support::Gunzip;
using testing_support::NamesIn;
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

// The files the index at `output` lists, as paths in its folder, in order; empty for a sitemap.
std::vector<std::string> ListedFiles(const std::string& output) {
    const std::string folder = output.substr(0, output.rfind('/') + 1);
    std::vector<std::string> paths;
    for (const std::string& name : sitemap::IndexedFileNames(Gunzip(output))) {
        paths.push_back(folder + name);
    }
    return paths;
}

// Every location of the set at `output` (plain or gzip): of the sitemap, or of each file its index
// lists, in order. A listed file that is missing gives "MISSING <path>".
std::vector<std::string> SetLocations(const std::string& output) {
    const std::vector<std::string> files = ListedFiles(output);
    if (files.empty()) {
        return Locations(Gunzip(output));
    }
    std::vector<std::string> all;
    for (const std::string& file : files) {
        if (!platform::PathExists(file)) {
            all.push_back("MISSING " + file);
        }
        for (std::string& location : Locations(Gunzip(file))) {
            all.push_back(std::move(location));
        }
    }
    return all;
}

// The output's name and those of the files its index lists: what its folder should hold.
std::vector<std::string> SetNames(const std::string& output) {
    std::vector<std::string> names = {output.substr(output.rfind('/') + 1)};
    for (const std::string& file : ListedFiles(output)) {
        names.push_back(file.substr(file.rfind('/') + 1));
    }
    std::sort(names.begin(), names.end());
    return names;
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
        settings.excludeFiles = "robots.txt";
        return settings;
    }

    int Run(const sitemap::SitemapSettings& settings, SplitLimits limits = {}) {
        SitemapGenerator generator;
        generator.SetSplitLimits(limits);
        const int result = generator.Generate(settings);
        fileCount = generator.Result().fileCount;
        addressKnown = generator.Result().sitemapAddressKnown;
        failure = generator.Result().failure;
        contentsRead = generator.Result().contentsRead;
        return result;
    }

    TempFolder site;
    TempFolder out;
    TempFolder scratch;  // for the schema checks' logs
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
        const std::string output = out / "sitemap.xml";
        ASSERT_EQ(Run(Settings(output), c.limits), 1);
        ASSERT_EQ(fileCount, c.files);
        EXPECT_EQ(sitemap::IndexFileCountMessage(fileCount),
                  c.files == 1 ? "" : "The sitemap is an index of " + std::to_string(c.files) + " sitemap files");
        if (c.files == 1) {
            EXPECT_EQ(ReadWholeFile(output), wholeText);
            EXPECT_EQ(NamesIn(out.Path()), (std::vector<std::string>{"sitemap.xml", "whole.xml"}));  // the set went
            continue;
        }
        std::string joined;
        const std::vector<std::string> files = ListedFiles(output);
        ASSERT_EQ(files.size(), c.files);
        std::string tag;
        for (std::size_t number = 1; number <= c.files; ++number) {
            const std::string& path = files[number - 1];
            // sitemap-<tag>-<number>.xml, one tag for the set
            const std::string name = path.substr(path.rfind('/') + 1);
            std::string fileTag;
            EXPECT_TRUE(sitemap::IsNumberedFileName("sitemap.xml", name, &fileTag)) << name;
            EXPECT_TRUE(sitemap::IsRunTag(fileTag)) << name;
            EXPECT_EQ(name, "sitemap-" + fileTag + "-" + std::to_string(number) + ".xml");
            EXPECT_TRUE(tag.empty() || tag == fileTag);
            tag = fileTag;
            const std::string text = ReadWholeFile(path);
            EXPECT_TRUE(text.starts_with(SitemapGenerator::kHeader) && text.ends_with(SitemapGenerator::kFooter));
            EXPECT_LE(text.size(), c.limits.maxBytes);
            EXPECT_LE(Locations(text).size(), c.limits.maxUrls);
            joined += Body(text);
        }
        EXPECT_EQ(joined, Body(wholeText));
        const std::string index = ReadWholeFile(output);
        EXPECT_TRUE(index.starts_with(sitemap::kIndexHeader));
        // Outside the local folder and no address given: the file names after the website address.
        EXPECT_EQ(Locations(index).back(), kAddress + files.back().substr(files.back().rfind('/') + 1));
        EXPECT_EQ(addressKnown, 0);
        EXPECT_EQ(NamesIn(out.Path()).size(), c.files + 2);  // the set and whole.xml: the earlier set went
        EXPECT_TRUE(ValidAgainstSchema("sitemap-0.9.xsd", files, scratch));
        EXPECT_TRUE(ValidAgainstSchema("siteindex-0.9.xsd", {output}, scratch));
    }
    EXPECT_TRUE(Strays(out.Path()).empty());
}

// A set written over one of six files: three files, a new tag, and the six old ones gone. An entry
// too large for any file fails the run and leaves the set as it was.
TEST_F(OutputSetTest, ALongerEarlierSetLosesItsFilesAndAnEntryTooLargeForAnyFileFailsTheRun) {
    AddPages(10);
    const std::string output = out / "sitemap.xml";
    ASSERT_EQ(Run(Settings(output), {2, 52428800}), 1);
    ASSERT_EQ(fileCount, 6u);
    const std::vector<std::string> longer = ListedFiles(output);
    ASSERT_EQ(Run(Settings(output), {5, 52428800}), 1);
    ASSERT_EQ(fileCount, 3u);
    EXPECT_EQ(NamesIn(out.Path()), SetNames(output));
    for (const std::string& old : longer) {
        EXPECT_FALSE(platform::PathExists(old)) << old;
    }

    const std::string before = ReadWholeFile(output);
    const std::vector<std::string> names = NamesIn(out.Path());
    EXPECT_EQ(Run(Settings(output), {5, SitemapGenerator::kHeader.size() + 10}), 0);
    EXPECT_EQ(ReadWholeFile(output), before);
    EXPECT_EQ(NamesIn(out.Path()), names);
}

// Something that is no regular file where a numbered file of the new set goes (a tag fixed for the
// test; a run picks one no name in the folder carries): the run fails naming that file, and every
// file of the old set keeps its bytes. The same at an old set's name is left alone and the run
// goes on.
TEST_F(OutputSetTest, ASpecialFileAtANumberedPathFailsTheRunNamingThatPath) {
    const std::string output = out / "sitemap.xml";
    const std::string target = out.AddFile("target.txt", "not a sitemap");
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        const char* kind;
    };
    const Case cases[] = {
        {"folder", [](const std::string& path) { platform::CreateFolder(path); }, "a folder"},
        {"FIFO", [](const std::string& path) { ::mkfifo(path.c_str(), 0644); }, "a FIFO"},
        {"link", [&](const std::string& path) { ::symlink(target.c_str(), path.c_str()); }, "a symbolic link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AddPages(6);
        sitemap::SitemapFileSet::SetRunTagForTesting("a1b2");
        ASSERT_EQ(Run(Settings(output), {4, 52428800}), 1);  // 7 entries: 2 files
        sitemap::SitemapFileSet::SetRunTagForTesting("c3d4");
        std::map<std::string, std::string> old;
        for (const std::string& name : SetNames(output)) {
            old[name] = ReadWholeFile(out / name);
        }
        AddPages(4, 6);  // 11 entries: 3 files
        for (const int number : {1, 3}) {
            const std::string special = out / ("sitemap-c3d4-" + std::to_string(number) + ".xml");
            c.make(special);
            SitemapGenerator generator;
            generator.SetSplitLimits({4, 52428800});
            EXPECT_EQ(generator.Generate(Settings(output)), 0);
            EXPECT_EQ(generator.Result().failure, sitemap::RunFailure::kOutputNotRegularFile);
            EXPECT_EQ(generator.Result().failedPath, special);
            EXPECT_EQ(generator.Result().notRegularKind, c.kind);
            for (const auto& [name, text] : old) {
                EXPECT_EQ(ReadWholeFile(out / name), text) << name;
            }
            EXPECT_EQ(ReadWholeFile(target), "not a sitemap");
            EXPECT_TRUE(Strays(out.Path()).empty());
            std::filesystem::remove(special);
        }
        // At a name of the old set: the run writes its set beside it and leaves it alone.
        const std::string listed = ListedFiles(output).back();
        std::filesystem::remove(listed);
        c.make(listed);
        sitemap::SitemapFileSet::SetRunTagForTesting("");
        ASSERT_EQ(Run(Settings(output), {4, 52428800}), 1);
        EXPECT_EQ(SetLocations(output).size(), 11u);
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(listed)));
        EXPECT_EQ(ReadWholeFile(target), "not a sitemap");
        std::filesystem::remove_all(listed);
        std::filesystem::remove_all(site.Path());
        std::filesystem::create_directory(site.Path());
    }
    // At the lock's path: the run stops before anything else, naming it; nothing is written through.
    const std::string lock = out / ".sitemap.xml.lock";
    ASSERT_EQ(::symlink(target.c_str(), lock.c_str()), 0);
    const std::string before = ReadWholeFile(output);
    SitemapGenerator generator;
    EXPECT_EQ(generator.Generate(Settings(output)), 0);
    EXPECT_EQ(generator.Result().failure, sitemap::RunFailure::kOutputNotRegularFile);
    EXPECT_EQ(generator.Result().failedPath, lock);
    EXPECT_EQ(generator.Result().notRegularKind, "a symbolic link");
    EXPECT_EQ(ReadWholeFile(target), "not a sitemap");
    EXPECT_EQ(ReadWholeFile(output), before);
}

TEST_F(OutputSetTest, GzipCompressesEveryFileAndSplitsOnTheUncompressedBytes) {
    AddPages(10);
    const std::string plain = out / "plain.xml";
    ASSERT_EQ(Run(Settings(plain)), 1);
    ASSERT_EQ(Run(Settings(out / "split.xml"), {4, 52428800}), 1);
    const std::vector<std::string> plainFiles = ListedFiles(out / "split.xml");

    sitemap::SitemapSettings settings = Settings(out / "one.xml");
    settings.output.gzip = true;
    ASSERT_EQ(Run(settings), 1);
    EXPECT_FALSE(platform::PathExists(out / "one.xml"));
    EXPECT_EQ(ReadWholeFile(out / "one.xml.gz").substr(0, 2), "\x1f\x8b");
    EXPECT_EQ(Gunzip(out / "one.xml.gz"), ReadWholeFile(plain));

    std::vector<std::string> plainTexts;
    for (const std::string& file : plainFiles) {
        plainTexts.push_back(ReadWholeFile(file));
    }
    settings.sitemapPath = out / "split.xml";
    ASSERT_EQ(Run(settings, {4, 52428800}), 1);
    ASSERT_EQ(fileCount, 3u);
    const std::vector<std::string> files = ListedFiles(out / "split.xml.gz");
    ASSERT_EQ(files.size(), 3u);
    for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_TRUE(files[i].ends_with("-" + std::to_string(i + 1) + ".xml.gz")) << files[i];
        EXPECT_EQ(ReadWholeFile(files[i]).substr(0, 2), "\x1f\x8b");
        EXPECT_EQ(Gunzip(files[i]), plainTexts[i]) << files[i];
    }
    // The plain set of the same output went with the switch.
    EXPECT_FALSE(platform::PathExists(out / "split.xml"));
    for (const std::string& file : plainFiles) {
        EXPECT_FALSE(platform::PathExists(file)) << file;
    }

    settings.output.sitemapAddress = "https://cdn.example.org/maps/split.xml.gz";
    ASSERT_EQ(Run(settings, {4, 52428800}), 1);
    EXPECT_EQ(addressKnown, 1);
    const std::string first = ListedFiles(out / "split.xml.gz").front();
    EXPECT_EQ(Locations(Gunzip(out / "split.xml.gz")).front(),
              "https://cdn.example.org/maps/" + first.substr(first.rfind('/') + 1));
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
    sitemap::SitemapFileSet::SetRunTagForTesting("e5f6");
    platform::CreateFolder(out / "sitemap-e5f6-2.xml");  // the run fails at its second file
    EXPECT_EQ(Run(settings, {2, 52428800}), 0);
    sitemap::SitemapFileSet::SetRunTagForTesting("");
    EXPECT_EQ(RecordRows(out / "dates.sqlite"), recordBefore);

    ::unlink((site / "new.html").c_str());
    ASSERT_EQ(Run(settings), 1);
    EXPECT_EQ(contentsRead, 2u);
    dates = LastmodByLocation(ReadWholeFile(out / "sitemap.xml"));
    EXPECT_EQ(dates[std::string(kAddress) + "same.html"], "2001-09-09T01:46:40+00:00");
    EXPECT_EQ(dates[std::string(kAddress) + "edited.html"], "2020-09-13T12:26:40+00:00");
    EXPECT_NE(RecordRows(out / "dates.sqlite"), recordBefore);

    // Another run holding the record: this one waits as for another run of its output, then
    // fails and writes nothing.
    sitemap::ContentDates other;
    ASSERT_EQ(other.Open(out / "dates.sqlite"), 1);
    const std::string written = ReadWholeFile(out / "sitemap.xml");
    WriteWholeFile(edited, "third");
    platform::OutputLock::SetDefaultWait(std::chrono::milliseconds(300));
    SitemapGenerator generator;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(generator.Generate(settings), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    platform::OutputLock::SetDefaultWait(std::chrono::seconds(30));
    EXPECT_EQ(generator.Result().failure, sitemap::RunFailure::kContentDatesFailed);
    EXPECT_EQ(generator.Result().contentDatesProblem,
              "in use by another run (gave up after 300 ms of waiting; try again when that run is over)");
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

namespace kill_drill {

using Step = sitemap::SitemapFileSet::Step;

Step g_step = Step::kRenameIndex;
int g_occurrence = 0;
int g_stepsSeen = 0;

// The n-th time the run reaches the step, it dies there as under kill -9.
bool DieAtTheStep(Step step) {
    if (step == g_step && ++g_stepsSeen == g_occurrence) {
        ::_exit(3);
    }
    return true;
}

// A run in a child process that dies at the n-th `step`; false when it ended before getting there.
bool RunKilledAt(const sitemap::SitemapSettings& settings, SplitLimits limits, Step step, int occurrence) {
    const pid_t child = ::fork();
    if (child == 0) {
        g_step = step;
        g_occurrence = occurrence;
        sitemap::SitemapFileSet::SetStepHook(DieAtTheStep);
        SitemapGenerator generator;
        generator.SetSplitLimits(limits);
        ::_exit(generator.Generate(settings) == 1 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 3;
}

}  // namespace kill_drill

// A run killed at each rename and each removal of a switch leaves the old set or the new one whole
// (every file its index lists is there, and together they list the whole site); the next run
// leaves the new set and nothing else.
TEST_F(OutputSetTest, ARunKilledAtAnyStepOfTheSwitchLeavesAWholeSetAndTheNextRunCleansUp) {
    using kill_drill::Step;
    AddPages(10);  // 11 entries; the new runs add a page
    const std::string output = out / "sitemap.xml";
    struct Case {
        const char* name;
        SplitLimits before;
        SplitLimits after;
    };
    const Case cases[] = {
        {"3 files to 2", {4, 52428800}, {6, 52428800}},
        {"3 files to one", {4, 52428800}, {}},
        {"one file to 3", {}, {5, 52428800}},
    };
    const auto withoutTemporary = [](std::vector<std::string> names) {
        std::erase_if(names, [](const std::string& name) { return name.ends_with(".tmp"); });
        return names;
    };
    int killed = 0;
    for (const Case& c : cases) {
        for (const Step step : {Step::kRenameNumbered, Step::kRenameIndex, Step::kRemove}) {
            for (int occurrence = 1; occurrence <= 6; ++occurrence) {
                SCOPED_TRACE(testing::Message() << c.name << ", step " << static_cast<int>(step) << " #" << occurrence);
                std::filesystem::remove_all(out.Path());
                std::filesystem::create_directory(out.Path());
                std::filesystem::remove(site / "p999.html");
                ASSERT_EQ(Run(Settings(output), c.before), 1);
                const std::vector<std::string> before = SetLocations(output);
                site.AddFile("p999.html");
                if (!kill_drill::RunKilledAt(Settings(output), c.after, step, occurrence)) {
                    break;  // the run got through: no further step of this kind
                }
                ++killed;
                const std::vector<std::string> left = SetLocations(output);
                EXPECT_TRUE(left == before || left.size() == before.size() + 1) << left.size();
                EXPECT_TRUE(std::none_of(left.begin(), left.end(),
                                         [](const std::string& location) { return location.starts_with("MISSING"); }));
                ASSERT_EQ(Run(Settings(output), c.after), 1);
                EXPECT_EQ(SetLocations(output).size(), before.size() + 1);
                EXPECT_EQ(withoutTemporary(NamesIn(out.Path())), SetNames(output));
            }
        }
    }
    // Renames of numbered files, of the index, removals: 2 + 1 + 3 where 3 files become 2,
    // 0 + 1 + 3 where they become one, 3 + 1 + 0 where one file becomes 3.
    EXPECT_EQ(killed, 14);
}

namespace lock_drill {

int g_signal = -1;

// Tells the parent that the run holds the lock, at the moment its set is about to switch, and
// keeps it a while.
bool PauseAtTheSwitch(sitemap::SitemapFileSet::Step step) {
    if (step == sitemap::SitemapFileSet::Step::kRenameIndex) {
        const char byte = 1;
        (void)!::write(g_signal, &byte, 1);
        ::usleep(700 * 1000);
    }
    return true;
}

}  // namespace lock_drill

// A second run on the same output waits for the first; one that may not wait that long gives up,
// naming the holder, and changes nothing. The set left is always one run's whole set.
TEST_F(OutputSetTest, ASecondRunOnTheSameOutputWaitsForTheFirst) {
    AddPages(10);
    const std::string output = out / "sitemap.xml";
    ASSERT_EQ(Run(Settings(output), {4, 52428800}), 1);
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        lock_drill::g_signal = pipe[1];
        sitemap::SitemapFileSet::SetStepHook(lock_drill::PauseAtTheSwitch);
        SitemapGenerator generator;
        generator.SetSplitLimits({3, 52428800});  // 4 files
        ::_exit(generator.Generate(Settings(output)) == 1 ? 0 : 1);
    }
    char byte = 0;
    ASSERT_EQ(::read(pipe[0], &byte, 1), 1);  // the child holds the lock, its new files in place
    ::close(pipe[0]);
    ::close(pipe[1]);

    const std::map<std::string, std::string> during = [&] {
        std::map<std::string, std::string> texts;
        for (const std::string& name : SetNames(output)) {
            texts[name] = ReadWholeFile(out / name);
        }
        return texts;
    }();
    platform::OutputLock::SetDefaultWait(std::chrono::milliseconds(100));
    SitemapGenerator impatient;
    impatient.SetSplitLimits({5, 52428800});
    EXPECT_EQ(impatient.Generate(Settings(output)), 0);
    EXPECT_EQ(impatient.Result().failure, sitemap::RunFailure::kOutputBusy);
    EXPECT_EQ(impatient.Result().lockHolder, child);
    EXPECT_EQ(impatient.Result().failedPath, out / ".sitemap.xml.lock");
    for (const auto& [name, text] : during) {
        EXPECT_EQ(ReadWholeFile(out / name), text) << name;
    }

    platform::OutputLock::SetDefaultWait(std::chrono::seconds(10));
    ASSERT_EQ(Run(Settings(output), {5, 52428800}), 1);  // waits for the child, then writes 3 files
    platform::OutputLock::SetDefaultWait(std::chrono::seconds(30));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ListedFiles(output).size(), 3u);
    EXPECT_EQ(SetLocations(output).size(), 11u);
    EXPECT_EQ(NamesIn(out.Path()), SetNames(output));  // the child's set went, and so did the lock file
}

// With the output inside the site, across runs that split, compress, stop compressing and stop
// splitting, no file of any set, nor the lock, is ever an entry; each switch removes the sets of
// the other form. A numbered file an earlier version left is ours and goes; a sitemap that merely
// looks numbered ("news" is no run tag) and any other file stay and are listed.
TEST_F(OutputSetTest, OwnOutputsAreNeverListedAcrossSplitsAndGzipSwitches) {
    AddPages(5);
    site.AddFile("sitemap-7.xml", std::string(SitemapGenerator::kHeader) + std::string(SitemapGenerator::kFooter));
    site.AddFile("sitemap-news-1.xml", "<?xml version=\"1.0\"?>\n<urlset></urlset>");
    // A sitemap under a numbered name that no index listed and this program did not write: no
    // entry, but never removed.
    site.AddFile("sitemap-3.xml", "<?xml version=\"1.0\"?>\n<urlset></urlset>");
    std::vector<std::string> expected = {kAddress, std::string(kAddress) + "sitemap-news-1.xml"};
    for (int i = 0; i < 5; ++i) {
        expected.push_back(std::string(kAddress) + "p" + std::to_string(100 + i) + ".html");
    }
    std::sort(expected.begin(), expected.end());
    struct Case {
        bool gzip;
        SplitLimits limits;
    };
    const Case cases[] = {
        {false, {3, 52428800}}, {false, {3, 52428800}}, {true, {3, 52428800}}, {false, {}}, {true, {}},
        {false, {4, 52428800}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "gzip " << c.gzip << ", " << c.limits.maxUrls << " per file");
        sitemap::SitemapSettings settings = Settings(site / "sitemap.xml");
        settings.output.gzip = c.gzip;
        ASSERT_EQ(Run(settings, c.limits), 1);
        const std::string output = site / (c.gzip ? "sitemap.xml.gz" : "sitemap.xml");
        std::vector<std::string> listed = SetLocations(output);
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, expected);
        std::vector<std::string> names = SetNames(output);
        for (const char* name :
             {"p100.html", "p101.html", "p102.html", "p103.html", "p104.html", "sitemap-3.xml", "sitemap-news-1.xml"}) {
            names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(NamesIn(site.Path()), names);
        std::vector<std::string> files = ListedFiles(output);
        files.push_back(output);
        if (!c.gzip) {
            EXPECT_TRUE(
                ValidAgainstSchema(files.size() > 1 ? "siteindex-0.9.xsd" : "sitemap-0.9.xsd", {output}, scratch));
        }
    }

    // A file of the other form that is no sitemap is not ours: it stays, is listed, and is warned about.
    WriteWholeFile(site / "sitemap.xml.gz", "not a sitemap");
    SitemapGenerator generator;
    ASSERT_EQ(generator.Generate(Settings(site / "sitemap.xml")), 1);
    EXPECT_EQ(generator.Result().keptOtherForm, site / "sitemap.xml.gz");
    EXPECT_EQ(ReadWholeFile(site / "sitemap.xml.gz"), "not a sitemap");
    EXPECT_EQ(Locations(ReadWholeFile(site / "sitemap.xml")).size(), expected.size() + 1);
}

// Dated entries date their file in the index: the newest of its entries' lastmods. A run's one
// lastmod dates every file.
TEST_F(OutputSetTest, EachFileOfAnIndexCarriesTheNewestLastmodOfItsEntries) {
    const std::time_t times[] = {1100000000, 1300000000, 1200000000, 1600000000, 1500000000, 1400000000};
    for (int i = 0; i < 6; ++i) {
        SetModificationTime(site.AddFile("p" + std::to_string(100 + i) + ".html"), times[i]);
    }
    SetModificationTime(site.Path(), 1000000000);
    const std::string output = out / "sitemap.xml";
    sitemap::SitemapSettings settings = Settings(output);
    settings.selection.sorted = true;  // root, p100 ... p105: files of 3, 3 and 1 entries
    settings.output.lastmodFromFiles = true;
    ASSERT_EQ(Run(settings, {3, 52428800}), 1);
    const std::string index = ReadWholeFile(output);
    const auto lastmods = [](const std::string& text) {
        std::vector<std::string> found;
        for (std::size_t at = text.find("<lastmod>"); at != std::string::npos; at = text.find("<lastmod>", at + 1)) {
            found.push_back(text.substr(at + 9, text.find("</lastmod>", at) - at - 9));
        }
        return found;
    };
    EXPECT_EQ(lastmods(index), (std::vector<std::string>{"2011-03-13T07:06:40+00:00", "2020-09-13T12:26:40+00:00",
                                                         "2014-05-13T16:53:20+00:00"}));
    EXPECT_TRUE(ValidAgainstSchema("siteindex-0.9.xsd", {output}, scratch));

    settings.output.lastmodFromFiles = false;
    settings.lastmod = "2012-05-17T14:03:09+05:30";
    ASSERT_EQ(Run(settings, {3, 52428800}), 1);
    EXPECT_EQ(lastmods(ReadWholeFile(output)), std::vector<std::string>(3, "2012-05-17T14:03:09+05:30"));
    settings.lastmod.clear();
    ASSERT_EQ(Run(settings, {3, 52428800}), 1);
    EXPECT_TRUE(lastmods(ReadWholeFile(output)).empty());
}

}  // namespace
