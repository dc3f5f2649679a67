// The notes after a run, which both front ends show, and the limits check of a run to standard
// output, which cannot be split.
#include "sitemap/output_options.h"
#include "sitemap/run_report.h"

#include <gtest/gtest.h>

namespace {

// The rows sit on the limits and one step beyond them. 50 MiB is 50 x 1,024 x 1,024 = 52,428,800
// bytes, which is still allowed, as are exactly 50,000 URLs.
TEST(SitemapLimitsTest, WarnsOnlyBeyondFiftyThousandUrlsOrFiftyMebibytes) {
    struct Case {
        std::uint64_t urls;
        std::uint64_t bytes;
        std::vector<std::string> warnings;
    };
    const std::string urls =
        "/s.xml holds 50,001 URLs, more than the 50,000 a sitemap may "
        "hold; search engines ignore the URLs beyond that";
    const std::string bytes =
        "/s.xml is 52,428,801 bytes, more than the 52,428,800 bytes "
        "(50 MiB) a sitemap may have; search engines ignore what lies beyond";
    // The two limits are checked separately, so a sitemap beyond both gets both notes, URLs before
    // bytes. The vectors are compared in order, so swapping the notes would fail the last row.
    const std::vector<Case> cases = {
        {1, 100, {}},
        {50000, 52428800, {}},
        {50001, 100, {urls}},
        {2, 52428801, {bytes}},
        {50001, 52428801, {urls, bytes}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sitemap::SitemapLimitNotes("/s.xml", c.urls, c.bytes), c.warnings) << c.urls << " " << c.bytes;
    }
}

using sitemap::RunNote;

// A single file brings no note about a sitemap index, and the fields left at their defaults must
// not bring one either. A new RunResult field whose default leads to a note would fail here.
TEST(RunNotesTest, ASuccessfulRunWithNothingToTellHasNoNotes) {
    sitemap::RunResult result;
    result.outputPath = "/srv/site/sitemap.xml";
    result.entryCount = 12;
    result.fileCount = 1;
    EXPECT_TRUE(sitemap::RunNotes(result).empty());
}

// Each field set here leads to a note, except that the unreadable folder and the two unreachable
// paths share one. The counts 1 and 2 also test the wording, "1 folder" against "2 paths".
TEST(RunNotesTest, EveryNoteInItsOrderWithItsKind) {
    sitemap::RunResult result;
    result.outputPath = "/srv/site/sitemap.xml";
    result.fileCount = 3;
    result.robotsTxtState = -1;
    result.unreadableFolders = 1;
    result.unreachablePaths = 2;
    result.tooLongLocations = 1;
    result.sitemapAddressKnown = false;
    result.keptOtherForm = "/srv/site/sitemap.xml.gz";
    result.contentDatesSaved = false;
    result.contentDatesMovedAside = "/d.sqlite.damaged-1";
    result.robotsLineResult = -1;
    // The message ends at "why"; RunNotes itself adds "; it was left as it is", which the last
    // expected note shows.
    result.robotsLineMessage = "The Sitemap line could not be written to robots.txt: /srv/site/robots.txt: why";
    // The comparison covers kind, topic, text and order. Only the robots.txt line that could not
    // be written is a kStepFailed; the index note is mere information and the others are warnings.
    const std::vector<RunNote> expected = {
        {RunNote::Kind::kWarning, RunNote::Topic::kRobotsTxtUnreadable,
         "robots.txt in the local folder could not be read; none of its rules were applied"},
        {RunNote::Kind::kWarning, RunNote::Topic::kUnreadablePaths,
         "1 folder could not be read and 2 paths could not be reached; what lies there is not in the sitemap"},
        {RunNote::Kind::kWarning, RunNote::Topic::kTooLongLocations,
         "1 entry was left out: a location may be 2,048 characters long at most"},
        {RunNote::Kind::kInformation, RunNote::Topic::kSitemapIndex,
         "/srv/site/sitemap.xml is a sitemap index of 3 files"},
        {RunNote::Kind::kWarning, RunNote::Topic::kSitemapAddressGuessed,
         std::string(sitemap::kMessageSitemapAddressGuessed)},
        {RunNote::Kind::kWarning, RunNote::Topic::kOtherFormKept,
         "/srv/site/sitemap.xml.gz was left as it is: it is no sitemap, so not an earlier form of this one"},
        {RunNote::Kind::kWarning, RunNote::Topic::kContentDatesNotSaved, "The content dates could not be saved"},
        {RunNote::Kind::kWarning, RunNote::Topic::kContentDatesMovedAside,
         "The content-date record was damaged: moved aside to /d.sqlite.damaged-1 and begun anew; the dates start "
         "over from the files' modification times"},
        {RunNote::Kind::kStepFailed, RunNote::Topic::kRobotsLineFailed,
         "The Sitemap line could not be written to robots.txt: /srv/site/robots.txt: why; it was left as it is"},
    };
    EXPECT_EQ(sitemap::RunNotes(result), expected);
}

TEST(RunNotesTest, StandardOutputIsWarnedOfTheLimitsInsteadOfAnIndex) {
    sitemap::RunResult result;
    // The note says "standard output" where a file's path would stand, so the "-" does not reach
    // the user.
    result.outputPath = "-";
    result.toStandardOutput = true;
    result.fileCount = 1;
    result.entryCount = 50001;
    // 100 bytes is far below the size limit, which leaves the URL count, one too many, as the only
    // cause of a note.
    result.byteCount = 100;
    const std::vector<RunNote> expected = {
        {RunNote::Kind::kWarning, RunNote::Topic::kSitemapLimits,
         "standard output holds 50,001 URLs, more than the 50,000 a sitemap may hold; search engines ignore the "
         "URLs beyond that"},
    };
    EXPECT_EQ(sitemap::RunNotes(result), expected);
}

}  // namespace
