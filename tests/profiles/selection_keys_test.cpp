// The keys of the options that pick what a sitemap lists: written only when set, kept up to date
// once there, read back as saved, and left alone by a save that does not know them.
#include <gtest/gtest.h>

#include <string>

#include "profiles/website_profile_values.h"
#include "support/temp_folder.h"

namespace {

using sitemap::SelectionOptions;
using testing_support::ReadWholeFile;
using testing_support::TempFolder;

profiles::WebsiteProfileValues Values() {
    profiles::WebsiteProfileValues values;
    values.url = "http://www.example.org";
    values.folder = "/srv/site";
    return values;
}

constexpr std::string_view kThirteenKeys =
    "[Settings]\r\nFOLDER=/srv/site\r\nURL=http://www.example.org\r\nPRIORITY=-1\r\nCHNGFREQ=-1\r\n"
    "TimeZone=-1\r\nEXCLUDEFILES=\r\nEXCLUDEFOLDER=\r\nSitemap=\r\nEnableCHNGFREQ=1\r\nEnableLastmodified=1\r\n"
    "EnableLastmodifiedTime=1\r\nEnablePriority=1\r\nEnableFolderName=1\r\n";

TEST(SelectionKeysTest, OptionsOffWriteNoKeyOfTheirOwn) {
    TempFolder temp;
    profiles::WebsiteProfileValues values = Values();
    values.selection = SelectionOptions();
    ASSERT_EQ(profiles::SaveWebsiteProfileValues(temp / "a.ini", values), 1);
    EXPECT_EQ(ReadWholeFile(temp / "a.ini"), kThirteenKeys);
    EXPECT_EQ(profiles::LoadWebsiteProfileValues(temp / "a.ini").selection, SelectionOptions());
}

TEST(SelectionKeysTest, SetOptionsRoundTripAndTurnedOffOnesAreSavedAsZero) {
    TempFolder temp;
    const std::string path = temp.AddFile("a.ini", "[Settings]\r\nColour=blue\r\n");
    profiles::WebsiteProfileValues values = Values();
    SelectionOptions& selection = values.selection.emplace();
    selection.indexAsFolder = true;
    selection.indexNames = "index.php,default.htm";
    selection.pagesOnly = true;
    selection.skipHidden = true;
    selection.sorted = true;
    ASSERT_EQ(profiles::SaveWebsiteProfileValues(path, values), 1);
    EXPECT_EQ(ReadWholeFile(path), "[Settings]\r\nColour=blue\r\n" + std::string(kThirteenKeys.substr(12)) +
                                       "IndexAsFolder=1\r\nIndexNames=index.php,default.htm\r\nPagesOnly=1\r\n"
                                       "PageTypes=.html,.htm,.xhtml,.shtml,.pdf\r\nSkipHidden=1\r\nSorted=1\r\n");
    EXPECT_EQ(profiles::LoadWebsiteProfileValues(path).selection, selection);

    // Off again: the keys that are there say so; the others stay away; the lists stay.
    selection.indexAsFolder = selection.pagesOnly = selection.skipHidden = selection.sorted = false;
    selection.honourRobots = true;
    ASSERT_EQ(profiles::SaveWebsiteProfileValues(path, values), 1);
    const std::string saved = ReadWholeFile(path);
    EXPECT_NE(saved.find("IndexAsFolder=0\r\nIndexNames=index.php,default.htm\r\nPagesOnly=0\r\n"
                         "PageTypes=.html,.htm,.xhtml,.shtml,.pdf\r\nSkipHidden=0\r\nSorted=0\r\nHonourRobots=1\r\n"),
              std::string::npos)
        << saved;
    EXPECT_EQ(saved.find("SkipNoindex"), std::string::npos);
    EXPECT_EQ(profiles::LoadWebsiteProfileValues(path).selection, selection);
}

// The options of error pages, ASCII locations, clean URLs, alternates and images: keys of their
// own, the same rules.
TEST(SelectionKeysTest, TheLaterOptionsRoundTripTheirOwnKeys) {
    TempFolder temp;
    profiles::WebsiteProfileValues values = Values();
    SelectionOptions& selection = values.selection.emplace();
    selection.skipErrorPages = selection.asciiLocations = selection.cleanUrls = true;
    selection.alternates = selection.images = true;
    ASSERT_EQ(profiles::SaveWebsiteProfileValues(temp / "a.ini", values), 1);
    EXPECT_EQ(ReadWholeFile(temp / "a.ini"),
              std::string(kThirteenKeys) +
                  "SkipErrorPages=1\r\nAsciiLocations=1\r\nCleanUrls=1\r\nAlternates=1\r\nImages=1\r\n");
    EXPECT_EQ(profiles::LoadWebsiteProfileValues(temp / "a.ini").selection, selection);
    selection.asciiLocations = selection.images = false;
    ASSERT_EQ(profiles::SaveWebsiteProfileValues(temp / "a.ini", values), 1);
    EXPECT_EQ(ReadWholeFile(temp / "a.ini"),
              std::string(kThirteenKeys) +
                  "SkipErrorPages=1\r\nAsciiLocations=0\r\nCleanUrls=1\r\nAlternates=1\r\nImages=0\r\n");
    EXPECT_EQ(profiles::LoadWebsiteProfileValues(temp / "a.ini").selection, selection);
}

// A list changed while its option is off is kept all the same.
TEST(SelectionKeysTest, AListThatIsNotTheDefaultIsSavedWithItsOptionOff) {
    TempFolder temp;
    profiles::WebsiteProfileValues values = Values();
    values.selection.emplace().pageTypes = ".html";
    ASSERT_EQ(profiles::SaveWebsiteProfileValues(temp / "a.ini", values), 1);
    EXPECT_EQ(ReadWholeFile(temp / "a.ini"), std::string(kThirteenKeys) + "PageTypes=.html\r\n");
    EXPECT_EQ(profiles::LoadWebsiteProfileValues(temp / "a.ini").selection, values.selection);
}

// A caller that leaves the options unset (no selection) does not touch their keys; hand-typed
// values are read as the other flags are: only 1 is on, an empty list is the default.
TEST(SelectionKeysTest, ASaveWithoutTheOptionsLeavesTheirKeysAlone) {
    TempFolder temp;
    const std::string keys =
        "SkipHidden=1\r\nSorted=yes\r\nPageTypes=\r\nIndexNames= home.html \r\nIndexAsFolder=1\r\n";
    const std::string path = temp.AddFile("a.ini", "[Settings]\r\n" + keys);
    ASSERT_EQ(profiles::SaveWebsiteProfileValues(path, Values()), 1);
    EXPECT_EQ(ReadWholeFile(path), "[Settings]\r\n" + keys + std::string(kThirteenKeys.substr(12)));

    SelectionOptions expected;
    expected.skipHidden = true;
    expected.indexAsFolder = true;
    expected.indexNames = "home.html";
    EXPECT_EQ(profiles::LoadWebsiteProfileValues(path).selection, expected);
}

}  // namespace
