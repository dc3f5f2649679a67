// The texts that report a run.
#include "sitemap/run_report.h"

#include <cstring>

#include "platform/file_system.h"
#include "platform/output_lock.h"
#include "sitemap/output_options.h"
#include "sitemap/sitemap_index.h"

namespace sitemap {

namespace {

// How long a run waits for another run of the same output: "30 s".
std::string WaitText() {
    // A wait of whole seconds is shown in seconds, any other in milliseconds, so nothing is
    // rounded: 30000 gives "30 s", 1500 gives "1500 ms".
    const long long milliseconds = platform::OutputLock::DefaultWait().count();
    return milliseconds % 1000 == 0 ? std::to_string(milliseconds / 1000) + " s" : std::to_string(milliseconds) + " ms";
}

}  // namespace

// Puts a comma before every group of three digits, counted from the right.
std::string WithThousands(std::uint64_t number) {
    std::string digits = std::to_string(number);
    // Working from the right keeps `at` valid, since each insertion shifts only digits already
    // dealt with. For 1234567, `at` is 7 and gives "1234,567", then 4 and gives "1,234,567", then
    // 1 and the loop ends. The test against 3 keeps "123" free of a leading comma and the unsigned
    // subtraction from wrapping.
    for (std::size_t at = digits.size(); at > 3; at -= 3) {
        digits.insert(at - 3, ",");
    }
    return digits;
}

// Only a count of exactly 1 takes `one`, so zero reads "0 folders". The two forms may carry their
// verb along, as "entry was" and "entries were" do below.
std::string Plural(std::size_t count, std::string_view one, std::string_view many) {
    return WithThousands(count) + " " + std::string(count == 1 ? one : many);
}

// Turns the failure of a run into one message without a closing full stop. An empty `website`
// drops the mention of a saved website. Meant for a run that failed: kNone would also end in the
// "could not write" text.
std::string RunFailureReason(const RunResult& result, const SitemapSettings& settings, std::string_view website) {
    const std::string of = website.empty() ? std::string() : " of the saved website \"" + std::string(website) + "\"";
    // Brings its own ": " so that it can be appended as it is; an error number of 0 makes it
    // empty.
    const std::string reason =
        result.failureErrorNumber != 0 ? std::string(": ") + std::strerror(result.failureErrorNumber) : "";
    switch (result.failure) {
        case RunFailure::kNoLocalFolder:
            return "no local folder" + of + "; nothing was written";
        case RunFailure::kLocalFolderUnreadable:
            return "cannot read the local folder " + settings.localFolder + of + reason + "; nothing was written";
        case RunFailure::kOutputNotRegularFile:
            // Nothing is written through a link or into a special file: the run stops there.
            return result.failedPath + " is " + result.notRegularKind +
                   ", not a regular file; it was left as it is and nothing was written";
        // Two paths are named here: `outputPath` is what the other run is writing, `failedPath`
        // what it holds meanwhile. Without a positive `lockHolder` the process is left out of the
        // brackets.
        case RunFailure::kOutputBusy:
            return result.outputPath + " is being written by another run (" +
                   (result.lockHolder > 0 ? "process " + std::to_string(result.lockHolder) + ", " : std::string()) +
                   "holding " + result.failedPath + "); gave up after " + WaitText() +
                   " of waiting; nothing was written";
        case RunFailure::kCancelled:
            // The disk is asked when the message is made, not when the run was cancelled, so call
            // this before anything else creates or removes the output.
            return platform::PathExists(result.outputPath) ? "cancelled; the old sitemap was kept"
                                                           : "cancelled; nothing was written";
        case RunFailure::kContentDatesFailed:
            return "the content-date record " + ContentDatesPathOf(settings.output) + ": " +
                   (result.contentDatesProblem.empty() ? std::string("could not be opened or used")
                                                       : result.contentDatesProblem) +
                   "; " + result.outputPath + " was left as it was";
        case RunFailure::kBadRule:
            return (website.empty() ? std::string() : "the saved website \"" + std::string(website) + "\": ") +
                   result.ruleProblem + "; nothing was written";
        // These share the return after the switch. There is no default label, so a compiler that
        // checks switches over enums can point out a new RunFailure value without a case.
        case RunFailure::kOutputNotWritable:
        case RunFailure::kWriteFailed:
        case RunFailure::kNone:
            break;
    }
    // Unlike most messages above, this one does not promise that nothing was written.
    return "could not write " + result.failedPath + reason;
}

// With more than one file, `outputPath` is named as the index of the others; with one it is the
// sitemap itself.
std::string RunSummary(std::size_t entries, std::size_t fileCount, std::string_view outputPath) {
    const std::string written = WithThousands(entries) + (entries == 1 ? " entry" : " entries") + " written to ";
    if (fileCount > 1) {
        return written + WithThousands(fileCount) + " sitemap files; their index is " + std::string(outputPath);
    }
    return written + std::string(outputPath);
}

namespace {

// What the walk could not take in, and robots.txt when it could not be read.
void AddWalkNotes(const RunResult& result, std::vector<RunNote>& notes) {
    using Note = RunNote;
    // Other states stay silent. In the return values of RobotsRules::Load, -1 is a file that
    // exists but could not be read, while 0 is merely no such file.
    if (result.robotsTxtState == -1) {
        notes.push_back({Note::Kind::kWarning, Note::Topic::kRobotsTxtUnreadable,
                         "robots.txt in the local folder could not be read; none of its rules were applied"});
    }
    // One note covers both counts, so either may appear as zero: "2 folders could not be read and
    // 0 paths could not be reached".
    if (result.unreadableFolders + result.unreachablePaths > 0) {
        notes.push_back({Note::Kind::kWarning, Note::Topic::kUnreadablePaths,
                         Plural(result.unreadableFolders, "folder", "folders") + " could not be read and " +
                             Plural(result.unreachablePaths, "path", "paths") +
                             " could not be reached; what lies there is not in the sitemap"});
    }
    if (result.tooLongLocations > 0) {
        notes.push_back({Note::Kind::kWarning, Note::Topic::kTooLongLocations,
                         Plural(result.tooLongLocations, "entry was", "entries were") +
                             " left out: a location may be 2,048 characters long at most"});
    }
}

// What the files written and the extra steps did.
void AddOutputNotes(const RunResult& result, std::vector<RunNote>& notes) {
    using Note = RunNote;
    if (result.toStandardOutput) {
        // The only output that is never split: there is no place for a second file.
        for (std::string& text : SitemapLimitNotes("standard output", result.entryCount, result.byteCount)) {
            // The vector returned by SitemapLimitNotes lives until the loop ends and belongs to
            // nobody else, so its strings can be moved out.
            notes.push_back({Note::Kind::kWarning, Note::Topic::kSitemapLimits, std::move(text)});
        }
    } else if (result.fileCount > 1) {
        notes.push_back({Note::Kind::kInformation, Note::Topic::kSitemapIndex,
                         result.outputPath + " is a sitemap index of " + Plural(result.fileCount, "file", "files")});
    }
    if (!result.sitemapAddressKnown) {
        notes.push_back(
            {Note::Kind::kWarning, Note::Topic::kSitemapAddressGuessed, std::string(kMessageSitemapAddressGuessed)});
    }
    if (!result.keptOtherForm.empty()) {
        notes.push_back(
            {Note::Kind::kWarning, Note::Topic::kOtherFormKept,
             result.keptOtherForm + " was left as it is: it is no sitemap, so not an earlier form of this one"});
    }
    if (!result.contentDatesSaved) {
        notes.push_back(
            {Note::Kind::kWarning, Note::Topic::kContentDatesNotSaved, std::string(kMessageContentDatesNotSaved)});
    }
    if (!result.contentDatesMovedAside.empty()) {
        notes.push_back({Note::Kind::kWarning, Note::Topic::kContentDatesMovedAside,
                         ContentDatesMovedAsideMessage(result.contentDatesMovedAside)});
    }
    // Anything but 1 is reported, so a run that skips this step must also carry 1 here. The
    // message has to read on into "; it was left as it is".
    if (result.robotsLineResult != 1) {
        notes.push_back({Note::Kind::kStepFailed, Note::Topic::kRobotsLineFailed,
                         result.robotsLineMessage + "; it was left as it is"});
    }
}

// IndexNow: a refusal, or a step that could not start, needs the user (a wrong key, a key file
// not deployed); an answer that did not come may well come on the next run, which sends the
// same addresses again.
void AddIndexNowNotes(const RunResult& result, std::vector<RunNote>& notes) {
    using Note = RunNote;
    if (!result.indexNowAsked) {
        return;
    }
    // A step that never started has no report worth reading, so this comes before `report` is
    // looked at.
    if (!result.indexNowSkipped.empty()) {
        notes.push_back({Note::Kind::kStepFailed, Note::Topic::kIndexNow,
                         "IndexNow: " + result.indexNowSkipped + "; nothing was sent"});
        return;
    }
    const IndexNowReport& report = result.indexNow;
    // The key file gets a note of its own, ahead of the one on the submission; both may appear.
    if (std::string text = IndexNowKeyFileNote(report); !text.empty()) {
        notes.push_back({Note::Kind::kInformation, Note::Topic::kIndexNowKeyFile, std::move(text)});
    }
    const bool dryRun = result.indexNowDryRun;
    std::string text = IndexNowNote(report, dryRun);
    // An empty text means there was nothing to tell. A real run says so; a dry run stays empty and
    // leaves at the next test.
    if (text.empty() && !dryRun) {
        text = "IndexNow: nothing changed since the last submission; nothing was sent";
    }
    if (text.empty()) {
        return;
    }
    Note::Kind kind = Note::Kind::kInformation;
    // A result of -1 is a failed step whatever the outcome; 0 is one only when refused, otherwise
    // a warning. Other results stay information.
    if (report.result == -1 || (report.result == 0 && report.outcome == IndexNowOutcome::kRefused)) {
        kind = Note::Kind::kStepFailed;
    } else if (report.result == 0) {
        kind = Note::Kind::kWarning;
    }
    notes.push_back({kind, Note::Topic::kIndexNow, std::move(text)});
}

}  // namespace

// The notes keep the order of the calls: the walk, the output, then IndexNow. A run with nothing
// to tell gives an empty vector.
std::vector<RunNote> RunNotes(const RunResult& result) {
    std::vector<RunNote> notes;
    AddWalkNotes(result, notes);
    AddOutputNotes(result, notes);
    AddIndexNowNotes(result, notes);
    return notes;
}

std::vector<std::string> SitemapLimitNotes(std::string_view path, std::uint64_t urls, std::uint64_t bytes) {
    // The limits are the defaults of SplitLimits, not the settings of the run.
    const SplitLimits protocol;
    std::vector<std::string> notes;
    // Exactly the limit is still allowed. The two checks are independent, so a sitemap over both
    // limits gets two notes.
    if (urls > protocol.maxUrls) {
        notes.push_back(std::string(path) + " holds " + WithThousands(urls) + " URLs, more than the " +
                        WithThousands(protocol.maxUrls) +
                        " a sitemap may hold; search engines ignore the URLs beyond that");
    }
    // The "50 MiB" in the text is fixed while the number comes from `maxBytes`, so the two must be
    // changed together.
    if (bytes > protocol.maxBytes) {
        notes.push_back(std::string(path) + " is " + WithThousands(bytes) + " bytes, more than the " +
                        WithThousands(protocol.maxBytes) +
                        " bytes (50 MiB) a sitemap may have; search engines ignore what lies beyond");
    }
    return notes;
}

}  // namespace sitemap
