// Reading vorlane-cli's command line: commands, options, the values refused before any run.
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using cli::Command;
using cli::CommandLine;
using cli::LastmodForm;
using cli::ParseCommandLine;

// Taking a vector lets each test write its arguments as a braced list. The list starts with the
// command or an option, without a program name, so an empty list stands for a call with nothing
// typed.
CommandLine Parse(std::vector<std::string_view> arguments) {
    return ParseCommandLine(arguments);
}

// One row of accepted arguments with the command and the quiet flag they must lead to. No error
// column is needed, because the loop demands an empty error of each row.
struct Accepted {
    std::vector<std::string_view> arguments;
    Command command;
    bool quiet;
};

// The quiet flag counts before the command, after it and behind other options, so its position is
// free. What follows generate decides between its two forms: a bare address gives kGenerateSaved,
// --url together with --folder gives kGenerateWithFlags. After "--" a text with a leading dash,
// such as -odd.example, is an address and no longer an option.
TEST(CommandLineTest, AcceptsTheCommandsAndTheirOptions) {
    const std::vector<Accepted> cases = {
        {{"list"}, Command::kList, false},
        {{"-q", "list"}, Command::kList, true},
        {{"list", "--quiet"}, Command::kList, true},
        {{"--help"}, Command::kHelp, false},
        {{"-h"}, Command::kHelp, false},
        {{"generate", "--url", "u", "--help"}, Command::kHelp, false},
        {{"generate", "--help", "--bogus"}, Command::kHelp, false},  // help ends the reading
        {{"generate", "--help", "--changefreq", "Bad"}, Command::kHelp, false},
        {{"list", "-h"}, Command::kHelp, false},
        {{"--version", "list"}, Command::kVersion, false},
        {{"generate", "--version", "--priority", "9"}, Command::kVersion, false},  // so does --version
        {{"generate", "http://www.example.org"}, Command::kGenerateSaved, false},
        {{"generate", "-q", "example.org"}, Command::kGenerateSaved, true},
        {{"generate", "--", "-odd.example"}, Command::kGenerateSaved, false},
        {{"generate", "--url", "u", "--folder", "d"}, Command::kGenerateWithFlags, false},
        {{"--quiet", "generate", "--folder=d", "--url=u"}, Command::kGenerateWithFlags, true},
        {{"generate", "--url", "u", "--folder", "d", "-q"}, Command::kGenerateWithFlags, true},
        {{"generate", "list"}, Command::kGenerateSaved, false},  // an address, not a second command
    };
    for (const Accepted& c : cases) {
        const CommandLine line = Parse(c.arguments);
        // EXPECT lets the loop go on, so one failing row does not hide the rows after it. The
        // message reads arguments[0], which means that a row added here needs at least one
        // argument; on an empty vector that access is undefined.
        EXPECT_EQ(line.error, "") << c.arguments[0];
        EXPECT_EQ(line.command, c.command) << c.arguments[0];
        EXPECT_EQ(line.quiet, c.quiet) << c.arguments[0];
    }
}

// Two command lines are needed to see the switches in both states: the first leaves out --gzip and
// --robots-sitemap-line and finds them false, the second gives them and finds them true. Values
// are given both as a separate argument and after an equals sign.
TEST(CommandLineTest, ReadsEveryGenerateOption) {
    const CommandLine line =
        Parse({"generate", "--url", "http://www.example.org", "--folder", "/var/www", "--output=/tmp/s.xml",
               "--exclude-folders", "admin,images", "--exclude-files", "-starts-with-a-dash", "--changefreq", "weekly",
               "--priority", "1.0", "--lastmod", "2012-05-17T14:03:09+05:30", "--include-folders"});
    // ASSERT ends the test here if the reading failed, since the fields checked below mean nothing
    // after an error.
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
    // The lastmod value is kept twice, as the text typed and as the form recognised in it. The
    // form here has to agree with what ClassifyLastmod returns for the same text in the table
    // further down.
    EXPECT_EQ(options.lastmodForm, LastmodForm::kDateTime);
    EXPECT_TRUE(options.includeFolders);
    EXPECT_FALSE(options.gzip);
    EXPECT_FALSE(options.robotsSitemapLine);

    // --dates-file is refused unless --lastmod is content or page, so the content value is a
    // precondition of this line and not just one more option to read.
    const CommandLine output =
        Parse({"generate", "--url", "u", "--folder", "d", "--gzip", "--robots-sitemap-line", "--sitemap-address",
               "https://cdn.example.org/maps/", "--lastmod", "content", "--dates-file=/srv/site.dates.sqlite"});
    ASSERT_EQ(output.error, "");
    EXPECT_TRUE(output.generate.gzip);
    EXPECT_TRUE(output.generate.robotsSitemapLine);
    EXPECT_EQ(output.generate.sitemapAddress, "https://cdn.example.org/maps/");
    EXPECT_EQ(output.generate.lastmodForm, LastmodForm::kContent);
    EXPECT_EQ(output.generate.datesFile, "/srv/site.dates.sqlite");
}

TEST(CommandLineTest, EmptyValuesAreValuesAndAddressesStayAsGiven) {
    // Both ways to give an empty value are tried: an empty argument after --url and nothing behind
    // the equals sign of --output. The folder has to be "d", because an empty --folder is refused.
    const CommandLine flags = Parse({"generate", "--url", "", "--folder", "d", "--output="});
    ASSERT_EQ(flags.error, "");
    EXPECT_EQ(flags.generate.url, "");
    EXPECT_EQ(flags.generate.output, "");

    // An empty value after "=" does not take the next argument as the value.
    const CommandLine beforeAnother = Parse({"generate", "--exclude-files=", "--url", "u", "--folder", "d"});
    ASSERT_EQ(beforeAnother.error, "");
    // Had --exclude-files= swallowed the next argument, excludeFiles would hold "--url" and "u"
    // would be left over as a website address. Checking both fields rules that out.
    EXPECT_EQ(beforeAnother.generate.excludeFiles, "");
    EXPECT_EQ(beforeAnother.generate.url, "u");

    const CommandLine saved = Parse({"generate", " Example.org/news "});
    ASSERT_EQ(saved.error, "");
    // The blanks at both ends and the capital E are still there, so reading the line neither trims
    // nor lowercases an address.
    EXPECT_EQ(saved.generate.address, " Example.org/news ");
}

// Brackets, commas, equals signs and option-like text are the user's, not list syntax.
TEST(CommandLineTest, ValuesReachTheOptionsUnchanged) {
    // The first equals sign splits --url from its value, and the second stays in the value. An
    // option waiting for its value takes the next argument whatever it looks like: "--" becomes
    // the excluded folders instead of ending the options, and "list" becomes the output instead of
    // a command.
    const CommandLine flags = Parse({"generate", "--url=http://example.org/?a=b", "--folder", "[site]",
                                     "--exclude-files", "[a,b].html", "--exclude-folders", "--", "--output", "list"});
    ASSERT_EQ(flags.error, "");
    EXPECT_EQ(flags.generate.url, "http://example.org/?a=b");
    EXPECT_EQ(flags.generate.folder, "[site]");
    EXPECT_EQ(flags.generate.excludeFiles, "[a,b].html");
    EXPECT_EQ(flags.generate.excludeFolders, "--");
    EXPECT_EQ(flags.generate.output, "list");

    // The lone "-" matters most here: despite its dash it is read as an address, not refused as an
    // unknown option.
    for (const std::string_view address : {"[x]", "a,b", "http://[::1]/", "-"}) {
        const CommandLine saved = Parse({"generate", address});
        ASSERT_EQ(saved.error, "") << address;
        EXPECT_EQ(saved.command, Command::kGenerateSaved) << address;
        EXPECT_EQ(saved.generate.address, address);
    }
}

// One refused command line with a part of its message. As only a part is compared, the wording
// around it can change without touching the table.
struct Refused {
    std::vector<std::string_view> arguments;
    std::string_view messagePart;
};

// The message depends on where the reading stands: --url is an unknown option before a command,
// but an unwanted argument after list. Repeats are found across spellings, so --folder=d followed
// by --folder e counts as given twice. A switch refuses "=false" just like "=yes", so a value
// cannot turn it off. Other rows hold options that are fine alone but not together, such as
// --images with the txt format.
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
        {{"--url", "u", "generate"}, "unknown option \"--url\""},  // generate's, before it
        {{"list", "generate"}, "list takes no arguments, got \"generate\""},
        {{"list", "--url", "u"}, "list takes no arguments, got \"--url\""},
        {{"generate", "a.org", "--", "b.org"}, "one website address, got \"a.org\" and \"b.org\""},
        {{"generate", "--url", "u", "--folder", "d", "--include-folders=false"}, "--include-folders takes no value"},
        {{"generate", "--include-folders", "--url", "u", "--folder", "d", "--include-folders"},
         "option --include-folders given twice"},
        {{"generate", "--folder=d", "--url", "u", "--folder", "e"}, "option --folder given twice"},
        {{"generate", "--url", "u", "--folder", "d", "--lastmod"}, "option --lastmod needs a value"},
        {{"generate", "--url", "u", "--folder", ""}, "--folder needs a folder, not an empty text"},
        {{"generate", "--url", "u", "--folder="}, "--folder needs a folder, not an empty text"},
        {{"generate", "a.org", "--gzip"}, "cannot be combined"},
        {{"generate", "--url", "u", "--folder", "d", "--gzip=1"}, "--gzip takes no value"},
        {{"generate", "--url", "u", "--folder", "d", "--gzip", "--gzip"}, "option --gzip given twice"},
        {{"generate", "--url", "u", "--folder", "d", "--sitemap-address", "maps/"}, "is not a sitemap address"},
        {{"generate", "--url", "u", "--folder", "d", "--dates-file", "x"},
         "--dates-file goes with --lastmod content or page"},
        {{"generate", "--url", "u", "--folder", "d", "--lastmod", "content", "--dates-file="}, "needs a file"},
        {{"generate", "--url", "u", "--folder", "d", "--robots-sitemap-line", "--output", "-"},
         "--robots-sitemap-line needs a sitemap file"},
        {{"generate", "--url", "u", "--folder", "d", "--format", "txt", "--recommended", "--alternates"},
         "option --alternates needs an XML sitemap"},
        {{"generate", "--url", "u", "--folder", "d", "--images", "--format", "txt"},
         "option --images needs an XML sitemap"},
    };
    for (const Refused& c : cases) {
        const CommandLine line = Parse(c.arguments);
        // A line accepted by mistake fails here too, since its error is empty and the part is not
        // found in it. This works only while no row has an empty part, which find would report at
        // position 0 of any message. The first row has no arguments, so the failure text tests for
        // that before it reads arguments[0].
        EXPECT_NE(line.error.find(c.messagePart), std::string::npos)
            << (c.arguments.empty() ? "(none)" : c.arguments[0]) << ": " << line.error;
    }
}

// Checked as read, like getopt: the first problem in the arguments is the one reported.
TEST(CommandLineTest, TheFirstProblemInTheArgumentsDecidesTheMessage) {
    // The line holds two faults, priority 2 and the repeated --url. Comparing the whole message
    // instead of a part shows that the later fault is not reported along with the first.
    const CommandLine line = Parse({"-q", "generate", "--priority", "2", "--url", "u", "--url", "v"});
    EXPECT_EQ(line.error, "\"2\" is not a priority; use 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9 or 1.0");
}

// The options in the text of --help: -x or --long-name after a blank or one of [ ( | , = (the
// install check reads the man page the same way).
std::set<std::string> OptionsInHelp() {
    // A set, because the help may name an option in several places and only the names matter, not
    // how often or in what order they appear.
    std::set<std::string> names;
    std::istringstream help(cli::UsageText());
    // Group 1 is the start of the line or a separator, group 2 the option itself. In
    // "[-q|--quiet]" the bracket leads to -q and the bar to --quiet, while the hyphen in a word
    // like "man-page" follows a letter and is passed over. Names are lowercase letters and hyphens
    // only: an option with a digit would be cut short there, and the comparison with OptionNames
    // would fail.
    const std::regex option(R"((^|[\[\] (|,=])(--?[a-z][a-z-]*))");
    for (std::string line; std::getline(help, line);) {
        // The iterator refers to the text of line without copying it, so line must not change
        // before the inner loop ends.
        for (std::sregex_iterator match(line.begin(), line.end(), option), end; match != end; ++match) {
            names.insert((*match)[2]);
        }
    }
    return names;
}

TEST(CommandLineTest, HelpListsExactlyTheOptionsTheCommandLineTakes) {
    const std::vector<std::string> taken = cli::OptionNames();
    // Equal sets work in both directions: an option taken but missing from the help fails, and so
    // does one the help names but the command line does not take.
    EXPECT_EQ(std::set<std::string>(taken.begin(), taken.end()), OptionsInHelp());
    // Two empty lists would be equal as well, so a few names are looked up to show that
    // OptionNames holds real options.
    for (const char* name : {"-q", "--quiet", "-h", "--help", "--version", "--url", "--lastmod", "--include-folders"}) {
        EXPECT_NE(std::find(taken.begin(), taken.end(), name), taken.end()) << name;
    }
}

TEST(CommandLineTest, ChangefreqAndPriorityMustBeOneOfTheListsEntries) {
    for (const char* word : {"always", "hourly", "daily", "weekly", "monthly", "yearly", "never"}) {
        EXPECT_EQ(Parse({"generate", "--url", "u", "--folder", "d", "--changefreq", word}).error, "") << word;
    }
    for (const char* priority : {"0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1.0"}) {
        EXPECT_EQ(Parse({"generate", "--url", "u", "--folder", "d", "--priority", priority}).error, "") << priority;
    }

    // The words are compared exactly: a capital letter or a trailing blank is enough for a
    // refusal, and an empty value is refused too instead of counting as not given.
    for (const char* word : {"Daily", "daily ", "", "sometimes", "0"}) {
        const std::string error = Parse({"generate", "--url", "u", "--folder", "d", "--changefreq", word}).error;
        EXPECT_EQ(error,
                  "\"" + std::string(word) +
                      "\" is not a change frequency; use always, hourly, daily, weekly, monthly, yearly or never");
    }
    // A priority is matched as text, not as a number: "1" and "0.50" are refused although they
    // equal the accepted 1.0 and 0.5.
    for (const char* priority : {"0.0", "1", "0.50", "1.1", ".5", "0,5", ""}) {
        const std::string error = Parse({"generate", "--url", "u", "--folder", "d", "--priority", priority}).error;
        EXPECT_EQ(error, "\"" + std::string(priority) +
                             "\" is not a priority; use 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9 or 1.0");
    }
}

TEST(CommandLineTest, LastmodTakesRealDatesTimesAndZonesOrMtime) {
    // Most refused rows are one step away from an accepted one. Offsets reach 14:00 either way, so
    // +14:30 is too far; year 0001 is taken and 0000 is not; hour 24, minute 60 and second 60 are
    // out of range. 1900 divides by 100 but not by 400 and has no 29 February, while 2000 divides
    // by 400 and has one. A time needs seconds and a numeric zone with a colon, so "Z" and "+0530"
    // are refused.
    const std::vector<std::pair<std::string_view, LastmodForm>> cases = {
        {"2012-05-17", LastmodForm::kDate},
        {"2000-02-29", LastmodForm::kDate},  // a leap year by the 400-year rule
        {"0001-01-01", LastmodForm::kDate},
        {"2012-05-17T14:03:09+05:30", LastmodForm::kDateTime},
        {"2012-12-31T23:59:59-14:00", LastmodForm::kDateTime},
        {"2012-05-17T00:00:00+14:00", LastmodForm::kDateTime},
        {"mtime", LastmodForm::kFileTimes},
        {"content", LastmodForm::kContent},
        {"page", LastmodForm::kPage},
        {"Content", LastmodForm::kNone},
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

    // The table asks ClassifyLastmod directly; this line shows that a refused value also stops the
    // command line. 2012 is a leap year, yet its February ends on the 29th.
    EXPECT_EQ(Parse({"generate", "--url", "u", "--folder", "d", "--lastmod", "2012-02-30"}).error,
              "\"2012-02-30\" is not a lastmod value; use a date (2012-05-17), a date and time with its zone "
              "(2012-05-17T14:03:09+05:30), mtime, content or page");
}

}  // namespace

namespace {

// --jobs says how to run, not what to write: it goes with a saved website as with the options.
TEST(CommandLineTest, JobsTakesZeroToTheLimitAlsoWithASavedWebsite) {
    // "016" must give 16, so a leading zero does not switch to octal, where it would be 14. 0 and
    // 256 are the ends of the accepted range.
    const std::pair<std::string_view, int> accepted[] = {{"0", 0}, {"1", 1}, {"2", 2}, {"016", 16}, {"256", 256}};
    for (const auto& [value, jobs] : accepted) {
        const CommandLine flags = Parse({"generate", "--url", "u", "--folder", "d", "--jobs", value});
        EXPECT_EQ(flags.error, "") << value;
        // jobs is an optional, and an empty one is not equal to 0. The "0" row therefore proves
        // that a given zero is stored and stays distinct from no --jobs at all.
        EXPECT_EQ(flags.generate.jobs, jobs) << value;
        const CommandLine saved = Parse({"generate", "--jobs", value, "http://www.example.org"});
        EXPECT_EQ(saved.error, "") << value;
        EXPECT_EQ(saved.command, Command::kGenerateSaved) << value;
        EXPECT_EQ(saved.generate.jobs, jobs) << value;
    }
    EXPECT_FALSE(Parse({"generate", "--url", "u", "--folder", "d"}).generate.jobs.has_value());
    // The whole text has to be a plain decimal number in range: 257 is the first value too high,
    // and "2.0", " 2" and "0x2" are refused rather than read up to the first odd character.
    for (const char* value : {"", "-1", "257", "1000", "2.0", " 2", "two", "0x2"}) {
        EXPECT_EQ(Parse({"generate", "--url", "u", "--folder", "d", "--jobs", value}).error,
                  "\"" + std::string(value) + "\" is not a number of jobs; use 0 (one per core) or 1 to 256")
            << value;
    }
    // The repeat is refused even though both values are the same.
    EXPECT_EQ(Parse({"generate", "--jobs", "2", "--jobs", "2", "http://www.example.org"}).error,
              "option --jobs given twice");
    // Any option of what to write still cannot go with a saved website.
    EXPECT_NE(Parse({"generate", "--jobs", "2", "--priority", "0.5", "http://www.example.org"}).error, "");
}

}  // namespace
