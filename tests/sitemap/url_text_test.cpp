// Address texts: the compared form of a path and the resolution of a page's references.
#include <gtest/gtest.h>

#include "sitemap/url_text.h"

namespace {

// Checks the address functions by exact text, mostly through tables: a parameterised suite hands
// each row's input to the function under test and compares the result with the row's expected
// text, so even the letter case of an escape counts. ComparableUrl is tested differently, by
// comparing the results for two addresses with each other, which leaves its exact form open. The
// tests share no state and can run in any order.
struct TextCase {
    const char* input;
    const char* expected;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// TextCase; without it a failing case would be shown as raw bytes.
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << '"' << c.input << '"';
}

class NormalisedUrlTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(NormalisedUrlTextTest, DecodesUnreservedAndEncodesWhatAnAddressCannotHold) {
    // The leading "x" proves that the function appends and leaves earlier text alone; substr(1)
    // below takes it off again.
    std::string out = "x";
    sitemap::AppendNormalisedUrlText(out, GetParam().input);
    EXPECT_EQ(out, std::string("x") + GetParam().expected);
    // The predicate has to agree with the conversion: it is true exactly when normalising changes
    // nothing. "/a%2fb%3a%3F" must give false because its hex digits become upper case.
    EXPECT_EQ(sitemap::IsNormalisedUrlText(GetParam().input), out.substr(1) == GetParam().input);
}

// Escapes of unreserved characters are decoded, but "%2f" only becomes "%2F", since a decoded
// slash would split the path segment. A percent sign without two hex digits after it is itself
// encoded: "/%zz/%4" becomes "/%25zz/%254".
INSTANTIATE_TEST_SUITE_P(
    Cases, NormalisedUrlTextTest,
    ::testing::Values(TextCase{"/a/b.html", "/a/b.html"}, TextCase{"/%7euser/%41%2d%5F%2E", "/~user/A-_."},
                      TextCase{"/a%2fb%3a%3F", "/a%2Fb%3A%3F"}, TextCase{"/caf\xC3\xA9 menu", "/caf%C3%A9%20menu"},
                      TextCase{"/100%/%zz/%4", "/100%25/%25zz/%254"},
                      TextCase{"/a\"<>\\^`{|}#\x7F", "/a%22%3C%3E%5C%5E%60%7B%7C%7D%23%7F"},
                      TextCase{"/x?q=a:b/c", "/x?q=a:b/c"}, TextCase{"/!$&'()*+,;=:@", "/!$&'()*+,;=:@"}));

TEST(NormalisedUrlText, EncodesQueryDelimitersOnlyWhenAskedAndOnlyInTheQuery) {
    std::string out;
    // The colon before the first "?" stays, and so does that "?" itself. Behind it ":", "/", "?",
    // "@" and the brackets are encoded, while "=" is kept.
    sitemap::AppendNormalisedUrlText(out, "/a:b/c?u=https://x.org/?q@[1]", true);
    EXPECT_EQ(out, "/a:b/c?u=https%3A%2F%2Fx.org%2F%3Fq%40%5B1%5D");
    EXPECT_FALSE(sitemap::IsNormalisedUrlText("/c?u=a/b", true));
    EXPECT_TRUE(sitemap::IsNormalisedUrlText("/c/d:e", true));
}

struct ResolveCase {
    const char* reference;
    const char* expected;
};

void PrintTo(const ResolveCase& c, std::ostream* os) {
    *os << '"' << c.reference << '"';
}

class ResolveUrlTest : public ::testing::TestWithParam<ResolveCase> {};

// RFC 3986's own examples (5.4) against its base, plus what browsers do with hrefs.
TEST_P(ResolveUrlTest, FollowsRfc3986AndBrowsers) {
    EXPECT_EQ(sitemap::ResolveUrl("http://a/b/c/d;p?q", GetParam().reference), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResolveUrlTest,
    ::testing::Values(ResolveCase{"g", "http://a/b/c/g"}, ResolveCase{"./g", "http://a/b/c/g"},
                      ResolveCase{"g/", "http://a/b/c/g/"}, ResolveCase{"/g", "http://a/g"},
                      ResolveCase{"//g", "http://g"}, ResolveCase{"?y", "http://a/b/c/d;p?y"},
                      ResolveCase{"g?y", "http://a/b/c/g?y"}, ResolveCase{"#s", "http://a/b/c/d;p?q#s"},
                      ResolveCase{"", "http://a/b/c/d;p?q"}, ResolveCase{".", "http://a/b/c/"},
                      ResolveCase{"./", "http://a/b/c/"}, ResolveCase{"..", "http://a/b/"},
                      ResolveCase{"../g", "http://a/b/g"}, ResolveCase{"../..", "http://a/"},
                      ResolveCase{"../../../g", "http://a/g"}, ResolveCase{"/./g", "http://a/g"},
                      ResolveCase{"g.", "http://a/b/c/g."}, ResolveCase{"./g/.", "http://a/b/c/g/"},
                      ResolveCase{"g;x=1/../y", "http://a/b/c/y"}, ResolveCase{"https://b/x", "https://b/x"},
                      ResolveCase{"  /g\t/h\n ", "http://a/g/h"},       // blanks and line breaks
                      ResolveCase{"\\g\\h?x\\y", "http://a/g/h?x\\y"},  // "\" before the query
                      ResolveCase{"mailto:someone@example.org", ""}));  // no page

TEST(ResolveUrl, NeedsAnAbsoluteBase) {
    EXPECT_EQ(sitemap::ResolveUrl("/relative/page.html", "a.html"), "");
    // A base with a host but no path counts as the root, so a slash goes in before the reference.
    EXPECT_EQ(sitemap::ResolveUrl("https://www.example.org", "a.html"), "https://www.example.org/a.html");
}

TEST(ComparableUrl, MakesEqualAddressesEqual) {
    // Scheme and host ignore letter case, the path does not. A port is dropped only where it is
    // the scheme's default. In the "[::1]:80" row the port has to be told apart from the colons
    // inside the brackets.
    struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {{"HTTP://WWW.Example.ORG/a", "http://www.example.org/a", true},
                 {"http://www.example.org:80/a", "http://www.example.org/a", true},
                 {"https://www.example.org:443/", "https://www.example.org", true},
                 {"http://www.example.org:8080/", "http://www.example.org/", false},
                 {"https://www.example.org/a", "http://www.example.org/a", false},
                 {"http://www.example.org/A", "http://www.example.org/a", false},
                 {"http://www.example.org/caf\xC3\xA9", "http://www.example.org/caf%c3%a9", true},
                 {"http://www.example.org/%7Ea/./b/../c", "http://www.example.org/~a/c", true},
                 {"http://www.example.org/a#top", "http://www.example.org/a", true},
                 {"http://www.example.org/a?x", "http://www.example.org/a", false},
                 {"http://[::1]:80/", "http://[::1]/", true}};
    for (const auto& c : cases) {
        EXPECT_EQ(sitemap::ComparableUrl(c.a) == sitemap::ComparableUrl(c.b), c.same) << c.a << " vs " << c.b;
    }
    EXPECT_EQ(sitemap::ComparableUrl("/no/scheme"), "");
}

TEST(UrlPathAndQuery, IsWhatRobotsRulesSee) {
    EXPECT_EQ(sitemap::UrlPathAndQuery("https://www.example.org/a/b.html?x=1#top"), "/a/b.html?x=1");
    // The path comes back as written: neither the blank nor the non-ASCII bytes are encoded here.
    EXPECT_EQ(sitemap::UrlPathAndQuery("http://www.example.org:8080/caf\xC3\xA9 & bar/"), "/caf\xC3\xA9 & bar/");
    EXPECT_EQ(sitemap::UrlPathAndQuery("https://www.example.org"), "/");
    EXPECT_EQ(sitemap::UrlPathAndQuery("https://www.example.org/"), "/");
}

}  // namespace
