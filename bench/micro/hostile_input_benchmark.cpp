// Hostile input that once cost seconds: robots.txt rules built to make a matcher backtrack, tens
// of thousands of rules, a page whose one tag has thousands of attributes. Each benchmark is one
// whole case; bench/check-hostile-input holds them to their bounds.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "sitemap/page_directives.h"
#include "sitemap/path_rules.h"
#include "sitemap/robots_rules.h"

namespace {

// 260 rules "/*aaaa…b" over 200 files whose paths are long runs of "a": a backtracking matcher
// tries every start of every star, for every rule and path.
void HostileWildcardRules(benchmark::State& state) {
    std::string robots = "User-agent: *\n";
    for (int i = 0; i < 260; ++i) {
        robots += "Disallow: /*" + std::string(500 + i, 'a') + "b\n";
    }
    sitemap::RobotsRules rules;
    rules.Parse(robots);
    std::vector<std::string> paths;
    for (int i = 0; i < 200; ++i) {
        paths.push_back("/" + std::string(1800 + i, 'a') + ".html");
    }
    for (auto _ : state) {
        for (const std::string& path : paths) {
            benchmark::DoNotOptimize(rules.Decide(path));
        }
    }
}
BENCHMARK(HostileWildcardRules)->Unit(benchmark::kMillisecond);

// 30,000 short rules over 20,000 files.
void HostileManyRules(benchmark::State& state) {
    std::string robots = "User-agent: *\n";
    for (int i = 0; i < 30000; ++i) {
        robots += "Disallow: /d" + std::to_string(i) + "/x\n";
    }
    sitemap::RobotsRules rules;
    rules.Parse(robots);
    std::vector<std::string> paths;
    for (int i = 0; i < 20000; ++i) {
        paths.push_back("/d" + std::to_string(i * 7) + "/page" + std::to_string(i) + ".html");
    }
    for (auto _ : state) {
        for (const std::string& path : paths) {
            benchmark::DoNotOptimize(rules.Decide(path));
        }
    }
}
BENCHMARK(HostileManyRules)->Unit(benchmark::kMillisecond);

// 10 per-path rules "**/a*" 25 times over, then a name no path has, over 2,000 paths of 100
// segments "aa/": a backtracking matcher tries every way the stars can share each path.
void HostilePathRules(benchmark::State& state) {
    std::string stars;
    for (int i = 0; i < 25; ++i) {
        stars += "**/a*";
    }
    std::vector<sitemap::PathRule> rules;
    for (int i = 0; i < 10; ++i) {
        sitemap::PathRule rule;
        sitemap::ParsePathRule(stars + "/x" + std::to_string(i) + "=exclude", rule);
        rules.push_back(rule);
    }
    sitemap::PathRuleMatcher matcher;
    matcher.Prepare(rules);
    std::string folder;
    for (int i = 0; i < 100; ++i) {
        folder += "aa/";
    }
    std::vector<std::string> names;
    for (int i = 0; i < 2000; ++i) {
        names.push_back("a" + std::to_string(i) + ".html");
    }
    for (auto _ : state) {
        for (const std::string& name : names) {
            benchmark::DoNotOptimize(matcher.Match(matcher.After(folder), name, false));
        }
    }
}
BENCHMARK(HostilePathRules)->Unit(benchmark::kMillisecond);

// One 64 KiB page whose head holds a tag of 16,300 attributes, then its canonical link.
void HostileAttributePage(benchmark::State& state) {
    std::string page = "<html><head><meta";
    constexpr std::string_view kDigits = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int i = 0; i < 16300; ++i) {
        page += ' ';
        page += kDigits[i / 1296 % 36];
        page += kDigits[i / 36 % 36];
        page += kDigits[i % 36];
    }
    page += "><link rel=canonical href=/elsewhere/></head><body></body></html>";
    sitemap::PageDirectives directives;
    for (auto _ : state) {
        sitemap::ParsePageDirectives(page, "https://www.example.org/a.html", false, directives);
        benchmark::DoNotOptimize(directives);
    }
    if (!directives.canonicalElsewhere) {
        state.SkipWithError("the canonical link after the tag was not read");
    }
}
BENCHMARK(HostileAttributePage)->Unit(benchmark::kMillisecond);

}  // namespace
