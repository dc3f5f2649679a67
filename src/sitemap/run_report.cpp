// The texts that report a run.
#include "sitemap/run_report.h"

#include <cstring>

#include "platform/file_system.h"
#include "platform/output_lock.h"
#include "sitemap/output_options.h"

namespace sitemap {

namespace {

// How long a run waits for another run of the same output: "30 s".
std::string WaitText() {
    const long long milliseconds = platform::OutputLock::DefaultWait().count();
    return milliseconds % 1000 == 0 ? std::to_string(milliseconds / 1000) + " s" : std::to_string(milliseconds) + " ms";
}

}  // namespace

std::string WithThousands(std::uint64_t number) {
    std::string digits = std::to_string(number);
    for (std::size_t at = digits.size(); at > 3; at -= 3) {
        digits.insert(at - 3, ",");
    }
    return digits;
}

std::string RunFailureReason(const SitemapGenerator& generator, const SitemapSettings& settings,
                             std::string_view website) {
    const std::string of = website.empty() ? std::string() : " of the saved website \"" + std::string(website) + "\"";
    const std::string reason =
        generator.FailureErrorNumber() != 0 ? std::string(": ") + std::strerror(generator.FailureErrorNumber()) : "";
    switch (generator.Failure()) {
        case RunFailure::kNoLocalFolder:
            return "no local folder" + of + "; nothing was written";
        case RunFailure::kLocalFolderUnreadable:
            return "cannot read the local folder " + settings.localFolder + of + reason + "; nothing was written";
        case RunFailure::kOutputNotRegularFile:
            // Nothing is written through a link or into a special file: the run stops there.
            return generator.FailedPath() + " is " + std::string(generator.NotRegularKind()) +
                   ", not a regular file; it was left as it is and nothing was written";
        case RunFailure::kOutputBusy:
            return generator.OutputPath() + " is being written by another run (" +
                   (generator.LockHolder() > 0 ? "process " + std::to_string(generator.LockHolder()) + ", "
                                               : std::string()) +
                   "holding " + generator.FailedPath() + "); gave up after " + WaitText() +
                   " of waiting; nothing was written";
        case RunFailure::kCancelled:
            return platform::PathExists(generator.OutputPath()) ? "cancelled; the old sitemap was kept"
                                                                : "cancelled; nothing was written";
        case RunFailure::kContentDatesFailed:
            return "the content-date record " + ContentDatesPathOf(settings.output) + ": " +
                   (generator.ContentDatesProblem().empty() ? std::string("could not be opened or used")
                                                            : generator.ContentDatesProblem()) +
                   "; " + generator.OutputPath() + " was left as it was";
        case RunFailure::kOutputNotWritable:
        case RunFailure::kWriteFailed:
        case RunFailure::kNone:
            break;
    }
    return "could not write " + generator.FailedPath() + reason;
}

std::string RunSummary(std::size_t entries, std::size_t fileCount, std::string_view outputPath) {
    const std::string written = WithThousands(entries) + (entries == 1 ? " entry" : " entries") + " written to ";
    if (fileCount > 1) {
        return written + WithThousands(fileCount) + " sitemap files; their index is " + std::string(outputPath);
    }
    return written + std::string(outputPath);
}

}  // namespace sitemap
