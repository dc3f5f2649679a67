// What a front end tells the user after a run: why it failed, or what it wrote and where and the
// notes that go with it. One wording for the window and the command line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sitemap/run_result.h"
#include "sitemap/sitemap_settings.h"

namespace sitemap {

// Why a run wrote nothing, in one line without a program name, such as
// "cannot read the local folder /srv/site/: No such file or directory; nothing was written".
// `website` names a saved website, if any ("" for none). A cancelled run: "cancelled; the old
// sitemap was kept" (or "nothing was written" when there was none).
std::string RunFailureReason(const RunResult& result, const SitemapSettings& settings, std::string_view website);

// What a successful run wrote: "12 entries written to /srv/site/sitemap.xml" or, for a sitemap
// index, "120,000 entries written to 3 sitemap files; their index is /srv/site/sitemap.xml".
std::string RunSummary(std::size_t entries, std::size_t fileCount, std::string_view outputPath);

// What a front end tells the user after a successful run, beside RunSummary.
struct RunNote {
    enum class Kind {
        kInformation,  // more of what the run wrote
        kWarning,      // the sitemap is written, but it misses something, or a detail went wrong
        kStepFailed,   // an extra step that was asked for failed: a script must see the run fail
    };
    // What the note is about, so that a front end can add its own hint, such as the option to give.
    enum class Topic {
        kRobotsTxtUnreadable,
        kUnreadablePaths,
        kTooLongLocations,
        kSitemapLimits,
        kSitemapIndex,
        kSitemapAddressGuessed,
        kOtherFormKept,
        kContentDatesNotSaved,
        kContentDatesMovedAside,
        kRobotsLineFailed,
        kIndexNow,         // what the submission to the search engines did: a front end shows it
        kIndexNowKeyFile,  // the key file was written into the local folder
    };
    Kind kind;
    Topic topic;
    std::string text;  // without the program's name; no final full stop

    bool operator==(const RunNote&) const = default;
};

// The notes after a successful run, in the order to show them.
std::vector<RunNote> RunNotes(const RunResult& result);

// The warnings for a sitemap at `path` beyond the protocol's limits of one file: `urls` URLs and
// `bytes` bytes. For a sitemap that cannot be split (written to standard output).
std::vector<std::string> SitemapLimitNotes(std::string_view path, std::uint64_t urls, std::uint64_t bytes);

// A number with a comma between each group of three digits: 1234567 -> "1,234,567".
std::string WithThousands(std::uint64_t number);

// A count and what it counts: "1 folder", "2,000 folders".
std::string Plural(std::size_t count, std::string_view one, std::string_view many);

}  // namespace sitemap
