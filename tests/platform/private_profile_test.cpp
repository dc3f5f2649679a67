// The INI layer: values read from profile texts, file bytes before and after a write, and the
// failures that must leave the old file as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/private_profile.h"
#include "support/temp_folder.h"

namespace {

using platform::GetPrivateProfileInt;
using platform::GetPrivateProfileString;
using platform::WritePrivateProfileString;
using testing_support::NamesIn;
using testing_support::ReadWholeFile;
using testing_support::TempFolder;
using testing_support::WriteWholeFile;
namespace fs = std::filesystem;

// Handed to reads as the fallback. No profile text in the tables contains it, so getting it back
// means the key was not found, as distinct from a key found with an empty value.
constexpr const char* kDefault = "dflt";

// ---- Reading: profile text in, value out ------------------------------------------------------

struct ReadCase {
    const char* name;
    std::string_view text;
    // Looked up in section "Settings" for each case, whatever sections the text itself has.
    const char* key;
    // kDefault where the lookup must find nothing, "" where the key is there but has no value.
    const char* expected;
};

// GoogleTest finds PrintTo through the parameter's namespace and shows its output next to the test
// name. Without it the struct would be printed as raw bytes.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadValue : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadValue, FromText) {
    TempFolder temp;
    const std::string path = temp.AddFile("p.ini", GetParam().text);
    EXPECT_EQ(GetPrivateProfileString("Settings", GetParam().key, kDefault, path), GetParam().expected);
}

// Blanks come off the ends first and one matching pair of quotes after that: " \t URL \t=  a b \t"
// gives "a b", while "\" a b \"" gives " a b " with its blanks kept. A key must match in full, so
// URLX, "URL X" and a bare URL line are passed over before URL=a is taken. The search ends at the
// next header, even one that repeats the section's name, so URL=b under a second [SETTINGS] is not
// seen.
INSTANTIATE_TEST_SUITE_P(
    PrivateProfile, ReadValue,
    ::testing::Values(
        ReadCase{"Plain", "[Settings]\r\nURL=http://a\r\n", "URL", "http://a"},
        ReadCase{"SectionAndKeyIgnoreCase", "[sETTINGS]\r\nSitemap=/s.xml\r\n", "sitemap", "/s.xml"},
        ReadCase{"BlanksAroundKeyAndValue", "[Settings]\r\n \t URL \t=  a b \t\r\n", "URL", "a b"},
        ReadCase{"BlanksBeforeHeader", "  [Settings]\r\nURL=a\r\n", "URL", "a"},
        ReadCase{"TextAfterHeader", "[Settings] ; main\r\nURL=a\r\n", "URL", "a"},
        ReadCase{"LfOnlyLines", "[Settings]\nURL=a\nFOLDER=b\n", "FOLDER", "b"},
        ReadCase{"LastLineWithoutLineEnd", "[Settings]\r\nURL=a", "URL", "a"},
        ReadCase{"EqualsSignInValue", "[Settings]\r\nURL=a=b\r\n", "URL", "a=b"},
        ReadCase{"NamesThatOnlyStartWithTheKey", "[Settings]\r\nURLX=b\r\nURL X=c\r\nURL\r\nURL=a\r\n", "URL", "a"},
        ReadCase{"EmptyValueIsNotTheDefault", "[Settings]\r\nURL=\r\n", "URL", ""},
        ReadCase{"MissingKey", "[Settings]\r\nURL=a\r\n", "FOLDER", kDefault},
        ReadCase{"MissingSection", "[Other]\r\nURL=a\r\n", "URL", kDefault},
        ReadCase{"KeyOfTheNextSection", "[Settings]\r\nA=1\r\n[Other]\r\nURL=a\r\n", "URL", kDefault},
        ReadCase{"KeyBeforeAnySection", "URL=a\r\n[Settings]\r\n", "URL", kDefault},
        ReadCase{"FirstOfDuplicateKeys", "[Settings]\r\nURL=first\r\nurl=second\r\n", "URL", "first"},
        ReadCase{"OnlyFirstOfDuplicateSections", "[Settings]\r\nA=1\r\n[SETTINGS]\r\nURL=b\r\n", "URL", kDefault},
        ReadCase{"ByteOrderMarkSkipped", "\xEF\xBB\xBF[Settings]\r\nURL=a\r\n", "URL", "a"},
        ReadCase{"LineWithoutEqualsIsNoKey", "[Settings]\r\nURL\r\n", "URL", kDefault},
        ReadCase{"CommentIsNoKey", "[Settings]\r\n  ;URL=a\r\n", "URL", kDefault},
        ReadCase{"SemicolonInValueKept", "[Settings]\r\nURL=a ;b\r\n", "URL", "a ;b"},
        ReadCase{"DoubleQuotesRemoved", "[Settings]\r\nURL=\" a b \"\r\n", "URL", " a b "},
        ReadCase{"SingleQuotesRemoved", "[Settings]\r\nURL='a'\r\n", "URL", "a"},
        ReadCase{"OnlyOnePairOfQuotesRemoved", "[Settings]\r\nURL=\"\"a\"\"\r\n", "URL", "\"a\""},
        ReadCase{"UnmatchedQuotesKept", "[Settings]\r\nURL=\"a'\r\n", "URL", "\"a'"},
        ReadCase{"LoneQuoteKept", "[Settings]\r\nURL=\"\r\n", "URL", "\""},
        ReadCase{"InnerQuotesKept", "[Settings]\r\nURL=a \"b\"\r\n", "URL", "a \"b\""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Hand-edited files: read as Windows reads them, written back in their own form -----------

// The bytes of a UTF-16 file with its byte-order mark.
std::string Utf16(std::u16string_view text, bool bigEndian) {
    // The mark tells the byte order: FE FF for big-endian, FF FE for little-endian. "[" (005B)
    // then follows as 00 5B or as 5B 00.
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    // Works on UTF-16 units, not whole characters. U+1F600 goes out as its two surrogates, and the
    // lone D800 of Utf16OddBytesKept passes through unchanged, which a checked conversion would
    // not allow.
    for (const char16_t unit : text) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        // The braces build a string of exactly these two bytes, zero bytes included. With
        // parentheses the first would be taken as a repeat count.
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

struct HandEditedCase {
    const char* name;
    // A std::string because UTF-16 text holds zero bytes, at which a plain C string would end.
    std::string before;
    const char* url;     // URL as read
    const char* folder;  // FOLDER as read
    std::string after;   // the file once URL is set to "new" and Sitemap is added
};

void PrintTo(const HandEditedCase& c, std::ostream* os) {
    *os << c.name;
}

class HandEdited : public ::testing::TestWithParam<HandEditedCase> {};

// Makes two writes to one file, the first replacing a value and the second adding a key. The
// second has to read back what the first wrote, so an encoding, byte-order mark or line end
// damaged on the way shows up in the final bytes.
TEST_P(HandEdited, ReadsAndWritesBack) {
    const HandEditedCase& c = GetParam();
    TempFolder temp;
    const std::string path = temp.AddFile("p.ini", c.before);
    EXPECT_EQ(GetPrivateProfileString("Settings", "URL", kDefault, path), c.url);
    EXPECT_EQ(GetPrivateProfileString("Settings", "FOLDER", kDefault, path), c.folder);

    ASSERT_TRUE(WritePrivateProfileString("Settings", "URL", "new", path));
    ASSERT_TRUE(WritePrivateProfileString("Settings", "Sitemap", "/s.xml", path));
    // Compared as raw bytes, so each line end and the byte-order mark count.
    EXPECT_EQ(ReadWholeFile(path), c.after);
    EXPECT_EQ(GetPrivateProfileString("Settings", "URL", kDefault, path), "new");
    // FOLDER lies next to the changed line and must come through both writes untouched.
    EXPECT_EQ(GetPrivateProfileString("Settings", "FOLDER", kDefault, path), c.folder);
    // Asked for in lower case although written as "Sitemap": the new key is matched without regard
    // to case, like the old ones.
    EXPECT_EQ(GetPrivateProfileString("Settings", "sitemap", kDefault, path), "/s.xml");
}

// A replaced line keeps its own line end, while an added line ends in CR LF whatever the file
// uses. In CrOnlyLines, URL=new still ends in CR but Sitemap=/s.xml ends in CR LF. When the last
// line has no end, as in CrOnlyUnterminated, CR LF is put after FOLDER=/srv first, or the new key
// would become part of that value. Values from UTF-16 files are returned as UTF-8, so U+00E9 reads
// as C3 A9.
INSTANTIATE_TEST_SUITE_P(
    PrivateProfile, HandEdited,
    ::testing::Values(
        HandEditedCase{"BlanksInsideBrackets", "[ Settings ]\r\nURL=http://a\r\nFOLDER=/srv\r\n", "http://a", "/srv",
                       "[ Settings ]\r\nURL=new\r\nFOLDER=/srv\r\nSitemap=/s.xml\r\n"},
        HandEditedCase{"BlankAndTabInsideBrackets", "; site\r\n[Settings \t]\r\nURL=http://a\r\nFOLDER=/srv",
                       "http://a", "/srv", "; site\r\n[Settings \t]\r\nURL=new\r\nFOLDER=/srv\r\nSitemap=/s.xml\r\n"},
        HandEditedCase{"CrOnlyLines", "[Settings]\rURL=http://a\rFOLDER=/srv\r[Other]\rX=1\r", "http://a", "/srv",
                       "[Settings]\rURL=new\rFOLDER=/srv\rSitemap=/s.xml\r\n[Other]\rX=1\r"},
        HandEditedCase{"CrOnlyUnterminated", "[Settings]\rURL=http://a\rFOLDER=/srv", "http://a", "/srv",
                       "[Settings]\rURL=new\rFOLDER=/srv\r\nSitemap=/s.xml\r\n"},
        HandEditedCase{"LoneCrInCrLfFile", "[Settings]\r\nURL=http://a\rFOLDER=/srv\r\n", "http://a", "/srv",
                       "[Settings]\r\nURL=new\rFOLDER=/srv\r\nSitemap=/s.xml\r\n"},
        HandEditedCase{"Utf8ByteOrderMark", "\xEF\xBB\xBF[Settings]\nURL=http://a\nFOLDER=/caf\xC3\xA9\n", "http://a",
                       "/caf\xC3\xA9", "\xEF\xBB\xBF[Settings]\nURL=new\nFOLDER=/caf\xC3\xA9\nSitemap=/s.xml\r\n"},
        HandEditedCase{"Utf16LittleEndian",
                       Utf16(u"[Settings]\r\nURL=http://a\r\nFOLDER=/caf\u00E9\U0001F600\r\n", false), "http://a",
                       "/caf\xC3\xA9\xF0\x9F\x98\x80",
                       Utf16(u"[Settings]\r\nURL=new\r\nFOLDER=/caf\u00E9\U0001F600\r\nSitemap=/s.xml\r\n", false)},
        HandEditedCase{"Utf16BigEndian", Utf16(u"; \u00E9t\u00E9\n[ settings ]\nURL=http://a\nFOLDER=/srv\n", true),
                       "http://a", "/srv",
                       Utf16(u"; \u00E9t\u00E9\n[ settings ]\nURL=new\nFOLDER=/srv\nSitemap=/s.xml\r\n", true)},
        // A lone surrogate and an odd last byte are no text, but they are the file's and stay.
        HandEditedCase{"Utf16OddBytesKept", Utf16(u"; half \xD800 pair\r\n[Settings]\r\nURL=http://a\r\n", false) + "X",
                       "http://a", kDefault,
                       Utf16(u"; half \xD800 pair\r\n[Settings]\r\nURL=new\r\nSitemap=/s.xml\r\n", false) + "X"},
        HandEditedCase{"Utf16ByteOrderMarkOnly", Utf16(u"", false), kDefault, kDefault,
                       Utf16(u"[Settings]\r\nURL=new\r\nSitemap=/s.xml\r\n", false)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PrivateProfile, MissingOrIrregularFileGivesTheDefaultWithoutTrailingBlanks) {
    TempFolder temp;
    // With no file to supply a value the default is returned, but its trailing blanks are taken
    // off. The blank inside it stays.
    EXPECT_EQ(GetPrivateProfileString("Settings", "URL", "x y  ", temp / "missing.ini"), "x y");
    EXPECT_EQ(GetPrivateProfileString("Settings", "URL", "", temp / "missing.ini"), "");
    // Neither a folder nor a pipe is read (a pipe would block until someone writes to it).
    EXPECT_EQ(GetPrivateProfileString("Settings", "URL", kDefault, temp.Path()), kDefault);
    ASSERT_EQ(::mkfifo((temp / "pipe.ini").c_str(), 0644), 0);
    EXPECT_EQ(GetPrivateProfileString("Settings", "URL", kDefault, temp / "pipe.ini"), kDefault);
    // Writing must refuse the pipe as well, and return at once: nobody has its other end open, so
    // a blocking open would hang the test instead of failing it.
    EXPECT_FALSE(WritePrivateProfileString("Settings", "URL", "a", temp / "pipe.ini"));
    EXPECT_EQ(GetPrivateProfileInt("Settings", "CHNGFREQ", -1, temp / "missing.ini"), -1);
}

// The limit applies to what a read returns, whether it comes from the file or is the default.
TEST(PrivateProfile, LongValueIsCutTo1023Characters) {
    TempFolder temp;
    const std::string path = temp.AddFile("p.ini", "[Settings]\r\nA=" + std::string(1500, 'x') + "\r\n");
    EXPECT_EQ(GetPrivateProfileString("Settings", "A", "", path), std::string(1023, 'x'));

    // Characters, not bytes: a letter of two bytes is never cut in half.
    std::string accents;
    for (int i = 0; i < 1500; ++i) {
        accents += "\xC3\xA9";
    }
    WriteWholeFile(path, "[Settings]\r\nA=z" + accents + "\r\n");
    const std::string read = GetPrivateProfileString("Settings", "A", "", path);
    // The 1023 characters are the "z" and 1022 accented letters of two bytes each, 2045 bytes in
    // all. Counting bytes instead would return only about half of that.
    EXPECT_EQ(read, "z" + accents.substr(0, 2 * 1022));

    // Key B is not in the file, so this is the default of 1500 characters being cut.
    EXPECT_EQ(GetPrivateProfileString("Settings", "B", std::string(1500, 'd'), path), std::string(1023, 'd'));
}

// ---- Reading integers ------------------------------------------------------------------------

struct IntCase {
    // Placed unchanged after "N=", with any blanks or quotes it has.
    const char* value;
    int expected;
};

void PrintTo(const IntCase& c, std::ostream* os) {
    *os << '"' << c.value << '"';
}

class ReadInt : public ::testing::TestWithParam<IntCase> {};

// The default is 7, so a result of 0 means a value was found that does not start with a number. An
// empty value counts as no value and gives the 7.
TEST_P(ReadInt, LeadingDecimalDigitsWithSign) {
    TempFolder temp;
    const std::string path = temp.AddFile("p.ini", std::string("[Settings]\r\nN=") + GetParam().value + "\r\n");
    EXPECT_EQ(GetPrivateProfileInt("Settings", "n", 7, path), GetParam().expected) << "value: " << GetParam().value;
}

// Reading stops at the first character that is not a digit: "12abc" gives 12, "1.9" gives 1 and
// "0x1A" gives 0, since only the "0" is taken. A sign must stand directly before the digits, so "-
// 5" gives 0. In 32 bits 4294967295, which is 2^32 - 1, becomes -1, and 2147483648, which is 2^31,
// becomes INT_MIN.
INSTANTIATE_TEST_SUITE_P(PrivateProfile, ReadInt,
                         ::testing::Values(IntCase{"5", 5}, IntCase{"-1", -1}, IntCase{"+3", 3}, IntCase{"007", 7},
                                           IntCase{" 23 ", 23}, IntCase{"12abc", 12}, IntCase{"1.9", 1},
                                           IntCase{"abc", 0}, IntCase{"-", 0}, IntCase{"- 5", 0}, IntCase{"0x1A", 0},
                                           IntCase{"\"42\"", 42}, IntCase{"", 7},
                                           // Too large numbers wrap around in 32 bits, as on Windows.
                                           IntCase{"4294967295", -1}, IntCase{"2147483648", INT_MIN}));

TEST(PrivateProfile, MissingIntegerKeyGivesTheDefault) {
    TempFolder temp;
    const std::string path = temp.AddFile("p.ini", "[Settings]\r\nPRIORITY=4\r\n");
    // Once for a missing key in a section that exists, and below for an existing key name in a
    // section that does not.
    EXPECT_EQ(GetPrivateProfileInt("Settings", "CHNGFREQ", -1, path), -1);
    EXPECT_EQ(GetPrivateProfileInt("Other", "PRIORITY", -1, path), -1);
}

// ---- Writing: file bytes before and after ----------------------------------------------------

struct WriteCase {
    const char* name;
    // Kept apart from an empty text because the two start differently: with nullopt the write has
    // to create the file, with "" it finds one of no length.
    std::optional<std::string_view> before;  // nullopt: no file yet
    const char* section;
    const char* key;
    const char* value;
    std::string_view after;
};

void PrintTo(const WriteCase& c, std::ostream* os) {
    *os << c.name;
}

class WriteValue : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WriteValue, FileBytes) {
    const WriteCase& c = GetParam();
    TempFolder temp;
    const std::string path = temp / "p.ini";
    // The folder is new for each case, so without this step there is no p.ini when the write
    // begins.
    if (c.before) {
        WriteWholeFile(path, *c.before);
    }
    ASSERT_TRUE(WritePrivateProfileString(c.section, c.key, c.value, path));
    EXPECT_EQ(ReadWholeFile(path), c.after);
    // Reading back through the same section and key shows that the reader finds what the writer
    // placed. For EmptiesValue it must give "", not the default.
    EXPECT_EQ(GetPrivateProfileString(c.section, c.key, kDefault, path), c.value);
    EXPECT_EQ(NamesIn(temp.Path()), std::vector<std::string>{"p.ini"});  // no temporary file left
}

// Replacing touches only the value and the blanks after it: " folder = old  " becomes " folder =
// new". A new key goes behind the section's last key, not at its end, so in
// AppendsAfterLastKeyOfSection URL=a follows A=1 and the blank line and comment stay in front of
// [Other]. A commented-out key is no key: ";URL=old" is left alone and the new line goes directly
// after the header. A missing section is added at the end of the file.
INSTANTIATE_TEST_SUITE_P(
    PrivateProfile, WriteValue,
    ::testing::Values(
        WriteCase{"NewFile", std::nullopt, "Settings", "URL", "a", "[Settings]\r\nURL=a\r\n"},
        WriteCase{"EmptyFile", "", "Settings", "URL", "a", "[Settings]\r\nURL=a\r\n"},
        WriteCase{"ReplacesInPlace", "[Settings]\r\nA=1\r\nURL=old\r\nB=2\r\n", "Settings", "URL", "new",
                  "[Settings]\r\nA=1\r\nURL=new\r\nB=2\r\n"},
        WriteCase{"KeepsSpellingAndBlanksBeforeValue", "[SETTINGS]\r\n folder = old  \r\n", "Settings", "FOLDER", "new",
                  "[SETTINGS]\r\n folder = new\r\n"},
        WriteCase{"KeepsLfLineEnds", "[Settings]\nURL=old\nB=2\n", "Settings", "URL", "new",
                  "[Settings]\nURL=new\nB=2\n"},
        WriteCase{"ReplacesOnUnterminatedLastLine", "[Settings]\r\nURL=old", "Settings", "URL", "new",
                  "[Settings]\r\nURL=new"},
        WriteCase{"ReplacesQuotedValueWhole", "[Settings]\r\nURL='old'\r\n", "Settings", "URL", "new",
                  "[Settings]\r\nURL=new\r\n"},
        WriteCase{"EmptiesValue", "[Settings]\r\nURL=old\r\n", "Settings", "URL", "", "[Settings]\r\nURL=\r\n"},
        WriteCase{"ReplacesFirstOfDuplicateKeys", "[Settings]\r\nURL=1\r\nURL=2\r\n", "Settings", "URL", "new",
                  "[Settings]\r\nURL=new\r\nURL=2\r\n"},
        WriteCase{"AppendsAfterLastKeyOfSection", "[Settings]\r\nA=1\r\n\r\n; next site\r\n[Other]\r\nB=2\r\n",
                  "Settings", "URL", "a", "[Settings]\r\nA=1\r\nURL=a\r\n\r\n; next site\r\n[Other]\r\nB=2\r\n"},
        WriteCase{"AppendsAfterHeaderOfEmptySection", "[Settings]\r\n[Other]\r\n", "Settings", "URL", "a",
                  "[Settings]\r\nURL=a\r\n[Other]\r\n"},
        WriteCase{"AppendsCrLfLineToLfFile", "[Settings]\nA=1\n", "Settings", "URL", "a", "[Settings]\nA=1\nURL=a\r\n"},
        WriteCase{"EndsUnterminatedLineBeforeAppending", "[Settings]\r\nA=1", "Settings", "URL", "a",
                  "[Settings]\r\nA=1\r\nURL=a\r\n"},
        WriteCase{"CommentedKeyStays", "[Settings]\r\n;URL=old\r\n", "Settings", "URL", "a",
                  "[Settings]\r\nURL=a\r\n;URL=old\r\n"},
        WriteCase{"AddsToFirstOfDuplicateSections", "[Settings]\r\nA=1\r\n[Settings]\r\nURL=2\r\n", "Settings", "URL",
                  "a", "[Settings]\r\nA=1\r\nURL=a\r\n[Settings]\r\nURL=2\r\n"},
        WriteCase{"CreatesSectionAtEnd", "URL=old\r\n[Other]\r\nB=2\r\n", "Settings", "URL", "a",
                  "URL=old\r\n[Other]\r\nB=2\r\n[Settings]\r\nURL=a\r\n"},
        WriteCase{"CreatesSectionAfterUnterminatedLine", "[Other]\r\nB=2", "Settings", "URL", "a",
                  "[Other]\r\nB=2\r\n[Settings]\r\nURL=a\r\n"},
        WriteCase{"KeepsByteOrderMark", "\xEF\xBB\xBF[Settings]\r\nURL=old\r\n", "Settings", "URL", "new",
                  "\xEF\xBB\xBF[Settings]\r\nURL=new\r\n"},
        WriteCase{"ByteOrderMarkOnly", "\xEF\xBB\xBF", "Settings", "URL", "a", "\xEF\xBB\xBF[Settings]\r\nURL=a\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PrivateProfile, LongValueIsWrittenWhole) {
    TempFolder temp;
    const std::string path = temp / "p.ini";
    const std::string value(1500, 'v');
    ASSERT_TRUE(WritePrivateProfileString("Settings", "A", value, path));
    // Checked in the file itself, since reading the value back would return only its first 1023
    // characters.
    EXPECT_EQ(ReadWholeFile(path), "[Settings]\r\nA=" + value + "\r\n");
}

TEST(PrivateProfile, WriteKeepsPermissionsAndLinks) {
    TempFolder temp;
    // Fixes the mask so that the mode of a new file can be predicted: 0666 without 022 is 0644.
    // The mask belongs to the whole process, so the old one is put back for the tests that follow.
    const mode_t oldMask = ::umask(022);
    const std::string fresh = temp / "fresh.ini";
    ASSERT_TRUE(WritePrivateProfileString("Settings", "URL", "a", fresh));
    EXPECT_EQ(fs::status(fresh).permissions(), fs::perms(0644));

    const std::string kept = temp.AddFile("kept.ini", "[Settings]\r\n");
    // Differs from the 0644 a new file would get here, so a write that replaced the file without
    // carrying its mode over would be noticed.
    fs::permissions(kept, fs::perms(0640));
    ASSERT_TRUE(WritePrivateProfileString("Settings", "URL", "a", kept));
    EXPECT_EQ(fs::status(kept).permissions(), fs::perms(0640));
    ::umask(oldMask);

    // A profile reached through a link is changed where it lies.
    const std::string target = temp.AddFile("elsewhere/real.ini", "[Settings]\r\nURL=old\r\n");
    const std::string link = temp / "link.ini";
    fs::create_symlink(target, link);
    ASSERT_TRUE(WritePrivateProfileString("Settings", "URL", "new", link));
    // The link must still be a link. Renaming a new file onto the link's own path would turn it
    // into a regular file and leave the target with the old text.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadWholeFile(target), "[Settings]\r\nURL=new\r\n");
}

// ---- Failures ---------------------------------------------------------------------------------

TEST(PrivateProfile, BadArgumentsAndPathsWriteNothing) {
    TempFolder temp;
    const std::string path = temp / "p.ini";
    EXPECT_FALSE(WritePrivateProfileString("", "URL", "a", path));
    EXPECT_FALSE(WritePrivateProfileString("Settings", "", "a", path));
    // The explicit length of 6 keeps the zero byte inside the path. Taken as a C string it would
    // end there and name a file "p".
    EXPECT_FALSE(WritePrivateProfileString("Settings", "URL", "a", std::string("p\0.ini", 6)));
    EXPECT_FALSE(WritePrivateProfileString("Settings", "URL", "a", temp / "missing/p.ini"));
    EXPECT_FALSE(WritePrivateProfileString("Settings", "URL", "a", temp.Path()));
    EXPECT_FALSE(WritePrivateProfileString("Settings", "URL", "a", temp.Path() + "/"));
    // Also shows that the "missing" folder was not created to make room for the profile.
    EXPECT_TRUE(NamesIn(temp.Path()).empty());
}

TEST(PrivateProfile, LineBreakInAValueOrNameIsRefused) {
    TempFolder temp;
    const std::string path = temp.AddFile("p.ini", "[Settings]\r\nURL=old\r\n");
    // CR LF, LF and CR each count as a break, also when the value is nothing else. Written as it
    // stands, the first value would add a FOLDER line of its own to the profile.
    for (const char* value : {"a\r\nFOLDER=/etc", "a\nb", "a\rb", "\n"}) {
        EXPECT_FALSE(WritePrivateProfileString("Settings", "URL", value, path));
        // URL exists and EXCLUDEFILES does not, so the refusal is checked both for replacing a
        // value and for adding a key.
        EXPECT_FALSE(WritePrivateProfileString("Settings", "EXCLUDEFILES", value, path));
    }
    EXPECT_FALSE(WritePrivateProfileString("Settings", "A\nB", "a", path));
    EXPECT_FALSE(WritePrivateProfileString("Settings\r\n[Other]", "URL", "a", path));
    EXPECT_EQ(ReadWholeFile(path), "[Settings]\r\nURL=old\r\n");

    // The same rule one level down: SetString reports 0 and the text held in memory keeps the old
    // value, so a later save could not carry the break into the file.
    platform::ProfileFile file(path);
    ASSERT_EQ(file.Read(), 1);
    EXPECT_EQ(file.SetString("Settings", "URL", "a\nb"), 0);
    EXPECT_EQ(file.GetString("Settings", "URL", ""), "old");
}

// Serves both as the starting text and as the text expected after a failed write.
constexpr std::string_view kOldProfile = "[Settings]\r\nURL=old\r\n";

// Gives 1 when the write succeeded and 0 when it was refused, as a plain function of the path so
// that RunWithoutPrivileges can be given it.
int WriteNewUrl(const std::string& path) {
    return WritePrivateProfileString("Settings", "URL", "new", path) ? 1 : 0;
}

struct ProtectedCase {
    const char* name;
    fs::perms folder;
    fs::perms file;
};

void PrintTo(const ProtectedCase& c, std::ostream* os) {
    *os << c.name;
}

class ProtectedProfile : public ::testing::TestWithParam<ProtectedCase> {};

// Each case is run by a user whom the permissions bind ("nobody" when the tests run as root).
TEST_P(ProtectedProfile, WriteFailsAndOldFileStays) {
    TempFolder temp;
    // Another user needs search permission on each folder of the path. Without it the write would
    // fail here, before it met the permissions under test.
    fs::permissions(temp.Path(), fs::perms(0755));
    const std::string folder = temp.AddFolder("settings");
    const std::string path = temp.AddFile("settings/p.ini", kOldProfile);
    fs::permissions(path, GetParam().file);
    // Set last, since a folder with mode 0555 would no longer let an ordinary user add the file.
    fs::permissions(folder, GetParam().folder);

    EXPECT_EQ(testing_support::RunWithoutPrivileges(WriteNewUrl, path), 0);
    // In the UnreadableFile case the mode 0222 gives no one read permission, so it has to change
    // before the bytes can be compared.
    fs::permissions(path, fs::perms(0644));
    EXPECT_EQ(ReadWholeFile(path), kOldProfile);
    EXPECT_EQ(NamesIn(folder), std::vector<std::string>{"p.ini"});
}

// Each case closes one way only. With ReadOnlyFile the folder is open to everyone, so putting a
// new file in place of the old one would be possible, and the write must still respect the file's
// own mode. With UnreadableFile the old keys cannot be read, so writing would lose them.
INSTANTIATE_TEST_SUITE_P(PrivateProfile, ProtectedProfile,
                         ::testing::Values(ProtectedCase{"ReadOnlyFolder", fs::perms(0555), fs::perms(0666)},
                                           ProtectedCase{"ReadOnlyFile", fs::perms(0777), fs::perms(0444)},
                                           ProtectedCase{"UnreadableFile", fs::perms(0777), fs::perms(0222)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PrivateProfile, FailedWriteLeavesOldFileWhole) {
    TempFolder temp;
    const std::string path = temp.AddFile("p.ini", kOldProfile);

    // A file size limit makes the write of the new text fail part way, as a full disk would.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The limit and the ignored signal stay within this child. It leaves through _exit, which
    // skips the exit handlers and destructors it inherited from the test, and its status is 1 if
    // the write claimed success and 0 if it reported failure.
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // In bytes: the old profile has 21 and fits, the new text needs 1018 and does not. With
        // SIGXFSZ ignored, passing the limit makes the write call fail instead of ending the
        // process.
        const rlimit limit{64, 64};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(WritePrivateProfileString("Settings", "URL", std::string(1000, 'n'), path) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // False if a signal ended the child, in which case the exit status below would mean nothing.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadWholeFile(path), kOldProfile);
    EXPECT_EQ(NamesIn(temp.Path()), std::vector<std::string>{"p.ini"});
}

// Two programs saving different keys of one profile at the same time: every key each of them
// wrote is there at the end, none undone by the other's read-modify-write.
TEST(PrivateProfile, TwoWritersLoseNoUpdate) {
    TempFolder temp;
    const std::string path = temp.AddFile("p.ini", "[Settings]\r\nURL=a\r\n");
    constexpr int kWrites = 100;
    std::vector<pid_t> writers;
    for (const char* name : {"A", "B"}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Collects the result of all the writes. The write stands before "&& ok" below so that
            // it still runs after an earlier one has failed.
            bool ok = true;
            for (int i = 0; i < kWrites; ++i) {
                ok = WritePrivateProfileString("Settings", name + std::to_string(i), std::to_string(i), path) && ok;
            }
            ::_exit(ok ? 0 : 1);
        }
        // Reached by the parent alone, because the child has left through _exit. Otherwise the
        // first child would go on to start a writer itself.
        writers.push_back(child);
    }
    // Waiting begins only after both writers are started. Waiting inside the first loop would run
    // them one after the other, and their updates would never overlap.
    for (const pid_t writer : writers) {
        int status = 0;
        ASSERT_EQ(::waitpid(writer, &status, 0), writer);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    platform::ProfileFile file(path);
    ASSERT_EQ(file.Read(), 1);
    int lost = 0;
    for (const char* name : {"A", "B"}) {
        for (int i = 0; i < kWrites; ++i) {
            // Key A7 must hold 7, and so on. The default -1 equals no i, so a missing key counts
            // as lost just like a wrong number.
            lost += file.GetInt("Settings", name + std::to_string(i), -1) == i ? 0 : 1;
        }
    }
    // One total for the 200 keys gives a single failure with the number lost, not a message for
    // each key.
    EXPECT_EQ(lost, 0);
    // Neither writer sets this key, so it shows that the text both started from also survived.
    EXPECT_EQ(file.GetString("Settings", "URL", ""), "a");
    EXPECT_EQ(NamesIn(temp.Path()), std::vector<std::string>{"p.ini"});
}

}  // namespace
