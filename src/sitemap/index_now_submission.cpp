// The IndexNow step after a run.
#include "sitemap/index_now_submission.h"

#include <vector>

#include "sitemap/index_now_record.h"

namespace sitemap {

namespace {

// Only exactly 1 takes the singular: "0 addresses", "1 address".
std::string Addresses(std::int64_t count) {
    return std::to_string(count) + (count == 1 ? " address" : " addresses");
}

}  // namespace

IndexNowReport IndexNowSubmission::Run(const IndexNowRequest& request) {
    IndexNowReport report;
    IndexNowPending pending;
    const int opened = pending.Open(request.recordPath);
    if (opened == -1) {
        report.result = -1;
        report.message = "the content-date record " + request.recordPath + " could not be read: " + pending.Problem();
        return report;
    }
    const IndexNowTarget target = MakeIndexNowTarget(request.websiteUrl, request.key, request.endpoint);
    // Without a record or its table the pending object is closed and cannot count, so zero is set
    // here.
    report.pending = opened == 1 ? pending.Count() : 0;
    // A dry run leaves before the key file is written and before a client exists, so it posts
    // nothing.
    if (request.dryRun) {
        DryRun(pending, target, report);
        return report;
    }
    std::string problem;
    // Comes before the look at the pending count, so the key file is made even in a run that has
    // nothing to send.
    report.keyFile = WriteIndexNowKeyFile(request.localFolder, request.key, problem);
    if (report.keyFile == KeyFileResult::kFailed || report.keyFile == KeyFileResult::kOtherContent) {
        // The search engines would find no key there: nothing is sent, everything stays pending.
        report.result = 0;
        report.outcome = IndexNowOutcome::kRefused;
        report.message = report.keyFile == KeyFileResult::kFailed
                             ? "the key file could not be written (" + problem + ")"
                             : "the key file in the local folder's root holds something other than the key; it was "
                               "left as it is (remove it, or choose another key)";
        return report;
    }
    if (report.pending <= 0) {
        return report;
    }
    IndexNowClient client(poster, target);
    client.SetRetry(retry);
    // Without a waiter of its own the client keeps its sleeping one; handing over an empty
    // function would make the first wait throw.
    if (waiter) {
        client.SetWaiter(waiter);
    }
    Send(pending, client, report);
    return report;
}

void IndexNowSubmission::DryRun(IndexNowPending& pending, const IndexNowTarget& target, IndexNowReport& report) {
    // Without a sink there is nobody to tell, but the report already carries the pending count.
    if (!dryRunSink) {
        return;
    }
    dryRunSink("IndexNow dry run: " + Addresses(report.pending) + " would be sent to " + target.endpoint + " (host " +
               target.host + ", key location " + target.keyLocation + ")");
    std::vector<std::string> batch;
    // Nothing is removed here; the loop ends because Next moves its own position on until a batch
    // comes back empty.
    while (report.pending > 0 && pending.Next(batchSize, batch) == 1 && !batch.empty()) {
        for (const std::string& address : batch) {
            dryRunSink(address);
        }
    }
}

// Takes one batch after another through Next, Submit and Remove, and stops at the first step that
// fails. With 5 addresses in batches of 2 and the second batch refused, the report has 2 accepted
// and 3 pending.
void IndexNowSubmission::Send(IndexNowPending& pending, IndexNowClient& client, IndexNowReport& report) {
    std::vector<std::string> batch;
    while (true) {
        if (pending.Next(batchSize, batch) != 1) {
            report.result = -1;
            report.message = "the pending addresses could not be read: " + pending.Problem();
            return;
        }
        // The regular end: all that was pending has been accepted, and the result stays as the
        // report had it.
        if (batch.empty()) {
            return;
        }
        const IndexNowAnswer answer = client.Submit(batch);
        if (answer.outcome != IndexNowOutcome::kAccepted) {
            // Remove is not reached, so this batch and those after it stay in the record for
            // another run.
            report.result = 0;
            report.outcome = answer.outcome;
            report.message = answer.outcome == IndexNowOutcome::kCancelled ? "cancelled" : answer.reason;
            return;
        }
        // Accepted: gone from the record at once, so a later failure never sends them again.
        if (pending.Remove(batch) != 1) {
            report.result = -1;
            report.message = "the accepted addresses could not be removed from the record: " + pending.Problem();
            return;
        }
        // Counted only after the removal, so that the pending number matches what the record still
        // holds.
        report.accepted += static_cast<std::int64_t>(batch.size());
        report.pending -= static_cast<std::int64_t>(batch.size());
    }
}

std::string IndexNowNote(const IndexNowReport& report, bool dryRun) {
    if (dryRun) {
        // The dry run has spoken through its sink, so only a record that could not be read is
        // worth a line here.
        return report.result == -1 ? "IndexNow: " + report.message : std::string();
    }
    if (report.result == 1) {
        // A run that had nothing to send gives an empty note.
        return report.accepted > 0 ? "IndexNow: " + Addresses(report.accepted) + " submitted" : std::string();
    }
    // The parts add up to one line, as in "IndexNow: cancelled; 2 addresses submitted before that;
    // 3 addresses stay pending for the next run".
    std::string note = "IndexNow: " + report.message;
    if (report.accepted > 0) {
        note += "; " + Addresses(report.accepted) + " submitted before that";
    }
    if (report.pending > 0) {
        note +=
            "; " + Addresses(report.pending) + (report.pending == 1 ? " stays" : " stay") + " pending for the next run";
    }
    return note;
}

// Speaks only when the file is new, since that is when it has to be deployed; a failed or foreign
// key file is already told in the report's message.
std::string IndexNowKeyFileNote(const IndexNowReport& report) {
    return report.keyFile == KeyFileResult::kWritten
               ? "IndexNow: the key file was written into the local folder's root; deploy it with the site"
               : std::string();
}

}  // namespace sitemap
