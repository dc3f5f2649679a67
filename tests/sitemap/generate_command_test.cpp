// The rules that fill the settings of a run from the values of the form.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "sitemap/generate_command.h"
#include "sitemap/option_lists.h"

namespace {

using sitemap::ComposeSitemapSettings;
using sitemap::GenerateInput;

std::tm ClockAt(int hour, int minute, int second) {
    std::tm now{};
    now.tm_hour = hour;
    now.tm_min = minute;
    now.tm_sec = second;
    return now;
}

GenerateInput CompleteInput() {
    GenerateInput input;
    input.localFolder = "/srv/site";
    input.websiteUrl = "http://www.example.org";
    input.date = "2012-05-17";
    input.pickerTime = "09:30:00";
    input.timeZone = "UTC-05:00";
    input.priority = "0.5";
    input.changefreq = "daily";
    return input;
}

TEST(GenerateCommand, CompletesFolderAndAddressOnce) {
    GenerateInput input = CompleteInput();
    auto composed = ComposeSitemapSettings(input, ClockAt(0, 0, 0));
    EXPECT_EQ(composed.settings.localFolder, "/srv/site/");
    EXPECT_EQ(composed.settings.websiteUrl, "http://www.example.org/");
    EXPECT_TRUE(composed.warnings.empty());

    input.localFolder = "/srv/site/";
    input.websiteUrl = " http://www.example.org/ ";  // blanks are never trimmed
    composed = ComposeSitemapSettings(input, ClockAt(0, 0, 0));
    EXPECT_EQ(composed.settings.localFolder, "/srv/site/");
    EXPECT_EQ(composed.settings.websiteUrl, " http://www.example.org/ /");
}

TEST(GenerateCommand, WarnsAboutEmptyFolderThenEmptyAddressAndGoesOn) {
    GenerateInput input = CompleteInput();
    input.localFolder.clear();
    input.websiteUrl.clear();
    const auto composed = ComposeSitemapSettings(input, ClockAt(0, 0, 0));
    EXPECT_EQ(composed.warnings, (std::vector<std::string_view>{"Please select the local folder path of the website",
                                                                "Please enter the website address"}));
    EXPECT_EQ(composed.settings.localFolder, "");
    EXPECT_EQ(composed.settings.websiteUrl, "");
}

struct LastmodCase {
    bool date;
    bool time;
    bool pickerEnabled;
    std::string zone;
    std::string lastmod;
};

void PrintTo(const LastmodCase& c, std::ostream* os) {
    *os << "date " << c.date << " time " << c.time << " picker " << c.pickerEnabled << " zone " << c.zone;
}

class LastmodTest : public ::testing::TestWithParam<LastmodCase> {};

TEST_P(LastmodTest, ComposesTheOneLastmodText) {
    GenerateInput input = CompleteInput();
    input.dateChecked = GetParam().date;
    input.timeChecked = GetParam().time;
    input.timePickerEnabled = GetParam().pickerEnabled;
    input.timeZone = GetParam().zone;
    EXPECT_EQ(ComposeSitemapSettings(input, ClockAt(14, 3, 9)).settings.lastmod, GetParam().lastmod);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LastmodTest,
    ::testing::Values(LastmodCase{false, true, true, "UTC-05:00", ""},  // time alone gives nothing
                      LastmodCase{true, false, true, "UTC-05:00", "2012-05-17"},
                      LastmodCase{true, true, true, "UTC-05:00", "2012-05-17T09:30:00-05:00"},
                      // The system clock's time goes with the system's offset, whatever the list shows.
                      LastmodCase{true, true, false, "UTC+05:30", "2012-05-17T14:03:09+00:00"},
                      LastmodCase{true, true, true, "UTC+00:00", "2012-05-17T09:30:00+00:00"},
                      LastmodCase{true, true, true, "", "2012-05-17T09:30:00"}));  // no zone selected

// "Use System Time" in a zone of the system: the clock's local time with the offset that holds
// at that moment, daylight saving included, whatever the time-zone list shows.
struct ZoneCase {
    const char* zone;
    std::time_t utc;
    const char* date;  // the picker's date, as the local day
    const char* lastmod;
    int listIndex;  // the entry of the list for that offset
};

const ZoneCase kZoneCases[] = {
    {"America/New_York", 1797533433, "2026-12-17", "2026-12-17T13:50:33-05:00", 8},  // 18:50:33Z
    {"Asia/Kolkata", 1797533433, "2026-12-18", "2026-12-18T00:20:33+05:30", 23},
    {"UTC", 1797533433, "2026-12-17", "2026-12-17T18:50:33+00:00", 15},
    // New York's spring change day: 02:00 EST becomes 03:00 EDT at 07:00Z.
    {"America/New_York", 1772953199, "2026-03-08", "2026-03-08T01:59:59-05:00", 8},
    {"America/New_York", 1772953200, "2026-03-08", "2026-03-08T03:00:00-04:00", 10},
    // And back in autumn: the hour 01:00 comes twice, with two offsets.
    {"America/New_York", 1793512799, "2026-11-01", "2026-11-01T01:59:59-04:00", 10},
    {"America/New_York", 1793512800, "2026-11-01", "2026-11-01T01:00:00-05:00", 8},
};

TEST(GenerateCommand, SystemTimeCarriesTheSystemOffsetOfThatMoment) {
    const char* oldZone = std::getenv("TZ");
    const std::string kept = oldZone != nullptr ? oldZone : "";
    for (const ZoneCase& c : kZoneCases) {
        ::setenv("TZ", c.zone, 1);
        ::tzset();
        std::tm local{};
        ::localtime_r(&c.utc, &local);
        GenerateInput input = CompleteInput();
        input.dateChecked = input.timeChecked = true;
        input.timePickerEnabled = false;
        input.timeZone = "UTC+09:00";  // what the list shows plays no part
        input.date = c.date;
        EXPECT_EQ(ComposeSitemapSettings(input, local).settings.lastmod, c.lastmod) << c.zone << " " << c.utc;
        EXPECT_EQ(sitemap::TimeZoneIndexOf(sitemap::UtcOffsetText(local.tm_gmtoff)), c.listIndex) << c.zone;
    }
    if (oldZone != nullptr) {
        ::setenv("TZ", kept.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
}

TEST(GenerateCommand, TakesOptionsOnlyWhenChecked) {
    GenerateInput input = CompleteInput();
    auto composed = ComposeSitemapSettings(input, ClockAt(0, 0, 0));
    EXPECT_EQ(composed.settings.priority, "");
    EXPECT_EQ(composed.settings.changefreq, "");
    EXPECT_EQ(composed.settings.includeFolderNames, 0);

    input.priorityChecked = input.changefreqChecked = input.includeFolderNames = true;
    composed = ComposeSitemapSettings(input, ClockAt(0, 0, 0));
    EXPECT_EQ(composed.settings.priority, "0.5");
    EXPECT_EQ(composed.settings.changefreq, "daily");
    EXPECT_EQ(composed.settings.includeFolderNames, 1);
}

TEST(GenerateCommand, RemovesHintsAndKeepsWhatWasTypedAroundThem) {
    GenerateInput input = CompleteInput();
    input.excludeFolders = std::string(sitemap::kFoldersHint);
    input.excludeFiles = "a.php," + std::string(sitemap::kFilesHint) + ",b.php";
    const auto composed = ComposeSitemapSettings(input, ClockAt(0, 0, 0));
    EXPECT_EQ(composed.settings.excludeFolders, "");
    EXPECT_EQ(composed.settings.excludeFiles, "a.php,,b.php");
}

TEST(GenerateCommand, LeavesTheOtherHintAlone) {
    GenerateInput input = CompleteInput();
    input.excludeFolders = std::string(sitemap::kFilesHint);
    // Not removed; its line break counts as a comma like any other.
    EXPECT_EQ(ComposeSitemapSettings(input, ClockAt(0, 0, 0)).settings.excludeFolders,
              "List of files seperated by comma,(Example: robots.txt,secret.html,*.jpg,*.gif,*.php)");
}

struct LineBreakCase {
    const char* typed;
    const char* list;
};

class LineBreaksInLists : public ::testing::TestWithParam<LineBreakCase> {};

// A list pasted one pattern per line is a list: each line break counts as a comma, in both boxes.
TEST_P(LineBreaksInLists, CountAsCommas) {
    GenerateInput input = CompleteInput();
    input.excludeFiles = input.excludeFolders = GetParam().typed;
    const auto composed = ComposeSitemapSettings(input, ClockAt(0, 0, 0));
    EXPECT_EQ(composed.settings.excludeFiles, GetParam().list);
    EXPECT_EQ(composed.settings.excludeFolders, GetParam().list);
}

INSTANTIATE_TEST_SUITE_P(GenerateCommand, LineBreaksInLists,
                         ::testing::Values(LineBreakCase{"*.php,\r\nrobots.txt", "*.php,,robots.txt"},
                                           LineBreakCase{"a\nb\rc\r\nd", "a,b,c,d"},
                                           LineBreakCase{"a\n\nb\r\n", "a,,b,"},
                                           LineBreakCase{"\r\r\n\n", ",,,"},          // CR, CR LF, LF
                                           LineBreakCase{" a \r\n b ", " a , b "}));  // blanks stay

}  // namespace
