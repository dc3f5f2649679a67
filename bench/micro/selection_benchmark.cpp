// Micro-benchmarks of the selection rules a run applies per file when its options are on.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "sitemap/page_directives.h"
#include "sitemap/robots_rules.h"
#include "sitemap/selection_options.h"

namespace {

// A robots.txt as sites write them: a few folders, wildcards, an anchored type, another crawler.
constexpr const char* kRobots =
    "User-agent: Googlebot-Image\nDisallow: /photos/\n\n"
    "User-agent: *\nDisallow: /drafts/\nAllow: /drafts/public/\nDisallow: /*?print=\nDisallow: /*.pdf$\n"
    "Disallow: /cgi-bin/\nDisallow: /search\nDisallow: /tmp/\nDisallow: /private*/\nAllow: /private-faq/\n"
    "Sitemap: https://www.example.org/sitemap.xml\n";

const sitemap::RobotsRules& Robots() {
    static const sitemap::RobotsRules rules = [] {
        sitemap::RobotsRules parsed;
        parsed.Parse(kRobots);
        return parsed;
    }();
    return rules;
}

void RobotsDecide(benchmark::State& state) {
    // An encoded path is decided as it is; a raw UTF-8 one is normalised first.
    const char* path = state.range(0) == 0 ? "/news/2012/archive/report-on-the-meeting.html"
                                           : "/news/2012/caf\xC3\xA9 & bar/report's page.html";
    for (auto _ : state) {
        benchmark::DoNotOptimize(Robots().Decide(path));
    }
}
BENCHMARK(RobotsDecide)->Arg(0)->Arg(1);

void IsPageType(benchmark::State& state) {
    const std::vector<std::string> types = sitemap::ParseNameList(sitemap::kDefaultPageTypes);
    for (auto _ : state) {
        benchmark::DoNotOptimize(sitemap::IsPageType("photo-of-the-week.JPG", types));
    }
}
BENCHMARK(IsPageType);

// A page head of the usual size: metadata, styles, scripts, social tags, then the body.
std::string TypicalPage() {
    std::string page =
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<title>Report on the meeting</title>\n<meta name=\"robots\" content=\"index, follow\">\n"
        "<link rel=\"canonical\" href=\"https://www.example.org/news/2012/archive/report.html\">\n";
    for (int i = 0; i < 40; ++i) {
        page += "<meta property=\"og:tag" + std::to_string(i) + "\" content=\"some value of the tag\">\n";
        page += "<link rel=\"stylesheet\" href=\"/css/part" + std::to_string(i) + ".css\">\n";
    }
    page += "<script>window.config = {a: 1, b: [1, 2, 3]};</script></head><body>";
    while (page.size() < 32 * 1024) {
        page += "<p>Paragraph of the body text, with <a href=\"/a/\">a link</a> and <em>emphasis</em>.</p>\n";
    }
    return page + "</body></html>";
}

void ParsePageDirectives(benchmark::State& state) {
    const std::string page = TypicalPage();
    sitemap::PageDirectives directives;
    for (auto _ : state) {
        sitemap::ParsePageDirectives(page, "https://www.example.org/news/2012/archive/report.html", false, directives);
        benchmark::DoNotOptimize(directives);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(page.size()));
}
BENCHMARK(ParsePageDirectives);

}  // namespace
