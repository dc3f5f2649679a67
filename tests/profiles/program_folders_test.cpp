// The per-user folders, the first-run sample profile and the small file helpers.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "profiles/program_folders.h"
#include "support/temp_folder.h"

namespace {

using testing_support::ReadWholeFile;
using testing_support::TempFolder;
namespace fs = std::filesystem;

// Points the local application-data folder at a fresh temporary folder, as for a new user.
class ProgramFoldersTest : public ::testing::Test {
protected:
    // Members are built before this body runs, so the variable already names the temporary folder
    // when the paths kept by an earlier test are dropped.
    ProgramFoldersTest() { profiles::ForgetProgramFolderPaths(); }
    ~ProgramFoldersTest() override { profiles::ForgetProgramFolderPaths(); }

    // A new process: the kept paths are worked out again.
    void Restart() { profiles::ForgetProgramFolderPaths(); }

    TempFolder appData;
    testing_support::ScopedEnvironment dataHome{"XDG_DATA_HOME", appData.Path()};
    std::string product = appData / "Tessaly/Vorlane/";
    std::string sample = appData / "Tessaly/Vorlane/Settings/tessaly_example.ini";
};

TEST_F(ProgramFoldersTest, FirstRunCreatesTheFoldersAndTheSampleProfile) {
    EXPECT_EQ(profiles::GetSettingsFolderPath(), product + "Settings/");
    EXPECT_EQ(profiles::GetProductFolderPath(), product);
    EXPECT_EQ(ReadWholeFile(sample), ReadWholeFile(std::string(VORLANE_FIXTURE_DIR) + "/profiles/tessaly_example.ini"));
    EXPECT_EQ(std::distance(fs::directory_iterator(product + "Settings"), fs::directory_iterator()), 1);
}

TEST_F(ProgramFoldersTest, SecondRunWritesNothing) {
    profiles::GetSettingsFolderPath();
    testing_support::WriteWholeFile(sample, "edited");
    // Without this the second call would answer from the kept path and would not reach the steps
    // that could overwrite the edited sample.
    Restart();
    profiles::GetSettingsFolderPath();
    EXPECT_EQ(ReadWholeFile(sample), "edited");
}

// What decides about the sample is whether the product folder was there, not whether the sample
// is. Removed alone, the sample stays away; removed with the whole folder, the next start counts
// as a first run again.
TEST_F(ProgramFoldersTest, DeletedSampleReturnsOnlyWithTheProductFolder) {
    profiles::GetSettingsFolderPath();
    fs::remove(sample);
    Restart();
    profiles::GetSettingsFolderPath();
    EXPECT_FALSE(fs::exists(sample));

    fs::remove_all(product);
    Restart();
    profiles::GetSettingsFolderPath();
    EXPECT_TRUE(fs::exists(sample));
}

// The product folder is still there, so this is no first run: the settings folder is made again,
// but without the sample.
TEST_F(ProgramFoldersTest, MissingSettingsFolderComesBackEmpty) {
    profiles::GetSettingsFolderPath();
    fs::remove_all(product + "Settings");
    Restart();
    EXPECT_EQ(profiles::GetSettingsFolderPath(), product + "Settings/");
    EXPECT_TRUE(fs::is_directory(product + "Settings"));
    EXPECT_FALSE(fs::exists(sample));
}

TEST_F(ProgramFoldersTest, KeptPathsAreNotCheckedAgain) {
    const std::string settings = profiles::GetSettingsFolderPath();
    fs::remove_all(appData / "Tessaly");
    // The answer comes from the kept text alone, so a caller can be handed a folder that has since
    // gone; nothing is created again until the paths are forgotten.
    EXPECT_EQ(profiles::GetSettingsFolderPath(), settings);
    EXPECT_FALSE(fs::exists(appData / "Tessaly"));
}

TEST_F(ProgramFoldersTest, FallsBackToTheHomeFolder) {
    testing_support::ScopedEnvironment noDataHome("XDG_DATA_HOME", "relative/is/ignored");
    testing_support::ScopedEnvironment home("HOME", appData.Path());
    testing_support::MakeFolders(appData / ".local/share");
    EXPECT_EQ(profiles::GetProductFolderPath(), appData / ".local/share/Tessaly/Vorlane/");
    EXPECT_TRUE(fs::exists(appData / ".local/share/Tessaly/Vorlane/Settings/tessaly_example.ini"));
}

TEST_F(ProgramFoldersTest, FreshHomeWithoutLocalShareGetsEveryLevelPrivateToItsUser) {
    // A cron or service account: a home folder and nothing in it.
    const ::mode_t oldMask = ::umask(022);
    testing_support::ScopedEnvironment noDataHome("XDG_DATA_HOME", "");
    testing_support::ScopedEnvironment home("HOME", appData.Path());
    EXPECT_EQ(profiles::GetSettingsFolderPath(), appData / ".local/share/Tessaly/Vorlane/Settings/");
    EXPECT_TRUE(fs::exists(appData / ".local/share/Tessaly/Vorlane/Settings/tessaly_example.ini"));
    for (const char* level : {".local", ".local/share"}) {
        struct stat status {};
        ASSERT_EQ(::stat((appData / level).c_str(), &status), 0);
        // With a mask of 022 a folder made with the usual 0777 would end up as 0755, so 0700 shows
        // that a narrower mode was asked for at each level. The & 0777 drops the file type bits.
        EXPECT_EQ(status.st_mode & 0777, 0700u) << level;
    }
    ::umask(oldMask);

    // A data folder named outside the home folder is made as deep as it is named.
    Restart();
    // Shadows the fixture's member of the same name. None of srv, data and vorlane-user exists
    // yet, and the paths were forgotten just before, so the new value is really read.
    testing_support::ScopedEnvironment dataHome("XDG_DATA_HOME", appData / "srv/data/vorlane-user");
    EXPECT_EQ(profiles::GetProductFolderPath(), appData / "srv/data/vorlane-user/Tessaly/Vorlane/");
    EXPECT_TRUE(fs::exists(appData / "srv/data/vorlane-user/Tessaly/Vorlane/Settings/tessaly_example.ini"));
}

TEST_F(ProgramFoldersTest, LongDataFolderPathsKeepTheUsersEditsToTheSample) {
    // Past 243 characters the sample's path passed 259, which counted as missing at every start.
    const std::string deep = appData.Path() + "/" + std::string(120, 'd') + "/" + std::string(120, 'e');
    testing_support::ScopedEnvironment dataHome("XDG_DATA_HOME", deep);
    // The two long names with their slashes make 242 characters and this tail adds 45, so the path
    // has 287 before the temporary folder's own length is counted, well past 259.
    const std::string longSample = deep + "/Tessaly/Vorlane/Settings/tessaly_example.ini";
    profiles::GetSettingsFolderPath();
    testing_support::WriteWholeFile(longSample, "edited");
    Restart();
    profiles::GetSettingsFolderPath();
    EXPECT_EQ(ReadWholeFile(longSample), "edited");
}

TEST(WriteTextFile, ResultsAndBytes) {
    TempFolder temp;
    EXPECT_EQ(profiles::WriteTextFile("", temp / "empty.txt"), -1);
    EXPECT_FALSE(fs::exists(temp / "empty.txt"));
    EXPECT_EQ(profiles::WriteTextFile("x", ""), -1);
    EXPECT_EQ(profiles::WriteTextFile("x", temp / "missing/file.txt"), 0);

    testing_support::WriteWholeFile(temp / "old.txt", "a much longer old text");
    // The old text is longer than the new one, so any of it left behind the single blank would
    // show that the file was not emptied first. A blank alone counts as text.
    EXPECT_EQ(profiles::WriteTextFile(" ", temp / "old.txt"), 1);
    EXPECT_EQ(ReadWholeFile(temp / "old.txt"), " ");

    // This Linux device opens without trouble and fails when data is written out, which tells a
    // failed write, -1, from a file that cannot be opened, 0. Other systems may not have it.
    if (fs::exists("/dev/full")) {
        EXPECT_EQ(profiles::WriteTextFile("x", "/dev/full"), -1);
    }
}

TEST(PathExists, FilesAndFoldersOfAnyLengthTheSystemTakes) {
    TempFolder temp;
    temp.AddFile("file.txt");
    EXPECT_TRUE(profiles::PathExists(temp / "file.txt"));
    EXPECT_TRUE(profiles::PathExists(temp.Path()));
    EXPECT_FALSE(profiles::PathExists(temp / "missing"));
    EXPECT_FALSE(profiles::PathExists(""));
    const std::string longPath = temp.Path() + "/" + std::string(259 - temp.Path().size(), 'a');
    ASSERT_EQ(longPath.size(), 260u);
    testing_support::WriteWholeFile(longPath, "x");
    EXPECT_TRUE(profiles::PathExists(longPath));
    // Repeated slashes count as one, so this names the file added above; only the length of the
    // text makes the system refuse it, and that reads as missing.
    EXPECT_FALSE(profiles::PathExists(temp.Path() + std::string(5000, '/') + "file.txt"));  // past PATH_MAX
}

}  // namespace
