// Per-path rules: what a pattern matches, how a rule reads, a whole run with rules, and the bound
// on hostile patterns.
#include "sitemap/path_rules.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "sitemap/sitemap_generator.h"
#include "support/sitemap_checks.h"
#include "support/temp_folder.h"

namespace {

using sitemap::PathRule;
using sitemap::PathRuleMatcher;
using testing_support::ReadWholeFile;
using testing_support::TempFolder;

// A text that fails to parse is reported but still added, so the later rules keep their numbers.
// EXPECT is used because ASSERT can't stand in a function that returns a value.
std::vector<PathRule> Rules(const std::vector<std::string>& texts) {
    std::vector<PathRule> rules;
    for (const std::string& text : texts) {
        PathRule rule;
        EXPECT_EQ(sitemap::ParsePathRule(text, rule), "") << text;
        rules.push_back(rule);
    }
    return rules;
}

// The first rule that matches `path`, asked as the walk asks: its folder's place, then its name.
// The answer must not depend on where the path is cut.
int FirstRule(const PathRuleMatcher& matcher, std::string_view path, bool folderEntry) {
    // Cuts behind the last "/": "blog/drafts/x.html" splits into "blog/drafts/" and "x.html", and
    // "blog/" into "blog/" and an empty name. Without a slash rfind returns npos, and adding 1
    // wraps to 0, so the whole path is the name.
    const std::size_t cut = path.rfind('/', path.empty() ? 0 : path.size() - 1) + 1;
    const int byFolder = matcher.Match(matcher.After(path.substr(0, cut)), path.substr(cut), folderEntry);
    // After("") is the place before anything has been read, so here Match takes the whole path,
    // slashes included, in one go.
    const int whole = matcher.Match(matcher.After(""), path, folderEntry);
    EXPECT_EQ(byFolder, whole) << path;
    return byFolder;
}

// Match answers with the index of the rule in the prepared list, counted from 0, or -1 when none
// applies. The order of the list is therefore part of the test.
TEST(PathRulesTest, TheFirstMatchingPatternDecides) {
    PathRuleMatcher matcher;
    matcher.Prepare(Rules({
        "/=priority:1.0",                  // 0: the root alone
        "blog/drafts/=exclude",            // 1: a folder's entry and everything below it
        "blog/**=changefreq:daily",        // 2
        "*.html=priority:0.6",             // 3: the top level only
        "docs/*/index.html=priority:0.9",  // 4
        "**/*.pdf=changefreq:never",       // 5: at any depth, the top included
        "a*b/c=exclude",                   // 6
        "/shop/**=priority:0.3",           // 7: a leading "/" is no part of it
    }));
    struct Case {
        const char* path;
        bool folderEntry;
        int rule;
    };
    // Some pairs differ in a single point. "blog/drafts" falls to rule 1 as a folder but to rule 2
    // as a file, and "ab/c" shows that "*" may stand for nothing while "a/b/c" shows that it can't
    // hold a slash. The leading "/" is dropped from the pattern alone: "/shop/a.png" as a path
    // matches no rule.
    for (const Case& c : std::vector<Case>{
             {"", true, 0},
             {"index.html", false, 3},
             {"blog", true, -1},  // "blog/**" is what lies below it
             {"blog/", true, 2},  // the folder listed at its index page's address
             {"blog/drafts", true, 1},
             {"blog/drafts", false, 2},  // a file of that name is no folder
             {"blog/drafts/", true, 1},
             {"blog/drafts/x.html", false, 1},  // first match wins over blog/**
             {"blog/draftsy.html", false, 2},
             {"blog/2024/post.html", false, 2},
             {"news/index.html", false, -1},  // "*" does not cross "/"
             {"docs/api/index.html", false, 4},
             {"docs/api/v2/index.html", false, -1},
             {"report.pdf", false, 5},
             {"x/y/report.pdf", false, 5},
             {"x/y/report.pdfs", false, -1},
             {"axxb/c", false, 6},
             {"ab/c", false, 6},
             {"a/b/c", false, -1},
             {"shop/a/b.png", false, 7},
             {"/shop/a.png", false, -1},
         }) {
        EXPECT_EQ(FirstRule(matcher, c.path, c.folderEntry), c.rule) << c.path << (c.folderEntry ? " (folder)" : "");
    }
}

TEST(PathRulesTest, FilesOfAFolderNeedALookOnlyWhereAPatternCanStillEndInTheirName) {
    PathRuleMatcher matcher;
    matcher.Prepare(Rules({"blog/*.html=exclude", "**/img/=exclude"}));
    EXPECT_TRUE(matcher.FilesCanMatch(matcher.After("blog/")));
    EXPECT_FALSE(matcher.FilesCanMatch(matcher.After("news/")));
    EXPECT_FALSE(matcher.FilesCanMatch(matcher.After("blog/2024/")));
    EXPECT_TRUE(matcher.FilesCanMatch(matcher.After("a/b/img/")));
}

TEST(PathRulesTest, ARuleReadsItsSettingsOrSaysWhatIsWrong) {
    PathRule rule;
    EXPECT_EQ(sitemap::ParsePathRule("blog/a=b/**= changefreq:daily ,priority:0.8", rule), "");
    EXPECT_EQ(rule.pattern, "blog/a=b/**");
    EXPECT_EQ(rule.changefreq, "daily");
    EXPECT_EQ(rule.priority, "0.8");
    EXPECT_FALSE(rule.exclude);
    // Parses into the rule used just before, so the empty fields checked next show that earlier
    // settings are cleared and not carried over.
    EXPECT_EQ(sitemap::ParsePathRule("tmp/=exclude", rule), "");
    EXPECT_TRUE(rule.exclude && rule.changefreq.empty() && rule.priority.empty());

    // The texts are compared in full, as they are what a user gets to read. Words are matched by
    // case, so "Daily" is refused, and blanks between commas don't count as settings. The long
    // pattern is one byte over kMostPatternBytes, whose value the message spells out.
    for (const auto& [text, problem] : std::vector<std::pair<std::string, std::string>>{
             {"blog/**", "a rule is PATTERN=SETTINGS, such as blog/**=changefreq:daily"},
             {"=exclude", "the pattern before \"=\" is empty"},
             {"a= , ", "no settings after \"=\"; use changefreq:WORD, priority:P or exclude, separated by commas"},
             {"a=priority:2", "\"2\" is not a priority; use 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9 or 1.0"},
             {"a=changefreq:Daily",
              "\"Daily\" is not a change frequency; use always, hourly, daily, weekly, monthly, yearly or never"},
             {"a=hide", "\"hide\" is not a setting; use changefreq:WORD, priority:P or exclude, separated by commas"},
             {"a=priority:0.5,priority:0.6", "priority is given twice"},
             {std::string(sitemap::kMostPatternBytes + 1, 'a') + "=exclude", "the pattern is longer than 8192 bytes"},
         }) {
        EXPECT_EQ(sitemap::ParsePathRule(text, rule), problem) << text;
    }
    // Rules are numbered from 1 in messages, unlike the indexes Match returns, and the rule's own
    // text follows in parentheses.
    EXPECT_EQ(sitemap::PathRulesProblem({"a=exclude", "b=priority:0.55"}),
              "rule 2 (b=priority:0.55): \"0.55\" is not a priority; use 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, "
              "0.9 or 1.0");
    EXPECT_EQ(sitemap::PathRulesProblem({"a=exclude"}), "");
}

// Patterns that make a backtracking matcher take time without end cost one pass here.
TEST(PathRulesTest, HostilePatternsCostTimeInProportionToThePath) {
    // Thirty runs of wildcards, each with an "a" to place somewhere among hundreds in the path,
    // give a backtracking matcher a huge number of ways to try.
    std::string stars;
    for (int i = 0; i < 30; ++i) {
        stars += "**/a*";
    }
    std::vector<std::string> texts;
    for (int rule = 0; rule < 10; ++rule) {
        // No path below contains a "b", so the patterns fit almost everywhere and fail at their
        // very end, the costliest way to fail. The digit makes ten distinct rules.
        texts.push_back(stars + "/" + std::to_string(rule) + "b=exclude");
    }
    PathRuleMatcher matcher;
    matcher.Prepare(Rules(texts));
    std::string path;
    for (int i = 0; i < 300; ++i) {
        path += "aa/";
    }
    path += "a.html";
    const auto start = std::chrono::steady_clock::now();
    for (int file = 0; file < 20; ++file) {
        EXPECT_EQ(matcher.Match(matcher.After(""), path + std::to_string(file), false), -1);
    }
    // The bound is wide on purpose: it separates proportional time from exponential time and
    // leaves room for a slow machine. A steady clock is not moved by changes to the system time.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// A whole run: the fixture shows each entry's lines, the rules' and the website's own.
TEST(PathRulesTest, ARunWithRulesWritesTheSitemapTheRulesAsk) {
    TempFolder site;
    TempFolder out;
    for (const char* file : {"index.html", "about.html", "blog/post.html", "blog/2024/deep.html",
                             "blog/drafts/wip.html", "docs/manual.pdf", "docs/guide.html"}) {
        site.AddFile(file);
    }
    sitemap::SitemapSettings settings;
    settings.websiteUrl = "http://www.example.org/";
    settings.localFolder = site.Path() + "/";
    settings.sitemapPath = out / "sitemap.xml";
    settings.changefreq = "weekly";
    settings.priority = "0.5";
    // Gives folders entries of their own, which the bare "blog" and "docs" lines further down
    // depend on.
    settings.includeFolderNames = 1;
    // The fixture and the list of lines are compared in order, and a file system may list its
    // files in any order.
    settings.selection.sorted = true;
    // Rule 5 sets the priority the website has anyway. Its entry therefore carries the same values
    // as without the rule, yet the explanation must still name it.
    settings.rules = {"/=priority:1.0", "blog/drafts/=exclude", "blog/**=changefreq:daily,priority:0.8",
                      "**/*.pdf=changefreq:never", "about.html=priority:0.5"};
    sitemap::SitemapGenerator generator;
    ASSERT_EQ(generator.Generate(settings), 1);
    const std::string written = ReadWholeFile(settings.sitemapPath);
    EXPECT_EQ(written, ReadWholeFile(std::string(VORLANE_FIXTURE_DIR) + "/sitemap/path_rules.xml"));
    EXPECT_TRUE(testing_support::ValidAgainstSchema("sitemap-0.9.xsd", {settings.sitemapPath}, out));

    // Explain names the rule that set or left out each entry.
    std::vector<std::string> lines;
    generator.SetDecideOnly(true);
    // `lines` is captured by reference, so the observer must not be called once it is gone; it is
    // replaced by an empty one before the last run.
    generator.SetDecisionObserver([&lines](const sitemap::Decision& decision, std::string_view location) {
        lines.push_back(sitemap::ExplainLine(decision, location));
    });
    ASSERT_EQ(generator.Generate(settings), 1);
    const std::string at = "\thttp://www.example.org/";
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "in\trule 1: /" + at,
                         "in\trule 5: about.html" + at + "about.html",
                         "in\t" + at + "blog",
                         "in\trule 3: blog/**" + at + "blog/2024",
                         "in\trule 3: blog/**" + at + "blog/2024/deep.html",
                         "out\trule 2: blog/drafts/" + at + "blog/drafts",
                         "out\trule 2: blog/drafts/" + at + "blog/drafts/wip.html",
                         "in\trule 3: blog/**" + at + "blog/post.html",
                         "in\t" + at + "docs",
                         "in\t" + at + "docs/guide.html",
                         "in\trule 4: **/*.pdf" + at + "docs/manual.pdf",
                         "in\t" + at + "index.html",
                     }));

    // A bad rule (a hand-edited profile) stops the run before anything is written.
    settings.rules.push_back("x=priority:high");
    // Writing has to be on again, or the unchanged sitemap at the end would prove nothing about
    // the bad rule.
    generator.SetDecideOnly(false);
    generator.SetDecisionObserver({});
    EXPECT_EQ(generator.Generate(settings), 0);
    EXPECT_EQ(generator.Result().failure, sitemap::RunFailure::kBadRule);
    EXPECT_EQ(generator.Result().ruleProblem,
              "rule 6 (x=priority:high): \"high\" is not a priority; use 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9 "
              "or 1.0");
    EXPECT_EQ(ReadWholeFile(settings.sitemapPath), written);
}

}  // namespace
