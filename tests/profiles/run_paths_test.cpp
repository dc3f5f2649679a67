// The paths a run takes from the program's folders when the user named none.
#include <gtest/gtest.h>

#include "profiles/program_folders.h"
#include "profiles/run_paths.h"
#include "sitemap/sitemap_generator.h"
#include "support/temp_folder.h"

namespace {

using testing_support::ReadWholeFile;
using testing_support::TempFolder;

class RunPathsTest : public ::testing::Test {
protected:
    RunPathsTest() { profiles::ForgetProgramFolderPaths(); }
    ~RunPathsTest() override { profiles::ForgetProgramFolderPaths(); }

    sitemap::SitemapSettings SettingsFor(const std::string& folder) const {
        sitemap::SitemapSettings settings;
        settings.websiteUrl = "http://www.example.org/";
        settings.localFolder = folder + "/";
        return settings;
    }

    TempFolder appData;
    TempFolder site;
    testing_support::ScopedEnvironment dataHome{"XDG_DATA_HOME", appData.Path()};
    std::string product = appData / "Tessaly/Vorlane/";
};

TEST_F(RunPathsTest, EmptySitemapPathWritesIntoTheProductFolder) {
    site.AddFile("news/2012/a.html");
    auto settings = SettingsFor(site.Path());
    // No step here makes the product folder itself, so the write succeeding further down also
    // shows that the folder was made along the way.
    profiles::AddProgramPaths(settings);
    EXPECT_EQ(settings.sitemapPath, product + "sitemap.xml");
    sitemap::SitemapGenerator generator;
    EXPECT_EQ(generator.Generate(settings), 1);
    EXPECT_EQ(generator.Result().outputPath, product + "sitemap.xml");
    EXPECT_EQ(ReadWholeFile(product + "sitemap.xml"),
              ReadWholeFile(std::string(VORLANE_FIXTURE_DIR) + "/sitemap/chain_no_options.xml"));
}

TEST_F(RunPathsTest, NamedPathsAndStandardOutputAreKeptAndTheProductFolderIsLeftAlone) {
    auto settings = SettingsFor(site.Path());
    settings.sitemapPath = site / "sitemap.xml";
    settings.output.lastmodFromContent = true;
    settings.output.contentDatesPath = site / "dates.sqlite";
    profiles::AddProgramPaths(settings);
    EXPECT_EQ(settings.sitemapPath, site / "sitemap.xml");
    EXPECT_EQ(sitemap::ContentDatesPathOf(settings.output), site / "dates.sqlite");
    // A named record gets no earlier place to go with it, unlike the program's own record in the
    // test below.
    EXPECT_TRUE(settings.output.earlierContentDatesPath.empty());

    auto toStandardOutput = SettingsFor(site.Path());
    profiles::AddProgramPaths(toStandardOutput, true);
    EXPECT_TRUE(toStandardOutput.sitemapPath.empty());
    // Asking for the product folder's path creates the folder, so its absence shows that neither
    // call asked: one had its paths named, the other needs none for standard output.
    EXPECT_FALSE(profiles::PathExists(product));
}

TEST_F(RunPathsTest, DatesFromContentGetTheWebsitesOwnRecordInTheProductFolder) {
    auto settings = SettingsFor(site.Path());
    settings.websiteUrl = "https://www.shop.example.co.uk/news/";
    settings.output.lastmodFromContent = true;
    profiles::AddProgramPaths(settings);
    EXPECT_EQ(sitemap::ContentDatesPathOf(settings.output), product + "shop_example_co_uk%2Fnews.dates.sqlite");
    // The earlier place is worked out from the profile's file name, where the slash still divides
    // folder and file.
    EXPECT_EQ(settings.output.earlierContentDatesPath,
              product + sitemap::MakeNestedContentDatesFileName("shop_example_co_uk/news.ini"));

    auto withoutDates = SettingsFor(site.Path());
    withoutDates.sitemapPath = site / "sitemap.xml";
    profiles::AddProgramPaths(withoutDates);
    // Dates from content are off here, so no record is assigned even though the website has an
    // address one could be named after.
    EXPECT_TRUE(withoutDates.output.ownContentDatesPath.empty());
}

}  // namespace
