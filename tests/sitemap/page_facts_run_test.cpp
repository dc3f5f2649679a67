// Runs that write what pages declare: a two-language site as a static site generator writes it
// (its whole sitemap and explanation), the dates pages give, the images they show, and the
// namespaces only the files that carry them declare.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "sitemap/sitemap_generator.h"
#include "support/sitemap_checks.h"
#include "support/temp_folder.h"

namespace {

using sitemap::SelectionOptions;
using testing_support::ReadWholeFile;
using testing_support::TempFolder;
using testing_support::ValidAgainstSchema;

// Most tests here fill a temporary folder with small pages, generate a sitemap for it with this
// address as the website's, and compare the written text. The sitemap goes into a second temporary
// folder, so output never mixes with the site being walked. Generate does one run and gives back
// either the sitemap or the explain lines, while EntryOf and ImagesOf cut a single page's part out
// of the text. The split test drives the generator itself because it needs limits and results that
// Generate doesn't hand out.
constexpr const char* kAddress = "https://example.org/";

std::string Fixture(const std::string& name) {
    return ReadWholeFile(std::string(VORLANE_FIXTURE_DIR) + "/" + name);
}

// Both arguments go in as raw HTML, so a caller escapes what HTML needs escaped, as in
// "x&amp;y.png".
std::string Page(const std::string& head, const std::string& body = "text") {
    return "<!DOCTYPE html>\n<html><head><title>t</title>" + head + "</head><body>" + body + "</body></html>\n";
}

// The entry of `location` in a sitemap, from its <url> to its </url>; "" when there is none.
std::string EntryOf(const std::string& sitemap, const std::string& location) {
    // Searching with both tags around it keeps the site's root from matching every longer address
    // that begins with it. The location has to be given as the sitemap writes it, XML escapes
    // included.
    const std::size_t loc = sitemap.find("<loc>" + location + "</loc>");
    if (loc == std::string::npos) {
        return {};
    }
    const std::size_t start = sitemap.rfind(" <url>", loc);
    // The 9 is the seven characters of " </url>" plus the CR and LF that end each line, so the
    // entry comes back with its line ending.
    return sitemap.substr(start, sitemap.find(" </url>", loc) + 9 - start);
}

// A run fills only one of the two: explain when explaining was asked for, sitemap otherwise.
struct RunOutput {
    std::string sitemap;
    std::vector<std::string> explain;  // explain's lines, the facts under their entry indented by a tab
};

// The settings are taken by value, so setting the path here leaves the caller's copy alone and the
// same settings can serve a second run.
RunOutput Generate(sitemap::SitemapSettings settings, const TempFolder& temp, bool explain = false) {
    settings.sitemapPath = temp / "sitemap.xml";
    sitemap::SitemapGenerator generator;
    RunOutput run;
    if (explain) {
        // With decide-only on, the run is judged by its observers alone and no sitemap is read
        // back. The observers have to be set before Generate is called, and they append to run in
        // the order of the calls, which puts each fact below the entry it belongs to.
        generator.SetDecideOnly(true);
        generator.SetDecisionObserver([&run](const sitemap::Decision& decision, std::string_view location) {
            run.explain.push_back(sitemap::ExplainLine(decision, location));
        });
        generator.SetPageFactObserver(
            [&run](std::string_view fact) { run.explain.push_back("\t" + std::string(fact)); });
    }
    // An ASSERT can't be used here, since it returns without a value and this function returns
    // one. A failed run is reported and the caller's own comparisons still follow.
    EXPECT_EQ(generator.Generate(settings), 1);
    if (!explain) {
        run.sitemap = ReadWholeFile(settings.sitemapPath);
    }
    return run;
}

sitemap::SitemapSettings TwoLanguageSettings() {
    sitemap::SitemapSettings settings;
    settings.websiteUrl = kAddress;
    settings.localFolder = std::string(VORLANE_FIXTURE_DIR) + "/sites/two_languages/";
    // This replaces the whole selection, so images has to be switched on after it or the
    // assignment would undo it.
    settings.selection = SelectionOptions::Recommended();
    settings.selection.images = true;
    return settings;
}

// Each page names itself, its translation and x-default; one translation is missing, one value
// is no language tag, one alternate lives on another host, and an alias page redirects.
TEST(PageFactsRun, ATwoLanguageSiteGetsItsAlternatesAndImages) {
    TempFolder temp;
    const RunOutput run = Generate(TwoLanguageSettings(), temp);
    EXPECT_EQ(run.sitemap, Fixture("sitemap/two_languages.xml"));
    EXPECT_TRUE(ValidAgainstSchema("sitemap-all.xsd", {temp / "sitemap.xml"}, temp));

    // Explain names what each page gave, and what was dropped and why; with the pages' own dates.
    sitemap::SitemapSettings dated = TwoLanguageSettings();
    // Only the explain run takes dates from the pages; the sitemap compared above was made without
    // them.
    dated.output.lastmodFromPage = true;
    std::string lines;
    for (const std::string& line : Generate(dated, temp, true).explain) {
        lines += line + "\n";
    }
    EXPECT_EQ(lines, Fixture("sitemap/two_languages_explain.txt"));
}

// Without the options, or on a site whose pages declare nothing, not a byte changes.
TEST(PageFactsRun, PagesThatDeclareNothingKeepThePlainSitemap) {
    TempFolder site;
    TempFolder temp;
    site.AddFile("index.html", Page(""));
    // The image's file isn't in the site, so even with images on the page has nothing to list.
    site.AddFile("a.html", Page("", "<img src=\"/missing.png\">"));
    sitemap::SitemapSettings settings;
    settings.websiteUrl = kAddress;
    settings.localFolder = site.Path() + "/";
    // The text is kept in memory because the next run writes to the same path.
    const std::string plain = Generate(settings, temp).sitemap;
    settings.selection.alternates = settings.selection.images = true;
    EXPECT_EQ(Generate(settings, temp).sitemap, plain);
    // The colon matters: the sitemap's default namespace is written as xmlns= and is allowed,
    // while a prefixed one such as xmlns:xhtml is not.
    EXPECT_EQ(plain.find("xmlns:"), std::string::npos);
}

struct DateCase {
    const char* head;
    const char* lastmod;  // as written; "file" for the file's own date (from content)
};

class DeclaredDateRunTest : public ::testing::TestWithParam<DateCase> {};

TEST_P(DeclaredDateRunTest, TheFirstReadableDeclaredDateIsTheLastmod) {
    const DateCase& c = GetParam();
    TempFolder site;
    TempFolder temp;
    site.AddFile("index.html", Page(""));
    site.AddFile("p.html", Page(c.head));
    site.AddFile("logo.png", "png");
    // The first value is the access time and the second the modification time. They are set after
    // the files are written, as writing would move the modification time to now.
    const timespec times[2] = {{1577934245, 0}, {1577934245, 0}};  // 2020-01-02T03:04:05Z
    for (const char* name : {"p.html", "logo.png"}) {
        ASSERT_EQ(::utimensat(AT_FDCWD, (site / name).c_str(), times, 0), 0);
    }
    sitemap::SitemapSettings settings;
    settings.websiteUrl = kAddress;
    settings.localFolder = site.Path() + "/";
    settings.output.lastmodFromPage = true;
    // The database lies outside the site's folder and is new for each case, so no date remembered
    // from another case can answer for this one.
    settings.output.contentDatesPath = temp / "dates.sqlite";
    const std::string sitemap = Generate(settings, temp).sitemap;
    // The value is wrapped in a string so that its text is compared; two char pointers would
    // compare by address.
    const std::string expected = std::string(c.lastmod) == "file" ? "2020-01-02T03:04:05+00:00" : c.lastmod;
    EXPECT_NE(EntryOf(sitemap, "https://example.org/p.html").find("<lastmod>" + expected + "</lastmod>"),
              std::string::npos)
        << sitemap;
    // A file that is no page takes its content's date.
    EXPECT_NE(EntryOf(sitemap, "https://example.org/logo.png").find("<lastmod>2020-01-02T03:04:05+00:00</lastmod>"),
              std::string::npos);
    EXPECT_TRUE(ValidAgainstSchema("sitemap-0.9.xsd", {temp / "sitemap.xml"}, temp));
}

// The expected values also fix the written form: a given offset is kept (+02:00 stays), Z becomes
// +00:00, and a bare date stays a date with no time added. The JSON-LD case puts its date in the
// second item of @graph, so looking at the first item alone would miss it.
INSTANTIATE_TEST_SUITE_P(
    Sources, DeclaredDateRunTest,
    ::testing::Values(DateCase{R"(<meta property="article:modified_time" content="2024-05-01T10:00:00+02:00">)",
                               "2024-05-01T10:00:00+02:00"},
                      DateCase{R"(<meta property="og:updated_time" content="2024-05-02T08:00:00Z">)",
                               "2024-05-02T08:00:00+00:00"},
                      DateCase{R"(<meta itemprop="dateModified" content="2024-05-03">)", "2024-05-03"},
                      DateCase{R"(<script type="application/ld+json">{"@graph":[{"@type":"WebSite"},)"
                               R"({"@type":"Article","dateModified":"2024-05-04T12:00:00+01:00"}]}</script>)",
                               "2024-05-04T12:00:00+01:00"},
                      DateCase{R"(<meta http-equiv="last-modified" content="Sun, 05 May 2024 08:00:00 GMT">)",
                               "2024-05-05T08:00:00+00:00"},
                      // A time without its zone is UTC.
                      DateCase{R"(<meta property="article:modified_time" content="2024-05-06 07:08:09">)",
                               "2024-05-06T07:08:09+00:00"},
                      // An unreadable value is passed over for the next source, and with none the file's date stays.
                      DateCase{R"(<meta property="article:modified_time" content="last Tuesday">)"
                               R"(<meta itemprop="dateModified" content="2024-05-07">)",
                               "2024-05-07"},
                      DateCase{R"(<meta property="article:modified_time" content="soon">)", "file"},
                      DateCase{"", "file"}));

// The image lines of the entry of `location`, in order.
std::vector<std::string> ImagesOf(const std::string& sitemap, const std::string& location) {
    std::vector<std::string> images;
    const std::string entry = EntryOf(sitemap, location);
    for (std::size_t at = entry.find("<image:loc>"); at != std::string::npos; at = entry.find("<image:loc>", at)) {
        // 11 is the length of "<image:loc>". Stepping past it gives the start of the address and
        // also lets the next search move on instead of finding the same tag again.
        at += 11;
        // The text is returned with its XML escapes, which is why a case expects "x&amp;y.png" for
        // the file "x&y.png".
        images.push_back(entry.substr(at, entry.find("</image:loc>", at) - at));
    }
    return images;
}

TEST(PageImagesRun, ImagesOnTheWebsiteWhoseFileIsThereAreListedOnceUpToAThousand) {
    TempFolder site;
    TempFolder temp;
    site.AddFile("img/a b.png", "png");
    site.AddFile("img/c.png", "png");
    site.AddFile("img/x&y.png", "png");
    site.AddFile("blog/pic.png", "png");
    std::string many;
    // One more than the limit: images 0 to 1000 exist and are all named by one page, so the last
    // kept must be 999 and image 1000 is dropped.
    for (int i = 0; i < 1001; ++i) {
        const std::string name = "many/" + std::to_string(i) + ".png";
        site.AddFile(name, "png");
        many += "<img src=\"/" + name + "\">";
    }
    struct Case {
        const char* body;
        std::vector<std::string> images;
    };
    // The second case names one file in two spellings, "a%20b.png" and "a b.png", and expects one
    // line. In the srcset case both files exist, yet only the first candidate is listed.
    const std::vector<Case> cases = {
        {"<img src=\"pic.png\">", {"https://example.org/blog/pic.png"}},  // relative to the page
        {"<img src=\"https://example.org/img/a%20b.png\"><img src=\"/img/a b.png\">",
         {"https://example.org/img/a%20b.png"}},
        {"<img src=\"https://cdn.example.net/img/c.png\">", {}},  // another host
        {"<img srcset=\"/img/c.png 1x, /img/a%20b.png 2x\">", {"https://example.org/img/c.png"}},
        {"<img src=\"/img/missing.png\"><img src=\"/img/x&amp;y.png\">", {"https://example.org/img/x&amp;y.png"}},
    };
    // Each case becomes its own page, named by its index, so one run covers them all and the index
    // leads back to its entry.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        site.AddFile("blog/" + std::to_string(i) + ".html", Page("", cases[i].body));
    }
    site.AddFile("blog/many.html", Page("", many));
    sitemap::SitemapSettings settings;
    settings.websiteUrl = kAddress;
    settings.localFolder = site.Path() + "/";
    settings.selection.images = true;
    const std::string sitemap = Generate(settings, temp).sitemap;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(ImagesOf(sitemap, "https://example.org/blog/" + std::to_string(i) + ".html"), cases[i].images)
            << cases[i].body;
    }
    const std::vector<std::string> kept = ImagesOf(sitemap, "https://example.org/blog/many.html");
    // This has to stop the test on failure, because front and back of an empty list are undefined.
    ASSERT_EQ(kept.size(), 1000U);
    EXPECT_EQ(kept.front(), "https://example.org/many/0.png");
    EXPECT_EQ(kept.back(), "https://example.org/many/999.png");
    EXPECT_TRUE(ValidAgainstSchema("sitemap-all.xsd", {temp / "sitemap.xml"}, temp));
}

// Split into files of two entries: only the file that carries an alternate declares its
// namespace, plain or compressed, and the added bytes count toward the file's size.
TEST(PageFactsRun, OnlyTheFilesThatCarryAnExtensionDeclareItsNamespace) {
    TempFolder site;
    site.AddFile("a/1.txt", "1");
    site.AddFile("a/2.txt", "2");
    site.AddFile("b/de.html", Page(R"(<link rel="alternate" hreflang="de" href="/b/de.html">)"
                                   R"(<link rel="alternate" hreflang="en" href="/b/en.html">)"));
    // This page names only itself, and that is still enough for the third file to carry the
    // namespace.
    site.AddFile("b/en.html", Page(R"(<link rel="alternate" hreflang="en" href="/b/en.html">)"));
    for (const bool gzip : {false, true}) {
        // A new folder for each turn keeps the plain files from being counted among the compressed
        // ones.
        TempFolder temp;
        sitemap::SitemapSettings settings;
        settings.websiteUrl = kAddress;
        settings.localFolder = site.Path() + "/";
        settings.sitemapPath = temp / "sitemap.xml";
        // Sorting fixes which entries share a file, and the checks on texts[0] to texts[2] depend
        // on that.
        settings.selection.alternates = settings.selection.sorted = true;
        settings.output.gzip = gzip;
        sitemap::SitemapGenerator generator;
        // At most two entries per file, with a byte limit far out of reach, so five entries (the
        // root and four files) split as 2, 2 and 1.
        generator.SetSplitLimits({2, 50 * 1024 * 1024});
        ASSERT_EQ(generator.Generate(settings), 1);
        ASSERT_EQ(generator.Result().fileCount, 3U);
        std::vector<std::string> files;
        std::vector<std::string> texts;
        for (const auto& entry : std::filesystem::directory_iterator(temp.Path())) {
            const std::string name = entry.path().filename().string();
            // The name is searched rather than matched at its end, so a compressed file with a
            // further suffix is found too. The index at sitemap.xml has no number and is left out.
            if (name.find("-1.xml") != std::string::npos || name.find("-2.xml") != std::string::npos ||
                name.find("-3.xml") != std::string::npos) {
                files.push_back(entry.path().string());
            }
        }
        // A directory is listed in no particular order. With one-digit numbers, sorting by name is
        // also sorting by number.
        std::sort(files.begin(), files.end());
        ASSERT_EQ(files.size(), 3U);
        std::uint64_t bytes = 0;
        for (std::string& file : files) {
            // Compressed files are unpacked first, so the sum compared with byteCount below is of
            // the XML text in both turns, not of the bytes on disk.
            texts.push_back(gzip ? testing_support::Gunzip(file) : ReadWholeFile(file));
            bytes += texts.back().size();
        }
        // The root and a/1.txt; a/2.txt and b/de.html; b/en.html.
        EXPECT_EQ(texts[0].find("xmlns:xhtml"), std::string::npos) << texts[0];
        // The namespace belongs in the opening tag, but a/2.txt comes before b/de.html in this
        // file and needs none. The file's start therefore depends on an entry that comes later.
        EXPECT_NE(texts[1].find("<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\" "
                                "xmlns:xhtml=\"http://www.w3.org/1999/xhtml\">\r\n<!-- created with Vorlane"),
                  std::string::npos)
            << texts[1];
        EXPECT_NE(
            texts[1].find("  <xhtml:link rel=\"alternate\" hreflang=\"de\" href=\"https://example.org/b/de.html\"/>\r\n"
                          "  <xhtml:link rel=\"alternate\" hreflang=\"en\" href=\"https://example.org/b/en.html\"/>\r\n"
                          " </url>"),
            std::string::npos)
            << texts[1];
        EXPECT_NE(texts[1].find("<loc>https://example.org/a/2.txt</loc>"), std::string::npos);  // written again whole
        EXPECT_NE(texts[2].find("xmlns:xhtml"), std::string::npos);
        EXPECT_EQ(generator.Result().byteCount, bytes);
        // The files on disk are handed to the schema check as they are, so it runs only in the
        // plain turn.
        if (!gzip) {
            EXPECT_TRUE(ValidAgainstSchema("sitemap-all.xsd", files, temp));
        }
    }
}

}  // namespace
