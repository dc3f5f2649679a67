// The step after a successful run that tells the search engines what changed: the key file, then
// the website's pending addresses in requests of at most kIndexNowBatchSize, each removed from
// the record once it was accepted. What is not accepted stays pending for the next run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/http_post.h"
#include "sitemap/index_now.h"

namespace sitemap {

class IndexNowPending;

struct IndexNowRequest {
    std::string recordPath;   // the content-date record that keeps the pending addresses
    std::string localFolder;  // where the key file goes
    std::string websiteUrl;
    std::string key;
    std::string endpoint;  // empty: kIndexNowDefaultEndpoint
    bool dryRun = false;   // tell what would be sent; send and write nothing
};

struct IndexNowReport {
    // 1 every pending address was accepted (or none was pending); 0 some were not (see message),
    // or the key file stopped the step; -1 the record could not be read.
    int result = 1;
    std::int64_t accepted = 0;
    std::int64_t pending = 0;  // still pending after the step (with a dry run: all of them)
    KeyFileResult keyFile = KeyFileResult::kPresent;
    std::string message;  // why not all were accepted: one line, without the key
    // With result 0: kRefused when the user has to act (the server refused, or the key file
    // stopped the step); kNotAccepted or kCancelled when the next run may well get through.
    IndexNowOutcome outcome = IndexNowOutcome::kAccepted;
};

class IndexNowSubmission {
public:
    // Each line of a dry run: what would be sent, then one address per line.
    using LineSink = std::function<void(const std::string& line)>;

    explicit IndexNowSubmission(platform::HttpPoster& poster) : poster(poster) {}

    void SetRetry(IndexNowRetry newRetry) { retry = newRetry; }
    void SetWaiter(IndexNowClient::Waiter newWaiter) { waiter = std::move(newWaiter); }
    void SetBatchSize(std::size_t size) { batchSize = size == 0 ? kIndexNowBatchSize : size; }
    void SetDryRunSink(LineSink sink) { dryRunSink = std::move(sink); }

    IndexNowReport Run(const IndexNowRequest& request);

private:
    void DryRun(IndexNowPending& pending, const IndexNowTarget& target, IndexNowReport& report);
    void Send(IndexNowPending& pending, IndexNowClient& client, IndexNowReport& report);

    platform::HttpPoster& poster;
    IndexNowRetry retry;
    IndexNowClient::Waiter waiter;
    std::size_t batchSize = kIndexNowBatchSize;
    LineSink dryRunSink;
};

// The line a front end shows after the run, "" when there is nothing to say: how many addresses
// were submitted, or why some were not and that they stay pending. Never holds the key.
std::string IndexNowNote(const IndexNowReport& report, bool dryRun);

// Where the key file went, for a front end to say once: "" unless it was written just now.
std::string IndexNowKeyFileNote(const IndexNowReport& report);

}  // namespace sitemap
