// Telling search engines what changed: the key and endpoint rules, the record's pending addresses
// across runs, and the requests as a real HTTP server on the loopback address receives them.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "platform/http_post.h"
#include "sitemap/content_dates.h"
#include "sitemap/index_now.h"
#include "sitemap/index_now_record.h"
#include "sitemap/index_now_submission.h"
#include "support/local_http_server.h"
#include "support/temp_folder.h"

namespace {

using sitemap::IndexNowLocations;
using sitemap::IndexNowOutcome;
using sitemap::KeyFileResult;
using testing_support::LocalHttpServer;
using testing_support::ReadWholeFile;
using testing_support::TempFolder;
using testing_support::WriteWholeFile;
using Answer = LocalHttpServer::Answer;

// 16 characters, within the rule of 8 to 128 tested below. The tests also spell the key out in
// file names, addresses and expected bodies, so a change here has to be made there too.
constexpr std::string_view kKey = "a1b2c3d4e5f6-key";
// Ends with a slash because file names are appended to it directly, both for pages and for the key
// file.
constexpr std::string_view kSite = "https://www.example.org/";

// ---- The rules of the key and of the endpoint -----------------------------------------------

struct KeyCase {
    std::string key;
    bool taken;
};

class IndexNowKeyTest : public ::testing::TestWithParam<KeyCase> {};

// An empty problem text means the key is taken. The cases sit on both sides of each limit: 8 and
// 128 characters pass, 7 and 129 don't. The "é" case shows that letters mean ASCII letters.
TEST_P(IndexNowKeyTest, EightTo128OfLettersDigitsAndDash) {
    EXPECT_EQ(sitemap::IndexNowKeyProblem(GetParam().key).empty(), GetParam().taken) << GetParam().key;
}

INSTANTIATE_TEST_SUITE_P(Keys, IndexNowKeyTest,
                         ::testing::Values(KeyCase{"abcdefgh", true}, KeyCase{"ABC-123-xyz", true},
                                           KeyCase{std::string(128, 'k'), true}, KeyCase{"abcdefg", false},
                                           KeyCase{std::string(129, 'k'), false}, KeyCase{"", false},
                                           KeyCase{"abcd_efgh", false}, KeyCase{"abcd efgh", false},
                                           KeyCase{"abcd/efgh", false}, KeyCase{"abcdéfgh", false}));

struct EndpointCase {
    std::string endpoint;
    bool taken;
};

class IndexNowEndpointTest : public ::testing::TestWithParam<EndpointCase> {};

TEST_P(IndexNowEndpointTest, HttpsOrLoopbackOnly) {
    EXPECT_EQ(sitemap::IndexNowEndpointProblem(GetParam().endpoint).empty(), GetParam().taken) << GetParam().endpoint;
}

INSTANTIATE_TEST_SUITE_P(
    Endpoints, IndexNowEndpointTest,
    ::testing::Values(
        EndpointCase{"https://api.indexnow.org/indexnow", true}, EndpointCase{"HTTPS://search.example/indexnow", true},
        EndpointCase{"http://127.0.0.1:8080/indexnow", true}, EndpointCase{"http://127.9.9.9/x", true},
        EndpointCase{"http://localhost:1234/", true}, EndpointCase{"http://LOCALHOST./", true},
        EndpointCase{"http://[::1]:9000/indexnow", true},
        // Plain http anywhere else would show the key (and the list) to the network.
        EndpointCase{"http://api.indexnow.org/indexnow", false}, EndpointCase{"http://192.168.1.10/indexnow", false},
        EndpointCase{"http://localhost.example.org/", false}, EndpointCase{"http://127.0.0.1.example.org/", false},
        EndpointCase{"http://user@127.0.0.1@evil.example/", false}, EndpointCase{"ftp://127.0.0.1/", false},
        EndpointCase{"indexnow.org", false}, EndpointCase{"", false}));

// An empty endpoint selects the default. The host member is in lower case and without the port,
// while the key location keeps the website address as it was given, "WWW" and 8443 included. Both
// sides are parsed before they are compared, so the order of members and the spacing don't matter.
TEST(IndexNowBody, CarriesHostKeyKeyLocationAndTheAddresses) {
    const sitemap::IndexNowTarget target = sitemap::MakeIndexNowTarget("https://WWW.Example.org:8443/docs/", kKey, "");
    EXPECT_EQ(target.endpoint, sitemap::kIndexNowDefaultEndpoint);
    const nlohmann::json body = nlohmann::json::parse(sitemap::MakeIndexNowBody(
        target, {"https://www.example.org:8443/docs/a&b.html", "https://www.example.org:8443/docs/é"}));
    EXPECT_EQ(body, nlohmann::json::parse(R"({"host": "www.example.org", "key": "a1b2c3d4e5f6-key",
        "keyLocation": "https://WWW.Example.org:8443/docs/a1b2c3d4e5f6-key.txt",
        "urlList": ["https://www.example.org:8443/docs/a&b.html", "https://www.example.org:8443/docs/é"]})"));
}

TEST(IndexNowLocationText, XmlEntitiesResolved) {
    // The end of the text is the point: "&amp;amp;" must give "&amp;", so the entities are
    // resolved in one pass and the result isn't read again.
    EXPECT_EQ(sitemap::LocationFromXml("https://x.org/a&amp;b&apos;c&lt;&gt;&quot;&amp;amp;"),
              "https://x.org/a&b'c<>\"&amp;");
}

// ---- The record: which addresses become pending ---------------------------------------------

class IndexNowRecordTest : public ::testing::Test {
protected:
    // What one call of Note gets. The flag is separate from the date because the two can differ:
    // an address may come with a new date and no changed content, and the tests below rely on both
    // ways to become pending.
    struct Entry {
        std::string location;
        std::int64_t date;
        bool contentChanged;
    };

    // One run as a generation run makes it: the entries noted, then committed (or rolled back).
    void Run(const std::vector<Entry>& entries, bool success = true) {
        // The locations work in the database that the dates opened. So dates is declared first and
        // outlives them, and its Commit comes last, after Finish or End, to keep or drop what both
        // have written.
        sitemap::ContentDates dates;
        // A failed ASSERT in a helper leaves the helper, not the test. The test goes on with a
        // record that wasn't updated, so look at the first failure reported.
        ASSERT_EQ(dates.Open(recordPath), 1) << dates.Problem();
        IndexNowLocations locations;
        // Begin is given the key file's own address so that it can be kept out of the pending
        // ones, even when it is noted as changed.
        ASSERT_EQ(locations.Begin(dates.RunDatabase(), std::string(kSite) + "a1b2c3d4e5f6-key.txt"), 1);
        for (const Entry& entry : entries) {
            ASSERT_EQ(locations.Note(entry.location, entry.date, entry.contentChanged), 1);
        }
        if (success) {
            ASSERT_EQ(locations.Finish(), 1);
        } else {
            locations.End();
        }
        ASSERT_EQ(dates.Commit(success), 1);
    }

    // The pending addresses, and with `clear` none afterwards (as if all were accepted).
    std::vector<std::string> Pending(bool clear = true) {
        // Reads in batches of two, so three or more addresses also test going on from one batch to
        // the next. A record that can't be opened gives an empty list, the same as one with
        // nothing pending.
        sitemap::IndexNowPending pending;
        std::vector<std::string> all;
        if (pending.Open(recordPath) != 1) {
            return all;
        }
        std::vector<std::string> batch;
        // Next moves on by itself without anything being removed, and an empty batch marks the
        // end. Removal waits until all have been read, so the reading isn't disturbed by it.
        while (pending.Next(2, batch) == 1 && !batch.empty()) {
            all.insert(all.end(), batch.begin(), batch.end());
        }
        if (clear) {
            EXPECT_EQ(pending.Remove(all), 1);
            EXPECT_EQ(pending.Count(), 0);
        }
        return all;
    }

    // Reads the record's version with SQLite directly, past the classes under test. The file is
    // opened read-only, so asking can't create or change it, and -1 means that no version could be
    // read.
    int UserVersion() {
        sqlite3* database = nullptr;
        int version = -1;
        if (sqlite3_open_v2(recordPath.c_str(), &database, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* statement = nullptr;
            sqlite3_prepare_v2(database, "PRAGMA user_version", -1, &statement, nullptr);
            if (sqlite3_step(statement) == SQLITE_ROW) {
                version = sqlite3_column_int(statement, 0);
            }
            // Comes before the close: SQLite refuses to close a connection that still has an
            // unfinalized statement.
            sqlite3_finalize(statement);
        }
        // Also needed after a failed open, since SQLite usually hands out a connection even then.
        // Closing a null one does nothing.
        sqlite3_close(database);
        return version;
    }

    // Declared before recordPath, whose initial value is made from it. The record itself doesn't
    // exist until the first run opens it, which is what makes that run the first of a new record.
    TempFolder folder;
    std::string recordPath = folder / "site.dates.sqlite";
};

using Strings = std::vector<std::string>;
constexpr std::int64_t kT1 = 1300000000;
constexpr std::int64_t kT2 = kT1 + 86400;

// Follows one record through five runs. On the first run the flag decides: a and b come with true
// and become pending, d comes with false and doesn't. Later the record knows its addresses, so c
// becomes pending as a new one although its flag is false, and d because it is no longer noted.
TEST_F(IndexNowRecordTest, NewChangedAndGoneAddressesBecomePendingOnce) {
    const std::string a = "https://www.example.org/", b = a + "b.html", c = a + "c.html", d = a + "d/";
    // The first run of a new record: every file is new to it.
    Run({{a, kT1, true}, {b, kT1, true}, {d, IndexNowLocations::kNoDate, false}});
    EXPECT_EQ(Pending(), (Strings{a, b}));
    // Nothing changed: nothing pending.
    Run({{a, kT1, false}, {b, kT1, false}, {d, IndexNowLocations::kNoDate, false}});
    EXPECT_EQ(Pending(), Strings{});
    // b's date changed, c is new, d has left the sitemap.
    Run({{a, kT1, false}, {b, kT2, true}, {c, kT1, false}});
    // Read without clearing, so the next runs meet addresses that are still waiting.
    EXPECT_EQ(Pending(false), (Strings{b, c, d}));
    // Not sent yet and changed again: still one each; a failed run changes nothing.
    Run({{a, kT2, true}, {b, kT1, true}, {c, kT1, false}}, false);
    Run({{a, kT1, false}, {b, kT1, true}, {c, kT1, false}});
    // a is missing here, which shows that the failed run left nothing behind: neither its pending
    // entry nor its date kT2, or the run after it would have seen the date change back. d still
    // waits although later runs don't note it.
    EXPECT_EQ(Pending(), (Strings{b, c, d}));
    // The key file is never an address to tell.
    Run({{a, kT1, false}, {b, kT1, false}, {c, kT1, false}, {std::string(kSite) + "a1b2c3d4e5f6-key.txt", kT2, true}});
    EXPECT_EQ(Pending(), Strings{});
}

// The record has dates but no locations, so a run can't tell new addresses from those that were
// there all along. Calling all of them new would submit the whole site once more. They are learned
// silently instead, and just those flagged as changed become pending: b, but not a.
TEST_F(IndexNowRecordTest, ARecordFromBeforeLearnsItsLocationsAndTellsOnlyWhatChanged) {
    // A record of dates alone, as earlier versions leave it.
    {
        sitemap::ContentDates dates;
        ASSERT_EQ(dates.Open(recordPath), 1);
        ASSERT_EQ(dates.Commit(true), 1);
    }
    EXPECT_EQ(UserVersion(), 1);
    const std::string a = "https://www.example.org/", b = a + "b.html";
    // A failed first run leaves it as it was, tables and all.
    Run({{a, kT1, false}, {b, kT1, true}}, false);
    EXPECT_EQ(UserVersion(), 1);
    Run({{a, kT1, false}, {b, kT1, true}});
    // The version goes up with the first successful run and not before, so it also tells whether
    // the locations have been set up.
    EXPECT_EQ(UserVersion(), 2);
    EXPECT_EQ(Pending(), Strings{b});
    // a comes with a new date and the flag false, and that is enough: once its location is known,
    // a changed date alone makes it pending.
    Run({{a, kT2, false}, {b, kT1, false}});
    EXPECT_EQ(Pending(), Strings{a});
    // The record is still one of ours for every later run.
    sitemap::ContentDates dates;
    EXPECT_EQ(dates.Open(recordPath), 1) << dates.Problem();
}

// ---- Submission against a local server -----------------------------------------------------

class IndexNowSubmissionTest : public IndexNowRecordTest {
protected:
    // The website's folder, where a submission looks for the key file and writes it if it isn't
    // there.
    void SetUp() override { site.AddFolder("www"); }

    // Makes the addresses pending (the first run of a new record, each one new).
    void MakePending(const Strings& addresses) {
        // Every entry is flagged as changed. Therefore a second call also makes addresses pending
        // that were accepted before, which the key file test uses to get two pending from one
        // accepted and one new.
        std::vector<Entry> entries;
        for (const std::string& address : addresses) {
            entries.push_back({address, kT1, true});
        }
        Run(entries);
    }

    // Does one whole submission with objects of its own, so nothing but the record and the key
    // file carries over to the next call. The poster is declared before the submission that refers
    // to it, and so outlives it. A batch size of 0 leaves the default, kIndexNowBatchSize.
    sitemap::IndexNowReport Submit(const std::string& endpoint, bool dryRun = false, std::size_t batchSize = 0) {
        const std::unique_ptr<platform::HttpPoster> poster = platform::MakeHttpPoster();
        sitemap::IndexNowSubmission submission(*poster);
        // Three tries in all, a first wait of 1 ms that doubles, and no wait above 5 ms.
        submission.SetRetry({3, std::chrono::milliseconds(1), std::chrono::milliseconds(5)});
        // Notes the wait instead of sleeping, and returns true so that the submission goes on to
        // its next try. The list grows over all Submit calls of a test.
        submission.SetWaiter([this](std::chrono::milliseconds wait) {
            waits.push_back(wait);
            return true;
        });
        submission.SetBatchSize(batchSize);
        submission.SetDryRunSink([this](const std::string& line) { dryRunLines.push_back(line); });
        sitemap::IndexNowRequest request;
        request.recordPath = recordPath;
        request.localFolder = site / "www";
        request.websiteUrl = kSite;
        request.key = kKey;
        request.endpoint = endpoint;
        request.dryRun = dryRun;
        return submission.Run(request);
    }

    // Throws if the body isn't JSON or has no urlList, which GoogleTest reports as a failure of
    // the test.
    static Strings UrlList(const LocalHttpServer::Request& request) {
        return nlohmann::json::parse(request.body).at("urlList").get<Strings>();
    }

    // Numbers are padded to six digits so that order by text and order by number agree:
    // page-000009 comes before page-000010, while page-9 would come after page-10. The tests
    // compare the sent lists with these in order.
    static Strings Addresses(std::size_t count) {
        Strings addresses;
        for (std::size_t i = 0; i < count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "page-%06zu.html", i);
            addresses.push_back(std::string(kSite) + name);
        }
        return addresses;
    }

    TempFolder site;
    std::vector<std::chrono::milliseconds> waits;
    Strings dryRunLines;
};

TEST_F(IndexNowSubmissionTest, AcceptedRequestIsTheProtocolsJsonAndEmptiesThePending) {
    const Strings addresses = Addresses(3);
    MakePending(addresses);
    // 202 means accepted but not yet processed. It has to count like 200, or the addresses would
    // be sent again on the next run.
    LocalHttpServer server({Answer::Status(202)});
    const sitemap::IndexNowReport report = Submit(server.Address());
    EXPECT_EQ(report.result, 1) << report.message;
    EXPECT_EQ(report.accepted, 3);
    EXPECT_EQ(report.pending, 0);
    EXPECT_EQ(sitemap::IndexNowNote(report, false), "IndexNow: 3 addresses submitted");
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/indexnow");
    EXPECT_EQ(requests[0].contentType, "application/json; charset=utf-8");
    EXPECT_EQ(nlohmann::json::parse(requests[0].body),
              (nlohmann::json{{"host", "www.example.org"},
                              {"key", kKey},
                              {"keyLocation", "https://www.example.org/a1b2c3d4e5f6-key.txt"},
                              {"urlList", addresses}}));
    EXPECT_EQ(Pending(false), Strings{});
    // Nothing pending: nothing sent.
    EXPECT_EQ(Submit(server.Address()).result, 1);
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(IndexNowSubmissionTest, TenThousandAddressesToARequest) {
    // One more than a request may hold, the smallest number that needs a second request: the first
    // must be full and the second hold exactly one address.
    const Strings addresses = Addresses(sitemap::kIndexNowBatchSize + 1);
    MakePending(addresses);
    LocalHttpServer server({Answer::Status(200), Answer::Status(200)});
    const sitemap::IndexNowReport report = Submit(server.Address());
    EXPECT_EQ(report.result, 1) << report.message;
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    Strings sent = UrlList(requests[0]);
    EXPECT_EQ(sent.size(), sitemap::kIndexNowBatchSize);
    const Strings second = UrlList(requests[1]);
    EXPECT_EQ(second.size(), 1u);
    sent.insert(sent.end(), second.begin(), second.end());
    // Joined in order, the two lists must equal the original, so an address lost or repeated where
    // the requests meet would show.
    EXPECT_EQ(sent, addresses);
}

TEST_F(IndexNowSubmissionTest, RefusedKeepsEverythingPendingForTheNextRunWithoutRetrying) {
    const Strings addresses = Addresses(3);
    MakePending(addresses);
    // The list is used up one answer for each request, and the second argument answers the
    // requests after it: 403 for the first run, 200 for the next.
    LocalHttpServer server({Answer::Status(403)}, Answer::Status(200));
    sitemap::IndexNowReport report = Submit(server.Address());
    EXPECT_EQ(report.result, 0);
    EXPECT_EQ(report.pending, 3);
    EXPECT_EQ(sitemap::IndexNowNote(report, false),
              "IndexNow: HTTP 403 Forbidden: the key was not found at the key location (deploy the key file with the "
              "site) or the file there holds another key; 3 addresses stay pending for the next run");
    // A refusal for a wrong key wouldn't change within seconds, so one request and no waits are
    // expected, unlike for 429 and 503 in the next test.
    EXPECT_EQ(server.Requests().size(), 1u);
    EXPECT_TRUE(waits.empty());
    EXPECT_EQ(Pending(false), addresses);

    // No generation run comes between. The addresses come from the record on disk, since this
    // submission is a new object.
    report = Submit(server.Address());
    EXPECT_EQ(report.result, 1);
    ASSERT_EQ(server.Requests().size(), 2u);
    EXPECT_EQ(UrlList(server.Requests()[1]), addresses);
    EXPECT_EQ(Pending(false), Strings{});
}

TEST_F(IndexNowSubmissionTest, TooManyRequestsIsTriedAgainAfterTheAskedWaitWithinTheLimit) {
    MakePending(Addresses(2));
    // Both 429 and 503 are worth another try, and the third answer ends the tries just within the
    // limit of three. The 503 brings no wait of its own, so the second wait is the doubled 1 ms.
    LocalHttpServer server({Answer::Status(429, "7"), Answer::Status(503), Answer::Status(200)});
    const sitemap::IndexNowReport report = Submit(server.Address());
    EXPECT_EQ(report.result, 1) << report.message;
    EXPECT_EQ(server.Requests().size(), 3u);
    EXPECT_EQ(server.Requests()[0].body, server.Requests()[2].body);
    // Retry-After asked for 7 s, the limit is 5 ms; then the backoff, twice the base.
    EXPECT_EQ(waits,
              (std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(5), std::chrono::milliseconds(2)}));
}

TEST_F(IndexNowSubmissionTest, DroppedConnectionsLoseNothingAndSendNothingTwice) {
    const Strings addresses = Addresses(5);
    MakePending(addresses);
    // Batches of two: the first accepted, the second dropped on every try.
    LocalHttpServer server({Answer::Status(200), Answer::Dropped(), Answer::Dropped(), Answer::Dropped()},
                           Answer::Status(200));
    sitemap::IndexNowReport report = Submit(server.Address(), false, 2);
    // The accepted batch must leave the record before the next one is tried, or a failure there
    // would send it twice. Requests so far: one accepted and three tries of the second batch. The
    // third batch, with the fifth address, isn't tried after that.
    EXPECT_EQ(report.result, 0);
    EXPECT_EQ(report.accepted, 2);
    EXPECT_EQ(report.pending, 3);
    EXPECT_NE(report.message.find("no answer"), std::string::npos) << report.message;
    EXPECT_EQ(server.Requests().size(), 4u);
    // The next run: one accepted address changed again, two are new, and the three left over go too.
    const Strings changed = Addresses(7);
    std::vector<Entry> entries;
    for (const std::string& address : changed) {
        // Address 0 gets a new date and the flag. 1 is unchanged and was accepted, so it must not
        // be sent. 5 and 6 have the flag false and become pending as new addresses.
        entries.push_back({address, address == changed[0] ? kT2 : kT1, address == changed[0]});
    }
    Run(entries);
    report = Submit(server.Address(), false, 2);
    EXPECT_EQ(report.result, 1) << report.message;

    // A multiset, because a plain set would hide an address that was accepted twice.
    std::multiset<std::string> accepted;
    const auto requests = server.Requests();
    // The accepted requests: 0 from the first run, while 1 to 3 were dropped. The second run has
    // six addresses, 0 and 2 to 6, which makes three batches of two: requests 4, 5 and 6. Together
    // that is 2 + 6 = 8 addresses, the seven plus address 0 once more.
    for (std::size_t i : {0u, 4u, 5u, 6u}) {
        ASSERT_LT(i, requests.size());
        for (const std::string& address : UrlList(requests[i])) {
            accepted.insert(address);
        }
    }
    EXPECT_EQ(requests.size(), 7u);
    // a0 again (it changed after it was accepted); every other address once.
    std::multiset<std::string> expected(changed.begin(), changed.end());
    expected.insert(changed[0]);
    EXPECT_EQ(accepted, expected);
}

TEST_F(IndexNowSubmissionTest, KeyFileWrittenOnceAndAnotherFileOfItsNameLeftAlone) {
    MakePending(Addresses(1));
    LocalHttpServer server({}, Answer::Status(200));
    const std::string keyFile = site / "www/a1b2c3d4e5f6-key.txt";
    sitemap::IndexNowReport report = Submit(server.Address());
    EXPECT_EQ(report.keyFile, KeyFileResult::kWritten);
    EXPECT_NE(sitemap::IndexNowKeyFileNote(report), "");
    EXPECT_EQ(ReadWholeFile(keyFile), kKey);
    // Nothing is pending now, yet the key file is still looked at. No request goes out, which the
    // count of 1 further down relies on.
    report = Submit(server.Address());
    EXPECT_EQ(report.keyFile, KeyFileResult::kPresent);
    EXPECT_EQ(sitemap::IndexNowKeyFileNote(report), "");

    // Another file under the key's name: kept, nothing sent, the address stays pending.
    WriteWholeFile(keyFile, "someone else's\n");
    MakePending(Addresses(2));
    report = Submit(server.Address());
    EXPECT_EQ(report.keyFile, KeyFileResult::kOtherContent);
    // The foreign file stops the submission before any request: the search engine would find the
    // wrong key at the key location and refuse the list.
    EXPECT_EQ(report.result, 0);
    EXPECT_EQ(ReadWholeFile(keyFile), "someone else's\n");
    EXPECT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(report.pending, 2);
    // The key and a line break, as an editor saves it, is the key.
    WriteWholeFile(keyFile, std::string(kKey) + "\n");
    report = Submit(server.Address());
    EXPECT_EQ(report.keyFile, KeyFileResult::kPresent);
    EXPECT_EQ(report.result, 1);
}

TEST_F(IndexNowSubmissionTest, DryRunTellsWhatWouldBeSentAndSendsOrWritesNothing) {
    const Strings addresses = Addresses(3);
    MakePending(addresses);
    LocalHttpServer server({}, Answer::Status(200));
    // A batch size of two for three addresses shows that the dry run still gives one heading and
    // one list, not one for each batch.
    const sitemap::IndexNowReport report = Submit(server.Address(), true, 2);
    EXPECT_EQ(report.result, 1);
    EXPECT_EQ(report.pending, 3);
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_FALSE(std::filesystem::exists(site / "www/a1b2c3d4e5f6-key.txt"));
    Strings expected{"IndexNow dry run: 3 addresses would be sent to " + server.Address() +
                     " (host www.example.org, key location https://www.example.org/a1b2c3d4e5f6-key.txt)"};
    expected.insert(expected.end(), addresses.begin(), addresses.end());
    EXPECT_EQ(dryRunLines, expected);
    // The record is left as it was too, so a real run afterwards sends the same addresses.
    EXPECT_EQ(Pending(false), addresses);
}

TEST_F(IndexNowSubmissionTest, NoServerThereIsNotAccepted) {
    MakePending(Addresses(1));
    int port = 0;
    {
        // Takes a port that was free a moment ago and gives it back at the end of the block, so
        // the connection below finds nobody listening. The inner block matters: in the outer one
        // the server would still be there to answer.
        LocalHttpServer closed;
        port = closed.Port();
    }
    const sitemap::IndexNowReport report = Submit("http://127.0.0.1:" + std::to_string(port) + "/indexnow");
    EXPECT_EQ(report.result, 0);
    EXPECT_EQ(report.pending, 1);
    EXPECT_EQ(waits.size(), 2u);  // three tries
}

}  // namespace
