// What one generation run did: whether it failed and why, what it wrote, what it could not take
// in and what its extra steps did. SitemapGenerator::Result gives it after a run; run_report.h
// turns it into what a front end tells the user.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "sitemap/index_now_submission.h"

namespace sitemap {

// Why a run failed.
enum class RunFailure {
    kNone,
    kNoLocalFolder,          // the local folder is empty: it would mean the whole file system
    kLocalFolderUnreadable,  // missing, not a folder, or not readable
    kOutputNotRegularFile,   // a symbolic link, folder, FIFO or device stands at the output path
    kOutputNotWritable,      // the output file or its folder may not be written
    kWriteFailed,            // a write, the sync or the final rename failed
    kCancelled,
    kContentDatesFailed,  // the content-date record could not be opened (or is in use) or failed
    kOutputBusy,          // another run kept the output's lock for the whole wait (see lockHolder)
    kBadRule,             // a per-path rule does not read (see ruleProblem)
};

struct RunResult {
    // Why the run failed (kNone when it did not), and the system's error number where one
    // applies (else 0).
    RunFailure failure = RunFailure::kNone;
    int failureErrorNumber = 0;
    // The file the failure is about: the output, a numbered file of its set or its lock file.
    std::string failedPath;
    // After kOutputNotRegularFile: what stands at failedPath ("a symbolic link", "a folder", ...).
    std::string notRegularKind;
    // After kOutputBusy: the process id of the run holding the lock (0 when unknown).
    pid_t lockHolder = 0;
    // After kBadRule: the rule and what is wrong with it (PathRulesProblem).
    std::string ruleProblem;

    // The output as the run resolved it; "-" for standard output.
    std::string outputPath;
    bool toStandardOutput = false;
    // The entries handed to the file (the root entry included), the sitemap files written (1, or
    // the number of files the index lists) and the bytes written.
    std::size_t entryCount = 0;
    std::size_t fileCount = 0;
    std::uint64_t byteCount = 0;

    // What the run could not take in: folders it could not open, links whose target it could not
    // look at, and entries whose location is longer than the Sitemaps protocol allows (2,048
    // characters). All are left out of the sitemap; the run still succeeds.
    std::size_t unreadableFolders = 0;
    std::size_t unreachablePaths = 0;
    std::size_t tooLongLocations = 0;
    // How the run read robots.txt (EntrySelection::RobotsTxtState): -1 when it could not be read.
    int robotsTxtState = 0;

    // After a successful run, what its extra steps did. False when an address of the sitemap had
    // to be guessed (see kMessageSitemapAddressGuessed).
    bool sitemapAddressKnown = true;
    // 1 when robots.txt got its Sitemap line or none was asked for; else UpdateRobotsSitemapLine's
    // result, and robotsLineMessage names robots.txt and the reason (kMessageRobotsLineFailed + ...).
    int robotsLineResult = 1;
    std::string robotsLineMessage;
    // False when the content-date record's commit failed.
    bool contentDatesSaved = true;
    // Why the content-date record could not be used (ContentDates::Problem), and where a damaged
    // one was moved aside before a new one was begun ("" when none was).
    std::string contentDatesProblem;
    std::string contentDatesMovedAside;
    // The files whose content the run read for their dates.
    std::uint64_t contentsRead = 0;
    // The output's other gzip form, when a file that is no sitemap stands there and was left as
    // it is; else empty.
    std::string keptOtherForm;
    // IndexNow after the run: whether it was asked for (a key was set) and, when it could not
    // even start, why (a key the protocol does not take, dates not from content, the record not
    // saved); else what the submission did.
    bool indexNowAsked = false;
    bool indexNowDryRun = false;
    std::string indexNowSkipped;
    IndexNowReport indexNow;
};

}  // namespace sitemap
