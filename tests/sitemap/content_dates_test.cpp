// The content-date record: which date each file gets, what is read, and what a run leaves behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/output_lock.h"
#include "sitemap/content_dates.h"
#include "support/temp_folder.h"

namespace {

using sitemap::ContentDates;
using testing_support::ReadWholeFile;
using testing_support::TempFolder;
using testing_support::WriteWholeFile;

constexpr std::int64_t kDay = 86400;
constexpr std::int64_t kT1 = 1300000000;  // 2011
constexpr std::int64_t kT2 = kT1 + 30 * kDay;
constexpr std::int64_t kT3 = kT2 + 30 * kDay;

class ContentDatesTest : public ::testing::Test {
protected:
    // Writes a file of the site and sets its modification time.
    void Put(const std::string& relative, const std::string& content, std::int64_t mtime) {
        site.AddFile(relative, content);
        Touch(relative, mtime);
    }

    void Touch(const std::string& relative, std::int64_t mtime) {
        const timespec times[2] = {{mtime, 0}, {mtime, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (site / relative).c_str(), times, 0), 0);
    }

    // One run over the listed files as a generation run does it; the dates it gave. Every
    // content opened is counted in `opens`.
    std::map<std::string, std::int64_t> Run(const std::vector<std::string>& listed, bool success = true,
                                            int expectedPerFile = 1) {
        std::map<std::string, std::int64_t> dates;
        ContentDates record;
        EXPECT_EQ(record.Open(database), 1);
        for (const std::string& relative : listed) {
            const std::string path = site / relative;
            struct stat status {};
            EXPECT_EQ(::stat(path.c_str(), &status), 0) << relative;
            const auto open = [this, path] {
                ++opens;
                return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            };
            std::int64_t date = -1;
            EXPECT_EQ(record.DateFor(relative, status.st_size, status.st_mtime, open, date), expectedPerFile)
                << relative;
            dates[relative] = date;
        }
        EXPECT_EQ(record.Commit(success), 1);
        return dates;
    }

    // Every row of the record as text, to compare records.
    std::string Dump() const {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        std::string rows;
        sqlite3_exec(
            db, "SELECT path, size, mtime, hex(hash), changed FROM content_dates ORDER BY path",
            [](void* out, int columns, char** values, char**) {
                for (int i = 0; i < columns; ++i) {
                    *static_cast<std::string*>(out) += std::string(values[i] ? values[i] : "NULL") + "|";
                }
                *static_cast<std::string*>(out) += "\n";
                return 0;
            },
            &rows, nullptr);
        sqlite3_close(db);
        return rows;
    }

    TempFolder site;
    TempFolder data;
    std::string database = data / "example_org.dates.sqlite";
    int opens = 0;
};

TEST_F(ContentDatesTest, NewFilesStartAtTheirTimeAndASecondRunReadsNothing) {
    Put("index.html", "home", kT1);
    Put("news/a.html", "a", kT2);
    EXPECT_EQ(Run({"index.html", "news/a.html"}),
              (std::map<std::string, std::int64_t>{{"index.html", kT1}, {"news/a.html", kT2}}));
    EXPECT_EQ(opens, 2);
    const std::string recordBytes = ReadWholeFile(database);
    opens = 0;
    EXPECT_EQ(Run({"index.html", "news/a.html"}),
              (std::map<std::string, std::int64_t>{{"index.html", kT1}, {"news/a.html", kT2}}));
    EXPECT_EQ(opens, 0) << "nothing changed: no content is read";
    EXPECT_EQ(ReadWholeFile(database), recordBytes) << "nothing changed: nothing written";
}

TEST_F(ContentDatesTest, UnchangedContentWithANewTimeKeepsItsDate) {
    Put("a.html", "same bytes", kT1);
    Run({"a.html"});
    Touch("a.html", kT3);  // a fresh checkout
    opens = 0;
    EXPECT_EQ(Run({"a.html"})["a.html"], kT1);
    EXPECT_EQ(opens, 1);
    // The new time is recorded, so the next run need not read it again.
    opens = 0;
    EXPECT_EQ(Run({"a.html"})["a.html"], kT1);
    EXPECT_EQ(opens, 0);
}

TEST_F(ContentDatesTest, ChangedContentTakesItsNewTime) {
    Put("same-size.html", "version 1", kT1);
    Put("grown.html", "v1", kT1);
    Run({"same-size.html", "grown.html"});
    Put("same-size.html", "version 2", kT2);
    Put("grown.html", "version 2", kT3);
    const auto dates = Run({"same-size.html", "grown.html"});
    EXPECT_EQ(dates.at("same-size.html"), kT2);
    EXPECT_EQ(dates.at("grown.html"), kT3);
    // And that date stays when the time moves later without a change.
    Touch("same-size.html", kT3);
    EXPECT_EQ(Run({"same-size.html"})["same-size.html"], kT2);
}

TEST_F(ContentDatesTest, WholeContentOfALargeFileIsHashed) {
    // Many read buffers long, differing only in the last byte.
    std::string content(3 * 1024 * 1024 + 17, 'x');
    Put("big.bin", content, kT1);
    Run({"big.bin"});
    content.back() = 'y';
    Put("big.bin", content, kT2);
    EXPECT_EQ(Run({"big.bin"})["big.bin"], kT2);
}

TEST_F(ContentDatesTest, FilesNoLongerListedLeaveTheRecord) {
    Put("kept.html", "k", kT1);
    Put("gone.html", "g", kT1);
    Put("new.html", "n", kT2);
    Run({"kept.html", "gone.html"});
    // As many files listed as before, one of them new: gone.html still goes.
    Run({"kept.html", "new.html"});
    EXPECT_EQ(Dump().find("gone.html|"), std::string::npos);
    // A file asked twice counts once: new.html goes although two files were asked for.
    Run({"kept.html", "kept.html"});
    const std::string rows = Dump();
    EXPECT_NE(rows.find("kept.html|"), std::string::npos);
    EXPECT_EQ(rows.find("new.html|"), std::string::npos);
    // Back with the same bytes at a later time: a new file again, so it starts at that time.
    Touch("gone.html", kT3);
    EXPECT_EQ(Run({"kept.html", "gone.html"})["gone.html"], kT3);
}

// The record is read a folder at a time as the walk goes: what goes is what the walk left behind,
// at every depth, whether or not the walk entered the folder, and whatever the names sort like.
TEST_F(ContentDatesTest, FilesNoLongerListedLeaveTheRecordAtEveryDepth) {
    const std::vector<std::string> first = {"top.html",   "a/x.html",         "a/old.html",
                                            "a/b/y.html", "a/b/c/d/e/v.html", "a/b/c/z.html",
                                            "a/b.html",   "a/b0/q.html",      "gone/deep/w.html"};
    for (const std::string& file : first) {
        Put(file, file, kT1);
    }
    Run(first);
    for (const std::string& file : first) {
        ASSERT_NE(Dump().find(file + "|"), std::string::npos) << file;
    }
    // a/b/ is entered only on the way to a/b/c/; a/b/c/d/ not at all; gone/ not at all.
    const std::vector<std::string> second = {"a/b0/q.html", "a/x.html", "a/b/c/z.html", "a/b.html", "top.html"};
    Run(second);
    std::string expected;
    for (const char* file : {"a/b.html", "a/b/c/z.html", "a/b0/q.html", "a/x.html", "top.html"}) {
        expected += std::string(file) + "|";
    }
    std::string kept;
    const std::string rows = Dump();
    for (std::size_t start = 0; start < rows.size(); start = rows.find('\n', start) + 1) {
        kept += rows.substr(start, rows.find('|', start) + 1 - start);
    }
    EXPECT_EQ(kept, expected);
    // A run that lists nothing leaves nothing.
    Run({});
    EXPECT_EQ(Dump(), "");
}

TEST_F(ContentDatesTest, FailedOrCancelledRunLeavesTheRecordAsItWas) {
    Put("a.html", "a", kT1);
    Put("b.html", "b", kT1);
    Run({"a.html", "b.html"});
    const std::string before = Dump();

    Put("a.html", "changed", kT2);
    Put("c.html", "new", kT2);
    Run({"a.html", "c.html"}, /*success=*/false);
    EXPECT_EQ(Dump(), before);
    {
        // Cancelled: the record object goes without a Commit.
        ContentDates record;
        ASSERT_EQ(record.Open(database), 1);
        std::int64_t date = 0;
        EXPECT_EQ(record.DateFor(
                      "c.html", 3, kT2, [this] { return ::open((site / "c.html").c_str(), O_RDONLY); }, date),
                  1);
    }
    EXPECT_EQ(Dump(), before);
    // The next successful run still knows b and a's old content.
    const auto dates = Run({"a.html", "b.html", "c.html"});
    EXPECT_EQ(dates.at("a.html"), kT2);
    EXPECT_EQ(dates.at("b.html"), kT1);
}

TEST_F(ContentDatesTest, UnreadableContentKeepsTheRecordedDateAndIsTriedAgain) {
    Put("a.html", "a", kT1);
    Run({"a.html"});
    Touch("a.html", kT2);
    ContentDates record;
    ASSERT_EQ(record.Open(database), 1);
    std::int64_t date = 0;
    const auto cannotOpen = [this] {
        ++opens;
        return -1;
    };
    EXPECT_EQ(record.DateFor("a.html", 1, kT2, cannotOpen, date), 0);
    EXPECT_EQ(date, kT1);
    EXPECT_EQ(record.DateFor("new.html", 1, kT3, cannotOpen, date), 0);
    EXPECT_EQ(date, kT3);
    EXPECT_EQ(record.Commit(true), 1);
    const std::string rows = Dump();
    EXPECT_NE(rows.find("a.html|1|" + std::to_string(kT1) + "|"), std::string::npos) << rows;
    EXPECT_EQ(rows.find("new.html"), std::string::npos) << rows;
    opens = 0;
    EXPECT_EQ(Run({"a.html"})["a.html"], kT1);
    EXPECT_EQ(opens, 1);
}

// A run as the walk does it: each file named in its open folder, which is closed right after the
// file was asked for; its contents hashed beside it by `threads` threads. The dates it gave.
std::map<std::string, std::int64_t> RunInFolders(const std::string& database, const TempFolder& site,
                                                 const std::vector<std::string>& listed, unsigned threads,
                                                 bool commit = true, std::uint64_t* contentsRead = nullptr) {
    std::map<std::string, std::int64_t> dates;
    ContentDates record;
    record.SetHashThreads(threads);
    EXPECT_EQ(record.Open(database), 1);
    for (const std::string& relative : listed) {
        const std::size_t slash = relative.rfind('/');
        const std::string folder = slash == std::string::npos ? site.Path() : site / relative.substr(0, slash);
        const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        EXPECT_GE(folderFd, 0) << folder;
        const std::string name = relative.substr(slash + 1);
        struct stat status {};
        ::fstatat(folderFd, name.c_str(), &status, 0);  // a file gone since its listing keeps zeros
        std::int64_t date = -1;
        // Unreadable: 0 when read where asked, 1 when it is read beside (found unreadable later).
        EXPECT_NE(record.DateFor(relative, status.st_size, status.st_mtime, folderFd, name.c_str(), date), -1)
            << relative;
        ::close(folderFd);
        dates[relative] = date;
    }
    EXPECT_EQ(record.Commit(commit), 1);
    if (contentsRead != nullptr) {
        *contentsRead = record.ContentsRead();
    }
    return dates;
}

// The first line where two records' dumps differ, "" when they are the same.
std::string FirstDifference(const std::string& a, const std::string& b) {
    std::size_t line = 0;
    while (line < a.size() && line < b.size() &&
           a.compare(line, a.find('\n', line) - line + 1, b, line, b.find('\n', line) - line + 1) == 0) {
        line = a.find('\n', line) + 1;
    }
    return a.size() == b.size() && line == a.size() ? std::string()
                                                    : a.substr(line, 200) + " <> " + b.substr(line, 200);
}

// The hash of `content` as the record's dump shows it; with `isHash`, `content` is a hash already.
std::string HashHex(const std::string& content, bool isHash = false) {
    XXH128_canonical_t canonical;
    XXH128_canonicalFromHash(&canonical, XXH3_128bits(content.data(), content.size()));
    if (isHash) {
        std::memcpy(canonical.digest, content.data(), sizeof canonical.digest);
    }
    std::string hex;
    for (const unsigned char byte : canonical.digest) {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
    }
    return hex;
}

// Contents hashed beside the walk give the record that hashing each file on its own gives, in
// every folder and at every size around the read buffer's; a file that vanished after its listing
// and a folder listed as a file (it opens, but cannot be read) get no row and keep their time.
TEST_F(ContentDatesTest, ContentsHashedBesideTheWalkGiveTheSameRecord) {
    constexpr std::size_t kRead = sitemap::ContentHasher::kReadSize;
    std::map<std::string, std::string> contents;
    for (int i = 0; i < 3 * static_cast<int>(ContentDates::kHashQueueCapacity); ++i) {
        const std::string relative =
            (i % 3 == 0 ? std::string() : "f" + std::to_string(i % 7) + "/g/") + "p" + std::to_string(i) + ".html";
        contents[relative] = std::string(static_cast<std::size_t>(i % 50), static_cast<char>('a' + i % 26));
    }
    for (const std::size_t size : {std::size_t{0}, kRead - 1, kRead, kRead + 1, 3 * kRead + 5}) {
        std::string content(size, 'z');
        if (size > 0) {
            content.back() = 'q';
        }
        contents["big/" + std::to_string(size) + ".bin"] = content;
    }
    std::vector<std::string> listed;
    std::string expected;
    for (const auto& [relative, content] : contents) {
        Put(relative, content, kT1 + static_cast<std::int64_t>(listed.size()));
        listed.push_back(relative);
        expected += relative + "|" + std::to_string(content.size()) + "|" + std::to_string(kT1 + listed.size() - 1) +
                    "|" + HashHex(content) + "|" + std::to_string(kT1 + listed.size() - 1) + "|\n";
    }
    site.AddFolder("f1/g/folder.html");
    Touch("f1/g/folder.html", kT2);
    listed.push_back("f1/g/folder.html");
    listed.push_back("f2/g/vanished.html");
    // A folder's files in the order of its listing, one folder after the other.
    std::shuffle(listed.begin(), listed.end(), std::mt19937(7));
    std::stable_sort(listed.begin(), listed.end(), [](const std::string& a, const std::string& b) {
        return a.substr(0, a.rfind('/') + 1) < b.substr(0, b.rfind('/') + 1);
    });
    for (const unsigned threads : {0U, 1U, 2U}) {
        SCOPED_TRACE(threads);
        std::filesystem::remove(database);
        std::uint64_t read = 0;
        const auto dates = RunInFolders(database, site, listed, threads, true, &read);
        EXPECT_EQ(FirstDifference(Dump(), expected), "");
        EXPECT_EQ(read, contents.size());
        EXPECT_EQ(dates.at("f1/g/folder.html"), kT2);
        EXPECT_EQ(dates.at("f2/g/vanished.html"), 0);
    }
}

// New files are hashed beside the walk, changed ones where they are asked for; the dates and the
// record are those of a run that reads each content itself. A run that fails or is cancelled
// while contents are still being read leaves the record as it was.
TEST_F(ContentDatesTest, ChangesAmongNewFilesHashedBesideTheWalk) {
    std::vector<std::string> listed;
    for (int i = 0; i < 300; ++i) {
        listed.push_back("d" + std::to_string(i / 60) + "/" + std::to_string(i) + ".html");
        Put(listed.back(), "v1 " + std::to_string(i), kT1);
    }
    RunInFolders(database, site, {listed.begin(), listed.begin() + 150}, 2);
    for (int i = 0; i < 150; i += 3) {
        Put(listed[i], i % 2 == 0 ? "v2 " + std::to_string(i) : "v1 " + std::to_string(i), kT3);
    }
    const std::string before = Dump();
    for (const unsigned threads : {0U, 2U}) {
        RunInFolders(database, site, listed, threads, /*commit=*/false);
        EXPECT_EQ(Dump(), before);
    }
    {
        ContentDates cancelled;
        cancelled.SetHashThreads(2);
        ASSERT_EQ(cancelled.Open(database), 1);
        std::int64_t date = 0;
        for (const std::string& relative : listed) {
            cancelled.DateFor(relative, 5, kT2, AT_FDCWD, (site / relative).c_str(), date);
        }
    }
    EXPECT_EQ(Dump(), before);
    std::string copy = data / "copy.sqlite";
    std::filesystem::copy_file(database, copy);
    const auto besides = RunInFolders(database, site, listed, 2);
    const auto here = RunInFolders(copy, site, listed, 0);
    EXPECT_EQ(besides, here);
    EXPECT_EQ(besides.at(listed[0]), kT3);  // changed
    EXPECT_EQ(besides.at(listed[3]), kT1);  // touched, same bytes
    EXPECT_EQ(besides.at(listed[299]), kT1);
    const std::string record = Dump();
    std::swap(database, copy);
    EXPECT_EQ(FirstDifference(Dump(), record), "");
}

// With no thread to hash them (none could be started), queued files are hashed by the one who
// takes them back, in the order they were added; a file that cannot be opened comes back unhashed.
TEST_F(ContentDatesTest, QueueWithoutThreadsIsHashedByWhoTakesItBack) {
    sitemap::ContentHashQueue queue(0, 4);
    sitemap::ContentHasher hasher;
    std::vector<std::string> taken;
    const auto takeOldest = [&] {
        sitemap::ContentHashQueue::File* file = queue.Oldest(true, hasher);
        ASSERT_NE(file, nullptr);
        const std::string content = file->path == "q3" ? std::string() : file->path + " content";
        taken.push_back(file->path + (file->hashed ? "" : " unread"));
        if (file->hashed) {
            EXPECT_EQ(HashHex(content), HashHex(std::string(file->hash.data(), file->hash.size()), true)) << file->path;
        }
        queue.RemoveOldest();
    };
    for (int i = 0; i < 10; ++i) {
        const std::string path = "q" + std::to_string(i);
        if (path != "q3") {
            Put(path, path + " content", kT1);
        }
        while (queue.Full()) {
            takeOldest();
        }
        sitemap::ContentHashQueue::File& next = queue.Next();
        next.path = path;
        next.name = site / path;
        next.size = static_cast<std::int64_t>(path.size() + 8);
        queue.Add(false);
        EXPECT_EQ(queue.Oldest(false, hasher), nullptr) << "not hashed until taken back";
    }
    while (taken.size() < 10) {
        takeOldest();
    }
    EXPECT_EQ(queue.Oldest(true, hasher), nullptr);
    EXPECT_EQ(taken, (std::vector<std::string>{"q0", "q1", "q2", "q3 unread", "q4", "q5", "q6", "q7", "q8", "q9"}));
}

// Many files through a small queue with threads: each comes back once, in the order added, with the
// hash of its own content, whoever hashed it (a thread, or the taker while a thread hashes the
// oldest); a slot is filled again only once its file was taken back.
TEST_F(ContentDatesTest, QueueWithThreadsGivesEachFileBackOnceInOrder) {
    constexpr int kFiles = 300;
    for (int i = 0; i < kFiles; ++i) {
        Put("f" + std::to_string(i), std::string(static_cast<std::size_t>(i % 40), static_cast<char>('a' + i % 26)),
            kT1);
    }
    for (const unsigned threads : {1U, 3U}) {
        SCOPED_TRACE(threads);
        sitemap::ContentHashQueue queue(threads, 4);
        sitemap::ContentHasher hasher;
        int next = 0;
        const auto takeOldest = [&](bool wait) {
            sitemap::ContentHashQueue::File* file = queue.Oldest(wait, hasher);
            if (file == nullptr) {
                return false;
            }
            EXPECT_EQ(file->path, "f" + std::to_string(next));
            EXPECT_TRUE(file->hashed) << file->path;
            const std::string content(static_cast<std::size_t>(next % 40), static_cast<char>('a' + next % 26));
            EXPECT_EQ(HashHex(content), HashHex(std::string(file->hash.data(), file->hash.size()), true)) << file->path;
            queue.RemoveOldest();
            ++next;
            return true;
        };
        for (int i = 0; i < kFiles; ++i) {
            while (queue.Full()) {
                takeOldest(true);
            }
            sitemap::ContentHashQueue::File& file = queue.Next();
            file.path = "f" + std::to_string(i);
            file.name = site / file.path;
            file.size = i % 40;
            queue.Add(false);
            while (takeOldest(false)) {
            }
        }
        while (takeOldest(true)) {
        }
        EXPECT_EQ(next, kFiles);
    }
}

// The names in a folder, in order.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A run that begins the record puts it in place whole when it is committed, and not at all when it
// fails, is cancelled or is killed (leaving at most its own unfinished file, which the next run
// that begins the record removes).
TEST_F(ContentDatesTest, ANewRecordIsPutInPlaceOnlyByACommittedRun) {
    Put("a.html", "a", kT1);
    Put("news/b.html", "b", kT2);
    const std::vector<std::string> listed = {"a.html", "news/b.html"};
    Run(listed, /*success=*/false);
    EXPECT_EQ(Names(data.Path()), std::vector<std::string>{});
    {
        ContentDates cancelled;
        ASSERT_EQ(cancelled.Open(database), 1);
        std::int64_t date = 0;
        EXPECT_EQ(cancelled.DateFor(
                      "a.html", 1, kT1, [this] { return ::open((site / "a.html").c_str(), O_RDONLY); }, date),
                  1);
    }
    EXPECT_EQ(Names(data.Path()), std::vector<std::string>{});

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ContentDates killed;
        killed.Open(database);
        for (const std::string& relative : listed) {
            std::int64_t date = 0;
            const std::string path = site / relative;
            killed.DateFor(
                relative, 1, kT1, [path] { return ::open(path.c_str(), O_RDONLY); }, date);
        }
        ::write(ready[1], "r", 1);
        ::pause();
        ::_exit(0);
    }
    char note = 0;
    ASSERT_EQ(::read(ready[0], &note, 1), 1);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    const std::vector<std::string> left = Names(data.Path());
    const std::string building = "example_org.dates.sqlite.new-";
    ASSERT_EQ(left.size(), 2u) << "the killed run's lock file and unfinished record";
    EXPECT_EQ(left[0], ".example_org.dates.sqlite.lock");
    EXPECT_TRUE(left[1].starts_with(building)) << left[1];

    EXPECT_EQ(Run(listed), (std::map<std::string, std::int64_t>{{"a.html", kT1}, {"news/b.html", kT2}}));
    EXPECT_EQ(Names(data.Path()), std::vector<std::string>{"example_org.dates.sqlite"});
    EXPECT_EQ(Dump(), "a.html|1|" + std::to_string(kT1) + "|" + HashHex("a") + "|" + std::to_string(kT1) +
                          "|\nnews/b.html|1|" + std::to_string(kT2) + "|" + HashHex("b") + "|" + std::to_string(kT2) +
                          "|\n");
}

// While one run begins the record, another waits for it as for a record in use: it gives up at the
// end of its wait, or goes on with the record the first one put in place.
TEST_F(ContentDatesTest, WhileOneRunBeginsTheRecordAnotherWaitsForIt) {
    Put("a.html", "a", kT1);
    const auto open = [this] {
        ++opens;
        return ::open((site / "a.html").c_str(), O_RDONLY);
    };
    ContentDates first;
    ASSERT_EQ(first.Open(database), 1);
    std::int64_t date = 0;
    ASSERT_EQ(first.DateFor("a.html", 1, kT1, open, date), 1);

    platform::OutputLock::SetDefaultWait(std::chrono::milliseconds(200));
    ContentDates second;
    EXPECT_EQ(second.Open(database), -1);
    EXPECT_EQ(second.Problem(),
              "in use by another run (gave up after 200 ms of waiting; try again when that run is over)");
    platform::OutputLock::SetDefaultWait(std::chrono::seconds(30));

    int opened = 0;
    std::thread waiting([&] { opened = second.Open(database); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(first.Commit(true), 1);
    waiting.join();
    ASSERT_EQ(opened, 1);
    opens = 0;
    EXPECT_EQ(second.DateFor("a.html", 1, kT1, open, date), 1);
    EXPECT_EQ(opens, 0) << "the first run's row is found";
    EXPECT_EQ(second.Commit(true), 1);
}

TEST_F(ContentDatesTest, RecordIsOneWalFileThatHoldsOneRowPerFile) {
    Put("a.html", "a", kT1);
    Run({"a.html"});
    Run({"a.html"});
    // Closed cleanly: the write-ahead log is folded back, one file to keep with the site.
    EXPECT_FALSE(std::filesystem::exists(database + "-wal"));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    std::string mode;
    sqlite3_exec(
        db, "PRAGMA journal_mode",
        [](void* out, int, char** values, char**) {
            *static_cast<std::string*>(out) = values[0];
            return 0;
        },
        &mode, nullptr);
    sqlite3_close(db);
    EXPECT_EQ(mode, "wal");
    // XXH3-128 of "a", high half first (xxHash's canonical form).
    EXPECT_EQ(Dump(), "a.html|1|" + std::to_string(kT1) + "|" + "A96FAF705AF16834E6C632B61E964E1F|" +
                          std::to_string(kT1) + "|\n");
}

TEST_F(ContentDatesTest, OpenFailures) {
    ContentDates record;
    EXPECT_EQ(record.Open(data / "missing/x.dates.sqlite"), 0);
    EXPECT_EQ(record.Open(""), 0);

    const std::string text = "not a database, and it must stay so\n";
    WriteWholeFile(data / "text.sqlite", text);
    EXPECT_EQ(record.Open(data / "text.sqlite"), -1);
    EXPECT_EQ(ReadWholeFile(data / "text.sqlite"), text);

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(std::string(data / "other.sqlite").c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "CREATE TABLE t(x)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    EXPECT_EQ(record.Open(data / "other.sqlite"), -1);

    std::int64_t date = 0;
    EXPECT_EQ(record.DateFor("a", 1, kT1, nullptr, date), -1);
    EXPECT_EQ(date, kT1);
    EXPECT_EQ(record.Commit(true), 0);
}

// What stands at the record's path, and what Open makes of it.
struct RecordCase {
    const char* name;
    // Makes the file at `path`; gives false when it cannot be made here (the case is skipped).
    bool (*make)(const std::string& path);
    bool pathIsOurs;
    int result;           // of Open
    const char* problem;  // how Problem() begins; "" for none
    bool movedAside;      // a damaged record of ours: kept aside, a new one begun
};

void PrintTo(const RecordCase& c, std::ostream* os) {
    *os << c.name;
}

// A record of ours with one row, closed cleanly.
void MakeRecord(const std::string& path) {
    TempFolder site;
    site.AddFile("a.html", "a");
    ContentDates record;
    ASSERT_EQ(record.Open(path), 1);
    std::int64_t date = 0;
    const std::string file = site / "a.html";
    ASSERT_EQ(record.DateFor(
                  "a.html", 1, kT1, [file] { return ::open(file.c_str(), O_RDONLY); }, date),
              1);
    ASSERT_EQ(record.Commit(true), 1);
}

bool ZeroBytes(const std::string& path) {
    WriteWholeFile(path, "");
    return true;
}
bool Truncated(const std::string& path) {
    MakeRecord(path);
    ::truncate(path.c_str(), 2000);  // its header and part of its first pages
    return true;
}
bool PagesGarbled(const std::string& path) {
    MakeRecord(path);
    std::string bytes = ReadWholeFile(path);
    for (std::size_t i = 100; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(i * 7);
    }
    WriteWholeFile(path, bytes);
    return true;
}
bool Garbage(const std::string& path) {
    WriteWholeFile(path, "not a database, and it must stay so\n");
    return true;
}
// Another program's database in WAL mode and one in the default journal mode: nothing of either
// may change, their journal mode included.
bool ForeignWal(const std::string& path) {
    sqlite3* other = nullptr;
    sqlite3_open(path.c_str(), &other);
    sqlite3_exec(other, "PRAGMA journal_mode=WAL; CREATE TABLE t(x); INSERT INTO t VALUES(1)", nullptr, nullptr,
                 nullptr);
    return sqlite3_close(other) == SQLITE_OK;
}
bool ForeignPlain(const std::string& path) {
    sqlite3* other = nullptr;
    sqlite3_open(path.c_str(), &other);
    sqlite3_exec(other, "PRAGMA application_id=1; CREATE TABLE content_dates(x)", nullptr, nullptr, nullptr);
    return sqlite3_close(other) == SQLITE_OK;
}
bool ForeignEmpty(const std::string& path) {
    sqlite3* other = nullptr;
    sqlite3_open(path.c_str(), &other);
    sqlite3_exec(other, "PRAGMA user_version=7", nullptr, nullptr, nullptr);
    return sqlite3_close(other) == SQLITE_OK;
}
bool Folder(const std::string& path) {
    testing_support::MakeFolders(path);
    return true;
}
bool Fifo(const std::string& path) {
    return ::mkfifo(path.c_str(), 0644) == 0;
}
bool LinkToRecord(const std::string& path) {
    MakeRecord(path + ".elsewhere");
    return ::symlink((path + ".elsewhere").c_str(), path.c_str()) == 0;
}
bool DanglingLink(const std::string& path) {
    return ::symlink((path + ".nowhere").c_str(), path.c_str()) == 0;
}
bool ReadOnly(const std::string& path) {
    MakeRecord(path);
    ::chmod(path.c_str(), 0444);
    return !testing_support::PermissionsAreBypassed();
}

class ContentDatesRecordTest : public ::testing::TestWithParam<RecordCase> {};

TEST_P(ContentDatesRecordTest, IsUsedRebuiltOrRefusedUntouched) {
    TempFolder data;
    const std::string path = data / "example_org.dates.sqlite";
    if (!GetParam().make(path)) {
        GTEST_SKIP() << "cannot be made here";
    }
    struct stat before {};
    ASSERT_EQ(::lstat(path.c_str(), &before), 0);
    const std::string bytes = S_ISREG(before.st_mode) ? ReadWholeFile(path) : "";
    ContentDates record;
    EXPECT_EQ(record.Open(path, GetParam().pathIsOurs), GetParam().result);
    EXPECT_TRUE(record.Problem().starts_with(GetParam().problem)) << record.Problem();
    if (GetParam().result == 1) {
        std::int64_t date = 0;
        EXPECT_EQ(record.DateFor(
                      "b.html", 1, kT2, [] { return ::open("/dev/null", O_RDONLY); }, date),
                  1);
        EXPECT_EQ(record.Commit(true), 1);
    }
    if (GetParam().movedAside) {
        ASSERT_FALSE(record.MovedAside().empty());
        EXPECT_TRUE(record.MovedAside().starts_with(path + ".damaged-")) << record.MovedAside();
        EXPECT_EQ(ReadWholeFile(record.MovedAside()), bytes) << "the damaged record is kept as it was";
    } else {
        EXPECT_EQ(record.MovedAside(), "");
    }
    if (GetParam().result != 1) {
        // Refused: whatever stands there is exactly as it was.
        struct stat after {};
        ASSERT_EQ(::lstat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        if (S_ISREG(before.st_mode)) {
            EXPECT_EQ(ReadWholeFile(path), bytes);
        }
        // Another program's database: not even its journal mode changed.
        EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ContentDatesRecordTest,
    ::testing::Values(
        RecordCase{"ZeroBytesBegunAsNew", ZeroBytes, false, 1, "", false},
        RecordCase{"TruncatedRecordMovedAsideAndRebuilt", Truncated, false, 1, "", true},
        RecordCase{"GarbledRecordMovedAsideAndRebuilt", PagesGarbled, false, 1, "", true},
        RecordCase{"GarbageAtAGivenPathRefused", Garbage, false, -1, "not a Vorlane dates record", false},
        RecordCase{"GarbageAtOurOwnPathMovedAside", Garbage, true, 1, "", true},
        RecordCase{"ForeignWalDatabaseRefused", ForeignWal, true, -1, "not a Vorlane dates record", false},
        RecordCase{"ForeignDatabaseWithOurTableNameRefused", ForeignPlain, false, -1, "not a Vorlane dates record",
                   false},
        RecordCase{"ForeignEmptyDatabaseRefused", ForeignEmpty, false, -1, "not a Vorlane dates record", false},
        RecordCase{"FolderRefused", Folder, true, -1, "is a folder", false},
        RecordCase{"FifoRefused", Fifo, true, -1, "is not a regular file", false},
        RecordCase{"LinkNotFollowed", LinkToRecord, false, -1, "is a symbolic link", false},
        RecordCase{"DanglingLinkNotFollowed", DanglingLink, true, -1, "is a symbolic link", false},
        RecordCase{"ReadOnlyRefused", ReadOnly, false, -1, "Permission denied", false}),
    [](const auto& info) { return std::string(info.param.name); });

// A record that another user owns and the runner may only read: refused with the reason.
int OpenAsNobody(const std::string& path) {
    ContentDates record;
    const int result = record.Open(path);
    return result == -1 && record.Problem().starts_with("Permission denied") ? 7 : result;
}

TEST(ContentDatesOwnerTest, ForeignOwnedOrReadOnlyRecordIsRefusedWithTheReason) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a record to another owner";
    }
    for (const bool runnersOwn : {false, true}) {
        SCOPED_TRACE(runnersOwn ? "the runner's own, read-only" : "root's, 0644");
        TempFolder data;
        const std::string path = data / "example_org.dates.sqlite";
        MakeRecord(path);
        ASSERT_EQ(::chmod(data.Path().c_str(), 0777), 0);
        if (runnersOwn) {
            ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
            ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
        }
        const std::string bytes = ReadWholeFile(path);
        EXPECT_EQ(testing_support::RunWithoutPrivileges(OpenAsNobody, path), 7);
        EXPECT_EQ(ReadWholeFile(path), bytes);
    }
}

TEST(ContentDatesFileNameTest, ProfileNameWithoutIniPlusDatesSqliteInOneFlatName) {
    EXPECT_EQ(sitemap::MakeContentDatesFileName("example_org.ini"), "example_org.dates.sqlite");
    EXPECT_EQ(sitemap::MakeContentDatesFileName("shop_example_co_uk/news.ini"),
              "shop_example_co_uk%2Fnews.dates.sqlite");
    EXPECT_EQ(sitemap::MakeContentDatesFileName("a_org/b/c%2F.ini"), "a_org%2Fb%2Fc%252F.dates.sqlite");
    EXPECT_EQ(sitemap::MakeContentDatesFileName(".ini"), ".dates.sqlite");
    EXPECT_EQ(sitemap::MakeContentDatesFileName("odd.INI"), "odd.INI.dates.sqlite");
    EXPECT_EQ(sitemap::MakeNestedContentDatesFileName("shop_example_co_uk/news.ini"),
              "shop_example_co_uk/news.dates.sqlite");
}

TEST(ContentDatesFileNameTest, ARecordAtTheOldPlaceIsMovedNotLost) {
    TempFolder data;
    const std::string oldPath = data.AddFolder("docs_example_org") + "/project.dates.sqlite";
    const std::string newPath = data / "docs_example_org%2Fproject.dates.sqlite";
    MakeRecord(oldPath);
    WriteWholeFile(oldPath + "-wal", "log");
    const std::string bytes = ReadWholeFile(oldPath);
    EXPECT_EQ(sitemap::MoveContentDatesRecord(oldPath, newPath), 1);
    EXPECT_EQ(ReadWholeFile(newPath), bytes);
    EXPECT_EQ(ReadWholeFile(newPath + "-wal"), "log");
    EXPECT_FALSE(std::filesystem::exists(oldPath));
    // Once moved, or with a record at the new place, nothing more moves.
    MakeRecord(oldPath);
    EXPECT_EQ(sitemap::MoveContentDatesRecord(oldPath, newPath), 0);
    EXPECT_TRUE(std::filesystem::exists(oldPath));
    EXPECT_EQ(ReadWholeFile(newPath), bytes);
}

}  // namespace
