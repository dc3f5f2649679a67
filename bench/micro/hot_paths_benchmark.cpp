// Micro-benchmarks of what a run does for every file: the exclusion tests and building an entry.
#include <benchmark/benchmark.h>

#include <string>

#include "sitemap/sitemap_generator.h"

namespace {

constexpr const char* kLocalFolder = "/var/www/html/site/";
constexpr const char* kFilePath = "/var/www/html/site/news/2012/caf\xC3\xA9 & bar/report's page.html";
constexpr const char* kFolderPath = "/var/www/html/site/news/2012/archive";

// Five patterns as a webmaster types them, or a hundred that never match.
std::string Patterns(int count, const std::string& typical) {
    if (count == 5) {
        return typical;
    }
    std::string patterns;
    for (int index = 0; index < count; ++index) {
        if (index > 0) {
            patterns += ',';
        }
        patterns += "pattern";
        patterns += std::to_string(index);
    }
    return patterns;
}

sitemap::SitemapGenerator& PreparedGenerator(int patternCount) {
    static sitemap::SitemapGenerator generator;
    sitemap::SitemapSettings settings;
    settings.websiteUrl = "http://www.example.org/";
    settings.localFolder = kLocalFolder;
    settings.lastmod = "2012-05-17T14:03:09+05:30";
    settings.changefreq = "daily";
    settings.priority = "0.5";
    settings.excludeFiles = Patterns(patternCount, "*.php,SearchResults.html,.htaccess,index*,robots.txt");
    settings.excludeFolders = Patterns(patternCount, "images,admin,.svn,css,js");
    generator.UseSettings(settings);
    return generator;
}

void IsExcludedFile(benchmark::State& state) {
    auto& generator = PreparedGenerator(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(generator.IsExcludedFile(kFilePath));
    }
}
BENCHMARK(IsExcludedFile)->Arg(5)->Arg(100);

void IsExcludedFolder(benchmark::State& state) {
    auto& generator = PreparedGenerator(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(generator.IsExcludedFolder(kFolderPath));
    }
}
BENCHMARK(IsExcludedFolder)->Arg(5)->Arg(100);

// Without an open file the entry is built and escaped, and the write is refused at once.
void BuildAndEscapeEntry(benchmark::State& state) {
    auto& generator = PreparedGenerator(5);
    for (auto _ : state) {
        generator.WriteUrlEntry(kFilePath);
    }
}
BENCHMARK(BuildAndEscapeEntry);

}  // namespace
