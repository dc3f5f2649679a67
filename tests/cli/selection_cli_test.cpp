// The options that pick what a sitemap lists, on vorlane-cli's command line, and explain.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cli/command_line.h"
#include "run_program.h"
#include "support/temp_folder.h"

namespace {

using cli::CommandLine;
using cli_testing::EnvironmentWith;
using cli_testing::Outcome;
using cli_testing::RunProgram;
using sitemap::SelectionOptions;
using testing_support::ReadWholeFile;
using testing_support::TempFolder;

// Checks the selection options at two levels. The flag tests parse argument lists inside the test
// process through this helper and compare the resulting options or error text. The run tests start
// the built command-line program on temporary folders and compare its exit status, both output
// streams and the sitemap file. There, a generate run and explain runs on the same website are set
// side by side, so that the reasons explain prints can be held against what was really written.
CommandLine Parse(std::vector<std::string_view> arguments) {
    return cli::ParseCommandLine(arguments);
}

// One case: the flags added behind a valid command, and the complete selection they must lead to.
struct Flags {
    std::vector<std::string_view> flags;
    SelectionOptions expected;
};

// Starts from the defaults, so an option that `set` leaves alone is expected to keep its default.
// The plain function pointer accepts only lambdas without captures.
SelectionOptions With(void (*set)(SelectionOptions&)) {
    SelectionOptions options;
    set(options);
    return options;
}

TEST(SelectionFlagsTest, EachFlagSetsItsOptionAndAListFollowsAnEqualsSign) {
    // Selections are compared whole, so a flag that also changed some other option would fail its
    // row. The first row, without flags, pins the defaults.
    const std::vector<Flags> cases = {
        {{}, {}},
        {{"--index-as-folder"}, With([](SelectionOptions& o) { o.indexAsFolder = true; })},
        {{"--index-as-folder=home.html"}, With([](SelectionOptions& o) {
             o.indexAsFolder = true;
             o.indexNames = "home.html";
         })},
        {{"--pages-only=.html,.php"}, With([](SelectionOptions& o) {
             o.pagesOnly = true;
             o.pageTypes = ".html,.php";
         })},
        {{"--skip-hidden", "--robots-txt", "--skip-noindex", "--sorted"},
         With([](SelectionOptions& o) { o.skipHidden = o.honourRobots = o.skipNoindex = o.sorted = true; })},
        {{"--recommended"}, SelectionOptions::Recommended()},
        // Whichever comes first, a list given stays.
        {{"--pages-only=.htm", "--recommended"}, With([](SelectionOptions& o) {
             // The recommended set is assigned first because it replaces the whole struct; in the
             // other order the ".htm" would be lost.
             o = SelectionOptions::Recommended();
             o.pageTypes = ".htm";
         })},
        {{"--recommended", "--sorted"}, SelectionOptions::Recommended()},
        {{"--skip-error-pages", "--ascii-locations", "--clean-urls"},
         With([](SelectionOptions& o) { o.skipErrorPages = o.asciiLocations = o.cleanUrls = true; })},
        {{"--clean-urls", "--recommended"}, With([](SelectionOptions& o) {
             // The flag stands before --recommended here, so this row shows that the later one
             // does not switch it off again.
             o = SelectionOptions::Recommended();
             o.cleanUrls = true;
         })},
        {{"--alternates"}, With([](SelectionOptions& o) { o.alternates = true; })},
        {{"--images", "--recommended"}, With([](SelectionOptions& o) {
             o = SelectionOptions::Recommended();
             o.images = true;
         })},
    };
    for (const Flags& c : cases) {
        // Both commands must read the flags alike; only `explain` in the result may tell them
        // apart.
        for (const std::string_view command : {"generate", "explain"}) {
            std::vector<std::string_view> arguments = {command, "--url", "http://a.example", "--folder", "d"};
            arguments.insert(arguments.end(), c.flags.begin(), c.flags.end());
            const CommandLine line = Parse(arguments);
            // A parse error ends the test here, as the fields checked below would mean little. The
            // label tests for an empty list first, because flags[0] does not exist in the row
            // without flags.
            ASSERT_EQ(line.error, "") << (c.flags.empty() ? "(none)" : c.flags[0]);
            EXPECT_EQ(line.command, cli::Command::kGenerateWithFlags);
            EXPECT_EQ(line.generate.explain, command == "explain");
            EXPECT_EQ(line.generate.selection, c.expected) << (c.flags.empty() ? "(none)" : c.flags[0]);
        }
    }
    // An address without --url and --folder selects the saved website form, and -q may stand
    // before the command.
    const CommandLine saved = Parse({"-q", "explain", "--only", "out", "http://a.example"});
    EXPECT_EQ(saved.error, "");
    EXPECT_EQ(saved.command, cli::Command::kGenerateSaved);
    EXPECT_TRUE(saved.generate.explain);
    EXPECT_EQ(saved.generate.only, "out");
}

TEST(SelectionFlagsTest, RefusesWrongUse) {
    // Each row is a full argument list and a piece of the expected message. The piece may sit
    // anywhere in the error, so the wording around it is free to change.
    const std::vector<std::pair<std::vector<std::string_view>, std::string_view>> cases = {
        {{"generate", "--url", "u", "--folder", "d", "--sorted=yes"}, "option --sorted takes no value"},
        {{"generate", "--url", "u", "--folder", "d", "--pages-only="}, "option --pages-only= needs a list"},
        {{"generate", "--url", "u", "--folder", "d", "--skip-hidden", "--skip-hidden"},
         "option --skip-hidden given twice"},
        {{"generate", "a.example", "--recommended"}, "cannot be combined with the options of generate"},
        {{"explain", "a.example", "--sorted"}, "cannot be combined with the options of explain"},
        {{"generate", "--url", "u", "--folder", "d", "--only", "in"}, "option --only belongs to explain"},
        {{"explain", "--only", "all", "a.example"}, "\"all\" is not a choice of --only; use in or out"},
        {{"explain", "a.example", "b.example"}, "explain takes one website address"},
        {{"explain"}, "explain needs a saved website's address, or both --url and --folder"},
        {{"explode"}, "unknown command \"explode\" (the commands are list, generate, explain and check)"},
    };
    for (const auto& [arguments, message] : cases) {
        const std::string error = Parse(arguments).error;
        // back() needs at least one argument, which each row has in its command.
        EXPECT_NE(error.find(message), std::string::npos) << arguments.back() << ": " << error;
    }
}

// Each test gets three fresh folders: `data` stands in for the user's data folder, `site` is the
// website being walked, and `scratch` takes the caught output and the sitemaps.
class ExplainRunTest : public ::testing::Test {
protected:
    // Repeated calls overwrite the same two output files in `scratch`, but an Outcome holds its
    // own strings, so earlier results stay comparable. Setting XDG_DATA_HOME keeps the program on
    // the profiles of this test.
    Outcome Cli(const std::vector<std::string>& arguments) {
        return RunProgram(VORLANE_CLI_PATH, arguments, EnvironmentWith({{"XDG_DATA_HOME", data.Path()}}), scratch);
    }

    TempFolder data;
    TempFolder site;
    TempFolder scratch;
};

// A saved website's keys are honoured by generate ADDRESS, and explain ADDRESS tells the same.
TEST_F(ExplainRunTest, TheSavedOptionsDecideAndExplainSaysWhy) {
    site.AddFile("index.html");
    site.AddFile("about/index.html");
    site.AddFile(".git/HEAD");
    site.AddFile("logo.png");
    const std::string output = scratch / "sitemap.xml";
    // The profile lies below `data`, where the program looks because of XDG_DATA_HOME. Its four
    // keys set to 1 play the part of the flags.
    data.AddFile("Tessaly/Vorlane/Settings/example_org.ini",
                 "[Settings]\r\nURL=http://www.example.org\r\nFOLDER=" + site.Path() + "\r\nSitemap=" + output +
                     "\r\nIndexAsFolder=1\r\nSkipHidden=1\r\nPagesOnly=1\r\nSorted=1\r\n");

    const Outcome generated = Cli({"-q", "generate", "http://www.example.org"});
    ASSERT_EQ(generated.status, 0) << generated.err;
    const std::string sitemap = ReadWholeFile(output);
    // The expected piece runs from the root's address to the closing tag, so /about/ must follow
    // directly and nothing may come after it.
    EXPECT_NE(sitemap.find("<loc>http://www.example.org/</loc>\r\n </url>\r\n <url>\r\n"
                           "  <loc>http://www.example.org/about/</loc>\r\n </url>\r\n</urlset>"),
              std::string::npos)
        << sitemap;

    const Outcome out = Cli({"explain", "--only", "out", "http://www.example.org"});
    EXPECT_EQ(out.status, 0) << out.err;
    // Each row holds the verdict, the reason and the address, parted by tabs. The hidden folder
    // gives a single row: .git/HEAD inside it is not reported.
    EXPECT_EQ(out.out,
              "out\thidden\thttp://www.example.org/.git\n"
              "out\tindex page listed as /\thttp://www.example.org/index.html\n"
              "out\tnot a page\thttp://www.example.org/logo.png\n");
    EXPECT_EQ(out.err, "");
    // Here --only follows the address, while the call above puts it in front; both orders must
    // work.
    const Outcome in = Cli({"explain", "http://www.example.org", "--only", "in"});
    // The root has no reason to tell, so its middle column is empty and two tabs meet.
    EXPECT_EQ(in.out,
              "in\t\thttp://www.example.org/\nin\tindex page listed as /about/\thttp://www.example.org/about/\n");
    // Explaining must not write: after both runs the sitemap still has the bytes that generate
    // left.
    EXPECT_EQ(ReadWholeFile(output), sitemap);
}

TEST_F(ExplainRunTest, AnUnreadableRobotsTxtIsAWarningAndAMissingFolderAFailure) {
    // Adding a file below "robots.txt" makes that name a folder, which cannot be read as a text
    // file whatever the user's rights.
    site.AddFile("robots.txt/a.html");
    const Outcome outcome =
        Cli({"explain", "--url", "http://www.example.org", "--folder", site.Path(), "--robots-txt", "--only", "out"});
    // The warning leaves the status at 0, and a.html is not reported as left out, so the output is
    // empty.
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err,
              "vorlane-cli: warning: robots.txt in the local folder could not be read; none of its rules were "
              "applied\n");
    const Outcome generated = Cli({"-q", "generate", "--url", "http://www.example.org", "--folder", site.Path(),
                                   "--output", scratch / "s.xml", "--robots-txt"});
    EXPECT_EQ(generated.status, 0);
    // Generate must give the very same warning, even under -q.
    EXPECT_EQ(generated.err, outcome.err);

    // "none" was never created in `site`. Unlike the robots.txt case this is fatal: status 1, with
    // the message on stderr and nothing on stdout.
    const Outcome missing = Cli({"explain", "--url", "http://www.example.org", "--folder", site / "none"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(missing.err.find("cannot read the local folder"), std::string::npos) << missing.err;
}

}  // namespace
