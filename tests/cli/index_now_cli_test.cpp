// IndexNow through the real vorlane-cli, against a local HTTP server: what is sent after a run,
// what a refusal or a lost answer does to the next run, the dry run and the refused options.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "run_program.h"
#include "support/local_http_server.h"
#include "support/temp_folder.h"

namespace {

using cli_testing::EnvironmentWith;
using cli_testing::Outcome;
using cli_testing::RunProgram;
using testing_support::LocalHttpServer;
using testing_support::ReadWholeFile;
using testing_support::TempFolder;

constexpr const char* kKey = "a1b2c3d4-e5f6";
constexpr std::time_t kFirstTime = 1600000000;
constexpr std::time_t kLaterTime = 1700000000;

std::string Body(const std::vector<std::string>& paths) {
    std::string list;
    for (const std::string& path : paths) {
        list += (list.empty() ? "\"" : ",\"") + std::string("http://www.example.org/") + path + "\"";
    }
    return R"({"host":"www.example.org","key":"a1b2c3d4-e5f6","keyLocation":"http://www.example.org/a1b2c3d4-e5f6.txt","urlList":[)" +
           list + "]}";
}

class IndexNowCliTest : public ::testing::Test {
protected:
    // The root is dated by its index page: a folder's own time moves with every file added.
    void SetUp() override {
        AddPage("index.html", "home", kFirstTime);
        AddPage("a.html", "a", kFirstTime);
        AddPage("b.html", "b", kFirstTime);
    }

    void AddPage(const std::string& name, const std::string& content, std::time_t time) {
        const std::string path = site.AddFile(name, content);
        const timespec times[2] = {{time, 0}, {time, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
    }

    Outcome Generate(const LocalHttpServer& server, std::vector<std::string> more = {},
                     const std::map<std::string, std::string>& environment = {}) {
        std::vector<std::string> arguments = {"generate",
                                              "--url",
                                              "http://www.example.org",
                                              "--folder",
                                              site.Path(),
                                              "--output",
                                              scratch / "sitemap.xml",
                                              "--lastmod",
                                              "content",
                                              "--indexnow",
                                              kKey,
                                              "--indexnow-endpoint",
                                              server.Address()};
        arguments.insert(arguments.end(), more.begin(), more.end());
        std::map<std::string, std::string> variables = environment;
        variables["XDG_DATA_HOME"] = data.Path();
        return RunProgram(VORLANE_CLI_PATH, arguments, EnvironmentWith(variables), scratch);
    }

    // The bodies of the requests from the `from`th on.
    static std::vector<std::string> Bodies(const LocalHttpServer& server, std::size_t from = 0) {
        std::vector<std::string> bodies;
        const std::vector<LocalHttpServer::Request> requests = server.Requests();
        for (std::size_t i = from; i < requests.size(); ++i) {
            bodies.push_back(requests[i].body);
        }
        return bodies;
    }

    TempFolder data;
    TempFolder site;
    TempFolder scratch;
};

// The first run sends every page it dated; later runs what is new, changed or gone, each once.
// The key file is written once, into the local folder's root.
TEST_F(IndexNowCliTest, SendsWhatChangedAsTheProtocolsJsonAndWritesTheKeyFileOnce) {
    LocalHttpServer server({}, LocalHttpServer::Answer::Status(202));
    Outcome outcome = Generate(server);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    ASSERT_EQ(Bodies(server), std::vector<std::string>{Body({"", "a.html", "b.html", "index.html"})});
    const LocalHttpServer::Request first = server.Requests().front();
    EXPECT_EQ(first.method, "POST");
    EXPECT_EQ(first.target, "/indexnow");
    EXPECT_EQ(first.contentType, "application/json; charset=utf-8");
    EXPECT_NE(outcome.err.find("vorlane-cli: IndexNow: 4 addresses submitted\n"), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("key file was written"), std::string::npos) << outcome.err;
    EXPECT_EQ(ReadWholeFile(site / "a1b2c3d4-e5f6.txt"), kKey);

    // b changed, c is new, a is gone; the key file now listed is no page to tell of.
    AddPage("b.html", "b, longer", kLaterTime);
    AddPage("c.html", "c", kLaterTime);
    ASSERT_EQ(std::remove((site / "a.html").c_str()), 0);
    outcome = Generate(server);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(Bodies(server, 1), std::vector<std::string>{Body({"a.html", "b.html", "c.html"})});
    EXPECT_EQ(outcome.err.find("key file was written"), std::string::npos) << outcome.err;

    outcome = Generate(server);  // nothing changed: nothing sent
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(server.Requests().size(), 2U);
    EXPECT_NE(outcome.err.find("IndexNow: nothing changed since the last submission"), std::string::npos)
        << outcome.err;
}

// The HTTP library, with the TLS and other libraries it brings, is loaded by a run that sends
// something, not by every run: the dynamic linker's own account (LD_DEBUG) tells.
TEST_F(IndexNowCliTest, TheHttpLibraryIsLoadedOnlyToSend) {
    LocalHttpServer server({}, LocalHttpServer::Answer::Status(202));
    const std::map<std::string, std::string> traced = {{"LD_DEBUG", "files"}};
    const Outcome dryRun = Generate(server, {"--indexnow-dry-run"}, traced);
    ASSERT_EQ(dryRun.status, 0) << dryRun.err;
    EXPECT_EQ(dryRun.err.find("file=libcurl"), std::string::npos);
    EXPECT_TRUE(server.Requests().empty());

    const Outcome sent = Generate(server, {}, traced);
    ASSERT_EQ(sent.status, 0) << sent.err;
    EXPECT_NE(sent.err.find("file=libcurl"), std::string::npos);
    EXPECT_EQ(server.Requests().size(), 1U);
}

// A refusal needs the user: one line says why, the exit status is 1 and the sitemap stays
// written; the addresses stay pending and go with the next run that is accepted.
TEST_F(IndexNowCliTest, RefusedSaysWhyExitsOneAndKeepsTheSitemapAndThePending) {
    LocalHttpServer server({LocalHttpServer::Answer::Status(403)}, LocalHttpServer::Answer::Status(200));
    Outcome outcome = Generate(server);
    EXPECT_EQ(outcome.status, 1) << outcome.err;
    EXPECT_NE(outcome.err.find("vorlane-cli: IndexNow: HTTP 403 Forbidden: the key was not found at the key "
                               "location (deploy the key file with the site) or the file there holds another key; "
                               "4 addresses stay pending for the next run\n"),
              std::string::npos)
        << outcome.err;
    EXPECT_EQ(server.Requests().size(), 1U);  // not tried again
    EXPECT_NE(ReadWholeFile(scratch / "sitemap.xml").find("<loc>http://www.example.org/b.html</loc>"),
              std::string::npos);

    outcome = Generate(server);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(Bodies(server, 1), std::vector<std::string>{Body({"", "a.html", "b.html", "index.html"})});
}

// A connection dropped on the last try loses nothing: the next run sends what stayed pending with
// what is new, and nothing that was accepted before.
TEST_F(IndexNowCliTest, LostAnswersStayPendingAndGoOnceWithTheNextRun) {
    LocalHttpServer server({LocalHttpServer::Answer::Status(202)});
    ASSERT_EQ(Generate(server).status, 0);

    // Busy three times (with no wait asked), then the connection dropped.
    const LocalHttpServer::Answer busy = LocalHttpServer::Answer::Status(503, "0");
    server.AddAnswers({busy, busy, busy, LocalHttpServer::Answer::Dropped()});
    AddPage("b.html", "b, longer", kLaterTime);
    Outcome outcome = Generate(server);
    EXPECT_EQ(outcome.status, 0) << outcome.err;  // the next run may well get through
    EXPECT_EQ(Bodies(server, 1), std::vector<std::string>(4, Body({"b.html"})));
    EXPECT_NE(outcome.err.find("vorlane-cli: warning: IndexNow: no answer"), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("1 address stays pending for the next run"), std::string::npos) << outcome.err;

    server.AddAnswers({LocalHttpServer::Answer::Status(200)});
    AddPage("c.html", "c", kLaterTime);
    outcome = Generate(server);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(Bodies(server, 5), std::vector<std::string>{Body({"b.html", "c.html"})});
}

// A dry run prints what would be sent and sends nothing, nor writes the key file; what it listed
// is sent by the next real run.
TEST_F(IndexNowCliTest, DryRunPrintsTheListAndSendsNothing) {
    LocalHttpServer server({}, LocalHttpServer::Answer::Status(202));
    Outcome outcome = Generate(server, {"--indexnow-dry-run"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "IndexNow dry run: 4 addresses would be sent to " + server.Address() +
                               " (host www.example.org, key location http://www.example.org/a1b2c3d4-e5f6.txt)\n"
                               "http://www.example.org/\n"
                               "http://www.example.org/a.html\n"
                               "http://www.example.org/b.html\n"
                               "http://www.example.org/index.html\n");
    EXPECT_TRUE(server.Requests().empty());
    struct stat status {};
    EXPECT_NE(::stat((site / "a1b2c3d4-e5f6.txt").c_str(), &status), 0);

    outcome = Generate(server);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(Bodies(server), std::vector<std::string>{Body({"", "a.html", "b.html", "index.html"})});
}

// Options refused before anything is written or sent: exit 2 with a message.
TEST_F(IndexNowCliTest, RefusedOptionsExitTwoAndSendNothing) {
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const std::string folder = site.Path();
    const std::vector<std::string> base = {"generate", "--url", "http://www.example.org", "--folder", folder};
    const std::vector<Case> cases = {
        {{"--lastmod", "content", "--indexnow", "short"}, "\"short\" is not an IndexNow key"},
        {{"--lastmod", "content", "--indexnow", "has_underscore"}, "\"has_underscore\" is not an IndexNow key"},
        {{"--lastmod", "mtime", "--indexnow", kKey}, "option --indexnow needs --lastmod content"},
        {{"--indexnow", kKey}, "option --indexnow needs --lastmod content"},
        {{"--lastmod", "content", "--indexnow-dry-run"}, "option --indexnow-dry-run goes with --indexnow"},
        {{"--lastmod", "content", "--indexnow", kKey, "--indexnow-endpoint", "http://search.example/indexnow"},
         "would send the key unencrypted"},
    };
    for (const Case& test : cases) {
        std::vector<std::string> arguments = base;
        arguments.insert(arguments.end(), test.arguments.begin(), test.arguments.end());
        const Outcome outcome =
            RunProgram(VORLANE_CLI_PATH, arguments, EnvironmentWith({{"XDG_DATA_HOME", data.Path()}}), scratch);
        EXPECT_EQ(outcome.status, 2) << test.message;
        EXPECT_NE(outcome.err.find(test.message), std::string::npos) << outcome.err;
    }
    struct stat status {};
    EXPECT_NE(::stat((site / "a1b2c3d4-e5f6.txt").c_str(), &status), 0);
}

}  // namespace
