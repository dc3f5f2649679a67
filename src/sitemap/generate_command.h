// From the values a user set to the settings of one run: the rules of the Generate command,
// without any window, so every front end fills the settings the same way.
#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "sitemap/sitemap_settings.h"

namespace sitemap {

// The texts shown to the user.
inline constexpr std::string_view kMessageSelectLocalFolder = "Please select the local folder path of the website";
inline constexpr std::string_view kMessageEnterWebsiteAddress = "Please enter the website address";
inline constexpr std::string_view kMessageGenerated = "Sucessfully Generated!!!";
inline constexpr std::string_view kMessageGenerationFailed = "Sitemap Generation Failed!!!";

// What an empty exclusion box shows; never part of a value.
inline constexpr std::string_view kFoldersHint = "List of folders seperated by comma\r\n(Example: admin,etc,secret)";
inline constexpr std::string_view kFilesHint =
    "List of files seperated by comma\r\n(Example: robots.txt,secret.html,*.jpg,*.gif,*.php)";

// The values as read from the form, before any rule is applied.
struct GenerateInput {
    std::string localFolder;
    std::string sitemapPath;
    std::string websiteUrl;
    bool priorityChecked = false;
    std::string priority;  // the selected entry, "" when none
    bool changefreqChecked = false;
    std::string changefreq;  // the selected entry, "" when none
    bool includeFolderNames = false;
    bool dateChecked = false;
    std::string date;  // as displayed, "yyyy-MM-dd"
    bool timeChecked = false;
    // Disabled: "Use System Time", the system clock's time of `now` with the system's own
    // offset from UTC at that moment; the time-zone list plays no part then.
    bool timePickerEnabled = false;
    std::string pickerTime;  // "HH:MM:SS", used when the time picker is enabled
    std::string timeZone;    // the selected entry such as "UTC+05:30", "" when none; with the picker only
    std::string excludeFiles;
    std::string excludeFolders;
    SelectionOptions selection;      // taken as they are
    OutputOptions output;            // taken as they are
    std::vector<std::string> rules;  // per-path rules, taken as they are

    int jobs = kDefaultJobs;  // threads of the run (see SitemapSettings), taken as it is
};

struct ComposedSettings {
    SitemapSettings settings;
    std::vector<std::string_view> warnings;  // in the order they are to be shown
};

// Applies the rules: separators completed, options taken only when checked, the one lastmod text
// composed (the system clock's `now` stands in for a disabled time picker), hints removed, line
// breaks in the exclusion lists made commas.
ComposedSettings ComposeSitemapSettings(const GenerateInput& input, const std::tm& now);

// The local time of the system clock, its offset from UTC (tm_gmtoff) included.
std::tm CurrentLocalTime();

// An offset from UTC in seconds as a lastmod's zone: "+05:30", "-04:00", "+00:00".
std::string UtcOffsetText(long seconds);

// The entry of the time-zone list for the system's offset from UTC now, -1 when none fits.
int SystemTimeZoneIndex();

// Removes every occurrence of the hint from an exclusion box's text.
std::string WithoutHint(std::string text, std::string_view hint);

// The exclusion list with each line break (CR LF, LF or CR alone) made a comma: a list pasted
// one pattern per line means a list, and a profile value must stay on one line. Blanks at the
// start or end of a line stay, as they do around a comma.
std::string WithLineBreaksAsCommas(std::string_view list);

}  // namespace sitemap
