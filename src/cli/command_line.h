// The command line of vorlane-cli: its commands and options, read into one record.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sitemap/selection_options.h"

namespace cli {

enum class Command {
    kHelp,
    kVersion,
    kList,
    kGenerateSaved,      // generate ADDRESS: a saved website, as the window does it
    kGenerateWithFlags,  // generate --url URL --folder DIR ...: no profile involved
    kCheck,              // check SITEMAP --url URL --folder DIR ...: the sitemap against the site
};

// The lastmod values the command line takes.
enum class LastmodForm {
    kNone,       // not given, or not one of the forms below
    kDate,       // 2012-05-17
    kDateTime,   // 2012-05-17T14:03:09+05:30
    kFileTimes,  // "mtime": every entry its own file's modification time
    kContent,    // "content": every entry the date its file's content last changed
    kPage,       // "page": every page the date it declares, other entries content's
};

struct GenerateOptions {
    std::string address;  // generate ADDRESS
    std::optional<std::string> url;
    std::optional<std::string> folder;
    std::string output;        // empty: the default place of the sitemap; "-": standard output
    bool outputGiven = false;  // an empty --output is refused, not taken for the default
    std::string excludeFolders;
    std::string excludeFiles;
    std::string changefreq;  // empty when not given
    std::string priority;    // empty when not given
    std::string lastmod;     // as given; see lastmodForm
    LastmodForm lastmodForm = LastmodForm::kNone;
    bool includeFolders = false;
    sitemap::SelectionOptions selection;  // --index-as-folder ... --sorted, --recommended
    bool explain = false;                 // "explain": the same run, decisions printed, nothing written
    std::string only;                     // explain --only: "in", "out", or "" for every line
    bool gzip = false;
    bool robotsSitemapLine = false;
    std::string sitemapAddress;    // empty when not given
    std::string datesFile;         // the content-date record; empty: the website's own
    std::string indexNowKey;       // --indexnow KEY; empty when not given
    std::string indexNowEndpoint;  // empty: the shared endpoint
    bool indexNowDryRun = false;
    std::vector<std::string> rules;  // --rule PATTERN=SETTINGS, in the order given
    bool plainText = false;          // --format txt

    std::optional<int> jobs;  // --jobs: threads of the run, 0 for one per core; also with ADDRESS

    // check SITEMAP: the sitemap's path is in `address`; the options say which pages the folder
    // should give, as for generate.
    bool check = false;
    bool verbose = false;  // check --verbose: every page the sitemap leaves out, not a few
};

struct CommandLine {
    Command command = Command::kHelp;
    bool quiet = false;
    GenerateOptions generate;
    // Not empty for a usage error: the text to show (without the program's name), and nothing is
    // to be run.
    std::string error;
};

// Reads the arguments that follow the program's name. Values of --changefreq, --priority and
// --lastmod are checked here, so that a wrong one stops the program before anything is written.
CommandLine ParseCommandLine(const std::vector<std::string_view>& arguments);

// Every option that some command takes (-q, --quiet, --url, ...), sorted: the ones --help lists.
std::vector<std::string> OptionNames();

// Which lastmod form a text is: a real calendar date (and time, and a zone from -14:00 to
// +14:00) in exactly the forms above, or the word "mtime" or "content". kNone for anything else.
LastmodForm ClassifyLastmod(std::string_view value);

// The text of --help.
std::string UsageText();

}  // namespace cli
