// From a saved profile to the values of the form: the one rule that the window's loading and
// the command line's saved-website runs share, so that both do the same with the same file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "profiles/website_profile_values.h"
#include "sitemap/output_options.h"
#include "sitemap/selection_options.h"

namespace profiles {

// The form after a website was chosen. Indexes refer to sitemap/option_lists.h; -1 is "no
// selection".
struct ProfileForm {
    std::string websiteUrl;  // the profile's URL, or the address chosen when it holds none
    std::string folder;
    std::string sitemapPath;
    std::string excludeFiles;
    std::string excludeFolders;
    int changefreqIndex = -1;
    int priorityIndex = -1;
    int timeZoneIndex = -1;
    bool changefreqOn = false;
    bool priorityOn = false;
    bool dateOn = false;
    bool timeOn = false;
    bool includeFolderNames = false;
    sitemap::SelectionOptions selection;
    sitemap::OutputOptions output;
    std::vector<std::string> rules;  // per-path rules, as saved
    int jobs = -1;
    // A value that could not be taken, each with what was used instead:
    // "PRIORITY=abc is not a priority; 0.5 used".
    std::vector<std::string> problems;
};

// The rule. A missing index key gives the list's state at start-up: the priority "0.5", no
// change frequency, and the time zone of the system (`systemZoneIndex`, -1 when the system's
// offset is not in the list). A key whose text is not an index of its list, or a flag that is
// neither 0 nor 1, is reported in `problems` and gives the same start-up state (a flag: off).
// `keyTexts` holds the texts of the numbered keys as written (see ReadNumberKeyTexts), so
// that "abc" is told from "0"; without them the numbers are taken as read.
struct NumberKeyTexts {
    std::vector<std::pair<std::string, std::string>> texts;  // key, text as written; present keys only
};
ProfileForm FormFromProfile(const WebsiteProfileValues& values, const NumberKeyTexts& keyTexts,
                            std::string_view address, int systemZoneIndex);

// The texts of the numbered keys of the profile at `profilePath`, as written.
NumberKeyTexts ReadNumberKeyTexts(const std::string& profilePath);

// "" when the file at `profilePath` is a profile the program can read: a readable file whose
// [Settings] section holds a website address (URL=). Otherwise why not, such as "it holds no
// website address (URL= in [Settings])" or "Permission denied".
std::string ProfileProblem(const std::string& profilePath);

}  // namespace profiles
