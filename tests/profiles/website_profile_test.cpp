// Website profiles: the file name rule, the readers on real profiles, and the settings folder's
// listing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <set>
#include <tuple>

#include "platform/file_find.h"
#include "platform/file_replace.h"
#include "platform/private_profile.h"
#include "platform/temporary_file.h"
#include "profiles/program_folders.h"
#include "profiles/website_profile.h"
#include "profiles/website_profile_values.h"
#include "support/temp_folder.h"

namespace {

using platform::GetPrivateProfileInt;
using platform::WritePrivateProfileString;
using testing_support::ReadWholeFile;
using testing_support::TempFolder;
namespace fs = std::filesystem;

std::string Fixture(const std::string& name) {
    return ReadWholeFile(std::string(VORLANE_FIXTURE_DIR) + "/profiles/" + name);
}

// With -1 as the default, a key that gives no number can be told from one set to 0.
int ReadIndex(const char* key, const std::string& path) {
    return GetPrivateProfileInt(profiles::kProfileSection, key, -1, path);
}

// ---- Profile file name rule -------------------------------------------------------------------

struct FileNameCase {
    const char* address;
    const char* expected;
};

// GoogleTest finds this by the argument's type, so it has to stay in the same namespace. Without
// it a case would be shown as raw bytes, here two pointers that say nothing about the address.
void PrintTo(const FileNameCase& c, std::ostream* os) {
    *os << '"' << c.address << '"';
}

class ProfileFileName : public ::testing::TestWithParam<FileNameCase> {};

TEST_P(ProfileFileName, FromAddress) {
    EXPECT_EQ(profiles::MakeProfileFileName(GetParam().address), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    WebsiteProfile, ProfileFileName,
    ::testing::Values(FileNameCase{"http://www.Example.org", "example_org.ini"},
                      FileNameCase{"https://www.example.org", "example_org.ini"},
                      FileNameCase{"example.org", "example_org.ini"},
                      FileNameCase{"http://www.example.org/", "example_org/.ini"},
                      FileNameCase{"http://shop.example.co.uk/news", "shop_example_co_uk/news.ini"},
                      // Case, scheme and "www." removed anywhere, after lowering.
                      FileNameCase{"HTTPS://WWW.EXAMPLE.ORG", "example_org.ini"},
                      FileNameCase{"ftp://www.example.org", "ftp://example_org.ini"},
                      FileNameCase{"http://example.www.org", "example_org.ini"},
                      FileNameCase{"http://www.tessaly.example ", "tessaly_example .ini"},
                      // Each step scans once, left to right, without overlaps.
                      FileNameCase{"wwww.x", "wx.ini"}, FileNameCase{"hthttp://tp://x", "http://x.ini"},
                      FileNameCase{"http://https://x", "x.ini"}, FileNameCase{"a..b", "a__b.ini"},
                      FileNameCase{"", ".ini"}, FileNameCase{"http://www.", ".ini"},
                      // Letters beyond A to Z are lowered as well.
                      FileNameCase{"http://www.\xC3\x89"
                                   "COLE.fr",
                                   "\xC3\xA9"
                                   "cole_fr.ini"},
                      FileNameCase{"\xCE\x91\xCE\x98\xCE\x97\xCE\x9D\xCE\x91.GR",
                                   "\xCE\xB1\xCE\xB8\xCE\xB7\xCE\xBD\xCE\xB1_gr.ini"}));

// Whatever the address, the profile path stays inside the settings folder, and nothing is
// written anywhere else when a profile is saved under it.
TEST(WebsiteProfile, HostileAddressesStayInsideTheSettingsFolder) {
    TempFolder temp;
    const std::string settings = temp.AddFolder("Settings") + "/";
    // The prefix test below compares normalised with normalised. The folder's form ends with a
    // separator, so a neighbour such as Settings2 would not pass as lying inside.
    const std::string normalisedSettings = platform::NormaliseFolderPath(settings);
    const char* const addresses[] = {
        "..",
        "../../etc/passwd",
        "/..",
        "/etc/passwd",
        "//server/share",
        "\\..\\..\\x",
        "c:\\windows\\x",
        "C:/x",
        "file:///etc/passwd",
        ".../...",
        "http://../",
        "https://www.../..",
        "a/./b/../../../c",
        "%2e%2e/%2e%2e/x",
        "~/.ssh/x",
        "/",
        ".",
        "./",
        "\xEF\xBC\x8E\xEF\xBC\x8E/x",
        "www..www..",
        "\xC4\xB0./..",  // a capital dotted I, which lowers to a plain "i"
    };
    for (const char* address : addresses) {
        SCOPED_TRACE(address);
        const std::string name = profiles::MakeProfileFileName(address);
        EXPECT_EQ(name.find('.'), name.size() - 4) << "the only dot is that of .ini: " << name;
        const std::string normalised = platform::NormaliseFolderPath(settings + name);
        EXPECT_TRUE(normalised.starts_with(normalisedSettings) && normalised.size() > normalisedSettings.size())
            << normalised;
        // Written for real, so the listing below checks what the file system did and not just the
        // text of the path. The result is left unchecked; only the place of the files matters.
        WritePrivateProfileString(profiles::kProfileSection, "URL", address, settings + name);
    }
    std::vector<std::string> outside;
    // Lists one level only: a path that climbed out of Settings by one step would leave an entry
    // beside it.
    for (const auto& entry : fs::directory_iterator(temp.Path())) {
        outside.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(outside, std::vector<std::string>{"Settings"});
}

// ---- Readers ------------------------------------------------------------------------------------

TEST(WebsiteProfile, ReadersOnTheSampleProfile) {
    TempFolder temp;
    const std::string path = temp.AddFile(profiles::kSampleProfileFileName, profiles::SampleProfileText());

    EXPECT_EQ(profiles::ReadProfileUrl(path), "http://www.tessaly.example");
    EXPECT_EQ(profiles::ReadProfileFolder(path), "/var/www/html/corvexa");
    EXPECT_EQ(profiles::ReadProfileSitemapPath(path), "/var/www/html/corvexa/sitemap.xml");
    EXPECT_EQ(profiles::ReadProfileLastModified(path), "");
    EXPECT_EQ(profiles::ReadProfileExcludeFolders(path), "images,admin,.svn,css,js");
    EXPECT_EQ(profiles::ReadProfileExcludeFiles(path),
              "*.php,SearchResults.html,.htaccess,Web.config,index.html,robots.txt,sitemap.xml");

    EXPECT_EQ(ReadIndex("CHNGFREQ", path), 1);
    EXPECT_EQ(ReadIndex("PRIORITY", path), 4);
    EXPECT_EQ(ReadIndex("TimeZone", path), 23);
    for (const char* flag :
         {"EnableCHNGFREQ", "EnableLastmodified", "EnableLastmodifiedTime", "EnablePriority", "EnableFolderName"}) {
        EXPECT_EQ(ReadIndex(flag, path), 1) << flag;
    }
    // The key stands in the sample without a value, which the number reader treats like a missing
    // key: it gives the default.
    EXPECT_EQ(ReadIndex("LASTMODIFIED", path), -1);
}

TEST(WebsiteProfile, ReadersOnAMissingProfileGiveEmptyTexts) {
    TempFolder temp;
    const std::string path = temp / "missing.ini";
    for (const auto reader :
         {profiles::ReadProfileUrl, profiles::ReadProfileFolder, profiles::ReadProfileSitemapPath,
          profiles::ReadProfileLastModified, profiles::ReadProfileExcludeFolders, profiles::ReadProfileExcludeFiles}) {
        EXPECT_EQ(reader(path), "");
    }
}

TEST(WebsiteProfile, LongExclusionListReadsBackAsItsFirst1023Characters) {
    TempFolder temp;
    const std::string path = temp / "long.ini";
    std::string files;
    while (files.size() < 1500) {
        files += "page" + std::to_string(files.size()) + ".html,";
    }
    files.resize(1500);
    ASSERT_TRUE(WritePrivateProfileString(profiles::kProfileSection, "EXCLUDEFILES", files, path));
    // 1500 characters were written and 1023 come back, cut by count and not at a comma, so the
    // last name may be only a part of one.
    EXPECT_EQ(profiles::ReadProfileExcludeFiles(path), files.substr(0, 1023));
}

// Saving the thirteen keys in the order a save writes them, over an existing profile.
void SaveThirteenKeys(const std::string& path, const std::string& folder, const std::string& url) {
    // The order matters for keys the file lacks: they are added in the order of the calls. A key
    // that is there keeps its line.
    const std::pair<const char*, std::string> keys[] = {
        {"FOLDER", folder},
        {"URL", url},
        {"PRIORITY", "9"},
        {"CHNGFREQ", "5"},
        {"TimeZone", "23"},
        {"EXCLUDEFILES", "*.bak"},
        {"EXCLUDEFOLDER", "admin"},
        {"Sitemap", folder + "/sitemap.xml"},
        {"EnableCHNGFREQ", "1"},
        {"EnableLastmodified", "0"},
        {"EnableLastmodifiedTime", "0"},
        {"EnablePriority", "1"},
        {"EnableFolderName", "0"},
    };
    for (const auto& [key, value] : keys) {
        // Each pass is a save of its own to the file. A failing ASSERT leaves this helper only;
        // the calling test goes on to its comparison.
        ASSERT_TRUE(WritePrivateProfileString(profiles::kProfileSection, key, value, path)) << key;
    }
}

TEST(WebsiteProfile, SavingOverTheSampleReplacesValuesInPlace) {
    TempFolder temp;
    const std::string path = temp.AddFile(profiles::kSampleProfileFileName, profiles::SampleProfileText());
    SaveThirteenKeys(path, "/srv/site", "http://www.tessaly.example");
    // The lines keep the sample's order, not the order of saving. The blank before FOLDER stays,
    // LASTMODIFIED is not among the thirteen keys and is left as it was, and the last line still
    // ends without a line break.
    EXPECT_EQ(ReadWholeFile(path),
              "[Settings]\r\n"
              "URL=http://www.tessaly.example\r\n"
              " FOLDER=/srv/site\r\n"
              "LASTMODIFIED=\r\n"
              "CHNGFREQ=5\r\n"
              "PRIORITY=9\r\n"
              "EXCLUDEFOLDER=admin\r\n"
              "EXCLUDEFILES=*.bak\r\n"
              "EnableCHNGFREQ=1\r\n"
              "EnableLastmodified=0\r\n"
              "EnablePriority=1\r\n"
              "TimeZone=23\r\n"
              "EnableLastmodifiedTime=0\r\n"
              "Sitemap=/srv/site/sitemap.xml\r\n"
              "EnableFolderName=0");
}

TEST(WebsiteProfile, HandEditedProfileReadsAndSaves) {
    TempFolder temp;
    const std::string path = temp.AddFile("example_org.ini", Fixture("hand_edited.ini"));

    EXPECT_EQ(profiles::ReadProfileUrl(path), "http://www.example.org/");
    EXPECT_EQ(profiles::ReadProfileFolder(path), "/srv/www/example");
    EXPECT_EQ(profiles::ReadProfileExcludeFolders(path), "admin,'private'");
    EXPECT_EQ(profiles::ReadProfileExcludeFiles(path), "*.bak,*.tmp");
    EXPECT_EQ(profiles::ReadProfileSitemapPath(path), "");  // only in another section
    EXPECT_EQ(ReadIndex("CHNGFREQ", path), 3);
    EXPECT_EQ(ReadIndex("PRIORITY", path), 0);
    EXPECT_EQ(ReadIndex("TimeZone", path), 15);
    EXPECT_EQ(ReadIndex("EnableCHNGFREQ", path), -1);

    SaveThirteenKeys(path, "/srv/www/example", "http://www.example.org/");
    EXPECT_EQ(ReadWholeFile(path), Fixture("hand_edited_saved.ini"));
}

// ---- Saving: one replace of the whole profile ------------------------------------------------

profiles::WebsiteProfileValues NewValues() {
    profiles::WebsiteProfileValues values;
    values.url = "http://www.tessaly.example";
    values.folder = "/srv/site";
    values.excludeFiles = "*.bak";
    values.excludeFolders = "admin";
    values.sitemapPath = "/srv/site/sitemap.xml";
    // The same numbers, lists and flags as in SaveThirteenKeys, so one save of all values can be
    // held against the text that key-by-key writing gives. What is not set here, such as jobs,
    // rules and the output options, must leave no key.
    values.changefreqIndex = 5;
    values.priorityIndex = 9;
    values.timeZoneIndex = 23;
    values.enableChangefreq = 1;
    values.enableLastmodified = 0;
    values.enableLastmodifiedTime = 0;
    values.enablePriority = 1;
    values.enableFolderName = 0;
    return values;
}

// What saving NewValues() gives over the sample, and as a first save.
constexpr std::string_view kSampleSaved =
    "[Settings]\r\nURL=http://www.tessaly.example\r\n FOLDER=/srv/site\r\nLASTMODIFIED=\r\nCHNGFREQ=5\r\n"
    "PRIORITY=9\r\nEXCLUDEFOLDER=admin\r\nEXCLUDEFILES=*.bak\r\nEnableCHNGFREQ=1\r\nEnableLastmodified=0\r\n"
    "EnablePriority=1\r\nTimeZone=23\r\nEnableLastmodifiedTime=0\r\nSitemap=/srv/site/sitemap.xml\r\n"
    "EnableFolderName=0";
// A new file takes the keys in the order of saving and ends each line with a break. Over the
// sample the keys keep the sample's order, and its last line stays without one.
constexpr std::string_view kFirstSaved =
    "[Settings]\r\nFOLDER=/srv/site\r\nURL=http://www.tessaly.example\r\nPRIORITY=9\r\nCHNGFREQ=5\r\n"
    "TimeZone=23\r\nEXCLUDEFILES=*.bak\r\nEXCLUDEFOLDER=admin\r\nSitemap=/srv/site/sitemap.xml\r\n"
    "EnableCHNGFREQ=1\r\nEnableLastmodified=0\r\nEnableLastmodifiedTime=0\r\nEnablePriority=1\r\n"
    "EnableFolderName=0\r\n";

TEST(WebsiteProfile, SaveAndLoadRoundTrip) {
    TempFolder temp;
    const std::string path = temp.AddFile(profiles::kSampleProfileFileName, profiles::SampleProfileText());
    ASSERT_EQ(profiles::SaveWebsiteProfileValues(path, NewValues()), 1);
    EXPECT_EQ(ReadWholeFile(path), kSampleSaved);
    const profiles::WebsiteProfileValues loaded = profiles::LoadWebsiteProfileValues(path);
    const profiles::WebsiteProfileValues saved = NewValues();
    EXPECT_EQ(std::tie(loaded.url, loaded.folder, loaded.excludeFiles, loaded.excludeFolders, loaded.sitemapPath),
              std::tie(saved.url, saved.folder, saved.excludeFiles, saved.excludeFolders, saved.sitemapPath));
    EXPECT_EQ(std::vector<int>({loaded.changefreqIndex, loaded.priorityIndex, loaded.timeZoneIndex,
                                loaded.enableChangefreq, loaded.enableLastmodified, loaded.enableLastmodifiedTime,
                                loaded.enablePriority, loaded.enableFolderName}),
              std::vector<int>({5, 9, 23, 1, 0, 0, 1, 0}));
}

// The number of threads is kept only when the window sets one: a profile without it keeps its
// bytes, and one with it reads it back.
TEST(WebsiteProfile, JobsIsWrittenOnlyWhenSet) {
    TempFolder temp;
    const std::string path = temp.AddFile(profiles::kSampleProfileFileName, profiles::SampleProfileText());
    ASSERT_EQ(profiles::SaveWebsiteProfileValues(path, NewValues()), 1);
    EXPECT_EQ(ReadWholeFile(path), kSampleSaved);
    EXPECT_EQ(profiles::LoadWebsiteProfileValues(path).jobs, -1);

    // Zero is a value too; it is -1 that means unset. The second pass finds the key from the first
    // and has to replace its line, not add another.
    for (const int jobs : {2, 0}) {
        profiles::WebsiteProfileValues values = NewValues();
        values.jobs = jobs;
        ASSERT_EQ(profiles::SaveWebsiteProfileValues(path, values), 1);
        // The sample's last line has no break, so the save puts one before the new key.
        EXPECT_EQ(ReadWholeFile(path), std::string(kSampleSaved) + "\r\nJobs=" + std::to_string(jobs) + "\r\n");
        EXPECT_EQ(profiles::LoadWebsiteProfileValues(path).jobs, jobs);
    }
    // Saved again without a value, the key stays as the file has it.
    ASSERT_EQ(profiles::SaveWebsiteProfileValues(path, NewValues()), 1);
    EXPECT_EQ(profiles::LoadWebsiteProfileValues(path).jobs, 0);
}

// The output options' keys: absent until first set, so older profiles keep their bytes; once
// there, turned off means 0 and an emptied address stays as an empty value.
TEST(WebsiteProfile, OutputKeysAreWrittenOnceSetAndThenFollowTheValues) {
    TempFolder temp;
    const std::string path = temp / "site.ini";
    profiles::WebsiteProfileValues values = NewValues();
    ASSERT_EQ(profiles::SaveWebsiteProfileValues(path, values), 1);
    EXPECT_EQ(ReadWholeFile(path), kFirstSaved);
    values.gzip = 0;  // off and never set: still not written
    values.lastmodFromContent = 1;
    values.sitemapAddress = "https://cdn.example.org/maps/";
    ASSERT_EQ(profiles::SaveWebsiteProfileValues(path, values), 1);
    EXPECT_EQ(ReadWholeFile(path),
              std::string(kFirstSaved) + "LastmodFromContent=1\r\nSitemapAddress=https://cdn.example.org/maps/\r\n");

    profiles::WebsiteProfileValues loaded = profiles::LoadWebsiteProfileValues(path);
    // The gzip value was saved as 0 while its key was missing, so nothing was written and it loads
    // as -1, like the options that were not set.
    EXPECT_EQ(
        std::vector<int>({loaded.gzip, loaded.robotsSitemapLine, loaded.lastmodFromFiles, loaded.lastmodFromContent}),
        std::vector<int>({-1, -1, -1, 1}));
    const sitemap::OutputOptions options = profiles::OutputOptionsFromProfile(loaded);
    EXPECT_TRUE(options.lastmodFromContent);
    EXPECT_FALSE(options.gzip);
    EXPECT_EQ(options.sitemapAddress, "https://cdn.example.org/maps/");

    loaded.lastmodFromContent = 0;
    loaded.sitemapAddress = "";
    loaded.robotsSitemapLine = 1;
    loaded.gzip = 0;
    // The save goes by what the file already has. LastmodFromContent is there, so 0 replaces its
    // 1; gzip has no key, so its 0 is dropped; the robots line is new and on, so its key is added
    // at the end.
    ASSERT_EQ(profiles::SaveWebsiteProfileValues(path, loaded), 1);
    EXPECT_EQ(ReadWholeFile(path),
              std::string(kFirstSaved) + "LastmodFromContent=0\r\nSitemapAddress=\r\nRobotsSitemapLine=1\r\n");

    // Dates from the pages: one key naming the source, emptied once turned off.
    loaded.lastmodFromPage = 1;
    ASSERT_EQ(profiles::SaveWebsiteProfileValues(path, loaded), 1);
    EXPECT_EQ(ReadWholeFile(path), std::string(kFirstSaved) +
                                       "LastmodFromContent=0\r\nSitemapAddress=\r\nRobotsSitemapLine=1\r\n"
                                       "LastmodFrom=page\r\n");
    EXPECT_EQ(profiles::LoadWebsiteProfileValues(path).lastmodFromPage, 1);
    EXPECT_TRUE(profiles::OutputOptionsFromProfile(profiles::LoadWebsiteProfileValues(path)).lastmodFromPage);
    loaded.lastmodFromPage = 0;
    ASSERT_EQ(profiles::SaveWebsiteProfileValues(path, loaded), 1);
    EXPECT_NE(ReadWholeFile(path).find("\r\nLastmodFrom=\r\n"), std::string::npos);
    // This source is saved as a word and not as 1, so turning it off empties the key. The emptied
    // key loads as 0, not as the -1 of a missing one.
    EXPECT_EQ(profiles::LoadWebsiteProfileValues(path).lastmodFromPage, 0);

    // A front end that does not show the options (all -1, no address) leaves the keys alone.
    const std::string before = ReadWholeFile(path);
    ASSERT_EQ(profiles::SaveWebsiteProfileValues(path, NewValues()), 1);
    EXPECT_EQ(ReadWholeFile(path), before);
    // Unset means that no such key was found, and saving it again leaves the file alone; an
    // emptied address is a value and is saved.
    EXPECT_FALSE(profiles::LoadWebsiteProfileValues(temp / "none.ini").sitemapAddress.has_value());
}

// A list pasted one pattern per line is saved on one line, its line breaks as commas: nothing
// of it is lost on loading and no pasted line becomes a key of its own.
TEST(WebsiteProfile, PastedMultiLineListsAreSavedOnOneLine) {
    TempFolder temp;
    const std::string path = temp / "site.ini";
    profiles::WebsiteProfileValues values = NewValues();
    // The comma already there stays and the CR LF after it becomes one more, hence the ,, in the
    // result. The last line looks like a key: kept as a line, it would put FOLDER=/etc into the
    // section.
    values.excludeFiles = "*.php,\r\nrobots.txt\nFOLDER=/etc";
    // CR LF, a lone CR and a lone LF each become one comma. Blanks stay as typed, and the break at
    // the end leaves a closing comma.
    values.excludeFolders = "admin\r\n private \rcss\n";
    ASSERT_EQ(profiles::SaveWebsiteProfileValues(path, values), 1);
    ASSERT_EQ(profiles::SaveWebsiteProfileValues(path, values), 1);  // a second save adds nothing
    const std::string saved = ReadWholeFile(path);
    EXPECT_NE(saved.find("\r\nEXCLUDEFILES=*.php,,robots.txt,FOLDER=/etc\r\nEXCLUDEFOLDER=admin, private ,css,\r\n"),
              std::string::npos)
        << saved;
    EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 14);  // the header and the thirteen keys

    const profiles::WebsiteProfileValues loaded = profiles::LoadWebsiteProfileValues(path);
    EXPECT_EQ(loaded.excludeFiles, "*.php,,robots.txt,FOLDER=/etc");
    EXPECT_EQ(loaded.excludeFolders, "admin, private ,css,");
    EXPECT_EQ(loaded.folder, "/srv/site");

    // Any other value with a line break stops the whole save: the file stays as it was.
    values.folder = "/srv/new\nsite";
    // This address is valid and new, so it would show up in the file if a save wrote some of its
    // keys despite the bad one.
    values.url = "http://changed.example";
    EXPECT_EQ(profiles::SaveWebsiteProfileValues(path, values), 0);
    EXPECT_EQ(ReadWholeFile(path), saved);
}

// Where a save is cut short: the n-th time it reaches one step of replacing a file, that step
// fails, or the process dies there as under kill -9.
struct Interruption {
    platform::ProfileReplaceStep step;
    int occurrence;
    bool crash;
};
// The hook is told the step and nothing else, so the plan and the count are kept outside it. Both
// change only in the forked child, in its own copy of the memory, so each child starts counting
// from 0.
Interruption g_interruption{};
int g_stepsSeen = 0;

bool Interrupt(platform::ProfileReplaceStep step) {
    // The count goes up only when the step matches, since || stops at the first true part. With
    // occurrence 2, the first hit makes it 1 and goes on, the second makes it 2 and is
    // interrupted, and later ones go on again.
    if (step != g_interruption.step || ++g_stepsSeen != g_interruption.occurrence) {
        return true;
    }
    // _exit ends the process at once: no destructor runs and no stream is flushed, so the files
    // stay as they are at this step.
    if (g_interruption.crash) {
        ::_exit(3);
    }
    return false;
}

void SaveInterrupted(const std::string& path, Interruption interruption) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child must not return from here, or it would go on running the tests beside its parent.
    // Leaving by _exit also keeps it from flushing output buffered before the fork a second time.
    if (child == 0) {
        g_interruption = interruption;
        platform::SetProfileReplaceHook(Interrupt);
        ::_exit(profiles::SaveWebsiteProfileValues(path, NewValues()) == 1 ? 0 : 1);
    }
    int status = 0;
    // Waiting makes the state of the folder final before it is looked at, and makes sure that the
    // writer's process is gone, which the test of leftover files relies on.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit code is not looked at: a save that reports failure is an expected outcome, and only
    // a death by signal is an error here.
    ASSERT_TRUE(WIFEXITED(status));
}

TEST(WebsiteProfile, InterruptedSaveLeavesTheOldOrTheNewProfileWhole) {
    using Step = platform::ProfileReplaceStep;
    for (const bool firstSave : {false, true}) {
        for (const bool crash : {false, true}) {
            for (int step = 0; step <= static_cast<int>(Step::kFlushFolder); ++step) {
                for (int occurrence = 1; occurrence <= 13; ++occurrence) {  // a save used to replace 13 times
                    SCOPED_TRACE(testing::Message() << "first save " << firstSave << ", crash " << crash << ", step "
                                                    << step << ", occurrence " << occurrence);
                    TempFolder temp;
                    const std::string path = temp / profiles::kSampleProfileFileName;
                    if (!firstSave) {
                        temp.AddFile(profiles::kSampleProfileFileName, profiles::SampleProfileText());
                    }
                    // An occurrence that the save does not reach interrupts nothing, and the child
                    // then saves as usual.
                    SaveInterrupted(path, {static_cast<Step>(step), occurrence, crash});

                    const std::string_view saved = firstSave ? kFirstSaved : kSampleSaved;
                    if (!fs::exists(path)) {
                        // A missing file is allowed only when there was none before; replacing a
                        // profile must not pass through a moment in which neither the old nor the
                        // new one is there.
                        EXPECT_TRUE(firstSave);
                    } else if (ReadWholeFile(path) != saved) {
                        // The file is there and is not the new text, so it has to be the old one
                        // byte for byte. A first save has no old text, so anything else found then
                        // is a partial file.
                        EXPECT_FALSE(firstSave);
                        EXPECT_EQ(ReadWholeFile(path), profiles::SampleProfileText());
                    }
                    if (!crash) {  // a failure cleans up after itself
                        // Only the profile may be left, or nothing if a first save did not get
                        // that far. After a crash a temporary file may remain, so this is not
                        // asked then.
                        EXPECT_EQ(std::distance(fs::directory_iterator(temp.Path()), fs::directory_iterator()),
                                  firstSave && !fs::exists(path) ? 0 : 1);
                    }
                }
            }
        }
    }
}

// ---- Listing the settings folder ----------------------------------------------------------------

TEST(WebsiteProfile, CollectFolderTreeListsEverythingEachFolderBeforeItsContents) {
    TempFolder temp;
    const std::string settings = temp.AddFolder("Settings");
    temp.AddFile("Settings/example_org.ini", "[Settings]\r\nURL=http://example.org\r\n");
    temp.AddFile("Settings/notes.txt");
    temp.AddFile("Settings/.hidden");
    temp.AddFile("Settings/shop_example_org/news.ini");
    temp.AddFile("Settings/shop_example_org/deeper/old.ini");
    temp.AddFolder("Settings/empty");

    // An entry put in beforehand shows that the function appends and does not clear the list.
    std::vector<std::string> list{"kept"};
    profiles::CollectFolderTree(settings + "/", list);  // the settings folder ends with a separator

    const std::string base = platform::NormaliseFolderPath(settings);
    const std::vector<std::string> relatives = {"example_org.ini",
                                                "notes.txt",
                                                ".hidden",
                                                "shop_example_org",
                                                "shop_example_org/news.ini",
                                                "shop_example_org/deeper",
                                                "shop_example_org/deeper/old.ini",
                                                "empty"};
    // A multiset leaves the order open but counts repeats, so an entry listed twice fails.
    std::multiset<std::string> expected{"kept"};
    for (const std::string& relative : relatives) {
        expected.insert(base + relative);
    }
    ASSERT_EQ(std::multiset<std::string>(list.begin(), list.end()), expected);
    EXPECT_EQ(list.front(), "kept");

    // The file system decides the order within a folder; a folder's contents follow it at once.
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!fs::is_directory(list[i])) {
            continue;
        }
        const std::string prefix = list[i] + "/";
        // Counts everything below the folder at any depth; that many entries must then come right
        // after it. For shop_example_org it is 3, news.ini, deeper and deeper/old.ini, so the next
        // three places have to hold them.
        const auto inside =
            std::count_if(list.begin(), list.end(), [&](const std::string& path) { return path.starts_with(prefix); });
        for (std::size_t j = i + 1; j <= i + static_cast<std::size_t>(inside); ++j) {
            EXPECT_TRUE(list[j].starts_with(prefix)) << list[j] << " should follow " << list[i];
        }
    }
}

TEST(WebsiteProfile, CollectFolderTreeOnAMissingFolderAddsNothing) {
    TempFolder temp;
    std::vector<std::string> list{"kept"};
    profiles::CollectFolderTree(temp / "missing", list);
    EXPECT_EQ(list, std::vector<std::string>{"kept"});
}

// Relative paths below `base` of the listed entries, with the URL each of them reads.
std::multiset<std::string> UrlsOf(const std::vector<std::string>& list) {
    // A folder in the list reads as an empty address and is counted too, so the result also shows
    // how many entries gave no address.
    std::multiset<std::string> urls;
    for (const std::string& path : list) {
        urls.insert(profiles::ReadProfileUrl(path));
    }
    return urls;
}

TEST(WebsiteProfile, CollectFolderTreeEntersEachRealFolderOnce) {
    TempFolder temp;
    const std::string settings = temp.AddFolder("Settings");
    temp.AddFile("Settings/a.ini", "[Settings]\r\nURL=http://a\r\n");
    temp.AddFile("Settings/sub/b.ini", "[Settings]\r\nURL=http://b\r\n");
    // Followed by name, this link leads on to loop/loop/a.ini and deeper. What has been entered
    // must therefore be told by the real folder, not by its path.
    fs::create_directory_symlink(settings, settings + "/loop");  // back to the settings folder
    fs::create_directory_symlink("..", settings + "/sub/up");    // back from below
    fs::create_directory_symlink("sub", settings + "/again");    // a second way into one folder

    std::vector<std::string> list;
    profiles::CollectFolderTree(settings + "/", list);
    // Each link is listed (as a folder it reads as an empty entry), but each profile only once.
    EXPECT_EQ(list.size(), 6u);
    // The four empty ones are the folder entries sub, loop, up and again. Whether b.ini is found
    // through sub or through again depends on the order of the file system, so the addresses are
    // compared and not the paths.
    EXPECT_EQ(UrlsOf(list), (std::multiset<std::string>{"", "", "", "", "http://a", "http://b"}));
}

TEST(WebsiteProfile, WebsiteListReadsTheFirst64KiBOfAFile) {
    TempFolder temp;
    const std::string padding = "; " + std::string(98, 'x') + "\r\n";  // 102 bytes
    std::string late = "[Settings]\r\n";
    while (late.size() < 64 * 1024) {
        late += padding;
    }
    const std::string early = temp.AddFile("early.ini", "[Settings]\r\nURL=http://early\r\n" + late.substr(12));
    const std::string beyond = temp.AddFile("beyond.ini", late + "URL=http://late\r\n");
    // The URL line is cut by the limit: no part of it is taken for the address.
    const std::string cut = temp.AddFile("cut.ini", late.substr(0, 64 * 1024 - 10) + "\r\nURL=http://cut.example\r\n");

    EXPECT_EQ(profiles::ReadProfileUrl(early), "http://early");
    // The padding passes the limit after 643 lines: 12 + 643 * 102 = 65598, so the URL line starts
    // 62 bytes beyond the 65536 that are read.
    EXPECT_EQ(profiles::ReadProfileUrl(beyond), "");
    // 65526 bytes and a line break put the URL line at 65528, so only its first 8 bytes, URL=http,
    // lie within the limit. The unfinished line is dropped and not read as the address http.
    EXPECT_EQ(profiles::ReadProfileUrl(cut), "");
    // Loading the profile itself reads it whole.
    EXPECT_EQ(profiles::LoadWebsiteProfileValues(beyond).url, "http://late");
    EXPECT_EQ(profiles::LoadWebsiteProfileValues(cut).url, "http://cut.example");
}

void SetModificationTime(const std::string& path, std::time_t seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// A save killed before its rename leaves its temporary file: never a website of its own, and
// removed once it is clearly abandoned (its process gone, a minute old).
TEST(WebsiteProfile, LeftoverTemporaryFilesAreNotListedAndStaleOnesRemoved) {
    TempFolder temp;
    const std::string settings = temp.AddFolder("Settings") + "/";
    const std::string path = temp.AddFile("Settings/tessaly_example.ini", profiles::SampleProfileText());
    // Dying at the first rename leaves the temporary file under its own name beside the untouched
    // profile, with its process gone.
    SaveInterrupted(path, {platform::ProfileReplaceStep::kRename, 1, true});
    std::vector<std::string> leftovers;
    for (const auto& entry : fs::directory_iterator(settings)) {
        if (entry.path().filename() != "tessaly_example.ini") {
            leftovers.push_back(entry.path().string());
        }
    }
    ASSERT_EQ(leftovers.size(), 1u);
    ASSERT_TRUE(platform::IsProgramTemporaryFileName(fs::path(leftovers[0]).filename().string()));
    // One of this process's own, as old: its writer may still be at work.
    const std::string running = temp.AddFile("Settings/.vorlane-" + std::to_string(::getpid()) + "-7.tmp");
    // Two minutes old, as the other one is made further down, so the living process named in it is
    // what keeps this file.
    SetModificationTime(running, std::time(nullptr) - 120);

    std::vector<std::string> list;
    profiles::CollectFolderTree(settings, list);
    // The leftover holds a profile with the same address, so listing it would show the website
    // twice.
    EXPECT_EQ(UrlsOf(list), std::multiset<std::string>{"http://www.tessaly.example"});
    EXPECT_TRUE(fs::exists(leftovers[0]));  // less than a minute old

    SetModificationTime(leftovers[0], std::time(nullptr) - 120);
    // The listing appends, so the entries of the first call would be counted again.
    list.clear();
    profiles::CollectFolderTree(settings, list);
    EXPECT_EQ(UrlsOf(list), std::multiset<std::string>{"http://www.tessaly.example"});
    EXPECT_FALSE(fs::exists(leftovers[0]));
    EXPECT_TRUE(fs::exists(running));
    EXPECT_EQ(ReadWholeFile(path), profiles::SampleProfileText());
}

}  // namespace
