// vorlane-cli check: its command line, and the real program on a sitemap it wrote itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/run_program.h"
#include "support/temp_folder.h"

namespace {

using cli_testing::EnvironmentWith;
using cli_testing::Outcome;
using cli_testing::RunProgram;
using testing_support::TempFolder;

// Tests the check command at two levels. The command-line tests hand argument lists straight to
// cli::ParseCommandLine and read the parsed fields or the error text. The run tests start the real
// program: generate writes a sitemap into a temporary site, then check reads it back with the same
// option vector, since check compares the sitemap with what those options would list.
// XDG_DATA_HOME points at a temporary folder, so saved websites of the user running the tests do
// not enter. Exit status 0 means no problem, 1 problems found, 2 a file that is no sitemap.
TEST(CheckCommandLineTest, TakesTheSitemapAndTheOptionsThatPickPages) {
    const cli::CommandLine line =
        cli::ParseCommandLine({"check", "/s/sitemap.xml.gz", "--url", "http://www.example.org/", "--folder", "/s",
                               "--recommended", "--exclude-folders", "tmp", "--verbose"});
    ASSERT_EQ(line.error, "");
    EXPECT_EQ(line.command, cli::Command::kCheck);
    // The positional sitemap path comes back in generate.address, because check shares the options
    // structure of generate.
    EXPECT_EQ(line.generate.address, "/s/sitemap.xml.gz");
    EXPECT_TRUE(line.generate.verbose);
    // Nothing on the command line names this option directly; --recommended switches it on.
    EXPECT_TRUE(line.generate.selection.skipNoindex);
    EXPECT_EQ(line.generate.excludeFolders, "tmp");
}

TEST(CheckCommandLineTest, RefusesWhatDoesNotGoWithACheck) {
    const std::vector<std::pair<std::vector<std::string_view>, std::string_view>> cases = {
        {{"check", "--url", "http://a.example/", "--folder", "/s"}, "check needs the sitemap to check"},
        {{"check", "s.xml", "--url", "http://a.example/"}, "check needs both --url and --folder"},
        {{"check", "s.xml", "t.xml", "--url", "http://a.example/", "--folder", "/s"}, "check takes one sitemap"},
        {{"check", "s.xml", "--url", "http://a.example/", "--folder", "/s", "--gzip"},
         "option --gzip does not go with check"},
        {{"check", "s.xml", "--url", "http://a.example/", "--folder", "/s", "--output", "x"},
         "option --output does not go with check"},
        {{"generate", "--url", "http://a.example/", "--folder", "/s", "--verbose"},
         "option --verbose belongs to check"},
    };
    // The message is searched for, not compared whole, so text around it may change without
    // breaking the test.
    for (const auto& [arguments, message] : cases) {
        const std::string error = cli::ParseCommandLine(arguments).error;
        EXPECT_NE(error.find(message), std::string::npos) << arguments.back() << ": " << error;
    }
}

// What generate writes, check finds clean; a page added since is reported, and a file that is no
// sitemap stops the check with one line.
TEST(CheckRunTest, OwnSitemapIsCleanUntilTheFolderChanges) {
    // Three separate folders: the data folder and the output files that RunProgram captures must
    // not lie in the site, where the walk would meet them.
    TempFolder data;
    TempFolder site;
    TempFolder scratch;
    // Of these four files two count as locations: robots.txt is no page, and it disallows
    // private/p.html. That gives the "2 locations" expected below.
    site.AddFile("index.html", "<html><head><title>t</title></head></html>");
    site.AddFile("about/index.html", "<html><head><title>t</title></head></html>");
    site.AddFile("robots.txt", "User-agent: *\nDisallow: /private/\n");
    site.AddFile("private/p.html", "<html></html>");
    const auto cli = [&](const std::vector<std::string>& arguments) {
        return RunProgram(VORLANE_CLI_PATH, arguments, EnvironmentWith({{"XDG_DATA_HOME", data.Path()}}), scratch);
    };
    const std::string sitemap = site / "sitemap.xml.gz";
    const std::vector<std::string> options = {"--url", "http://www.example.org/", "--folder", site.Path(),
                                              "--recommended"};
    // With --gzip the program adds .gz to the --output name, so sitemap.xml here becomes the
    // sitemap.xml.gz that check is given.
    std::vector<std::string> generate = {"-q", "generate", "--output", site / "sitemap.xml", "--gzip"};
    generate.insert(generate.end(), options.begin(), options.end());
    ASSERT_EQ(cli(generate).status, 0);

    std::vector<std::string> check = {"check", sitemap};
    check.insert(check.end(), options.begin(), options.end());
    const Outcome clean = cli(check);
    EXPECT_EQ(clean.status, 0) << clean.out << clean.err;
    EXPECT_EQ(clean.out, "");
    EXPECT_EQ(clean.err, "vorlane-cli: 0 problems in 2 locations of 1 sitemap file\n");

    // The new page makes check print tab-separated lines of place, problem and location. The
    // second line is a total for the folder, so its location is empty and it ends in a tab.
    site.AddFile("new.html", "<html><head><title>t</title></head></html>");
    const Outcome changed = cli(check);
    EXPECT_EQ(changed.status, 1);
    EXPECT_EQ(changed.out,
              site.Path() +
                  "/\tnot in the sitemap, though the options would list it\thttp://www.example.org/new.html\n" +
                  site.Path() + "/\t1 page of the folder not in the sitemap, though the options would list it\t\n");

    site.AddFile("page.xml", "<html><body/></html>");
    // Element 1 is the sitemap argument. The file is well-formed XML, so it is the root element
    // that gets it refused, with status 2 and nothing on standard output.
    check[1] = site / "page.xml";
    const Outcome unreadable = cli(check);
    EXPECT_EQ(unreadable.status, 2);
    EXPECT_EQ(unreadable.out, "");
    EXPECT_EQ(unreadable.err, "vorlane-cli: " + check[1] +
                                  " is not a sitemap: its root element is <html>, not <urlset> or <sitemapindex>\n");
}

// A plain-text sitemap that generate wrote, plain or gzip, is clean to check.
TEST(CheckRunTest, OwnPlainTextSitemapIsClean) {
    TempFolder data;
    TempFolder site;
    TempFolder scratch;
    site.AddFile("index.html", "<html><head><title>t</title></head></html>");
    // A blank and a two-byte UTF-8 letter in the path: check must match the written location to
    // this file again. With the noindex draft and the disallowed folder left out, two locations
    // remain.
    site.AddFile("a b/caf\xC3\xA9.html", "<html><head><title>t</title></head></html>");
    site.AddFile("draft.html", "<html><head><meta name=\"robots\" content=\"noindex\"></head></html>");
    site.AddFile("robots.txt", "User-agent: *\nDisallow: /private/\n");
    site.AddFile("private/p.html", "<html></html>");
    const auto cli = [&](const std::vector<std::string>& arguments) {
        return RunProgram(VORLANE_CLI_PATH, arguments, EnvironmentWith({{"XDG_DATA_HOME", data.Path()}}), scratch);
    };
    // --recommended's alternates have no place in a text sitemap: they are left out, not refused.
    const std::vector<std::string> options = {"--url", "http://www.example.org/", "--folder", site.Path(),
                                              "--recommended"};
    // Both rounds write into the same site, so in the gzip round the sitemap.txt of the first
    // round still lies there and must not count as a page.
    for (const bool gzip : {false, true}) {
        std::vector<std::string> generate = {"-q", "generate", "--format", "txt", "--output", site / "sitemap.txt"};
        if (gzip) {
            generate.emplace_back("--gzip");
        }
        generate.insert(generate.end(), options.begin(), options.end());
        ASSERT_EQ(cli(generate).status, 0);
        std::vector<std::string> check = {"check", site / (gzip ? "sitemap.txt.gz" : "sitemap.txt")};
        check.insert(check.end(), options.begin(), options.end());
        const Outcome clean = cli(check);
        EXPECT_EQ(clean.status, 0) << clean.out << clean.err;
        EXPECT_EQ(clean.out, "");
        EXPECT_EQ(clean.err, "vorlane-cli: 0 problems in 2 locations of 1 sitemap file\n");
    }
}

}  // namespace
