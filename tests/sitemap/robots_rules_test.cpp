// Which locations a site's robots.txt leaves out, and which of its lines decided.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <string>

#include "sitemap/robots_rules.h"
#include "support/temp_folder.h"

namespace {

using testing_support::TempFolder;

// Parses robots.txt text, asks for a decision on one path at a time and compares both the verdict
// and the number of the line that gave it. The table of small texts goes through Parse; later
// tests go through Load and LoadAt, which give 1 for a file read, 0 for a missing one and -1 for
// one that is not read. The last test sets the matcher and Decide against a simple recursive
// matcher on random input. A decision holds a pointer to its rule, so the RobotsRules object must
// outlive it.
struct RobotsCase {
    const char* robots;
    const char* path;
    bool allowed;
    int line;  // the deciding rule's line; 0 when no rule matched
};

// GoogleTest finds this overload by the argument's type; without it a failing case would be shown
// as the raw bytes of the struct.
void PrintTo(const RobotsCase& c, std::ostream* os) {
    *os << '"' << c.path << "\" under \"" << c.robots << '"';
}

class RobotsDecisionTest : public ::testing::TestWithParam<RobotsCase> {};

TEST_P(RobotsDecisionTest, GivesTheLongestMatchAndItsLine) {
    sitemap::RobotsRules rules;
    rules.Parse(GetParam().robots);
    const sitemap::RobotsDecision decision = rules.Decide(GetParam().path);
    EXPECT_EQ(decision.allowed, GetParam().allowed);
    // The rule is null when nothing matched, which becomes 0; real lines count from 1, so the two
    // cannot be confused.
    EXPECT_EQ(decision.rule == nullptr ? 0 : decision.rule->line, GetParam().line);
}

constexpr const char* kLongest = "User-agent: *\nAllow: /example/page/\nDisallow: /example/page/disallowed.gif\n";
constexpr const char* kTie = "User-agent: *\nDisallow: /page\nAllow: /page\nDisallow: /*.htm\nAllow: /a*.ht\n";
constexpr const char* kRootOnly = "User-agent: *\nAllow: /$\nDisallow: /\n";
constexpr const char* kFish = "User-agent: *\nDisallow: /fish*.php\nDisallow: /*.asp$\nDisallow: /a$b\n";
constexpr const char* kGroups =
    "Disallow: /before/\n"
    "User-agent: googlebot\nDisallow: /g/\n\n"
    "User-agent: other\nUser-agent: *\nSitemap: https://www.example.org/sitemap.xml\nDisallow: /all/\n"
    "User-agent: bot\nDisallow: /bot/\n"
    "USER-AGENT: *\nDISALLOW: /again/\n";
constexpr const char* kEncoded =
    "User-agent: *\n"
    "Disallow: /foo/bar?baz=https://foo.bar\n"
    "Disallow: /foo/bar/\xE3\x83\x84\n"
    "Disallow: /utf/%e3%83%84\n"
    "Disallow: /foo/bar/%62%61%7A\n"
    "Disallow: /a%2Fb\n"
    "Disallow: /my%20file\n"
    "Disallow: /100%\n";

INSTANTIATE_TEST_SUITE_P(
    Rules, RobotsDecisionTest,
    ::testing::Values(
        // Longest match wins, whichever comes first.
        RobotsCase{kLongest, "/example/page/disallowed.gif", false, 3},
        RobotsCase{kLongest, "/example/page/other.gif", true, 2},  //
        RobotsCase{kLongest, "/example/", true, 0},
        // Allow wins a tie, wherever it stands; "*" counts as a byte of the pattern.
        RobotsCase{kTie, "/page", true, 3}, RobotsCase{kTie, "/page.htm", false, 4},
        RobotsCase{kTie, "/x.htm", false, 4}, RobotsCase{kTie, "/a.htm", true, 5},
        RobotsCase{kTie, "/ab.html", true, 5}, RobotsCase{kTie, "/ab", true, 0},
        // "$" closes a pattern; elsewhere it is a byte.
        RobotsCase{kRootOnly, "/", true, 2}, RobotsCase{kRootOnly, "/page.html", false, 3},
        RobotsCase{kFish, "/fish.php", false, 2}, RobotsCase{kFish, "/fishheads/catfish.php?id=1", false, 2},
        RobotsCase{kFish, "/Fish.php", true, 0},  // paths keep their case
        RobotsCase{kFish, "/fish.html", true, 0}, RobotsCase{kFish, "/shop/cart.asp", false, 3},
        RobotsCase{kFish, "/cart.asp?x=1", true, 0}, RobotsCase{kFish, "/cart.aspx", true, 0},
        RobotsCase{kFish, "/a$b/c", false, 4}, RobotsCase{kFish, "/a", true, 0},
        // Only the "*" groups count: every one of them, several user-agent lines each, any case.
        RobotsCase{kGroups, "/before/x", true, 0}, RobotsCase{kGroups, "/g/x", true, 0},
        RobotsCase{kGroups, "/all/x", false, 8}, RobotsCase{kGroups, "/bot/x", true, 0},
        RobotsCase{kGroups, "/again/x", false, 12},
        // Percent-encoding as RFC 9309 compares it, raw UTF-8 and spaces as their encoded form.
        RobotsCase{kEncoded, "/foo/bar?baz=https%3A%2F%2Ffoo.bar", false, 2},
        RobotsCase{kEncoded, "/foo/bar/%E3%83%84", false, 3}, RobotsCase{kEncoded, "/foo/bar/%e3%83%84", false, 3},
        RobotsCase{kEncoded, "/utf/\xE3\x83\x84.html", false, 4}, RobotsCase{kEncoded, "/foo/bar/baz", false, 5},
        RobotsCase{kEncoded, "/foo/bar/%62az", false, 5},
        RobotsCase{kEncoded, "/a/b", true, 0},  // an encoded "/" is another path
        RobotsCase{kEncoded, "/a%2fb", false, 6}, RobotsCase{kEncoded, "/my file.html", false, 7},
        RobotsCase{kEncoded, "/100%.html", false, 8}, RobotsCase{kEncoded, "/100%25", false, 8},
        // Layout: comments, CR, CRLF, a byte-order mark, blanks around keys.
        RobotsCase{"User-agent: * # all\nDisallow: /x # old\n# Disallow: /y\n", "/x", false, 2},
        RobotsCase{"User-agent: * # all\nDisallow: /x # old\n# Disallow: /y\n", "/y", true, 0},
        RobotsCase{"User-agent: *\r\nDisallow: /a\r\n\r\nDisallow: /b\r\n", "/b", false, 4},
        RobotsCase{"User-agent: *\rDisallow: /a\r\rDisallow: /b", "/b", false, 4},
        RobotsCase{"User-agent: *\r\n\n\rDisallow: /b", "/b", false, 4},
        RobotsCase{"\xEF\xBB\xBFUser-agent: *\nDisallow: /a", "/a", false, 2},
        RobotsCase{"  user-agent :*\n\tdisallow\t:\t/a\t", "/a", false, 2},
        // What allows everything: an empty Disallow, a pattern that is no path, robots.txt itself.
        RobotsCase{"User-agent: *\nDisallow:\n", "/anything", true, 0},
        RobotsCase{"User-agent: *\nDisallow: private/\n", "/private/x", true, 0},
        RobotsCase{"User-agent: *\nDisallow: /\n", "/robots.txt", true, 0},
        RobotsCase{"User-agent: *\nDisallow /a\n", "/a", true, 0}, RobotsCase{"", "/a", true, 0}));

TEST(RobotsRules, FollowTheRfcExampleForEveryCrawler) {
    sitemap::RobotsRules rules;
    // Asserted, since most of the cases below would otherwise be judged against no rules at all.
    ASSERT_EQ(rules.Load(VORLANE_FIXTURE_DIR "/robots/rfc9309_example.txt"), 1);
    struct {
        const char* path;
        bool allowed;
        int line;
    } cases[] = {{"/", true, 0},
                 {"/example/", false, 3},
                 {"/example/page.html", false, 3},  // foobot's Allow is not ours
                 {"/example/allowed.gif", false, 3},
                 {"/images/a.gif", false, 2},
                 {"/images/a.gif?size=2", true, 0},
                 {"/publications/", true, 4},
                 {"/publications/cover.gif", true, 4},
                 {"/examples", true, 0}};
    for (const auto& c : cases) {
        const sitemap::RobotsDecision decision = rules.Decide(c.path);
        EXPECT_EQ(decision.allowed, c.allowed) << c.path;
        EXPECT_EQ(decision.rule == nullptr ? 0 : decision.rule->line, c.line) << c.path;
    }
    ASSERT_EQ(rules.Rules().size(), 3u);
}

TEST(RobotsRules, KeepEachRuleAsWrittenForTheExplanation) {
    sitemap::RobotsRules rules;
    rules.Parse("user-agent: *\ndisallow:/drafts/*.html$   # not yet\nALLOW : /drafts/ready\n");
    const sitemap::RobotsDecision decision = rules.Decide("/drafts/a.html");
    ASSERT_NE(decision.rule, nullptr);
    // The text is rebuilt, not copied: the field name gets its usual capitals and one blank after
    // the colon, and the comment goes, while "*" and "$" stay.
    EXPECT_EQ(decision.rule->text, "Disallow: /drafts/*.html$");
    EXPECT_EQ(rules.Decide("/drafts/ready.txt").rule->text, "Allow: /drafts/ready");
}

TEST(RobotsRules, ParseTheFirst512KiBAndDropTheLineTheLimitCuts) {
    const std::string head = "User-agent: *\nDisallow: /early/\n";
    std::string text = head;
    const std::string filler = "# " + std::string(98, '-') + "\n";
    // Each filler line is 101 bytes, so the loop stops less than one line short of 500 KiB, and
    // the rule added next still fits below that mark.
    while (text.size() + filler.size() <= 500 * 1024) {
        text += filler;
    }
    text += "Disallow: /within/\n";  // still inside 500 KiB: must count
    // Stops short of the limit by 15 bytes and a remainder, which the comment line below fills
    // exactly. That remainder must be at least 2 bytes, for "#" and the line end, or the dash
    // count wraps round to a huge number.
    while (text.size() + filler.size() <= sitemap::RobotsRules::kParseLimit - 15) {
        text += filler;
    }
    // The limit falls right after "Disallow: /cut", which alone would leave out "/cut".
    text += "#" + std::string(sitemap::RobotsRules::kParseLimit - 15 - text.size() - 2, '-') + "\n";
    text += "Disallow: /cut-through-by-the-limit/\nDisallow: /late/\n";
    ASSERT_GT(text.size(), sitemap::RobotsRules::kParseLimit);

    TempFolder folder;
    folder.AddFile("robots.txt", text);
    sitemap::RobotsRules rules;
    ASSERT_EQ(rules.Load(folder / "robots.txt"), 1);
    EXPECT_FALSE(rules.Decide("/early/a").allowed);
    EXPECT_FALSE(rules.Decide("/within/a").allowed);
    // The piece before the limit is a prefix of this path, so parsing it as a rule would disallow
    // the path.
    EXPECT_TRUE(rules.Decide("/cut-through-by-the-limit/a").allowed);
    EXPECT_TRUE(rules.Decide("/cut").allowed);
    EXPECT_TRUE(rules.Decide("/late/a").allowed);
}

TEST(RobotsRules, LoadReportsAMissingAndAnUnreadableFileAndAllowsEverything) {
    TempFolder folder;
    sitemap::RobotsRules rules;
    rules.Parse("User-agent: *\nDisallow: /\n");
    EXPECT_EQ(rules.Load(folder / "robots.txt"), 0);
    EXPECT_TRUE(rules.Decide("/a").allowed);

    // Rules are put back before the failing load, so that the empty list below shows they were
    // dropped by it.
    rules.Parse("User-agent: *\nDisallow: /\n");
    folder.AddFolder("robots.txt");  // opens, but cannot be read
    EXPECT_EQ(rules.Load(folder / "robots.txt"), -1);
    EXPECT_TRUE(rules.Rules().empty());
    // A plain open of a FIFO for reading waits until a writer comes; none ever does here, so a
    // blocking load would hang the test.
    ASSERT_EQ(mkfifo((folder / "pipe.txt").c_str(), 0644), 0);
    EXPECT_EQ(rules.Load(folder / "pipe.txt"), -1);  // not waited for
    // A link is not followed, wherever it leads (here: to rules that would count).
    const std::string real = folder.AddFile("real.txt", "User-agent: *\nDisallow: /\n");
    ASSERT_EQ(symlink(real.c_str(), (folder / "link.txt").c_str()), 0);
    EXPECT_EQ(rules.Load(folder / "link.txt"), -1);
    EXPECT_TRUE(rules.Decide("/a").allowed);
    ASSERT_EQ(symlink("/dev/zero", (folder / "zero.txt").c_str()), 0);
    EXPECT_EQ(rules.Load(folder / "zero.txt"), -1);

    TempFolder site;
    site.AddFile("robots.txt", "User-agent: *\nDisallow: /private/\n");
    const int fd = open(site.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(rules.LoadAt(fd, "robots.txt"), 1);
    EXPECT_EQ(rules.LoadAt(fd, "missing.txt"), 0);
    // The same descriptor serves a further call after the miss, and leaves this file's rules in
    // place for the check below.
    EXPECT_EQ(rules.LoadAt(fd, "robots.txt"), 1);
    close(fd);
    EXPECT_FALSE(rules.Decide("/private/a").allowed);
}

// The plain backtracking glob match, right but slow on hostile patterns: the reference.
bool ReferenceMatch(std::string_view pattern, bool anchored, std::string_view path) {
    // An unanchored pattern is a prefix match, so whatever is left of the path does not matter
    // once the pattern is used up.
    if (pattern.empty()) {
        return !anchored || path.empty();
    }
    if (pattern.front() == '*') {
        // The star may take nothing or everything, hence "<=": for "a*" anchored against "a" the
        // rest of the path is empty, and only skip 0, equal to its size, finds the match.
        for (std::size_t skip = 0; skip <= path.size(); ++skip) {
            if (ReferenceMatch(pattern.substr(1), anchored, path.substr(skip))) {
                return true;
            }
        }
        return false;
    }
    // Emptiness is tested first because front() on an empty view is undefined. Bytes are compared
    // as they are, without percent-encoding, so the random texts keep to plain letters and stars.
    return !path.empty() && path.front() == pattern.front() &&
           ReferenceMatch(pattern.substr(1), anchored, path.substr(1));
}

std::string RandomText(std::mt19937& random, std::string_view alphabet, std::size_t maxLength) {
    std::string text;
    // The length is drawn once, from 0 to maxLength inclusive, so empty texts occur; the alphabet
    // must not be empty.
    for (std::size_t length = random() % (maxLength + 1); text.size() < length;) {
        text.push_back(alphabet[random() % alphabet.size()]);
    }
    return text;
}

// The linear matcher, and the rule index that picks which rules a path meets, decide exactly as
// trying every rule in order with the reference match does.
TEST(RobotsRules, MatchAndDecideAsTheReferenceOnRandomRules) {
    // A fixed seed repeats the same rounds on each run, so a failure can be reproduced.
    std::mt19937 random(9309);
    for (int round = 0; round < 20000; ++round) {
        // Two letters make matches frequent, and the short lengths keep the recursive reference
        // quick even with many stars.
        const std::string pattern = "/" + RandomText(random, "ab*", 8);
        const std::string path = "/" + RandomText(random, "ab", 10);
        const bool anchored = random() % 3 == 0;
        ASSERT_EQ(sitemap::RobotsPatternMatches(pattern, anchored, path), ReferenceMatch(pattern, anchored, path))
            << pattern << (anchored ? "$" : "") << " on " << path;
    }
    for (int round = 0; round < 300; ++round) {
        std::string robots = "User-agent: *\n";
        const int count = 1 + static_cast<int>(random() % 12);
        for (int i = 0; i < count; ++i) {
            robots += std::string(random() % 2 ? "Allow: /" : "Disallow: /") + RandomText(random, "ab*", 5) +
                      (random() % 4 == 0 ? "$" : "") + "\n";
        }
        sitemap::RobotsRules rules;
        rules.Parse(robots);
        for (int i = 0; i < 20; ++i) {
            const std::string path = "/" + RandomText(random, "ab", 7);
            const sitemap::RobotsRule* expected = nullptr;
            for (const sitemap::RobotsRule& rule : rules.Rules()) {
                // The longest match wins and Allow beats Disallow at equal length. Otherwise the
                // earlier rule stays: of two identical Disallow lines the first is expected.
                if (ReferenceMatch(rule.pattern, rule.anchored, path) &&
                    (expected == nullptr || rule.MatchLength() > expected->MatchLength() ||
                     (rule.MatchLength() == expected->MatchLength() && rule.allow && !expected->allow))) {
                    expected = &rule;
                }
            }
            // Pointers are compared, not verdicts: Decide must return the very element that
            // Rules() lists, even among duplicates, or null when none matches.
            ASSERT_EQ(rules.Decide(path).rule, expected) << robots << "on " << path;
        }
    }
}

}  // namespace
