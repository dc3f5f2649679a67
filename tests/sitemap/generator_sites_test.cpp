// What static-site generators write, in small copies: folder-style and extensionless permalinks,
// percent-encoded canonical links, alias redirect pages marked noindex, a noindex redirect at the
// root, error pages, verification files and pagination. Each site's whole explanation with the
// recommended options is compared with its fixture, and the sitemap lists exactly its "in" lines.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

#include "sitemap/sitemap_generator.h"
#include "support/sitemap_checks.h"
#include "support/temp_folder.h"

namespace {

using sitemap::Decision;
using sitemap::SelectionOptions;
using testing_support::ReadWholeFile;
using testing_support::TempFolder;

// The macro has to be a string literal or something std::string accepts. The fixture is later
// compared as a whole, so its order of lines and its final line break count too.
std::string Fixture(const std::string& name) {
    return ReadWholeFile(std::string(VORLANE_FIXTURE_DIR) + "/sites/" + name);
}

// The head text goes in unescaped on its own line, after charset and title. An empty string gives
// a page with neither canonical nor robots directive, as the error pages of the Hugo and MkDocs
// sites need: their name is then all there is to judge them by.
std::string Page(const std::string& head) {
    return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>t</title>\n" + head +
           "\n</head><body><p>text</p></body></html>\n";
}

// The address lands in a double-quoted attribute as it is, so callers pass it already
// percent-encoded and without a double quote: "caf%C3%A9%20%26%20cr%C3%A8me/" reaches the parser
// exactly so.
std::string Canonical(const std::string& address) {
    return Page("<link rel=\"canonical\" href=\"" + address + "\">");
}

// The alias page Hugo writes for an old address, and for page 1 of a list.
std::string HugoAlias(const std::string& target) {
    // Everything stands on one line, and the page gives two separate signals: a canonical that
    // names another page, and noindex. Keep both, because the tests cover what the options make of
    // such a page together and alone.
    return "<!DOCTYPE html><html lang=\"en-us\"><head><title>" + target + "</title><link rel=\"canonical\" href=\"" +
           target + "\"><meta name=\"robots\" content=\"noindex\"><meta charset=\"utf-8\">" +
           "<meta http-equiv=\"refresh\" content=\"0; url=" + target + "\"></head></html>";
}

// The page jekyll-redirect-from writes: canonical, refresh and noindex, no head element at all.
std::string JekyllRedirect(const std::string& target) {
    // The target appears four times: in the canonical, the script, the refresh and the link. The
    // meta elements stand directly below html, so a reader that looks for directives just between
    // head tags would miss the noindex here.
    return "<!DOCTYPE html>\n<html lang=\"en-US\">\n  <meta charset=\"utf-8\">\n  <title>Redirecting&hellip;</title>\n"
           "  <link rel=\"canonical\" href=\"" +
           target + "\">\n  <script>location=\"" + target +
           "\"</script>\n  <meta http-equiv=\"refresh\" content=\"0; url=" + target +
           "\">\n  <meta name=\"robots\" content=\"noindex\">\n  <h1>Redirecting&hellip;</h1>\n" + "  <a href=\"" +
           target + "\">Click here if you are not redirected.</a>\n</html>\n";
}

using Files = std::vector<std::pair<std::string, std::string>>;

// A two-language blog with its languages in subfolders: the root is a noindex redirect to /en/.
Files HugoSite() {
    // The canonical links are fixed to this address, whatever address a test gives the site. The
    // case that puts the site under /404/ can do so because it turns on error pages alone and
    // expects nothing of the canonicals.
    const std::string a = "https://example.org/";
    // The literal with the German folder name is split after \xBC on purpose. A hex escape takes
    // every hex digit that follows, so "\xBCber" would read the "be" of "ber" as part of the
    // number.
    return {
        {"index.html", HugoAlias(a + "en/")},
        {"404.html", Page("")},
        {"robots.txt", "User-agent: *\nDisallow: /en/tags/\n"},
        {"sitemap.xml", "<sitemapindex/>"},
        {"google1234abcd5678ef90.html", "google-site-verification: google1234abcd5678ef90.html"},
        {"google-analytics.html", Canonical(a + "google-analytics.html")},
        {"css/main.css", "body{}"},
        {"images/logo.png", "png"},
        {"en/index.html", Canonical(a + "en/")},
        {"en/index.xml", "<rss/>"},
        {"en/404.html", Page("")},
        {"en/about/index.html", Canonical(a + "en/about/")},
        {"en/posts/index.html", Canonical(a + "en/posts/")},
        {"en/posts/page/1/index.html", HugoAlias(a + "en/posts/")},
        {"en/posts/page/2/index.html", Canonical(a + "en/posts/page/2/")},
        {"en/posts/first-post/index.html", Canonical(a + "en/posts/first-post/")},
        {"en/old-address/index.html", HugoAlias(a + "en/posts/first-post/")},
        {"en/tags/index.html", Canonical(a + "en/tags/")},
        {"de/index.html", Canonical(a + "de/")},
        {"de/404.html", Page("")},
        {"de/\xC3\xBC"
         "ber-mich/index.html",
         Canonical(a + "de/%C3%BCber-mich/")},
    };
}

// Documentation under a path, with MkDocs' encoding of "&", "'" and "+" in its canonical links.
Files MkDocsSite() {
    const std::string a = "https://docs.example.org/project/";
    return {
        {"index.html", Canonical(a)},
        {"404.html", Page("")},
        {"sitemap.xml.gz", "gz"},
        {"search/search_index.json", "{}"},
        {"assets/javascripts/bundle.js", "js"},
        {"about/index.html", Canonical(a + "about/")},
        {"caf\xC3\xA9 & cr\xC3\xA8me/index.html", Canonical(a + "caf%C3%A9%20%26%20cr%C3%A8me/")},
        {"rock'n'roll/index.html", Canonical(a + "rock%27n%27roll/")},
        {"c++/index.html", Canonical(a + "c%2B%2B/")},
        {"guide/install/index.html", Canonical(a + "guide/./install/")},
        {"guide/index.html", Canonical("https://DOCS.example.org:443/project/guide/")},
    };
}

// A blog with extensionless permalinks, redirects, pagination whose page 2 names page 1 as
// canonical, and the verification files of two search engines.
Files JekyllSite() {
    // The files keep their .html while their canonicals go without it, so about.html names
    // "about". Two pages name something else altogether: page2 names the root, and elsewhere.html
    // a page on another host.
    const std::string a = "https://blog.example.org/";
    return {
        {"index.html", Canonical(a)},
        {"404.html", Canonical(a + "404.html")},
        {"about.html", Canonical(a + "about")},
        {"feed.xml", "<feed/>"},
        {"BingSiteAuth.xml", "<?xml version=\"1.0\"?><users><user>0123</user></users>"},
        {"yandex_0123456789abcdef.html", "<html><body>Verification: 0123456789abcdef</body></html>"},
        {"2024/01/05/post-1.html", Canonical(a + "2024/01/05/post-1")},
        {"2024/02/10/post-2.html", Canonical(a + "2024/02/10/post-2")},
        {"old-post.html", JekyllRedirect(a + "2024/01/05/post-1")},
        {"page2/index.html", Canonical(a)},
        {"elsewhere.html", Canonical("https://medium.example.com/@me/post-3")},
        {"tags/index.html", Canonical(a + "tags/")},
    };
}

// The name is used twice: "<name>_explain.txt" is the fixture to compare with, and the same text
// ends the test's name, so it may hold just letters, digits and underscores. The files come from a
// function, so a site is built when its test runs.
struct SiteCase {
    const char* name;
    Files (*files)();
    const char* address;
};

class GeneratorSiteTest : public ::testing::TestWithParam<SiteCase> {};

// Two runs over the same settings: the first decides without writing and records each decision,
// the second writes the sitemap. The explanation is checked against the fixture, then the written
// locations against the first run's, so what is explained and what is listed can't drift apart.
TEST_P(GeneratorSiteTest, TheRecommendedOptionsListWhatSearchEnginesWant) {
    const SiteCase& c = GetParam();
    // The sitemap goes to a folder of its own. Written into the site it would be one more file to
    // decide about, and it would replace the sitemap.xml the Hugo site brings along.
    TempFolder site;
    TempFolder temp;
    for (const auto& [path, bytes] : c.files()) {
        site.AddFile(path, bytes);
    }
    sitemap::SitemapSettings settings;
    settings.websiteUrl = c.address;
    settings.localFolder = site.Path();
    settings.sitemapPath = temp / "sitemap.xml";
    settings.selection = SelectionOptions::Recommended();

    std::string explained;
    std::vector<std::string> in;
    sitemap::SitemapGenerator explain;
    explain.SetDecideOnly(true);
    // The location comes as a view, so it is copied into a string here and doesn't have to outlive
    // the call. Both lists keep the order in which the decisions arrive, and the comparisons below
    // depend on that order.
    explain.SetDecisionObserver([&](const Decision& decision, std::string_view location) {
        explained.append(sitemap::ExplainLine(decision, location)).append("\n");
        if (decision.in) {
            in.emplace_back(location);
        }
    });
    ASSERT_EQ(explain.Generate(settings), 1);
    EXPECT_EQ(explained, Fixture(std::string(c.name) + "_explain.txt"));

    // A fresh generator, so neither the decide-only switch nor the observer carries over into the
    // run that writes.
    sitemap::SitemapGenerator generator;
    ASSERT_EQ(generator.Generate(settings), 1);
    const std::string sitemap = ReadWholeFile(settings.sitemapPath);
    std::vector<std::string> locations;
    // The loop has no step of its own: moving past the 5 characters of "<loc>" lets the next
    // search start behind the tag just found. Without that it would find the same tag forever.
    for (std::size_t at = sitemap.find("<loc>"); at != std::string::npos; at = sitemap.find("<loc>", at)) {
        at += 5;
        std::string location = sitemap.substr(at, sitemap.find("</loc>", at) - at);
        // Searching on from amp + 1 skips the "&" just put in, so "&amp;amp;" becomes "&amp;" and
        // isn't resolved a second time.
        for (std::size_t amp = location.find("&amp;"); amp != std::string::npos;
             amp = location.find("&amp;", amp + 1)) {
            location.replace(amp, 5, "&");
        }
        for (std::size_t apos = location.find("&apos;"); apos != std::string::npos;
             apos = location.find("&apos;", apos + 1)) {
            location.replace(apos, 6, "'");
        }
        locations.push_back(location);
    }
    // Compares order and repeats as well: a location written twice, or two in swapped order, fails
    // here even if the set of addresses is right.
    EXPECT_EQ(locations, in);
    for (const std::string& location : locations) {
        for (const char byte : location) {
            // The cast matters where char is signed: the byte 0xC3 would be -61 there, and so pass
            // as less than 0x80.
            EXPECT_LT(static_cast<unsigned char>(byte), 0x80) << location;  // ASCII locations
        }
    }
    EXPECT_TRUE(testing_support::ValidAgainstSchema("sitemap-0.9.xsd", {settings.sitemapPath}, temp));
}

// The options one at a time on the same sites: a page's canonical in another spelling of itself
// keeps it with --skip-noindex alone; clean URLs drop the extension unless a name is taken.
TEST(GeneratorSiteOptionsTest, EachOptionAloneOnTheSites) {
    // Neither list has to be complete: an address in neither is not checked. Paths are appended to
    // the address as they are, so "" stands for the site's root.
    struct Case {
        const char* name;
        Files (*files)();
        const char* address;
        void (*set)(SelectionOptions&);
        std::vector<std::string> listed;  // below the address
        std::vector<std::string> left;
    };
    // The canonical decides whether a page stays, not how it is spelled in the list: with page
    // directives alone the page that names "guide/./install/" is listed as "guide/install/". With
    // clean URLs alone the noindex redirect old-post.html stays too, as "old-post", because
    // nothing reads its directives.
    const std::vector<Case> cases = {
        {"mkdocs, page directives alone",
         MkDocsSite,
         "https://docs.example.org/project/",
         [](SelectionOptions& o) { o.skipNoindex = true; },
         {"", "about/", "caf\xC3\xA9%20&%20cr\xC3\xA8me/", "rock'n'roll/", "c++/", "guide/", "guide/install/",
          "404.html"},
         {"index.html", "about/index.html", "guide/index.html"}},
        {"jekyll, page directives alone",
         JekyllSite,
         "https://blog.example.org/",
         [](SelectionOptions& o) { o.skipNoindex = true; },
         {"", "about", "2024/01/05/post-1", "tags/", "feed.xml", "BingSiteAuth.xml"},
         {"about.html", "2024/01/05/post-1.html", "old-post.html", "page2/index.html", "index.html", "elsewhere.html"}},
        {"jekyll, clean URLs alone",
         JekyllSite,
         "https://blog.example.org/",
         [](SelectionOptions& o) { o.cleanUrls = true; },
         {"", "about", "2024/01/05/post-1", "old-post", "index", "page2/index", "tags/index", "feed.xml",
          "BingSiteAuth.xml", "2024.html"},  // beside the folder "2024" it keeps its extension
         {"about.html", "2024/01/05/post-1.html", "404.html", "2024"}},
        {"hugo, error pages alone",
         HugoSite,
         "https://example.org/",
         [](SelectionOptions& o) { o.skipErrorPages = true; },
         {"", "index.html", "en/index.html",
          "de/\xC3\xBC"
          "ber-mich/index.html",
          "google-analytics.html"},
         {"404.html", "en/404.html", "de/404.html", "google1234abcd5678ef90.html"}},
        // The folder names that count are below the website's address, never in it.
        {"hugo under /404/, error pages alone",
         HugoSite,
         "https://example.org/404/",
         [](SelectionOptions& o) { o.skipErrorPages = true; },
         {"", "index.html", "en/index.html"},
         {"404.html"}},
    };
    for (const Case& c : cases) {
        TempFolder site;
        TempFolder temp;
        for (const auto& [path, bytes] : c.files()) {
            site.AddFile(path, bytes);
        }
        // Added to both Jekyll cases, but it counts in the one with clean URLs: "2024" without its
        // extension would be the name of the folder that holds the posts.
        if (c.files == JekyllSite) {
            site.AddFile("2024.html", Page(""));
        }
        sitemap::SitemapSettings settings;
        settings.websiteUrl = c.address;
        settings.localFolder = site.Path();
        settings.sitemapPath = temp / "sitemap.xml";
        // Starts from the default selection, not the recommended one, so the option set here is
        // the one change under test.
        c.set(settings.selection);
        sitemap::SitemapGenerator generator;
        ASSERT_EQ(generator.Generate(settings), 1) << c.name;
        const std::string sitemap = ReadWholeFile(settings.sitemapPath);
        // Goes the other way from the test above: the path is escaped and then looked up with both
        // tags around it. The tags make it an exact match, so "about" isn't found in "about.html"
        // or "about/".
        const auto listed = [&](const std::string& path) {
            std::string location = c.address + path;
            // Ampersands go before apostrophes. The other way round, the "&" of a new "&apos;"
            // would be escaped again and give "&amp;apos;".
            for (std::size_t amp = location.find('&'); amp != std::string::npos; amp = location.find('&', amp + 1)) {
                location.replace(amp, 1, "&amp;");
            }
            for (std::size_t apos = location.find('\''); apos != std::string::npos;
                 apos = location.find('\'', apos + 1)) {
                location.replace(apos, 1, "&apos;");
            }
            return sitemap.find("<loc>" + location + "</loc>") != std::string::npos;
        };
        for (const std::string& path : c.listed) {
            EXPECT_TRUE(listed(path)) << c.name << ": " << path;
        }
        for (const std::string& path : c.left) {
            EXPECT_FALSE(listed(path)) << c.name << ": " << path;
        }
        EXPECT_TRUE(testing_support::ValidAgainstSchema("sitemap-0.9.xsd", {settings.sitemapPath}, temp));
    }
}

// The last argument names the tests after their sites instead of numbering them, so a failure
// shows at once which site it was. Two sites can't share a name, since test names must be unique.
INSTANTIATE_TEST_SUITE_P(Sites, GeneratorSiteTest,
                         ::testing::Values(SiteCase{"hugo", HugoSite, "https://example.org/"},
                                           SiteCase{"mkdocs", MkDocsSite, "https://docs.example.org/project/"},
                                           SiteCase{"jekyll", JekyllSite, "https://blog.example.org/"}),
                         [](const ::testing::TestParamInfo<SiteCase>& info) { return std::string(info.param.name); });

}  // namespace
