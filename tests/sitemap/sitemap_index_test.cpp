// The sitemap index: its text, the numbered file names and addresses, and where a file is full.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "sitemap/sitemap_generator.h"
#include "sitemap/sitemap_index.h"
#include "support/sitemap_checks.h"
#include "support/temp_folder.h"

namespace {

using sitemap::SplitLimits;
using sitemap::SplitPolicy;
using testing_support::ReadWholeFile;
using testing_support::TempFolder;
using testing_support::ValidAgainstSchema;
using testing_support::WriteWholeFile;

// The exact comparison with the fixture pins line breaks, element order and the escaping of the
// ampersand in "a&b", so a change in layout alone fails here. The two schema checks then show that
// the index is valid both with and without a date.
TEST(SitemapIndexTextTest, MatchesTheFixtureAndTheIndexSchema) {
    TempFolder temp;
    const std::string text =
        sitemap::MakeIndexText({"http://www.example.org/sitemap-1.xml", "http://www.example.org/a&b/sitemap-2.xml.gz"},
                               "2012-05-17T14:03:09+05:30");
    EXPECT_EQ(text, ReadWholeFile(std::string(VORLANE_FIXTURE_DIR) + "/sitemap/index_two_files.xml"));

    // The lone byte E9 is not valid UTF-8, and the empty second argument means no date. This text
    // must still come out as a document the schema accepts.
    const std::string withoutLastmod = sitemap::MakeIndexText({"http://www.example.org/caf\xE9/s-1.xml"}, "");
    // An empty date has to drop the whole element, because an empty lastmod element would not be a
    // valid date. Searching for the bare word catches an opening, closing or self-closed tag
    // alike.
    EXPECT_EQ(withoutLastmod.find("lastmod"), std::string::npos);
    WriteWholeFile(temp / "with.xml", text);
    WriteWholeFile(temp / "without.xml", withoutLastmod);
    EXPECT_TRUE(ValidAgainstSchema("siteindex-0.9.xsd", {temp / "with.xml", temp / "without.xml"}, temp));
    // The index is not a sitemap: a reader checking the wrong schema must not be fooled.
    EXPECT_FALSE(ValidAgainstSchema("sitemap-0.9.xsd", {temp / "with.xml"}, temp));
}

// One row for MakeNumberedPath: three arguments and the path expected back. The gzip flag only
// ever adds an ending: "/s/sitemap.xml.GZ" with false keeps its ".GZ", and "/s/sitemap.xml.gz"
// with true does not get a second one.
struct PathCase {
    std::string outputPath;
    std::size_t number;
    bool gzip;
    std::string numbered;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the same
// namespace as PathCase. Without it a failing case is shown as raw bytes instead of its path and
// number.
void PrintTo(const PathCase& c, std::ostream* os) {
    *os << c.outputPath << " #" << c.number << (c.gzip ? " gzip" : "");
}

class NumberedPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(NumberedPathTest, NumberGoesBeforeTheExtension) {
    EXPECT_EQ(sitemap::MakeNumberedPath(GetParam().outputPath, GetParam().number, GetParam().gzip),
              GetParam().numbered);
}

// The rows settle what counts as an extension. Only the last dot of the file name matters
// ("site.map.xml" gives "site.map-1.xml"), a ".gz" after it belongs to the extension, a leading
// dot starts a name ("/s/.map" gives "/s/.map-1"), and a dot in a folder name such as "v1.2" is
// ignored.
INSTANTIATE_TEST_SUITE_P(Cases, NumberedPathTest,
                         ::testing::Values(PathCase{"/s/sitemap.xml", 1, false, "/s/sitemap-1.xml"},
                                           PathCase{"/s/sitemap.xml", 20, true, "/s/sitemap-20.xml.gz"},
                                           PathCase{"/s/sitemap.xml.gz", 2, true, "/s/sitemap-2.xml.gz"},
                                           PathCase{"/s/sitemap.xml.GZ", 2, false, "/s/sitemap-2.xml.GZ"},
                                           PathCase{"/s/Map.XML", 3, false, "/s/Map-3.XML"},
                                           PathCase{"/s/site.map.xml", 1, false, "/s/site.map-1.xml"},
                                           PathCase{"/s/map", 1, true, "/s/map-1.gz"},
                                           PathCase{"/s/.map", 1, false, "/s/.map-1"},
                                           PathCase{"/s/.gz", 1, false, "/s/.gz-1"},
                                           PathCase{"/s/v1.2/map", 1, false, "/s/v1.2/map-1"},
                                           PathCase{"sitemap.xml", 4, false, "sitemap-4.xml"}));

// What a run takes for a numbered file of its output: the tagged names it writes, the untagged ones
// earlier versions wrote, in either gzip form; never a word or a year where a tag goes.
TEST(NumberedFileNameTest, RecognisesTaggedAndUntaggedNamesOfTheOutputOnly) {
    // This overload puts the run's tag between the base name and the number, and the recogniser
    // below has to accept names of this shape.
    EXPECT_EQ(sitemap::MakeNumberedPath("/s/sitemap.xml", "k3f9", 2, false), "/s/sitemap-k3f9-2.xml");
    EXPECT_EQ(sitemap::MakeNumberedPath("/s/sitemap.xml.gz", "k3f9", 12, true), "/s/sitemap-k3f9-12.xml.gz");
    const struct {
        const char* output;
        const char* name;
        const char* tag;  // null: not a numbered file of that output
    } cases[] = {
        {"sitemap.xml", "sitemap-k3f9-2.xml", "k3f9"},
        {"sitemap.xml", "sitemap-k3f9-2.xml.gz", "k3f9"},
        {"sitemap.xml.gz", "sitemap-k3f9-2.xml", "k3f9"},
        {"sitemap.xml", "sitemap-2.xml", ""},
        {"sitemap.xml", "sitemap-20.xml.GZ", ""},
        {"map", "map-1", ""},
        {"map", "map-a1b2-1.gz", "a1b2"},
        {"sitemap.xml", "sitemap-news-1.xml", nullptr},
        {"sitemap.xml", "sitemap-2024-1.xml", nullptr},
        {"sitemap.xml", "sitemap-K3F9-1.xml", nullptr},
        {"sitemap.xml", "sitemap-k3f9-01.xml", nullptr},
        {"sitemap.xml", "sitemap-0.xml", nullptr},
        {"sitemap.xml", "sitemap-k3f9-.xml", nullptr},
        {"sitemap.xml", "sitemap-k3f9-2.html", nullptr},
        {"sitemap.xml", "other-k3f9-2.xml", nullptr},
        {"sitemap.xml", "sitemap.xml", nullptr},
        {"sitemap.xml", "sitemap-k3f91-2.xml", nullptr},
        {"sitemap.xml", "sitemap-1.xml.gz.gz", nullptr},
    };
    // The refused rows each break one rule: a number is at least 1 and has no leading zero, a tag
    // is exactly four characters in lower case, and the base name and extension must match the
    // output's.
    for (const auto& c : cases) {
        // The starting value is neither empty nor a tag in the table, so an untagged name passes
        // only if the call really writes an empty tag. For refused names the content of tag is not
        // checked.
        std::string tag = "unset";
        EXPECT_EQ(sitemap::IsNumberedFileName(c.output, c.name, &tag), c.tag != nullptr) << c.output << " " << c.name;
        if (c.tag != nullptr) {
            EXPECT_EQ(tag, c.tag) << c.name;
        }
    }
    // Whatever seed a run gets, from zero to the largest 64-bit value, the tag made from it must
    // be one the recogniser accepts; otherwise a run could not recognise its own files.
    for (std::uint64_t seed : {0ull, 1ull, 35ull, 1679615ull, 0xFFFFFFFFFFFFFFFFull, 123456789ull}) {
        EXPECT_TRUE(sitemap::IsRunTag(sitemap::MakeRunTag(seed))) << seed << " " << sitemap::MakeRunTag(seed);
    }
}

TEST(IndexedFileNamesTest, GivesTheFileNameOfEveryLocationDecoded) {
    // A round trip through the writer: the ampersand is escaped in the index text and must be back
    // as a plain character in the name, since the result is meant to match names on disk.
    EXPECT_EQ(sitemap::IndexedFileNames(sitemap::MakeIndexText(
                  {"http://www.example.org/sitemap-1.xml", "http://x.org/a&b/s&t-2.xml.gz"}, "")),
              (std::vector<std::string>{"sitemap-1.xml", "s&t-2.xml.gz"}));
    // Hand-written input covers what the writer does not produce: white space around the address
    // is dropped, and the character reference E9 becomes the two UTF-8 bytes C3 A9.
    EXPECT_EQ(sitemap::IndexedFileNames("<sitemapindex><sitemap><loc>\n  http://a/b/caf&#xE9;-1.xml \n</loc>"
                                        "</sitemap><sitemap><loc>http://a/c-2.xml</loc></sitemap></sitemapindex>"),
              (std::vector<std::string>{"caf\xC3\xA9-1.xml", "c-2.xml"}));
    // A loc element counts only inside an index. An ordinary sitemap lists pages, and their names
    // must not be taken for sitemap files.
    EXPECT_TRUE(sitemap::IndexedFileNames("<urlset><url><loc>http://a/b.html</loc></url></urlset>").empty());
}

// The ending is compared without regard to case, so ".Gz" is left as written and not doubled. With
// the flag off the path comes back unchanged.
TEST(GzipPathTest, AddsTheExtensionOnlyWhenMissing) {
    EXPECT_EQ(sitemap::MakeGzipPath("/s/sitemap.xml", false), "/s/sitemap.xml");
    EXPECT_EQ(sitemap::MakeGzipPath("/s/sitemap.xml", true), "/s/sitemap.xml.gz");
    EXPECT_EQ(sitemap::MakeGzipPath("/s/sitemap.xml.gz", true), "/s/sitemap.xml.gz");
    EXPECT_EQ(sitemap::MakeGzipPath("/s/sitemap.XML.Gz", true), "/s/sitemap.XML.Gz");
}

struct AddressCase {
    std::string localFolder;
    std::string sitemapAddress;
    std::string filePath;
    // The expected return value: 1 when the address follows from the local folder or from the
    // sitemap address option, 0 when it is only the website address joined with the file name.
    int known;
    std::string address;
};

void PrintTo(const AddressCase& c, std::ostream* os) {
    *os << c.filePath << " in " << c.localFolder << " [" << c.sitemapAddress << "]";
}

class FileAddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(FileAddressTest, FromTheFolderElseTheOptionElseAGuess) {
    // The old content must be replaced in every case, including those that return 0, where the
    // caller still gets a usable guess.
    std::string address = "old";
    EXPECT_EQ(sitemap::MakeFileAddress("http://www.example.org/", GetParam().localFolder, GetParam().sitemapAddress,
                                       GetParam().filePath, address),
              GetParam().known);
    EXPECT_EQ(address, GetParam().address);
}

// When the option decides, only its part up to the last slash is kept and the file name is added:
// ".../sitemaps/sitemap.xml" with "/out/sitemap-3.xml" gives ".../sitemaps/sitemap-3.xml". An
// option that is a bare host gets a slash first.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileAddressTest,
    ::testing::Values(AddressCase{"/srv/site/", "", "/srv/site/sitemap-1.xml", 1,
                                  "http://www.example.org/sitemap-1.xml"},
                      AddressCase{"/srv/site", "", "/srv/site/maps/sitemap-2.xml.gz", 1,
                                  "http://www.example.org/maps/sitemap-2.xml.gz"},
                      // The option does not win over a file the site serves from its own folder.
                      AddressCase{"/srv/site/", "https://cdn.example.org/x/", "/srv/site/a/s-1.xml", 1,
                                  "http://www.example.org/a/s-1.xml"},
                      AddressCase{"/srv/site/", "", "/srv/site/./a/../b/s.xml", 1, "http://www.example.org/b/s.xml"},
                      // Leaves the folder: outside it.
                      AddressCase{"/srv/site/", "", "/srv/site/../out/s.xml", 0, "http://www.example.org/s.xml"},
                      // A sibling whose name starts with the folder's is not inside it.
                      AddressCase{"/srv/site", "", "/srv/site2/s.xml", 0, "http://www.example.org/s.xml"},
                      AddressCase{"/srv/site/", "https://maps.example.org/sitemaps/sitemap.xml", "/out/sitemap-3.xml",
                                  1, "https://maps.example.org/sitemaps/sitemap-3.xml"},
                      AddressCase{"/srv/site/", "https://maps.example.org/sitemaps/", "/out/sitemap.xml.gz", 1,
                                  "https://maps.example.org/sitemaps/sitemap.xml.gz"},
                      AddressCase{"/srv/site/", "https://maps.example.org", "/out/sitemap-1.xml", 1,
                                  "https://maps.example.org/sitemap-1.xml"},
                      AddressCase{"", "", "/out/sitemap-1.xml", 0, "http://www.example.org/sitemap-1.xml"}));

// A plain TEST may share the suite name with the parameterised one, because the instantiated cases
// run under the prefix "Cases/".
TEST(FileAddressTest, WebsiteAddressWithoutSlashGetsOne) {
    std::string address;
    EXPECT_EQ(sitemap::MakeFileAddress("http://www.example.org", "/srv/site/", "", "/srv/site/s.xml", address), 1);
    EXPECT_EQ(address, "http://www.example.org/s.xml");
}

struct SplitCase {
    // Also used as the test's name in the instantiation below, so it must be unique and hold only
    // letters, digits and underscores.
    const char* name;
    SplitLimits limits;
    std::size_t header;
    std::size_t footer;
    std::vector<std::size_t> entries;
    // What Place returns for each entry: 1 puts it in the current file, 0 starts a new file with
    // it, -1 refuses it and leaves the current file as it was.
    std::vector<int> results;
    // The first file counts before anything is placed, which is why NoUrlsAllowed refuses its only
    // entry and still expects 1.
    std::size_t files;
};

void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << c.name;
}

class SplitPolicyTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitPolicyTest, PlacesEachEntry) {
    const SplitCase& c = GetParam();
    SplitPolicy policy(c.header, c.footer, c.limits);
    std::vector<int> results;
    // The policy keeps a running total, so the order of the entries is part of the case, and each
    // case needs a policy of its own.
    for (const std::size_t entry : c.entries) {
        results.push_back(policy.Place(entry));
    }
    EXPECT_EQ(results, c.results);
    EXPECT_EQ(policy.FileCount(), c.files);
}

// In EntryTooLargeForAnyFile, 10 + 86 + 5 = 101 passes the limit even in an empty file. In
// EntryThatJustFitsAlone, 10 + 85 + 5 = 100 fits, but not behind the first 20 bytes, so it opens
// the second file and fills it, which pushes the last entry into a third.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitPolicyTest,
    ::testing::Values(SplitCase{"UrlLimitExactlyReached", {3, 1000}, 10, 5, {1, 1, 1}, {1, 1, 1}, 1},
                      SplitCase{"UrlLimitPassed", {3, 1000}, 10, 5, {1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 0, 1, 1, 0}, 3},
                      // 10 + 40 + 45 + 5 = 100: exactly full.
                      SplitCase{"ByteLimitExactlyReached", {100, 100}, 10, 5, {40, 45}, {1, 1}, 1},
                      // The second entry leaves no room for the footer: the footer counts. The third fills
                      // the new file exactly (10 + 46 + 39 + 5).
                      SplitCase{"FooterTipsTheFileOver", {100, 100}, 10, 5, {40, 46, 39}, {1, 0, 1}, 2},
                      SplitCase{"OneUrlPerFile", {1, 1000}, 10, 5, {1, 1, 1}, {1, 0, 0}, 3},
                      // Too large for any file: refused, and the next entry still fits where it would have.
                      SplitCase{"EntryTooLargeForAnyFile", {100, 100}, 10, 5, {20, 86, 20}, {1, -1, 1}, 1},
                      SplitCase{"EntryThatJustFitsAlone", {100, 100}, 10, 5, {20, 85, 1}, {1, 0, 0}, 3},
                      SplitCase{"NoUrlsAllowed", {0, 100}, 10, 5, {1}, {-1}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SplitPolicyTest, DefaultsAreTheProtocolsLimits) {
    // 50000 entries of 100 bytes come to about 5 MB, far below the byte limit, so only the URL
    // count can cause the split.
    SplitPolicy byUrls(100, 10);
    for (int i = 0; i < 50000; ++i) {
        ASSERT_EQ(byUrls.Place(100), 1) << i;
    }
    EXPECT_EQ(byUrls.Place(100), 0);

    // 50 MiB: header + 49 entries of one MiB + footer fit, a 50th does not.
    SplitPolicy byBytes(100, 10);
    for (int i = 0; i < 49; ++i) {
        ASSERT_EQ(byBytes.Place(1024 * 1024), 1) << i;
    }
    // Fifty entries of one MiB alone equal the limit exactly; the 110 bytes of header and footer
    // tip the file over.
    EXPECT_EQ(byBytes.Place(1024 * 1024), 0);
    EXPECT_EQ(byBytes.FileCount(), 2u);
}

std::size_t CountOf(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    // The search moves on by one character, so overlapping matches count too: "aa" is found twice
    // in "aaa". For "<url>" this makes no difference, as it cannot overlap itself.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// A set written the way a run writes it, entry by entry, driven by the policy: every file within
// both limits and valid, the index valid, no entry lost or repeated.
class SplitSetTest : public ::testing::TestWithParam<SplitLimits> {};

TEST_P(SplitSetTest, EveryFileWithinTheLimitsAndValid) {
    TempFolder temp;
    const std::string header(sitemap::SitemapGenerator::kHeader);
    const std::string footer(sitemap::SitemapGenerator::kFooter);
    const std::string output = temp / "sitemap.xml";
    const SplitLimits limits = GetParam();
    // The policy sees only sizes, never text, so it must be given the lengths of the very header
    // and footer written below; otherwise its totals and the real files drift apart.
    SplitPolicy policy(header.size(), footer.size(), limits);

    std::vector<std::string> files{header};
    std::string allEntries;
    for (int i = 0; i < 700; ++i) {
        // The run of 0 to 36 letters varies the entry size, so under the byte limit files do not
        // all fill up at the same count. The number keeps each entry unique, which lets the final
        // comparison reveal a loss or a repeat.
        const std::string entry = " <url>\r\n  <loc>http://www.example.org/" + std::string(i % 37, 'p') + "/" +
                                  std::to_string(i) + ".html</loc>\r\n </url>\r\n";
        allEntries += entry;
        const int placed = policy.Place(entry.size());
        ASSERT_GE(placed, 0);
        // A result of 0 means this entry already belongs to the next file. The old file must be
        // closed and the new one opened before the entry is appended, or it would land behind the
        // limit it was meant to respect.
        if (placed == 0) {
            files.back() += footer;
            files.push_back(header);
        }
        files.back() += entry;
    }
    // The loop closes a file only when the next one starts, so the last one still lacks its footer
    // here.
    files.back() += footer;
    ASSERT_EQ(policy.FileCount(), files.size());
    // This must stop the test, not just report: a set that never split would prove little, and the
    // check on addresses[1] below needs at least two files.
    ASSERT_GT(files.size(), 5u) << "the limits should split this set";

    std::vector<std::string> paths;
    std::vector<std::string> addresses;
    std::string joinedEntries;
    for (std::size_t number = 1; number <= files.size(); ++number) {
        const std::string& text = files[number - 1];
        EXPECT_LE(text.size(), limits.maxBytes);
        EXPECT_LE(CountOf(text, "<url>"), limits.maxUrls);
        // Cutting off header and footer leaves just the entries, so joining the files in order
        // must give back the full sequence.
        joinedEntries += text.substr(header.size(), text.size() - header.size() - footer.size());
        paths.push_back(sitemap::MakeNumberedPath(output, number, false));
        WriteWholeFile(paths.back(), text);
        std::string address;
        // The files lie in the temporary folder, which is also passed as the local folder, so the
        // address has to be known and not guessed.
        EXPECT_EQ(sitemap::MakeFileAddress("http://www.example.org/", temp.Path(), "", paths.back(), address), 1);
        addresses.push_back(address);
    }
    EXPECT_EQ(joinedEntries, allEntries);
    EXPECT_EQ(addresses[1], "http://www.example.org/sitemap-2.xml");
    // The index takes the plain output name, while the parts carry numbers beside it, so it
    // overwrites none of them.
    WriteWholeFile(output, sitemap::MakeIndexText(addresses, "2012-05-17"));
    EXPECT_TRUE(ValidAgainstSchema("sitemap-0.9.xsd", paths, temp));
    EXPECT_TRUE(ValidAgainstSchema("siteindex-0.9.xsd", {output}, temp));
}

// Each row makes one limit bite while the other stays out of reach. With 100 URLs per file, 700
// entries make seven files. With 4096 bytes, entries of at least 62 bytes need more than ten
// files.
INSTANTIATE_TEST_SUITE_P(BothLimits, SplitSetTest,
                         ::testing::Values(SplitLimits{100, 1u << 30}, SplitLimits{1u << 20, 4096}));

}  // namespace
