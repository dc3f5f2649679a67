// Plain-text sitemaps: one location a line, split into numbered .txt files under an XML index at
// their own path, gzip alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "sitemap/sitemap_generator.h"
#include "sitemap/sitemap_index.h"
#include "support/sitemap_checks.h"
#include "support/temp_folder.h"

namespace {

using sitemap::SitemapGenerator;
using testing_support::Gunzip;
using testing_support::NamesIn;
using testing_support::ReadWholeFile;
using testing_support::TempFolder;
using testing_support::ValidAgainstSchema;

class TextSitemapTest : public ::testing::Test {
protected:
    void SetUp() override {
        site.AddFile("index.html", "home");
        site.AddFile("a b.html", "a");  // a blank: percent-encoded as in XML
        site.AddFile("x&y.html", "b");  // "&": itself, not an XML entity
        site.AddFile(
            "\xC3\xBC"
            "ber/index.html",
            "c");
    }

    sitemap::SitemapSettings Settings(const std::string& output, bool gzip = false) const {
        sitemap::SitemapSettings settings;
        settings.websiteUrl = "http://www.example.org/";
        settings.localFolder = site.Path() + "/";
        settings.sitemapPath = output;
        settings.changefreq = "daily";  // no place in a text sitemap
        settings.priority = "0.5";
        settings.lastmod = "2024-05-17";
        settings.selection.sorted = true;
        settings.output.plainText = true;
        settings.output.gzip = gzip;
        return settings;
    }

    int Run(const sitemap::SitemapSettings& settings, sitemap::SplitLimits limits = {}) {
        SitemapGenerator generator;
        generator.SetSplitLimits(limits);
        const int result = generator.Generate(settings);
        last = generator.Result();
        return result;
    }

    TempFolder site;
    TempFolder out;
    TempFolder scratch;
    sitemap::RunResult last;
};

constexpr const char* kWholeText =
    "http://www.example.org/\n"
    "http://www.example.org/a%20b.html\n"
    "http://www.example.org/index.html\n"
    "http://www.example.org/x&y.html\n"
    "http://www.example.org/\xC3\xBC"
    "ber/index.html\n";

TEST_F(TextSitemapTest, OneLocationALineWithNothingElse) {
    const std::string output = out / "sitemap.txt";
    ASSERT_EQ(Run(Settings(output)), 1);
    EXPECT_EQ(ReadWholeFile(output), kWholeText);
    EXPECT_EQ(last.fileCount, 1U);
    EXPECT_EQ(last.outputPath, output);

    ASSERT_EQ(Run(Settings(output, true)), 1);  // gzip: the same text, and the plain form goes
    EXPECT_EQ(Gunzip(output + ".gz"), kWholeText);
    EXPECT_EQ(NamesIn(out.Path()), std::vector<std::string>{"sitemap.txt.gz"});
}

// Split at two locations a file: numbered .txt files beside the output, listed by an XML index
// at sitemap_index.xml; the text file of an earlier run goes, and a later run that fits in one
// file takes the index and the numbered files away again.
TEST_F(TextSitemapTest, SplitIntoNumberedTextFilesUnderAnXmlIndexBesideTheOutput) {
    for (const bool gzip : {false, true}) {
        SCOPED_TRACE(gzip ? "gzip" : "plain");
        const std::string output = out / "sitemap.txt";
        const std::string gz = gzip ? ".gz" : "";
        const auto read = [gzip](const std::string& path) { return gzip ? Gunzip(path) : ReadWholeFile(path); };
        ASSERT_EQ(Run(Settings(output, gzip)), 1);
        ASSERT_EQ(Run(Settings(output, gzip), {2, 52428800}), 1);
        ASSERT_EQ(last.fileCount, 3U);
        const std::string index = out / ("sitemap_index.xml" + gz);
        EXPECT_EQ(last.outputPath, index);
        const std::vector<std::string> names = NamesIn(out.Path());
        ASSERT_EQ(names.size(), 4U) << ::testing::PrintToString(names);
        EXPECT_EQ(names.back(), "sitemap_index.xml" + gz);
        std::string joined;
        std::vector<std::string> files;
        for (std::size_t number = 1; number <= 3; ++number) {
            const std::string& name = names[number - 1];
            std::string tag;
            EXPECT_TRUE(sitemap::IsNumberedFileName("sitemap.txt", name, &tag)) << name;
            EXPECT_EQ(name, "sitemap-" + tag + "-" + std::to_string(number) + ".txt" + gz);
            joined += read(out / name);
            files.push_back(out / name);
        }
        EXPECT_EQ(joined, kWholeText);
        const std::string indexText = read(index);
        EXPECT_NE(indexText.find("<loc>http://www.example.org/" + names[0].substr(0, names[0].size() - gz.size())),
                  std::string::npos)
            << indexText;
        if (!gzip) {
            EXPECT_TRUE(ValidAgainstSchema("siteindex-0.9.xsd", {index}, scratch));
        }

        ASSERT_EQ(Run(Settings(output, gzip)), 1);  // fits again: one file, the set gone
        EXPECT_EQ(read(output + gz), kWholeText);
        EXPECT_EQ(NamesIn(out.Path()), std::vector<std::string>{"sitemap.txt" + gz});
        std::filesystem::remove(output + gz);
    }
}

}  // namespace
