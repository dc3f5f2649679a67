// Texts from file names and the user become well-formed XML character data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sitemap/xml_text.h"

namespace {

// Checks how raw bytes from file names become XML text and IRI paths. One case struct serves two
// suites: the first tests escaping alone, the second tests percent-encoding and then holds the
// combined function against the two steps run one after the other. A last test takes the combined
// function's own output for a single character as reference and varies the text around it. Inputs
// are std::string rather than C strings, so a case can contain a NUL byte.
struct XmlCase {
    std::string in;
    std::string out;
};

// PrintToString writes control and non-ASCII bytes as escapes, which keeps cases such as
// "bell\x07" readable in a failure message.
void PrintTo(const XmlCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.in);
}

class XmlTextTest : public ::testing::TestWithParam<XmlCase> {};

TEST_P(XmlTextTest, EscapesReservedCharactersAndEncodesWhatXmlCannotCarry) {
    // Existing text must survive, as the function appends to its target.
    std::string out = "kept:";
    sitemap::AppendXmlText(out, GetParam().in);
    EXPECT_EQ(out, "kept:" + GetParam().out);
}

// Two replacements are at work: the five reserved characters become entities, and bytes that are
// not kept become one %XX each, so the overlong "\xC0\xAF" gives "%C0%AF". The NUL case needs its
// explicit length of 5, because a string built from the bare literal would end at "nul".
INSTANTIATE_TEST_SUITE_P(Cases, XmlTextTest,
                         ::testing::Values(XmlCase{"plain/path.html", "plain/path.html"},
                                           XmlCase{"a&b<c>d\"e'f", "a&amp;b&lt;c&gt;d&quot;e&apos;f"},
                                           XmlCase{"with space.html", "with space.html"},  // no percent-encoding
                                           XmlCase{"100%.html", "100%.html"},              // nor of a percent sign
                                           XmlCase{"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
                                                   "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
                                           XmlCase{"caf\xE9.html", "caf%E9.html"},       // Latin-1 name
                                           XmlCase{"\xC3", "%C3"},                       // sequence cut short
                                           XmlCase{"\xC0\xAF", "%C0%AF"},                // overlong "/"
                                           XmlCase{"\xED\xA0\x80", "%ED%A0%80"},         // surrogate
                                           XmlCase{"\xF4\x90\x80\x80", "%F4%90%80%80"},  // past U+10FFFF
                                           XmlCase{"\xEF\xBF\xBF", "%EF%BF%BF"},         // U+FFFF
                                           XmlCase{"tab\there", "tab%09here"}, XmlCase{"bell\x07", "bell%07"},
                                           XmlCase{"cr\r\nlf", "cr%0D%0Alf"}, XmlCase{"del\x7F", "del%7F"},
                                           XmlCase{std::string("nul\0x", 5), "nul%00x"}));

}  // namespace

namespace {

// Here `out` is the IRI before any XML escaping, so a row with "&" expects a plain "&"; the entity
// appears only in the second half of the test.
class IriPathTest : public ::testing::TestWithParam<XmlCase> {};

TEST_P(IriPathTest, EncodesEveryByteAnIriPathMayNotHold) {
    std::string out = "http://x/";
    sitemap::AppendIriPath(out, GetParam().in);
    EXPECT_EQ(out, "http://x/" + GetParam().out);

    // As the entry writer does it: encoded and escaped in one pass.
    std::string escaped;
    // Encoding has to come before escaping. Escaped first, a quote would turn into "&quot;" and
    // stay that way, since "&" and ";" may stand in a path, where "%22" is wanted.
    sitemap::AppendXmlText(escaped, out);
    std::string inOnePass = "http://x/";
    sitemap::AppendIriPathAsXml(inOnePass, GetParam().in);
    EXPECT_EQ(inOnePass, escaped);
}

// The input is a file name, not an address that is already encoded, so "a%20b.html" has its
// percent sign encoded and becomes "a%2520b.html". Several rows sit on either side of a limit:
// U+0085 is encoded and U+00A0 kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, IriPathTest,
    ::testing::Values(XmlCase{"news/2012/a-b_c.d~e.html", "news/2012/a-b_c.d~e.html"},
                      XmlCase{"!$&'()*+,;=:@", "!$&'()*+,;=:@"},  // sub-delimiters, ":" and "@" stay
                      XmlCase{"a b.html", "a%20b.html"}, XmlCase{"a%20b.html", "a%2520b.html"},
                      XmlCase{"page#1.html", "page%231.html"}, XmlCase{"what?.html", "what%3F.html"},
                      XmlCase{"[x]", "%5Bx%5D"}, XmlCase{"\"<>\\^`{|}", "%22%3C%3E%5C%5E%60%7B%7C%7D"},
                      XmlCase{"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
                              "caf\xC3\xA9%20\xE2\x82\xAC%20\xF0\x9F\x98\x80"},
                      XmlCase{"caf\xE9.html", "caf%E9.html"},  // Latin-1 name
                      XmlCase{"\xC0\xAF", "%C0%AF"},           // overlong "/"
                      XmlCase{"tab\there", "tab%09here"}, XmlCase{"del\x7F", "del%7F"},
                      XmlCase{std::string("nul\0x", 5), "nul%00x"}, XmlCase{"\xC2\x85", "%C2%85"},  // C1 control
                      XmlCase{"\xC2\xA0", "\xC2\xA0"},                            // U+00A0, the first one kept
                      XmlCase{"\xEF\xB7\x90\xEF\xBF\xBE", "%EF%B7%90%EF%BF%BE"},  // non-characters
                      XmlCase{"\xEE\x80\x80", "%EE%80%80"},                       // private use
                      XmlCase{"\xF0\x9F\xBF\xBE", "%F0%9F%BF%BE"},                // U+1FFFE
                      XmlCase{"\xF3\xA0\x80\x81", "%F3%A0%80%81"},                // U+E0001, a tag
                      XmlCase{"\xF3\xA1\x80\x80", "\xF3\xA1\x80\x80"}));          // U+E1000 is allowed

}  // namespace

namespace {

// Long paths are encoded eight bytes at a time: every kind of character, at every place in and
// across those eight bytes and at the path's end, comes out as it does on its own.
TEST(IriPathBlocks, EachCharacterComesOutAsItDoesAlone) {
    // The list mixes characters that are kept, escaped as entities or percent-encoded with broken
    // sequences. A lone "\xC3" must not swallow the letter that follows it.
    const std::vector<std::string> characters = {" ",
                                                 "&",
                                                 "'",
                                                 "#",
                                                 "\x7F",
                                                 "\xC3\xA9",
                                                 "\xC2\x85",
                                                 "\xE2\x82\xAC",
                                                 "\xEF\xBF\xBF",
                                                 "\xF0\x9F\x98\x80",
                                                 "\xE9",
                                                 "\xC3",
                                                 "\xC0\xAF",
                                                 "\xED\xA0\x80",
                                                 "\xF4\x90\x80\x80"};
    // These letters and digits pass through unchanged, so they can be used as they are in the
    // expected text. The string is longer than the 17 characters taken at most.
    const std::string letters = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (const std::string& character : characters) {
        std::string alone;
        // The reference comes from the function itself, so this test guards independence from
        // position, not the correctness of the encoding.
        sitemap::AppendIriPathAsXml(alone, character);
        // Lengths 0 to 17 move the character through two whole blocks and into a third. With 7
        // letters in front, the two bytes of "\xC3\xA9" fall at offsets 7 and 8, on both sides of
        // a block border.
        for (std::size_t before = 0; before <= 17; ++before) {
            // With 0 letters the character ends the path; with 8 or 9 at least a whole block's
            // worth of plain bytes follows it.
            for (std::size_t after = 0; after <= 9; ++after) {
                const std::string path = letters.substr(0, before) + character + letters.substr(0, after);
                std::string out;
                sitemap::AppendIriPathAsXml(out, path);
                EXPECT_EQ(out, letters.substr(0, before) + alone + letters.substr(0, after))
                    << ::testing::PrintToString(path);
            }
        }
    }
}

}  // namespace
