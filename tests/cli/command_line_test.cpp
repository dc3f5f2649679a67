// Reading vorlane-cli's command line: commands, options, the values refused before any run.
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using cli::Command;
using cli::CommandLine;
using cli::LastmodForm;
using cli::ParseCommandLine;

CommandLine Parse(std::vector<std::string_view> arguments) {
    return ParseCommandLine(arguments);
}

struct Accepted {
    std::vector<std::string_view> arguments;
    Command command;
    bool quiet;
};

TEST(CommandLineTest, AcceptsTheCommandsAndTheirOptions) {
    const std::vector<Accepted> cases = {
        {{"list"}, Command::kList, false},
        {{"-q", "list"}, Command::kList, true},
        {{"list", "--quiet"}, Command::kList, true},
        {{"--help"}, Command::kHelp, false},
        {{"-h"}, Command::kHelp, false},
        {{"generate", "--url", "u", "--help"}, Command::kHelp, false},
        {{"generate", "--help", "--bogus"}, Command::kHelp, false},  // help ends the reading
        {{"--version", "list"}, Command::kVersion, false},
        {{"generate", "http://www.example.org"}, Command::kGenerateSaved, false},
        {{"generate", "-q", "example.org"}, Command::kGenerateSaved, true},
        {{"generate", "--", "-odd.example"}, Command::kGenerateSaved, false},
        {{"generate", "--url", "u", "--folder", "d"}, Command::kGenerateWithFlags, false},
        {{"--quiet", "generate", "--folder=d", "--url=u"}, Command::kGenerateWithFlags, true},
    };
    for (const Accepted& c : cases) {
        const CommandLine line = Parse(c.arguments);
        EXPECT_EQ(line.error, "") << c.arguments[0];
        EXPECT_EQ(line.command, c.command) << c.arguments[0];
        EXPECT_EQ(line.quiet, c.quiet) << c.arguments[0];
    }
}

TEST(CommandLineTest, ReadsEveryGenerateOption) {
    const CommandLine line =
        Parse({"generate", "--url", "http://www.example.org", "--folder", "/var/www", "--output=/tmp/s.xml",
               "--exclude-folders", "admin,images", "--exclude-files", "-starts-with-a-dash", "--changefreq", "weekly",
               "--priority", "1.0", "--lastmod", "2012-05-17T14:03:09+05:30", "--include-folders"});
    ASSERT_EQ(line.error, "");
    const cli::GenerateOptions& options = line.generate;
    EXPECT_EQ(options.url, "http://www.example.org");
    EXPECT_EQ(options.folder, "/var/www");
    EXPECT_EQ(options.output, "/tmp/s.xml");
    EXPECT_EQ(options.excludeFolders, "admin,images");
    EXPECT_EQ(options.excludeFiles, "-starts-with-a-dash");  // a value, like getopt takes it
    EXPECT_EQ(options.changefreq, "weekly");
    EXPECT_EQ(options.priority, "1.0");
    EXPECT_EQ(options.lastmod, "2012-05-17T14:03:09+05:30");
    EXPECT_EQ(options.lastmodForm, LastmodForm::kDateTime);
    EXPECT_TRUE(options.includeFolders);
}

TEST(CommandLineTest, EmptyValuesAreValuesAndAddressesStayAsGiven) {
    const CommandLine flags = Parse({"generate", "--url", "", "--folder="});
    ASSERT_EQ(flags.error, "");
    EXPECT_EQ(flags.generate.url, "");
    EXPECT_EQ(flags.generate.folder, "");

    const CommandLine saved = Parse({"generate", " Example.org/news "});
    ASSERT_EQ(saved.error, "");
    EXPECT_EQ(saved.generate.address, " Example.org/news ");
}

struct Refused {
    std::vector<std::string_view> arguments;
    std::string_view messagePart;
};

TEST(CommandLineTest, RefusesWrongUsageWithAClearMessage) {
    const std::vector<Refused> cases = {
        {{}, "no command given"},
        {{"-q"}, "no command given"},
        {{"build"}, "unknown command \"build\""},
        {{"--bogus", "list"}, "unknown option \"--bogus\""},
        {{"list", "extra"}, "list takes no arguments, got \"extra\""},
        {{"generate"}, "both --url and --folder"},
        {{"generate", "--url", "u"}, "both --url and --folder"},
        {{"generate", "--folder", "d"}, "both --url and --folder"},
        {{"generate", "a.org", "b.org"}, "one website address, got \"a.org\" and \"b.org\""},
        {{"generate", "a.org", "--output", "x"}, "cannot be combined"},
        {{"generate", ""}, "address is empty"},
        {{"generate", "--url", "u", "--folder"}, "option --folder needs a value"},
        {{"generate", "--url", "u", "--url", "v", "--folder", "d"}, "option --url given twice"},
        {{"generate", "--url", "u", "--folder", "d", "--include-folders=yes"}, "--include-folders takes no value"},
        {{"generate", "--url", "u", "--folder", "d", "--colour", "red"}, "unknown option \"--colour\""},
    };
    for (const Refused& c : cases) {
        const CommandLine line = Parse(c.arguments);
        EXPECT_NE(line.error.find(c.messagePart), std::string::npos)
            << (c.arguments.empty() ? "(none)" : c.arguments[0]) << ": " << line.error;
    }
}

TEST(CommandLineTest, ChangefreqAndPriorityMustBeOneOfTheListsEntries) {
    for (const char* word : {"always", "hourly", "daily", "weekly", "monthly", "yearly", "never"}) {
        EXPECT_EQ(Parse({"generate", "--url", "u", "--folder", "d", "--changefreq", word}).error, "") << word;
    }
    for (const char* priority : {"0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1.0"}) {
        EXPECT_EQ(Parse({"generate", "--url", "u", "--folder", "d", "--priority", priority}).error, "") << priority;
    }

    for (const char* word : {"Daily", "daily ", "", "sometimes", "0"}) {
        const std::string error = Parse({"generate", "--url", "u", "--folder", "d", "--changefreq", word}).error;
        EXPECT_EQ(error,
                  "\"" + std::string(word) +
                      "\" is not a change frequency; use always, hourly, daily, weekly, monthly, yearly or never");
    }
    for (const char* priority : {"0.0", "1", "0.50", "1.1", ".5", "0,5", ""}) {
        const std::string error = Parse({"generate", "--url", "u", "--folder", "d", "--priority", priority}).error;
        EXPECT_EQ(error, "\"" + std::string(priority) +
                             "\" is not a priority; use 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9 or 1.0");
    }
}

TEST(CommandLineTest, LastmodTakesRealDatesTimesAndZonesOrMtime) {
    const std::vector<std::pair<std::string_view, LastmodForm>> cases = {
        {"2012-05-17", LastmodForm::kDate},
        {"2000-02-29", LastmodForm::kDate},  // a leap year by the 400-year rule
        {"0001-01-01", LastmodForm::kDate},
        {"2012-05-17T14:03:09+05:30", LastmodForm::kDateTime},
        {"2012-12-31T23:59:59-14:00", LastmodForm::kDateTime},
        {"2012-05-17T00:00:00+14:00", LastmodForm::kDateTime},
        {"mtime", LastmodForm::kFileTimes},
        {"", LastmodForm::kNone},
        {"MTIME", LastmodForm::kNone},
        {"now", LastmodForm::kNone},
        {"2012-5-17", LastmodForm::kNone},
        {"2012-05-17 ", LastmodForm::kNone},
        {"2012/05/17", LastmodForm::kNone},
        {"0000-01-01", LastmodForm::kNone},
        {"2012-13-01", LastmodForm::kNone},
        {"2012-00-10", LastmodForm::kNone},
        {"2012-04-31", LastmodForm::kNone},
        {"1900-02-29", LastmodForm::kNone},  // not a leap year
        {"2012-05-17T14:03:09", LastmodForm::kNone},
        {"2012-05-17T14:03:09Z", LastmodForm::kNone},
        {"2012-05-17T14:03+05:30", LastmodForm::kNone},
        {"2012-05-17T24:00:00+00:00", LastmodForm::kNone},
        {"2012-05-17T14:60:00+00:00", LastmodForm::kNone},
        {"2012-05-17T14:03:60+00:00", LastmodForm::kNone},
        {"2012-05-17T14:03:09+0530", LastmodForm::kNone},
        {"2012-05-17T14:03:09+14:30", LastmodForm::kNone},
        {"2012-05-17T14:03:09+05:60", LastmodForm::kNone},
        {"2012-05-17t14:03:09+05:30", LastmodForm::kNone},
    };
    for (const auto& [value, form] : cases) {
        EXPECT_EQ(cli::ClassifyLastmod(value), form) << value;
    }

    EXPECT_EQ(Parse({"generate", "--url", "u", "--folder", "d", "--lastmod", "2012-02-30"}).error,
              "\"2012-02-30\" is not a lastmod value; use a date (2012-05-17), a date and time with its zone "
              "(2012-05-17T14:03:09+05:30) or mtime");
}

}  // namespace
