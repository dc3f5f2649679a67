// What a page declares beyond its directives: language alternates, its own date, its images.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sitemap/declared_date.h"
#include "sitemap/language_tag.h"
#include "sitemap/page_directives.h"

namespace {

using sitemap::DateSource;
using sitemap::PageDirectives;
using sitemap::PageReading;

// Where a page has no base element, relative references resolve against this address with its last
// segment dropped, so "deep.png" becomes /en/post/deep.png on the same host.
constexpr const char* kPage = "https://www.example.org/en/post/index.html";

// Starts from fresh directives on each call, so a fact found under one reading can't show up in
// the next. `reading` selects what is gathered: the tests read the same page under two readings to
// show that a list nobody asked for stays empty.
PageDirectives Read(const std::string& html, PageReading reading) {
    PageDirectives directives;
    sitemap::ParsePageDirectives(html, kPage, true, directives, reading);
    return directives;
}

// Sets one flag and leaves the others at their defaults, as Date() and Images() do. The checks for
// empty lists need alternates and images to be off by default.
PageReading Alternates() {
    PageReading reading;
    reading.alternates = true;
    return reading;
}

PageReading Date() {
    PageReading reading;
    reading.date = true;
    return reading;
}

PageReading Images() {
    PageReading reading;
    reading.images = true;
    return reading;
}

// Puts order, language, address and the tag check into one string, so a single comparison covers
// them and a failure shows the whole list. A "!" marks a language that is not a tag: "!en_US"
// followed by its address.
std::string Summary(const std::vector<sitemap::PageAlternate>& alternates) {
    std::string text;
    for (const sitemap::PageAlternate& alternate : alternates) {
        text += (alternate.isLanguageTag ? "" : "!") + alternate.language + " " + alternate.address + "\n";
    }
    return text;
}

// Five entries remain. The repeated "en" link is dropped, as are the feed link without hreflang,
// the canonical link, the mailto address and the link in the body. Blanks around "de-AT" go and
// its case stays, while "X-Default" comes out in lower case. A language that is no tag, such as
// en_US, is kept and flagged rather than dropped.
TEST(PageAlternates, TakeTheHeadsHreflangLinksInTheirOrderResolvedAgainstTheBase) {
    // The order of the links matters, since the expected text lists them as they stand here. From
    // the base /other/, "../../de/beitrag/" climbs past the root, stops there and gives
    // /de/beitrag/; "billet/" gives /other/billet/, which it would not do against the page's own
    // address.
    const std::string page = R"(<!DOCTYPE html><html><head>
<link rel="alternate" hreflang="en" href="https://www.example.org/en/post/">
<link rel="alternate" hreflang=" de-AT " href="../../de/beitrag/">
<link rel="alternate" hreflang="en" href="https://www.example.org/en/post/">
<link rel="ALTERNATE" hreflang="X-Default" href="/">
<link rel="alternate" type="application/rss+xml" href="/index.xml">
<link rel="canonical" hreflang="fr" href="/fr/">
<link rel="alternate" hreflang="en_US" href="/us/">
<link rel="alternate" hreflang="zh-Hant-TW" href="mailto:post@example.org">
<base href="https://www.example.org/other/">
<link rel="alternate" hreflang="fr" href="billet/">
</head><body><link rel="alternate" hreflang="it" href="/it/"></body></html>)";
    // The base counts for every reference of the page, also those before it.
    EXPECT_EQ(Summary(Read(page, Alternates()).alternates),
              "en https://www.example.org/en/post/\n"
              "de-AT https://www.example.org/de/beitrag/\n"
              "x-default https://www.example.org/\n"
              "!en_US https://www.example.org/us/\n"
              "fr https://www.example.org/other/billet/\n");
    EXPECT_TRUE(Read(page, Date()).alternates.empty());  // read only when asked for
}

struct TagCase {
    const char* text;
    bool isTag;
};

class LanguageTagTest : public ::testing::TestWithParam<TagCase> {};

// The text is streamed into the failure message because the two compared values are mere booleans
// and would not tell which case failed.
TEST_P(LanguageTagTest, HasTheShapeOfBcp47) {
    EXPECT_EQ(sitemap::IsLanguageTag(GetParam().text), GetParam().isTag) << GetParam().text;
}

// The accepted shapes are a language of two or three letters, then optionally a script of four
// letters, then optionally a region of two letters or three digits, in either case of letters,
// plus x-default. This is narrower than BCP 47 itself: sl-rozaj, de-AT-1996 and x-private are
// expected to fail although the standard allows variants and private use.
INSTANTIATE_TEST_SUITE_P(Values, LanguageTagTest,
                         ::testing::Values(TagCase{"de", true}, TagCase{"de-AT", true}, TagCase{"zh-Hant-TW", true},
                                           TagCase{"x-default", true}, TagCase{"X-Default", true},
                                           TagCase{"es-419", true}, TagCase{"zh-Hans", true}, TagCase{"haw", true},
                                           TagCase{"EN-gb", true}, TagCase{"", false}, TagCase{"en_US", false},
                                           TagCase{"de-", false}, TagCase{"-de", false}, TagCase{"e", false},
                                           TagCase{"english", false}, TagCase{"de-AT-", false},
                                           TagCase{"de--AT", false}, TagCase{"sl-rozaj", false},
                                           TagCase{"x-private", false}, TagCase{"1en", false}, TagCase{"de AT", false},
                                           TagCase{"de-12", false}, TagCase{"de-AT-1996", false},
                                           TagCase{"zh-Hant-TW-x", false}));

// `html` is a std::string because the cases build it with Head(); a case without a readable date
// pairs kNone with an empty lastmod.
struct DateCase {
    const char* name;
    std::string html;
    DateSource source;
    const char* lastmod;
    std::size_t ignored;  // values passed over before it
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DateCase. Without it a failed case would be shown as raw bytes instead of its name.
void PrintTo(const DateCase& c, std::ostream* os) {
    *os << c.name;
}

class PageDateTest : public ::testing::TestWithParam<DateCase> {};

// Checks the choice and what was skipped on the way to it. With "last Tuesday" in the article meta
// and 2023-02-29 in og:updated_time, the itemprop date wins and ignoredDates holds 2 values. A
// lower source that is never reached adds nothing to the count.
TEST_P(PageDateTest, TakesTheFirstReadableSourceInTheW3cForm) {
    const DateCase& c = GetParam();
    const PageDirectives directives = Read(c.html, Date());
    EXPECT_EQ(directives.dateSource, c.source);
    EXPECT_EQ(directives.lastmod, c.lastmod);
    EXPECT_EQ(directives.ignoredDates.size(), c.ignored);
}

// `inside` follows the title within the head and `body` is placed as given, so a case decides on
// which side of the head's end its source lies.
std::string Head(const std::string& inside, const std::string& body = "") {
    return "<!DOCTYPE html><html><head><title>t</title>" + inside + "</head><body>" + body + "</body></html>";
}

// A body long enough that the head is parsed on its own first.
std::string LongBody(const std::string& end) {
    // The filler puts `end` more than 8000 bytes into the body, so a case that expects a date from
    // there passes only if reading goes on that far.
    return "<p>" + std::string(8000, 'x') + "</p>" + end;
}

// The sources stand in the page with the expected winner last, and each carries a date of its own.
// A reader that took the first one in page order would answer 2020-01-05 and be caught.
const std::string kAll =
    R"(<meta name="last-modified" content="2020-01-05">)"
    R"(<script type="application/ld+json">{"@type":"Article","dateModified":"2020-01-04"}</script>)"
    R"(<meta itemprop="dateModified" content="2020-01-03">)"
    R"(<meta property="og:updated_time" content="2020-01-02">)"
    R"(<meta property="article:modified_time" content="2020-01-01T10:00:00+02:00">)";

// Besides the choice of source, the cases fix the written form. A date alone stays a date, a time
// gets seconds and a zone with a colon, and fractions are cut: "2024-05-01T10:00:00.123456"
// becomes "2024-05-01T10:00:00+00:00". An unreadable value counts as ignored, so "2024" gives 1,
// but a description meta is no source and gives 0. An article meta in the body gives 0 too: it is
// not even looked at as a candidate.
INSTANTIATE_TEST_SUITE_P(
    Sources, PageDateTest,
    ::testing::Values(
        DateCase{"all five: article first", Head(kAll), DateSource::kArticleModifiedTime, "2020-01-01T10:00:00+02:00",
                 0},
        DateCase{"og:updated_time", Head(R"(<meta property="og:updated_time" content="2020-01-02T08:00:00Z">)"),
                 DateSource::kOgUpdatedTime, "2020-01-02T08:00:00+00:00", 0},
        DateCase{"itemprop in the body, far down, over a last-modified meta",
                 Head(R"(<meta name="last-modified" content="2020-01-05">)",
                      LongBody(R"(<div itemscope><meta itemprop="dateModified" content="2020-01-03"></div>)")),
                 DateSource::kItempropDateModified, "2020-01-03", 0},
        DateCase{"JSON-LD object", Head(R"(<script type="application/ld+json">{"dateModified":"2020-01-04"}</script>)"),
                 DateSource::kJsonLd, "2020-01-04", 0},
        DateCase{"JSON-LD @graph after a block without one, in the body",
                 Head(R"(<script type="application/ld+json">{"@type":"WebSite","name":"x"}</script>)",
                      LongBody(R"(<script type="application/ld+json">{"@context":"https://schema.org","@graph":[)"
                               R"({"@type":"Person"},{"@type":"WebPage","dateModified":"2020-01-04T09:30:00-05:00"}]})"
                               R"(</script>)")),
                 DateSource::kJsonLd, "2020-01-04T09:30:00-05:00", 0},
        DateCase{"JSON-LD that is not JSON is passed over",
                 Head(R"(<script type="application/ld+json">{"dateModified": </script>)"
                      R"(<meta http-equiv="Last-Modified" content="Sat, 04 Jan 2020 08:00:00 GMT">)"),
                 DateSource::kLastModifiedMeta, "2020-01-04T08:00:00+00:00", 1},
        DateCase{"last-modified meta", Head(R"(<meta name="last-modified" content="2020-01-05 14:30">)"),
                 DateSource::kLastModifiedMeta, "2020-01-05T14:30:00+00:00", 0},
        DateCase{"a date alone", Head(R"(<meta property="article:modified_time" content=" 2024-02-29 ">)"),
                 DateSource::kArticleModifiedTime, "2024-02-29", 0},
        DateCase{"a time without a zone is UTC",
                 Head(R"(<meta property="article:modified_time" content="2024-05-01T10:00:00.123456">)"),
                 DateSource::kArticleModifiedTime, "2024-05-01T10:00:00+00:00", 0},
        DateCase{"a zone without a colon",
                 Head(R"(<meta property="article:modified_time" content="2024-05-01T10:00:00+0530">)"),
                 DateSource::kArticleModifiedTime, "2024-05-01T10:00:00+05:30", 0},
        DateCase{"garbage falls to the next source",
                 Head(R"(<meta property="article:modified_time" content="last Tuesday">)"
                      R"(<meta property="og:updated_time" content="2023-02-29">)"
                      R"(<meta itemprop="dateModified" content="2023-03-01">)"),
                 DateSource::kItempropDateModified, "2023-03-01", 2},
        DateCase{"garbage only", Head(R"(<meta property="article:modified_time" content="2024">)"), DateSource::kNone,
                 "", 1},
        DateCase{"none", Head(R"(<meta name="description" content="2024-05-01">)"), DateSource::kNone, "", 0},
        DateCase{"a source in the body that only the head may hold",
                 Head("", LongBody(R"(<meta property="article:modified_time" content="2020-01-01">)")),
                 DateSource::kNone, "", 0}));

struct DeclaredCase {
    const char* text;
    const char* lastmod;  // "" when not read
    // Unix seconds with the zone taken into account: 10:00 at +02:00 and 08:00 in UTC are both
    // 1714550400. Where lastmod is "" the number is a filler and is not compared.
    std::int64_t seconds;
};

class DeclaredDateTest : public ::testing::TestWithParam<DeclaredCase> {};

TEST_P(DeclaredDateTest, ReadsTheFormsPagesWrite) {
    // Both outputs start with values no case expects. A failed read must therefore empty lastmod
    // itself; leaving "before" in place fails the test.
    std::string lastmod = "before";
    std::int64_t seconds = -1;
    // An empty expected lastmod doubles as the expected return value false, which is why its first
    // character is tested.
    EXPECT_EQ(sitemap::ReadDeclaredDate(GetParam().text, lastmod, seconds), *GetParam().lastmod != '\0');
    EXPECT_EQ(lastmod, GetParam().lastmod) << GetParam().text;
    if (!lastmod.empty()) {
        EXPECT_EQ(seconds, GetParam().seconds) << GetParam().text;
    }
}

// The earliest accepted moment here is the start of 1991: 662688000 passes and the second before
// it is refused. A date alone counts from midnight UTC, so 08:00 UTC on the same day is 28800
// more. Lower-case "t" and "z", missing seconds and a zone of hours alone are read; hour 24,
// second 60, an offset of +15:00, a fraction without digits and months or days of one digit are
// not.
INSTANTIATE_TEST_SUITE_P(
    Forms, DeclaredDateTest,
    ::testing::Values(DeclaredCase{"2024-05-01", "2024-05-01", 1714521600},
                      DeclaredCase{"2024-05-01T10:00:00+02:00", "2024-05-01T10:00:00+02:00", 1714550400},
                      DeclaredCase{"2024-05-01t08:00z", "2024-05-01T08:00:00+00:00", 1714550400},
                      DeclaredCase{"2024-05-01T10:00:00+02", "2024-05-01T10:00:00+02:00", 1714550400},
                      DeclaredCase{"2024-05-01T10:00:00-00:00", "2024-05-01T10:00:00+00:00", 1714557600},
                      DeclaredCase{"Wed, 01 May 2024 08:00:00 GMT", "2024-05-01T08:00:00+00:00", 1714550400},
                      DeclaredCase{"1991-01-01", "1991-01-01", 662688000},
                      DeclaredCase{"0001-01-01T00:00:00+00:00", "", 0}, DeclaredCase{"1970-01-01T00:00:00Z", "", 0},
                      DeclaredCase{"1990-12-31T23:59:59Z", "", 0}, DeclaredCase{"2024", "", 0},
                      DeclaredCase{"2024-05", "", 0}, DeclaredCase{"2023-02-29", "", 0},
                      DeclaredCase{"2024-05-01T24:00:00Z", "", 0}, DeclaredCase{"2024-05-01T10:00:60Z", "", 0},
                      DeclaredCase{"2024-05-01T10:00:00+15:00", "", 0}, DeclaredCase{"2024-05-01T10", "", 0},
                      DeclaredCase{"2024-05-01T10:00:00.Z", "", 0}, DeclaredCase{"2024-05-01T10:00:00 UTC", "", 0},
                      DeclaredCase{"0000-01-01", "", 0}, DeclaredCase{"2024-5-1", "", 0},
                      DeclaredCase{"Wed, 01 Foo 2024 08:00:00 GMT", "", 0}, DeclaredCase{"", "", 0}));

// The return value has three outcomes: 1 when a date was found, 0 when the text is JSON without
// one in the places searched, and -1 when it is not JSON.
TEST(JsonLdDateModified, ReadsTheObjectItsGraphOrItsListAndNothingElse) {
    std::string value;
    // The object's own date wins over those in its @graph, whose "x" is never returned.
    EXPECT_EQ(sitemap::JsonLdDateModified(R"({"dateModified":"2020-01-01","@graph":[{"dateModified":"x"}]})", value),
              1);
    EXPECT_EQ(value, "2020-01-01");
    EXPECT_EQ(sitemap::JsonLdDateModified(R"([{"a":1},{"dateModified":"2020-01-02"}])", value), 1);
    EXPECT_EQ(value, "2020-01-02");
    // A number is handed over as its digits; whether they form a date is not decided here, so the
    // return value is still 1.
    EXPECT_EQ(sitemap::JsonLdDateModified(R"({"dateModified":20200103})", value), 1);
    EXPECT_EQ(value, "20200103");
    // Other nested objects are not searched, and a null counts as no date rather than as an error.
    EXPECT_EQ(sitemap::JsonLdDateModified(R"({"mainEntity":{"dateModified":"2020-01-04"}})", value), 0);
    EXPECT_EQ(sitemap::JsonLdDateModified(R"({"dateModified":null})", value), 0);
    // An ordinary literal is needed here: it turns \xff into one byte, which a raw literal would
    // leave as four characters. That byte can't occur in UTF-8, so the text is refused as JSON.
    EXPECT_EQ(sitemap::JsonLdDateModified("{\"dateModified\":\"\xff\"}", value), -1);
    // Deep nesting costs no stack, and an unclosed one is simply no JSON.
    EXPECT_EQ(sitemap::JsonLdDateModified(std::string(200000, '['), value), -1);
    // Once closed, the same nesting is valid JSON that merely holds no date, hence 0 instead of
    // -1.
    EXPECT_EQ(sitemap::JsonLdDateModified(std::string(200000, '[') + std::string(200000, ']'), value), 0);
}

// Six addresses come out of the page, in page order with og:image first. An empty src falls back
// to the first srcset candidate, giving d.png. The data: image, the img without a source and the
// one inside the template are left out. "/img/cover.png#x" repeats the cover once its fragment is
// gone, and "/en/%61.png" is a.png again because %61 is an unneeded escape; %20 has to stay
// escaped.
TEST(PageImages, TakeImgSourcesTheFirstSrcsetCandidateAndOgImageEachOnce) {
    const std::string page = R"(<!DOCTYPE html><html><head>
<meta property="og:image" content="/img/cover.png">
<base href="https://www.example.org/en/">
</head><body>
<img src="a.png"><img src="https://cdn.example.net/b.png">
<img srcset=" c-small.png 1x, c-large.png 2x"><img src="" srcset="d.png, e.png 2x">
<img src="data:image/gif;base64,R0lGOD"><img src="/img/cover.png#x"><img src="/en/%61.png">
<img>
<template><img src="hidden.png"></template>
<p><img src="f%20g.png?v=2"></p>
</body></html>)";
    const std::vector<std::string> expected = {
        "https://www.example.org/img/cover.png", "https://www.example.org/en/a.png",
        "https://cdn.example.net/b.png",         "https://www.example.org/en/c-small.png",
        "https://www.example.org/en/d.png",      "https://www.example.org/en/f%20g.png?v=2"};
    EXPECT_EQ(Read(page, Images()).images, expected);
    EXPECT_TRUE(Read(page, Alternates()).images.empty());
}

// The div elements are never closed, so deep.png sits 100000 levels down and must be found without
// the depth exhausting the stack.
TEST(PageImages, ReadTheBodyToItsLimitHoweverDeepItNests) {
    std::string page = "<html><head></head><body>";
    for (int i = 0; i < 100000; ++i) {
        page += "<div>";
    }
    page += "<img src=deep.png>";
    // Leaves 20 bytes up to the limit, counted from the start of the page. The last.png tag takes
    // 18 of them, and the next tag is cut after its first two characters. The limit must stay
    // above the roughly 500000 bytes already written, because this subtraction is unsigned and
    // would wrap.
    page += std::string(sitemap::kPageBodyReadLimit - page.size() - 20, ' ');
    page += "<img src=last.png><img src=beyond-the-limit.png>";
    const std::vector<std::string> expected = {"https://www.example.org/en/post/deep.png",
                                               "https://www.example.org/en/post/last.png"};
    EXPECT_EQ(Read(page, Images()).images, expected);
}

}  // namespace
