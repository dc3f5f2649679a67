// The real vorlane-cli executable, run against a temporary data folder and website trees.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "profiles/run_paths.h"
#include "run_program.h"
#include "sitemap/generate_command.h"
#include "sitemap/sitemap_generator.h"
#include "support/temp_folder.h"

namespace {

using cli_testing::EnvironmentWith;
using cli_testing::Outcome;
using cli_testing::RunProgram;
using cli_testing::Spawn;
using cli_testing::WaitFor;
using testing_support::ReadWholeFile;
using testing_support::TempFolder;
using testing_support::WriteWholeFile;

// Runs the real vorlane-cli as a child process and judges it from outside: exit status, both
// output streams, and the files it wrote or left alone. Each test fills a temporary site and, for
// saved websites, a profile in a temporary data folder, then starts the program and compares the
// sitemap with fixtures, with the core's own output or with single entries. Status 2 stands for
// arguments that are refused, 1 for a run that failed. Where a sitemap must survive a failure, the
// test first writes a known one and reads it again afterwards.
constexpr const char* kAddress = "http://www.example.org";

// Sets access and modification time to the same whole second, following symbolic links. The ASSERT
// leaves this helper but not the calling test, which then goes on with the failure recorded.
void SetModificationTime(const std::string& path, std::time_t seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// Counts matches that do not overlap. The part must not be empty, as the search would then stay at
// one position. The closing bracket matters in calls such as "<url>": with it, "<urlset" is not
// counted.
std::size_t CountOf(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

// The expected file is read whole, line ends included, so a comparison with it is byte for byte.
std::string Fixture(const std::string& name) {
    return ReadWholeFile(std::string(VORLANE_FIXTURE_DIR) + "/sitemap/" + name);
}

// The test framework builds a new fixture object for each test, so every test starts with three
// empty folders and no saved website.
class CliRunTest : public ::testing::Test {
protected:
    // Waits for the program and returns its status and both streams. The streams are captured in
    // files in scratch, so the program sees no terminal, and tests that list scratch must allow
    // for those files.
    Outcome Cli(const std::vector<std::string>& arguments) {
        return RunProgram(VORLANE_CLI_PATH, arguments, EnvironmentWith({{"XDG_DATA_HOME", data.Path()}}), scratch);
    }

    // A profile in the settings folder, as the window saves it (or as a hand edited it).
    void AddProfile(const std::string& fileName, const std::string& keys) {
        // The section header is added here, so callers pass just the key lines, each with its own
        // CRLF. Loops that call this again with the same file name count on the old profile being
        // replaced.
        data.AddFile("Tessaly/Vorlane/Settings/" + fileName, "[Settings]\r\n" + keys);
    }

    // Tests change single values by position: 2 is the address, 4 the folder and 6 the output.
    // Keep this order, and append further options at the end, or those tests change the wrong
    // argument.
    std::vector<std::string> FlagsFor(const std::string& output) const {
        return {"generate", "--url", kAddress, "--folder", site.Path(), "--output", output};
    }

    // The folders are kept apart so that profiles, dates records and outputs do not turn up in the
    // walk of the site, where they could add entries. Tests that need the sitemap inside the site
    // put it there themselves.
    TempFolder data;     // XDG_DATA_HOME
    TempFolder site;     // the website's local folder
    TempFolder scratch;  // outputs
};

// The order must come from the addresses, not the files: zulu_example.ini is listed second because
// its address starts with ALPHA.example.
TEST_F(CliRunTest, ListShowsTheSavedAddressesSortedWithoutRegardToCase) {
    AddProfile("beta_example.ini", "URL=http://beta.example\r\n");
    AddProfile("alpha_example.ini", "URL=http://Alpha.example \r\n");  // blanks end no value
    AddProfile("zulu_example.ini", "URL=http://ALPHA.example/zulu\r\n");
    // A subfolder is searched too; a file without a URL gives no entry.
    AddProfile("sub/delta_example.ini", "URL=http://delta.example\r\n");
    AddProfile("notes.txt", "nothing here\r\n");
    // Letters beyond A to Z too: "É" sorts as "é".
    AddProfile("eb_example.ini",
               "URL=http://\xC3\x89"
               "b.example\r\n");
    // By plain bytes, capital É (C3 89) would come before é (C3 A9). With case set aside the next
    // letters decide, so the "a" address precedes the "b" one. The literals are split because a
    // and b are hexadecimal digits and would otherwise be read as part of the escape.
    AddProfile("ea_example.ini",
               "URL=http://\xC3\xA9"
               "a.example\r\n");
    const Outcome outcome = Cli({"list"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out,
              "http://Alpha.example\n"
              "http://ALPHA.example/zulu\n"
              "http://beta.example\n"
              "http://delta.example\n"
              "http://\xC3\xA9"
              "a.example\n"
              "http://\xC3\x89"
              "b.example\n");
    EXPECT_EQ(outcome.err, "");
}

// No profile is added, so the data folder is empty when the program starts. That is not an error:
// the sample address is listed with status 0.
TEST_F(CliRunTest, ListOnAFirstRunShowsTheSampleWebsite) {
    const Outcome outcome = Cli({"list"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "http://www.tessaly.example\n");
}

// The option lines of the root entry that generate ADDRESS writes, for profiles that a user saved
// or edited by hand: the window's loading rules decide what the form holds. {date} and {time} stand
// for today and the time of the run.
TEST_F(CliRunTest, GenerateSavedAppliesTheWindowsLoadingRules) {
    // These keys are the same for each case below; a case adds its own keys after them, and its
    // expected lines cover what follows the location in the root entry.
    const std::string folderKeys = "FOLDER=" + site.Path() + "\r\nSitemap=" + (scratch / "s.xml") + "\r\n";
    struct Case {
        const char* name;
        std::string keys;
        std::string optionLines;  // {offset}: the system's offset from UTC at that moment
        std::string warnings;     // what stands in a value's place, said on standard error
    };
    // A warning starts with the full path of the profile, so that whoever edited it knows which
    // file to open.
    const std::string warning = "vorlane-cli: warning: " + (data / "Tessaly/Vorlane/Settings/example_org.ini") + ": ";
    // The stored values are list indexes counted from 0: PRIORITY=4 is 0.5 and 9 is 1.0,
    // CHNGFREQ=1 is daily and 6 yearly. An index that is absent leaves the start-up selection
    // without a word, while one outside the list falls back to it with a warning. The PRIORITY
    // warning is expected before the CHNGFREQ one, although the profile has them the other way
    // round.
    const std::vector<Case> cases = {
        {"all on",
         "CHNGFREQ=1\r\nPRIORITY=4\r\nTimeZone=23\r\nEnableCHNGFREQ=1\r\nEnablePriority=1\r\n"
         "EnableLastmodified=1\r\nEnableLastmodifiedTime=1\r\n",
         "  <lastmod>{date}T{time}{offset}</lastmod>\r\n"
         "  <changefreq>daily</changefreq>\r\n"
         "   <priority>0.5</priority>\r\n",
         ""},
        {"date without time", "EnableLastmodified=1\r\nEnableLastmodifiedTime=0\r\nTimeZone=23\r\n",
         "  <lastmod>{date}</lastmod>\r\n", ""},
        {"time without date", "EnableLastmodified=0\r\nEnableLastmodifiedTime=1\r\n", "", ""},
        {"no time zone stored", "EnableLastmodified=1\r\nEnableLastmodifiedTime=1\r\n",
         "  <lastmod>{date}T{time}{offset}</lastmod>\r\n", ""},
        {"time zone outside the list", "EnableLastmodified=1\r\nEnableLastmodifiedTime=1\r\nTimeZone=40\r\n",
         "  <lastmod>{date}T{time}{offset}</lastmod>\r\n",
         warning + "TimeZone=40 is not a time zone; the system's UTC{offset} used\n"},
        {"missing indexes keep the start-up selections", "EnableCHNGFREQ=1\r\nEnablePriority=1\r\n",
         "   <priority>0.5</priority>\r\n", ""},
        {"indexes outside the lists", "CHNGFREQ=7\r\nPRIORITY=abc\r\nEnableCHNGFREQ=1\r\nEnablePriority=1\r\n",
         "   <priority>0.5</priority>\r\n",
         warning + "PRIORITY=abc is not a priority; 0.5 used\n" + warning +
             "CHNGFREQ=7 is not a change frequency; no change frequency used\n"},
        {"last list entries", "CHNGFREQ=6\r\nPRIORITY=9\r\nEnableCHNGFREQ=1\r\nEnablePriority=1\r\n",
         "  <changefreq>yearly</changefreq>\r\n   <priority>1.0</priority>\r\n", ""},
        {"flags other than 0 and 1 are off, and said to be",
         "CHNGFREQ=0\r\nPRIORITY=0\r\nEnableCHNGFREQ=2\r\nEnablePriority=0\r\n"
         "EnableLastmodified=true\r\n",
         "",
         warning + "EnableCHNGFREQ=2 is not 0 or 1; 0 (off) used\n" + warning +
             "EnableLastmodified=true is not 0 or 1; 0 (off) used\n"},
    };
    for (const Case& c : cases) {
        AddProfile("example_org.ini", "URL=http://www.example.org\r\n" + folderKeys + c.keys);
        // The program stamps the sitemap with its own clock, so the exact second is unknown here.
        // It lies between these two readings, and the loop below tries each second of that span.
        const std::time_t before = std::time(nullptr);
        const Outcome outcome = Cli({"generate", kAddress});
        const std::time_t after = std::time(nullptr);
        ASSERT_EQ(outcome.status, 0) << c.name << ": " << outcome.err;

        const std::string sitemap = ReadWholeFile(scratch / "s.xml");
        // Cuts out the first entry, from its opening tag up to but not including the closing one.
        // The root entry comes first and carries the option lines under test.
        const std::string root =
            sitemap.substr(sitemap.find(" <url>"), sitemap.find(" </url>") - sitemap.find(" <url>"));
        bool matched = false;
        std::string expectedErr;
        for (std::time_t second = before; second <= after && !matched; ++second) {
            std::tm local{};
            ::localtime_r(&second, &local);
            char date[16];
            char time[16];
            std::strftime(date, sizeof date, "%Y-%m-%d", &local);
            std::strftime(time, sizeof time, "%H:%M:%S", &local);
            // Worked out anew for the second being tried, so a change of the system's offset
            // during the run still gives the right text. tm_gmtoff counts seconds east of UTC.
            const std::string offset = sitemap::UtcOffsetText(local.tm_gmtoff);
            const auto filled = [&](std::string text) {
                // The first pair spells out its type, and the braced pairs after it are converted
                // to that type. Without it the compiler could not tell what the list holds.
                for (const auto& [mark, value] :
                     {std::pair<std::string, std::string>{"{date}", date}, {"{time}", time}, {"{offset}", offset}}) {
                    // Searches from the start again after each replacement. This ends because no
                    // date, time or offset contains one of the marks in braces.
                    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark)) {
                        text.replace(at, mark.size(), value);
                    }
                }
                return text;
            };
            const std::string expected = filled(" <url>\r\n  <loc>http://www.example.org/</loc>\r\n" + c.optionLines);
            // Kept outside the loop because a warning may quote the offset. After a match it holds
            // the text for the matching second; without one, the text for the last second tried.
            expectedErr = filled(c.warnings) + "Sucessfully Generated!!!\n";
            matched = root == expected;
        }
        EXPECT_TRUE(matched) << c.name << ":\n" << root;
        EXPECT_EQ(outcome.err, expectedErr) << c.name;
    }
}

// The window's Generate over the same profile: the form as loading leaves it, composed and run by
// the core. The CLI's file must be the same, byte for byte, for a second within the run.
TEST_F(CliRunTest, GenerateSavedWritesTheWindowsFileByteForByte) {
    site.AddFile("index.html");
    site.AddFile("news/2012/a.html");
    site.AddFile("news/b.php");
    site.AddFile("admin/secret.html");
    // The profile gives indexes where the form below gives texts: PRIORITY=7 is "0.8", CHNGFREQ=5
    // is "weekly" and TimeZone=3 is "UTC-09:30". Change a value here and its partner in the form
    // must change with it.
    AddProfile("example_org.ini", "FOLDER=" + site.Path() +
                                      "\r\nURL=http://www.example.org\r\nPRIORITY=7\r\nCHNGFREQ=5\r\nTimeZone=3\r\n"
                                      "EXCLUDEFILES=*.php\r\nEXCLUDEFOLDER=admin\r\nSitemap=" +
                                      (scratch / "cli.xml") +
                                      "\r\nEnableCHNGFREQ=1\r\nEnableLastmodified=1\r\nEnableLastmodifiedTime=1\r\n"
                                      "EnablePriority=1\r\nEnableFolderName=1\r\n");
    const std::time_t before = std::time(nullptr);
    const Outcome outcome = Cli({"generate", kAddress});
    const std::time_t after = std::time(nullptr);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const std::string written = ReadWholeFile(scratch / "cli.xml");
    EXPECT_EQ(CountOf(written, "<url>"),
              5u);  // root, index.html, news, news/2012, news/2012/a.html

    // Generates the whole file again for each possible second until one equals the program's file.
    // A run within one second takes a single pass; one that crosses a second takes two at most.
    bool matched = false;
    for (std::time_t second = before; second <= after && !matched; ++second) {
        std::tm local{};
        ::localtime_r(&second, &local);
        char date[16];
        std::strftime(date, sizeof date, "%Y-%m-%d", &local);
        sitemap::GenerateInput form;
        form.localFolder = site.Path();
        // A path of its own, in scratch like cli.xml: the program's file must stay as it was
        // written, and neither file may lie in the walked site.
        form.sitemapPath = scratch / "window.xml";
        form.websiteUrl = kAddress;
        form.priorityChecked = true;
        form.priority = "0.8";
        form.changefreqChecked = true;
        form.changefreq = "weekly";
        form.includeFolderNames = true;
        form.dateChecked = true;
        form.date = date;
        form.timeChecked = true;
        // With the picker off no time is entered in the form. The second being tried reaches the
        // settings through the `local` argument of ComposeRunSettings.
        form.timePickerEnabled = false;
        form.timeZone = "UTC-09:30";
        form.excludeFiles = "*.php";
        form.excludeFolders = "admin";
        sitemap::SitemapGenerator generator;
        ASSERT_EQ(generator.Generate(profiles::ComposeRunSettings(form, local).settings), 1);
        matched = ReadWholeFile(scratch / "window.xml") == written;
    }
    EXPECT_TRUE(matched) << written;
}

// The saved address ends in .org and the one asked for in .com. An address that is not saved is a
// wrong argument, hence status 2, while a saved website that cannot be run gives status 1.
TEST_F(CliRunTest, GenerateSavedRefusesAnUnknownWebsite) {
    AddProfile("example_org.ini", "URL=http://www.example.org\r\n");
    const Outcome outcome = Cli({"generate", "http://www.example.com"});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(outcome.err.find("no saved website \"http://www.example.com\""), std::string::npos) << outcome.err;
}

TEST_F(CliRunTest, GenerateWithFlagsWritesTheSameFilesAsTheCore) {
    // One page two folders deep is enough to tell the fixtures apart: with --include-folders the
    // folders news and news/2012 get entries too.
    site.AddFile("news/2012/a.html");
    struct Case {
        std::vector<std::string> options;
        const char* fixture;
    };
    const std::vector<Case> cases = {
        {{"--include-folders", "--changefreq", "daily", "--priority", "0.5", "--lastmod", "2012-05-17T14:03:09+05:30"},
         "chain_all_options.xml"},
        {{"--lastmod", "2012-05-17"}, "chain_date_only.xml"},
        {{}, "chain_no_options.xml"},
    };
    for (const Case& c : cases) {
        // Each case writes to the same path, so from the second case on the program also has to
        // replace an existing sitemap completely for the comparison to hold.
        std::vector<std::string> arguments = FlagsFor(scratch / "s.xml");
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const Outcome outcome = Cli(arguments);
        EXPECT_EQ(outcome.status, 0) << c.fixture;
        // Not a terminal: no progress line, only the result.
        EXPECT_EQ(outcome.err, "Sucessfully Generated!!!\n") << c.fixture;
        EXPECT_EQ(ReadWholeFile(scratch / "s.xml"), Fixture(c.fixture)) << c.fixture;
    }
}

TEST_F(CliRunTest, GenerateWithFlagsExcludesLikeTheWindow) {
    site.AddFile("a.html");
    site.AddFile("b.php");
    site.AddFile("admin/c.html");
    std::vector<std::string> arguments = {
        "generate",        "--url",           kAddress, "--folder",          site.Path(), "--output",
        scratch / "s.xml", "--exclude-files", "*.php",  "--exclude-folders", "admin"};
    const Outcome outcome = Cli(arguments);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "Sucessfully Generated!!!\n");
    const std::string written = ReadWholeFile(scratch / "s.xml");
    EXPECT_EQ(CountOf(written, "<url>"), 2u);
    EXPECT_NE(written.find("<loc>http://www.example.org/a.html</loc>"), std::string::npos);

    // The quiet option is accepted after the command's own options here; other tests put it before
    // the command. It silences even the result line.
    arguments.push_back("--quiet");
    EXPECT_EQ(Cli(arguments).err, "");
}

TEST_F(CliRunTest, AddressesThatAreNotWebAddressesAndAnEmptyOutputAreRefused) {
    site.AddFile("a.html");
    const std::string output = scratch / "s.xml";
    // A marker that must outlast all the refused runs of this test; it is read once, near the end.
    // The accepted addresses therefore write to accepted.xml instead.
    WriteWholeFile(output, "old");
    for (const std::string url : {"", "notaurl", "ftp://x/", "http://", "https:///path", "http://host:port/",
                                  "www.example.org", "http://exa mple.org/"}) {
        std::vector<std::string> arguments = FlagsFor(output);
        arguments[2] = url;
        const Outcome outcome = Cli(arguments);
        EXPECT_EQ(outcome.status, 2) << url;
        EXPECT_NE(outcome.err.find("\"" + url + "\" is not a website address"), std::string::npos) << outcome.err;
    }
    // Forms that must pass: a scheme in capitals, and a user name with a bracketed IPv6 host and a
    // port.
    for (const std::string url : {"HTTPS://www.example.org", "http://user@[::1]:8080/site/"}) {
        std::vector<std::string> arguments = FlagsFor(scratch / "accepted.xml");
        arguments[2] = url;
        EXPECT_EQ(Cli(arguments).status, 0) << url;
    }
    // A saved website's address goes through the same check: the window would refuse it too.
    for (const std::string url : {"www.example.org", "ftp://example.org/", "http://www.my site.org/"}) {
        // None of these URL values equals the address asked for, yet the saved website is found,
        // so the lookup does not compare whole URLs. The address is then checked as it stands in
        // the profile, and the status is 1 because the argument itself was in order.
        AddProfile("example_org.ini", "URL=" + url + "\r\nFOLDER=" + site.Path() + "\r\nSitemap=" + output + "\r\n");
        const Outcome outcome = Cli({"generate", kAddress});
        EXPECT_EQ(outcome.status, 1) << url;
        EXPECT_EQ(outcome.err, "vorlane-cli: the saved website \"" + std::string(kAddress) + "\": \"" + url +
                                   "\" is not a website address; use an absolute http or https address with a host, "
                                   "such as https://www.example.org/; nothing was written\n");
    }
    // An empty output name must be refused and not taken as "no output given". The last check of
    // this test makes sure that no sitemap.xml appeared in the data folder in its place.
    const Outcome emptyOutput = Cli(FlagsFor(""));
    EXPECT_EQ(emptyOutput.status, 2);
    EXPECT_NE(emptyOutput.err.find("option --output needs a file"), std::string::npos) << emptyOutput.err;
    EXPECT_EQ(ReadWholeFile(output), "old");
    EXPECT_FALSE(std::filesystem::exists(data / "Tessaly/Vorlane/sitemap.xml"));
}

// The result line goes to standard error, so standard output holds the sitemap alone and can be
// compared with the fixture byte for byte. No file named "-" and no sitemap in the data folder may
// appear either.
TEST_F(CliRunTest, OutputDashWritesTheSitemapToStandardOutput) {
    site.AddFile("news/2012/a.html");
    const Outcome outcome = Cli(FlagsFor("-"));
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, Fixture("chain_no_options.xml"));
    EXPECT_EQ(outcome.err, "Sucessfully Generated!!!\n");
    EXPECT_FALSE(std::filesystem::exists(data / "Tessaly/Vorlane/sitemap.xml"));
    EXPECT_FALSE(std::filesystem::exists(site / "-"));
}

// Two things could go wrong and are checked separately: writing through the link would change the
// target's text, and putting a new file in its place would leave no link.
TEST_F(CliRunTest, AnOutputPathThatIsNoRegularFileIsLeftAloneWithAReason) {
    site.AddFile("a.html");
    const std::string target = scratch.AddFile("passwd", "root:x:0:0");
    const std::string link = scratch / "sitemap.xml";
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    const Outcome outcome = Cli(FlagsFor(link));
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err,
              "Sitemap Generation Failed!!!\nvorlane-cli: " + link +
                  " is a symbolic link, not a regular file; it was left as it is and nothing was written\n");
    EXPECT_EQ(ReadWholeFile(target), "root:x:0:0");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
}

// robots.txt a link out of the site: the sitemap is written, robots.txt and what it points to stay
// as they are, and the step's failure is the run's (status 1) with the path and the reason.
TEST_F(CliRunTest, ARobotsTxtLinkIsNotWrittenThroughAndFailsTheStep) {
    site.AddFile("a.html");
    const std::string target = scratch.AddFile("crontab", "* * * * * backup\n");
    ASSERT_EQ(::symlink(target.c_str(), (site / "robots.txt").c_str()), 0);
    // The sitemap has to lie inside the site here, so that its web address, which the robots.txt
    // line needs, follows from the folder.
    std::vector<std::string> flags = FlagsFor(site / "sitemap.xml");
    flags.push_back("--robots-sitemap-line");
    const Outcome outcome = Cli(flags);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err,
              "Sucessfully Generated!!!\nvorlane-cli: The Sitemap line could not be written to robots.txt: " +
                  (site / "robots.txt") + ": is a symbolic link; it was left as it is\n");
    EXPECT_EQ(ReadWholeFile(target), "* * * * * backup\n");
    EXPECT_TRUE(std::filesystem::is_symlink(site / "robots.txt"));
    EXPECT_NE(ReadWholeFile(site / "sitemap.xml").find("<loc>http://www.example.org/a.html</loc>"), std::string::npos);
}

// A dates file that is another program's: refused untouched, with the path, the reason and what to do.
TEST_F(CliRunTest, ADatesFileThatIsNotOursIsRefusedWithItsReason) {
    site.AddFile("a.html");
    const std::string notes = scratch.AddFile("notes.sqlite", "my notes\n");
    std::vector<std::string> flags = FlagsFor(scratch / "s.xml");
    // The run stops before the sitemap is written. The message says s.xml was left as it was,
    // which here means that it still does not exist.
    flags.insert(flags.end(), {"--lastmod", "content", "--dates-file", notes});
    const Outcome outcome = Cli(flags);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "Sitemap Generation Failed!!!\nvorlane-cli: the content-date record " + notes +
                               ": not a Vorlane dates record (it was left as it is; move it away or give another "
                               "dates file); " +
                               (scratch / "s.xml") + " was left as it was\n");
    EXPECT_EQ(ReadWholeFile(notes), "my notes\n");
    EXPECT_FALSE(std::filesystem::exists(scratch / "s.xml"));
}

TEST_F(CliRunTest, AFileSizeLimitIsAFailedWriteThatKeepsTheOldSitemap) {
    // 200 entries are well over the limit: the location lines alone take more than 40 bytes each,
    // so more than 8000 bytes against 4096.
    for (int i = 0; i < 200; ++i) {
        site.AddFile("page" + std::to_string(i) + ".html");
    }
    const std::string output = scratch / "s.xml";
    WriteWholeFile(output, "old");
    // "ulimit -f 8": 4 KiB, with SIGXFSZ left at its default, which would kill the program.
    std::string command = "ulimit -f 8 && exec '" VORLANE_CLI_PATH "'";
    // Single quotes keep blanks in the paths together for the shell. A path that itself holds a
    // single quote would break the command.
    for (const std::string& argument : FlagsFor(output)) {
        command += " '" + argument + "'";
    }
    // Because of the exec in the command, the shell is replaced by the program, and the status
    // seen here is the program's own.
    const Outcome outcome = RunProgram("/bin/sh", {"-c", command}, EnvironmentWith({}), scratch);
    EXPECT_EQ(outcome.status, 1) << outcome.err;
    EXPECT_EQ(outcome.err,
              "Sitemap Generation Failed!!!\nvorlane-cli: could not write " + output + ": File too large\n");
    EXPECT_EQ(ReadWholeFile(output), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.Path()), std::filesystem::directory_iterator()),
              std::ptrdiff_t{1} + 2);  // s.xml and RunProgram's two files of output, no temporary file
}

TEST_F(CliRunTest, RunsWritingOneFileAtOnceLeaveOneWholeSitemap) {
    // Six sites of different sizes: with the file emptied and written in place, a shorter sitemap
    // written last left the tail of a longer one behind it.
    constexpr int kRuns = 6;
    // What each site's sitemap looks like when written without competition. Site `run` has run *
    // 40 + 1 pages, so 1, 41, 81, 121, 161 and 201, and no two of the six texts are alike.
    std::vector<std::string> sitemaps;
    const std::string output = scratch / "shared.xml";
    std::vector<std::unique_ptr<TempFolder>> sites;
    for (int run = 0; run < kRuns; ++run) {
        sites.push_back(std::make_unique<TempFolder>());
        for (int page = 0; page <= run * 40; ++page) {
            sites.back()->AddFile("page" + std::to_string(page) + ".html");
        }
        std::vector<std::string> arguments = FlagsFor(scratch / ("alone" + std::to_string(run) + ".xml"));
        arguments[4] = sites.back()->Path();
        ASSERT_EQ(Cli(arguments).status, 0);
        sitemaps.push_back(ReadWholeFile(arguments[6]));
    }
    // A race: a few rounds make a mixed file very likely where one can happen at all.
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    for (int round = 0; round < 5; ++round) {
        std::vector<pid_t> children;
        // Starts all six before waiting for the first, since the writes have to overlap. Output
        // goes to /dev/null because RunProgram would wait for each program in turn.
        for (int run = 0; run < kRuns; ++run) {
            std::vector<std::string> arguments = FlagsFor(output);
            arguments[4] = sites[run]->Path();
            children.push_back(Spawn(VORLANE_CLI_PATH, arguments, EnvironmentWith({}), devNull, devNull));
        }
        for (const pid_t child : children) {
            EXPECT_EQ(WaitFor(child), 0);
        }
        // Whichever run finishes last may win. What counts is that the file equals one of the six
        // texts exactly, neither a mixture nor a part.
        EXPECT_NE(std::find(sitemaps.begin(), sitemaps.end(), ReadWholeFile(output)), sitemaps.end()) << round;
    }
    ::close(devNull);
    // Temporary files are recognised by their name's beginning; after successful runs none may
    // remain beside the sitemap.
    for (const auto& entry : std::filesystem::directory_iterator(scratch.Path())) {
        EXPECT_FALSE(entry.path().filename().string().starts_with(".vorlane-")) << entry.path();
    }
}

TEST_F(CliRunTest, WhatCouldNotBeReadIsAWarningEvenWhenQuiet) {
    site.AddFile("a.html");
    // Two links that point at each other cannot be resolved, which gives the 2 unreachable paths
    // of the message. No folder failed to open, so the other number is 0 and the run still
    // succeeds.
    ASSERT_EQ(::symlink("loop-b", (site / "loop-a").c_str()), 0);
    ASSERT_EQ(::symlink("loop-a", (site / "loop-b").c_str()), 0);
    std::vector<std::string> arguments = FlagsFor(scratch / "s.xml");
    // Inserted before the command, which moves the other arguments by one; the positions that
    // FlagsFor promises no longer hold for this vector.
    arguments.insert(arguments.begin(), "--quiet");
    const Outcome outcome = Cli(arguments);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err,
              "vorlane-cli: warning: 0 folders could not be read and 2 paths could not be reached; what lies there "
              "is not in the sitemap\n");
}

TEST_F(CliRunTest, GenerateSavedWritesTheAddressAsSavedAndStopsWithoutAFolder) {
    site.AddFile("a.html");
    const std::string output = scratch / "s.xml";
    AddProfile("shop_test.ini", "URL=http://shop.test\r\nFOLDER=" + site.Path() + "\r\nSitemap=" + output + "\r\n");
    Outcome outcome = Cli({"generate", "HTTPS://WWW.SHOP.TEST"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const std::string written = ReadWholeFile(output);
    EXPECT_EQ(CountOf(written, "<loc>http://shop.test/"), 2u) << written;

    // An empty folder key and a folder that does not exist get different messages. Both come
    // through although --quiet is given, and both must leave the sitemap of the successful run
    // above untouched.
    for (const auto& [folder, message] : std::vector<std::pair<std::string, std::string>>{
             {"",
              "Please select the local folder path of the website\nvorlane-cli: the saved website "
              "\"http://shop.test\" has no local folder; nothing was written\n"},
             {site / "gone", "Sitemap Generation Failed!!!\nvorlane-cli: cannot read the local folder " +
                                 (site / "gone") +
                                 "/ of the saved website \"http://shop.test\": No such file or directory; nothing "
                                 "was written\n"}}) {
        AddProfile("shop_test.ini", "URL=http://shop.test\r\nFOLDER=" + folder + "\r\nSitemap=" + output + "\r\n");
        outcome = Cli({"--quiet", "generate", "http://shop.test"});
        EXPECT_EQ(outcome.status, 1) << folder;
        EXPECT_EQ(outcome.err, message);
        EXPECT_EQ(ReadWholeFile(output), written) << folder;
    }
}

TEST_F(CliRunTest, RefusedValuesStopBeforeAnythingIsWritten) {
    site.AddFile("a.html");
    const std::string output = scratch / "s.xml";
    WriteWholeFile(output, "old");
    // Each value is nearly right: a capital letter, a second decimal, a 30th of February, a time
    // without its UTC offset, and a word that is no date. All count as wrong arguments, so status
    // 2 and not 1.
    for (const std::vector<std::string>& refused : std::vector<std::vector<std::string>>{
             {"--changefreq", "Daily"},
             {"--priority", "0.55"},
             {"--lastmod", "2012-02-30"},
             {"--lastmod", "2012-05-17T14:03:09"},
             {"--lastmod", "yesterday"},
         }) {
        std::vector<std::string> arguments = FlagsFor(output);
        arguments.insert(arguments.end(), refused.begin(), refused.end());
        const Outcome outcome = Cli(arguments);
        EXPECT_EQ(outcome.status, 2) << refused[1];
        EXPECT_NE(outcome.err.find("\"" + refused[1] + "\" is not a"), std::string::npos) << outcome.err;
        EXPECT_EQ(ReadWholeFile(output), "old") << refused[1];
    }
}

TEST_F(CliRunTest, ExitStatusTellsSuccessFailureAndUsage) {
    site.AddFile("a.html");
    // The program does not create the folder of the output path; the system's reason is passed on
    // and the folder must still be absent afterwards.
    const Outcome missingFolder = Cli(FlagsFor(scratch / "missing/s.xml"));
    EXPECT_EQ(missingFolder.status, 1);
    EXPECT_EQ(missingFolder.err, "Sitemap Generation Failed!!!\nvorlane-cli: could not write " +
                                     (scratch / "missing/s.xml") + ": No such file or directory\n");
    EXPECT_FALSE(std::filesystem::exists(scratch / "missing"));

    // Writing to this Linux device fails as on a full disk. Systems without it skip this part and
    // go on with the rest.
    if (std::filesystem::exists("/dev/full")) {
        EXPECT_EQ(Cli(FlagsFor("/dev/full")).status, 1);
        const std::string full = "/dev/full";
        // Opened here and handed over as standard output. A short list may sit in a buffer until
        // the program ends, so it must notice a failed write even that late and not report
        // success.
        const int fd = ::open(full.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        const std::string listOut = scratch / "list.err";
        const int errFd = ::open(listOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int status =
            WaitFor(Spawn(VORLANE_CLI_PATH, {"list"}, EnvironmentWith({{"XDG_DATA_HOME", data.Path()}}), fd, errFd));
        ::close(fd);
        ::close(errFd);
        EXPECT_EQ(status, 1) << "a list that cannot be written";
    }

    EXPECT_EQ(Cli({"generate", "--url", kAddress}).status, 2);
    EXPECT_EQ(Cli({"frobnicate"}).status, 2);
    const Outcome help = Cli({"--help"});
    EXPECT_EQ(help.status, 0);
    // A search backwards from position 0 can match at the very start alone, so this tests how the
    // help text begins.
    EXPECT_EQ(help.out.rfind("Usage: vorlane-cli", 0), 0u);
    const Outcome version = Cli({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "vorlane-cli " VORLANE_PROJECT_VERSION "\n");
}

TEST_F(CliRunTest, MtimeGivesEachEntryItsFilesTimeAndStaysValid) {
    site.AddFile("a.html");
    site.AddFile("caf\xC3\xA9/b&c.html");
    // File times first, folder times after them: adding a file changes the time of its folder, so
    // the folders get their times once their contents are complete.
    SetModificationTime(site / "a.html", 1337243589);
    SetModificationTime(site / "caf\xC3\xA9/b&c.html", 951782400);
    SetModificationTime(site / "caf\xC3\xA9", 1000000000);
    SetModificationTime(site.Path(), 1500000000);
    std::vector<std::string> arguments = FlagsFor(scratch / "s.xml");
    for (const char* option : {"--lastmod", "mtime", "--include-folders", "--priority", "0.3"}) {
        arguments.push_back(option);
    }
    // In POSIX notation XST-5:30 is a zone 5 hours 30 minutes ahead of UTC. The expected times are
    // in UTC all the same: 1337243589 is 08:33:09+00:00, where local time would show 14:03:09.
    const Outcome outcome = RunProgram(VORLANE_CLI_PATH, arguments,
                                       EnvironmentWith({{"XDG_DATA_HOME", data.Path()}, {"TZ", "XST-5:30"}}), scratch);
    ASSERT_EQ(outcome.status, 0) << outcome.err;

    const std::string written = ReadWholeFile(scratch / "s.xml");
    // Each text joins a location to the line that must follow it, so a date given to the wrong
    // entry is noticed. The ampersand is escaped for XML, and the accented letter stays as UTF-8.
    for (const char* entry : {
             "<loc>http://www.example.org/</loc>\r\n"
             "  <lastmod>2017-07-14T02:40:00+00:00</lastmod>\r\n",
             "<loc>http://www.example.org/a.html</loc>\r\n"
             "  <lastmod>2012-05-17T08:33:09+00:00</lastmod>\r\n",
             "<loc>http://www.example.org/caf\xC3\xA9</loc>\r\n"
             "  <lastmod>2001-09-09T01:46:40+00:00</lastmod>\r\n",
             "<loc>http://www.example.org/caf\xC3\xA9/b&amp;c.html</loc>\r\n"
             "  <lastmod>2000-02-29T00:00:00+00:00</lastmod>\r\n"
             "   <priority>0.3</priority>\r\n",
         }) {
        EXPECT_NE(written.find(entry), std::string::npos) << entry << "\n" << written;
    }

    // The schema check covers the structure of the whole file, such as the order of elements,
    // which the searches above do not. The schema is read from the fixture folder.
    const Outcome lint =
        RunProgram("/usr/bin/xmllint",
                   {"--noout", "--schema", std::string(VORLANE_FIXTURE_DIR) + "/sitemap-0.9.xsd", scratch / "s.xml"},
                   EnvironmentWith({}), scratch);
    EXPECT_EQ(lint.status, 0) << lint.err;
}

// The output keys of a saved website: gzip, the robots.txt line (the sitemap lies in the local
// folder, so its address is known) and content dates in the website's own record.
TEST_F(CliRunTest, GenerateSavedHonoursTheOutputKeysOfItsProfile) {
    const std::string page = site.AddFile("a.html", "text");
    SetModificationTime(page, 1337243589);
    AddProfile("example_org.ini", "FOLDER=" + site.Path() +
                                      "\r\nURL=http://www.example.org\r\nSitemap=" + (site / "sitemap.xml") +
                                      "\r\nGzip=1\r\nRobotsSitemapLine=1\r\nLastmodFromContent=1\r\n");
    ASSERT_EQ(Cli({"generate", kAddress}).status, 0);
    // With gzip on, the name gets .gz added and no plain file may be left beside it. The
    // robots.txt line must name the compressed file too.
    EXPECT_FALSE(std::filesystem::exists(site / "sitemap.xml"));
    EXPECT_TRUE(std::filesystem::exists(site / "sitemap.xml.gz"));
    EXPECT_EQ(ReadWholeFile(site / "robots.txt"), "Sitemap: http://www.example.org/sitemap.xml.gz\n");
    EXPECT_TRUE(std::filesystem::exists(data / "Tessaly/Vorlane/example_org.dates.sqlite"));

    // A checkout moves the time, not the content: the date stays.
    SetModificationTime(page, 1600000000);
    // This run takes flags instead of the profile, but for the same address, and so uses the same
    // record. A fresh record would give the page its new file time, 1600000000, which lies in
    // 2020.
    const Outcome again = Cli({"generate", "--url", "http://www.example.org/", "--folder", site.Path(), "--output",
                               scratch / "s.xml", "--lastmod", "content"});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_NE(ReadWholeFile(scratch / "s.xml").find("<lastmod>2012-05-17T08:33:09+00:00</lastmod>"), std::string::npos);
}

// The record of an address with a path is one flat file; one left at the old place, in a folder
// of the address's own, is moved there and keeps its dates.
TEST_F(CliRunTest, TheDatesRecordOfAnAddressWithAPathIsFlatAndAnOldOneIsMoved) {
    const std::string page = site.AddFile("a.html", "text");
    SetModificationTime(page, 1337243589);
    const std::string product = data / "Tessaly/Vorlane/";
    // The folder is made beforehand, and the first run is pointed at the old place with
    // --dates-file. That leaves a real record there, with the date 2012-05-17 in it, for the
    // second run to find.
    const std::string oldRecord = data.AddFolder("Tessaly/Vorlane/docs_example_org") + "/project.dates.sqlite";
    const std::vector<std::string> run = {"generate",        "--url",     "https://docs.example.org/project/",
                                          "--folder",        site.Path(), "--output",
                                          scratch / "s.xml", "--lastmod", "content"};
    std::vector<std::string> first = run;
    first.insert(first.end(), {"--dates-file", oldRecord});
    ASSERT_EQ(Cli(first).status, 0);
    // A checkout moves the time, not the content: the date moved with the record stays.
    SetModificationTime(page, 1600000000);
    const Outcome again = Cli(run);
    ASSERT_EQ(again.status, 0) << again.err;
    // The slash between host and path becomes %2F, so the record is one file in the product folder
    // and needs no folder of its own.
    EXPECT_TRUE(std::filesystem::exists(product + "docs_example_org%2Fproject.dates.sqlite"));
    EXPECT_FALSE(std::filesystem::exists(oldRecord));
    // Shows that the record was moved with its contents: a new, empty one would have taken the
    // time just set on the page.
    EXPECT_NE(ReadWholeFile(scratch / "s.xml").find("<lastmod>2012-05-17T08:33:09+00:00</lastmod>"), std::string::npos);
}

// At the protocol's real limit: 50,002 entries give a full first file, a second one and the index.
TEST_F(CliRunTest, MoreThanFiftyThousandUrlsGiveNumberedFilesAndAnIndex) {
    const std::string folder = site.AddFolder("many");
    // 50001 pages and the root entry make 50002. The first file takes 50000 of them and the second
    // the remaining 2.
    for (int i = 0; i < 50001; ++i) {
        const std::string path = folder + "/" + std::to_string(i) + ".html";
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0) << path;
        ::close(fd);
    }
    const std::string output = scratch / "s.xml";
    std::vector<std::string> arguments = FlagsFor(output);
    // The output lies outside the site, so the web address of the sitemap is given here. The index
    // builds the locations of its files from it: same host, with the numbered file's name in place
    // of s.xml.
    arguments.push_back("--sitemap-address=https://maps.example.org/s.xml");
    const Outcome outcome = Cli(arguments);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "Sucessfully Generated!!!\nvorlane-cli: " + output + " is a sitemap index of 2 files\n");
    const std::string index = ReadWholeFile(output);
    const std::vector<std::string> files = sitemap::IndexedFileNames(index);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(CountOf(ReadWholeFile(scratch / files[0]), "<url>"), 50000u);
    EXPECT_EQ(CountOf(ReadWholeFile(scratch / files[1]), "<url>"), 2u);
    EXPECT_EQ(CountOf(index, "<sitemap>"), 2u);
    EXPECT_NE(index.find("<loc>https://maps.example.org/" + files[1] + "</loc>"), std::string::npos);
}

// Runs the CLI with standard error on a pseudo-terminal; what the terminal received.
std::string RunOnTerminal(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                          const TempFolder& scratch, int& status) {
    // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test itself.
    // Access has to be granted and unlocked before the other end can be opened. A status of -2,
    // which no program can exit with, tells the caller that there are no pseudo-terminals.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        status = -2;
        return {};
    }
    const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0) {
        ::close(master);
        status = -2;
        return {};
    }
    const std::string outPath = scratch / "stdout";
    const int outFd = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // Standard output goes to a file, so the text received below is standard error alone. This
    // process has to close its own copy of the terminal next, or the reading loop would not end.
    const pid_t child = Spawn(VORLANE_CLI_PATH, arguments, environment, outFd, terminal);
    ::close(terminal);
    ::close(outFd);
    std::string received;
    char buffer[4096];
    // Reading ends with an error once the child has closed the terminal's last open end.
    for (ssize_t got; (got = ::read(master, buffer, sizeof buffer)) > 0;) {
        received.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(master);
    // Waits after the reading is done. The other way round, a program that filled the terminal's
    // buffer would block and the wait would not return.
    status = WaitFor(child);
    return received;
}

TEST_F(CliRunTest, ShowsAProgressLineOnATerminalUnlessQuiet) {
    site.AddFile("a.html");
    const auto environment = EnvironmentWith({{"XDG_DATA_HOME", data.Path()}});
    int status = 0;
    const std::string shown = RunOnTerminal(FlagsFor(scratch / "s.xml"), environment, scratch, status);
    if (status == -2) {
        GTEST_SKIP() << "no pseudo-terminals here";
    }
    EXPECT_EQ(status, 0);
    // The first entry is shown at once, the line is blanked before the result (the terminal turns
    // "\n" into "\r\n").
    const std::string line = "Entries written: 1  Walking: " + site.Path() + "/";
    // The line is blanked by returning to its start and writing as many spaces as it has
    // characters, then returning again. Otherwise the end of the longer progress line would show
    // behind the result.
    EXPECT_EQ(shown, "\r" + line + "\r" + std::string(line.size(), ' ') + "\rSucessfully Generated!!!\r\n");

    std::vector<std::string> quiet = FlagsFor(scratch / "s.xml");
    quiet.push_back("--quiet");
    EXPECT_EQ(RunOnTerminal(quiet, environment, scratch, status), "");
    EXPECT_EQ(status, 0);
}

}  // namespace

namespace {

TEST_F(CliRunTest, RulesSetAndLeaveOutEntriesAndABadOneIsNamed) {
    site.AddFile("a.html");
    site.AddFile("blog/b.html");
    site.AddFile("tmp/c.html");
    const std::string output = scratch / "s.xml";
    std::vector<std::string> arguments = FlagsFor(output);
    // --priority is the value for entries that no rule touches. The first rule raises b.html under
    // blog to 0.9, a.html keeps 0.5, and the second rule drops the folder tmp.
    for (const char* argument : {"--priority", "0.5", "--rule", "blog/**=priority:0.9", "--rule", "tmp/=exclude"}) {
        arguments.emplace_back(argument);
    }
    ASSERT_EQ(Cli(arguments).status, 0);
    const std::string written = ReadWholeFile(output);
    EXPECT_NE(written.find("<loc>http://www.example.org/blog/b.html</loc>\r\n   <priority>0.9</priority>"),
              std::string::npos)
        << written;
    EXPECT_NE(written.find("<loc>http://www.example.org/a.html</loc>\r\n   <priority>0.5</priority>"),
              std::string::npos);
    EXPECT_EQ(written.find("tmp/"), std::string::npos) << written;
    // The same decision seen from explain, which names the rule that left the page out. It is rule
    // 1 here, as this command line gives just the one.
    const Outcome explained =
        Cli({"explain", "--url", kAddress, "--folder", site.Path(), "--rule", "tmp/=exclude", "--only", "out"});
    EXPECT_EQ(explained.out, "out\trule 1: tmp/\thttp://www.example.org/tmp/c.html\n");

    WriteWholeFile(output, "old");
    for (const auto& [rule, problem] : std::vector<std::pair<std::string, std::string>>{
             {"blog/**", "a rule is PATTERN=SETTINGS, such as blog/**=changefreq:daily"},
             {"x=priority:2", "\"2\" is not a priority; use 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9 or 1.0"},
             {"x=changefreq:sometimes",
              "\"sometimes\" is not a change frequency; use always, hourly, daily, weekly, monthly, yearly or never"},
             {"x=", "no settings after \"=\"; use changefreq:WORD, priority:P or exclude, separated by commas"},
         }) {
        // A valid rule goes first, so the faulty one has to be reported as rule 2: rules are
        // counted from 1 in the order given, valid ones included.
        std::vector<std::string> refused = FlagsFor(output);
        for (const std::string& argument :
             {std::string("--rule"), std::string("a=exclude"), std::string("--rule"), rule}) {
            refused.push_back(argument);
        }
        const Outcome outcome = Cli(refused);
        EXPECT_EQ(outcome.status, 2) << rule;
        EXPECT_EQ(outcome.err, "vorlane-cli: rule 2 (" + rule + "): " + problem +
                                   "\nTry 'vorlane-cli --help' for more information.\n");
        EXPECT_EQ(ReadWholeFile(output), "old") << rule;
    }

    // A hand-edited profile's bad rule reaches the run, which writes nothing and says why.
    AddProfile("example_org.ini", "URL=http://www.example.org\r\nFOLDER=" + site.Path() + "\r\nSitemap=" + output +
                                      "\r\nRule1=tmp/=exclude\r\nRule2=a=often\r\n");
    // The same kind of mistake as above, but it comes from the profile and not from the arguments,
    // so the status is 1. The message names the website as well as the rule, and the old sitemap
    // stays.
    const Outcome saved = Cli({"generate", kAddress});
    EXPECT_EQ(saved.status, 1);
    EXPECT_NE(saved.err.find("vorlane-cli: the saved website \"http://www.example.org\": rule 2 (a=often): \"often\" "
                             "is not a setting; use changefreq:WORD, priority:P or exclude, separated by commas; "
                             "nothing was written\n"),
              std::string::npos)
        << saved.err;
    EXPECT_EQ(ReadWholeFile(output), "old");
}

}  // namespace
