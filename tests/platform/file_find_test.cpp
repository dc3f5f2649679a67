// The folder search: which entries it reports, with which paths, and what it refuses.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

#include "platform/file.h"
#include "platform/file_find.h"
#include "support/temp_folder.h"

namespace {

using testing_support::TempFolder;

struct Listed {
    std::string path;
    bool isDirectory;
    bool isDots;
    bool operator<(const Listed& other) const { return path < other.path; }
    bool operator==(const Listed& other) const = default;
};

void PrintTo(const Listed& l, std::ostream* os) {
    *os << l.path << (l.isDirectory ? " (folder)" : "");
}

// Every entry of a started search; `found` is what starting it returned.
std::set<Listed> ListRest(platform::FileFind& search, bool found) {
    std::set<Listed> listed;
    bool more = found;
    while (more) {
        more = search.FindNextFile();
        listed.insert({search.GetFilePath(), search.IsDirectory(), search.IsDots()});
    }
    return listed;
}

std::set<Listed> ListAll(const std::string& pattern) {
    platform::FileFind search;
    return ListRest(search, search.FindFile(pattern));
}

TEST(FileFind, ReportsEveryEntryOnceWithAbsoluteNormalisedPaths) {
    TempFolder temp;
    temp.AddFile("noextension");
    temp.AddFile("page.html");
    temp.AddFolder("sub");
    ASSERT_EQ(::symlink((temp / "sub").c_str(), (temp / "link").c_str()), 0);
    ASSERT_EQ(::symlink((temp / "page.html").c_str(), (temp / "filelink").c_str()), 0);
    const std::string t = temp.Path();
    const std::set<Listed> expected = {
        {t + "/.", true, true},           {t + "/..", true, true},   {t + "/noextension", false, false},
        {t + "/page.html", false, false}, {t + "/sub", true, false}, {t + "/link", true, false},
        {t + "/filelink", false, false}};
    // A doubled separator and "." / ".." parts are reported in their plain form.
    EXPECT_EQ(ListAll(t + "//*.*"), expected);
    EXPECT_EQ(ListAll(t + "/sub/.././*.*"), expected);
}

TEST(FileFind, RelativePatternsAreReportedFromTheWorkingFolder) {
    TempFolder temp;
    temp.AddFile("a.txt");
    const std::string before = std::filesystem::current_path().string();
    ASSERT_EQ(::chdir(temp.Path().c_str()), 0);
    const auto listed = ListAll("*.*");
    ASSERT_EQ(::chdir(before.c_str()), 0);
    EXPECT_TRUE(listed.count({temp / "a.txt", false, false}));
}

TEST(FileFind, OtherMasksAreWildcards) {
    TempFolder temp;
    temp.AddFile("a.html");
    temp.AddFile("b.txt");
    EXPECT_EQ(ListAll(temp / "*.html"), (std::set<Listed>{{temp / "a.html", false, false}}));
}

TEST(FileFind, RefusesMissingFoldersButNotLongPatterns) {
    TempFolder temp;
    platform::FileFind search;
    EXPECT_FALSE(search.FindFile(temp / "missing/*.*"));
    EXPECT_FALSE(search.FindFile(temp.AddFile("file") + "/*.*"));

    // The platform's own limit counts, not the 259 characters of another system.
    std::string folder = temp.Path();
    while (folder.size() < 600) {
        folder += "/abcdefghij";
    }
    testing_support::MakeFolders(folder);
    EXPECT_TRUE(search.FindFile(folder + "/*.*"));
}

// Steps `search` to its entry named `name`.
bool StepTo(platform::FileFind& search, std::string_view name) {
    bool more = true;
    while (more) {
        more = search.FindNextFile();
        if (search.GetFileName() == name) {
            return true;
        }
    }
    return false;
}

TEST(FileFind, SubfolderSearchEqualsTheSearchByPath) {
    TempFolder temp;
    temp.AddFile("sub/a.html");
    temp.AddFolder("sub/deeper");
    platform::FileFind parent;
    ASSERT_TRUE(parent.FindFile(temp / "*.*"));
    ASSERT_TRUE(StepTo(parent, "sub"));

    platform::FileFind search;
    EXPECT_EQ(ListRest(search, search.FindSubfolder(parent)), ListAll(temp / "sub/*.*"));
}

// Every entry in the order the search reports it, with its type.
std::vector<Listed> ListInOrder(platform::FileFind& search, bool found) {
    std::vector<Listed> listed;
    bool more = found;
    while (more) {
        more = search.FindNextFile();
        listed.push_back({search.GetFilePath(), search.IsDirectory(), search.IsDots()});
    }
    return listed;
}

// Far more names than one read of the system returns, with folders among them: a listing read
// ahead, and a listing read whole after the first entry, give what a plain search gives, in
// its order, and tell where each folder stands.
TEST(FileFind, ListingsReadWholeOrAheadEqualTheSearch) {
    TempFolder temp;
    const std::string padding(80, 'n');
    for (int i = 0; i < 1500; ++i) {
        if (i % 7 == 0) {
            temp.AddFolder("big/folder-" + std::to_string(i) + padding);
        } else {
            // Each its own size and time, so that another record's would show.
            const std::string file = temp.AddFile("big/file-" + std::to_string(i) + padding, std::string(i % 50, 'x'));
            const timespec times[2] = {{0, UTIME_OMIT}, {1000000000 + 60L * i, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
        }
    }
    platform::FileFind parent;
    ASSERT_TRUE(parent.FindFile(temp / "*.*"));
    ASSERT_TRUE(StepTo(parent, "big"));
    platform::FileFind plain;
    const std::vector<Listed> expected = ListInOrder(plain, plain.FindSubfolder(parent));
    ASSERT_EQ(expected.size(), 1502u);

    platform::FolderListing listing;
    ASSERT_TRUE(listing.Read(parent.Descriptor(), "big"));
    EXPECT_GT(listing.Size(), 64u * 1024);
    platform::FileFind ahead;
    EXPECT_EQ(ListInOrder(ahead, ahead.FindSubfolder(parent, std::move(listing))), expected);

    platform::FileFind whole;
    ASSERT_TRUE(whole.FindSubfolder(parent));
    ASSERT_TRUE(whole.FindNextFile());
    std::vector<Listed> listed = {{whole.GetFilePath(), whole.IsDirectory(), whole.IsDots()}};
    whole.ReadWholeFolder();
    std::map<std::size_t, std::string> subfolders;
    whole.ForEachSubfolder([&](std::size_t position, const char* name) { subfolders[position] = name; });
    bool more = true;
    while (more) {
        more = whole.FindNextFile();
        listed.push_back({whole.GetFilePath(), whole.IsDirectory(), whole.IsDots()});
        if (whole.IsDirectory() && !whole.IsDots()) {
            EXPECT_EQ(subfolders[whole.CurrentPosition()], whole.GetFileName());
        }
    }
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(subfolders.size(), 1500u / 7 + 1 - (expected[0].isDirectory && !expected[0].isDots ? 1 : 0));

    // Read with the files' times: each regular file's time and size come with its record; a
    // folder's do not (the walk looks at it itself).
    platform::FolderListing timed;
    ASSERT_TRUE(timed.Read(parent.Descriptor(), "big", true));
    platform::FileFind dated;
    ASSERT_TRUE(dated.FindSubfolder(parent, std::move(timed)));
    std::size_t filesDated = 0;
    for (bool more = true; more;) {
        std::int64_t nextTime = 0;
        std::int64_t nextSize = 0;
        const bool nextKnown = dated.ListedFileTime(dated.NextName().data(), nextTime, nextSize);
        more = dated.FindNextFile();
        std::int64_t time = 0;
        std::int64_t size = 0;
        const bool known = dated.ListedFileTime(dated.GetFileName().data(), time, size);
        EXPECT_EQ(known, !dated.IsDirectory()) << dated.GetFileName();
        EXPECT_EQ(nextKnown, known) << dated.GetFileName();
        struct stat status {};
        ASSERT_EQ(::stat(dated.GetFilePath().c_str(), &status), 0);
        if (known) {
            EXPECT_EQ(time, status.st_mtime);
            EXPECT_EQ(size, status.st_size);
            EXPECT_EQ(nextTime, time);
            ++filesDated;
        }
    }
    EXPECT_EQ(filesDated, 1500u - (1500u / 7 + 1));
    std::int64_t time = 0;
    std::int64_t size = 0;
    EXPECT_FALSE(whole.ListedFileTime(whole.GetFileName().data(), time, size));  // read by the walk itself

    platform::FolderListing missing;
    EXPECT_FALSE(missing.Read(parent.Descriptor(), "no-such-folder"));
    EXPECT_EQ(missing.ErrorNumber(), ENOENT);
    platform::FileFind failed;
    EXPECT_FALSE(failed.FindSubfolder(parent, std::move(missing)));
    EXPECT_FALSE(failed.IsOpen());
}

TEST(FileFind, LinksAreToldApartAndALoopOfLinksIsUnreachable) {
    TempFolder temp;
    temp.AddFolder("folder");
    ASSERT_EQ(::symlink("folder", (temp / "to-folder").c_str()), 0);
    ASSERT_EQ(::symlink("nothing", (temp / "dangling").c_str()), 0);
    ASSERT_EQ(::symlink("loop-b", (temp / "loop-a").c_str()), 0);
    ASSERT_EQ(::symlink("loop-a", (temp / "loop-b").c_str()), 0);
    platform::FileFind search;
    ASSERT_TRUE(search.FindFile(temp / "*.*"));
    ASSERT_TRUE(StepTo(search, "folder"));
    EXPECT_TRUE(search.IsDirectory() && !search.IsLink() && !search.IsUnreachableLink());
    ASSERT_TRUE(search.FindFile(temp / "*.*"));
    ASSERT_TRUE(StepTo(search, "to-folder"));
    platform::FolderId id;
    EXPECT_TRUE(search.IsDirectory() && search.IsLink() && search.GetTargetFolderId(id));
    ASSERT_TRUE(search.FindFile(temp / "*.*"));
    ASSERT_TRUE(StepTo(search, "dangling"));  // a file that is not there, as far as a server knows
    EXPECT_TRUE(!search.IsDirectory() && search.IsLink() && !search.IsUnreachableLink());
    ASSERT_TRUE(search.FindFile(temp / "*.*"));
    ASSERT_TRUE(StepTo(search, "loop-a"));
    EXPECT_TRUE(search.IsUnreachableLink());
}

TEST(FileFind, LastEntryIsStillReported) {
    TempFolder temp;
    platform::FileFind search;
    ASSERT_TRUE(search.FindFile(temp / "*.*"));
    // An empty folder holds "." and "..": the first step says one more follows, the second not.
    EXPECT_TRUE(search.FindNextFile());
    EXPECT_TRUE(search.IsDots());
    EXPECT_FALSE(search.FindNextFile());
    EXPECT_TRUE(search.IsDots());
}

TEST(File, WritesWholeTextsAndReportsFailures) {
    TempFolder temp;
    platform::File file;
    EXPECT_EQ(file.Write("not open"), -1);
    EXPECT_EQ(file.Open(temp / "missing/out.txt"), 0);
    ASSERT_EQ(file.Open(temp / "out.txt"), 1);
    const std::string big(1 << 20, 'z');
    EXPECT_EQ(file.Write(big), 1);
    EXPECT_EQ(file.Close(), 1);
    EXPECT_EQ(testing_support::ReadWholeFile(temp / "out.txt"), big);
}

// Texts made in place (Reserve, then Append of what was used) and texts written whole land in
// the order given, across the buffer's refills; a failed file has no room to give.
TEST(File, TextsMadeInPlaceKeepTheirOrderAcrossRefills) {
    TempFolder temp;
    platform::File file;
    EXPECT_EQ(file.Reserve(10), nullptr);
    ASSERT_EQ(file.Open(temp / "out.txt"), 1);
    std::string expected;
    for (int i = 0; expected.size() < 3 * platform::File::kBufferSize; ++i) {
        const std::string text =
            "entry " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 97), '.') + "\n";
        if (i % 3 == 0) {
            ASSERT_EQ(file.Write(text), 1);
        } else {
            char* room = file.Reserve(text.size() + 50);  // more room than the text takes
            ASSERT_NE(room, nullptr);
            text.copy(room, text.size());
            file.Append(text.size());
        }
        expected += text;
    }
    EXPECT_EQ(file.BytesWritten(), expected.size());
    EXPECT_EQ(file.Close(), 1);
    EXPECT_EQ(testing_support::ReadWholeFile(temp / "out.txt"), expected);

    if (std::filesystem::exists("/dev/full")) {
        ASSERT_EQ(file.Open("/dev/full"), 1);
        EXPECT_EQ(file.Write(std::string(platform::File::kBufferSize, 'x')), -1);
        EXPECT_EQ(file.Reserve(10), nullptr);
        EXPECT_EQ(file.Close(), -1);
    }
}

TEST(File, AWriteErrorIsReportedAndEndsAllWriting) {
    if (!std::filesystem::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full here";
    }
    platform::File file;
    // A small text waits in the buffer, so its error shows when the close writes it out.
    ASSERT_EQ(file.Open("/dev/full"), 1);
    EXPECT_EQ(file.Write("x"), 1);
    EXPECT_EQ(file.Close(), -1);

    // Once a write has failed, nothing more is taken.
    ASSERT_EQ(file.Open("/dev/full"), 1);
    EXPECT_EQ(file.Write(std::string(platform::File::kBufferSize, 'x')), -1);
    EXPECT_EQ(file.Write("x"), -1);
    EXPECT_EQ(file.Close(), -1);
}

}  // namespace
