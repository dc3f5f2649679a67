// A website's saved settings as one record: what saving writes and loading reads.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sitemap/output_options.h"
#include "sitemap/selection_options.h"

namespace profiles {

// Indexes refer to the lists in sitemap/option_lists.h; -1 means "no selection" or, on reading,
// a missing key. A flag counts as set only when it is 1.
struct WebsiteProfileValues {
    std::string url;
    std::string folder;
    std::string excludeFolders;
    std::string excludeFiles;
    std::string sitemapPath;
    int changefreqIndex = -1;
    int priorityIndex = -1;
    int timeZoneIndex = -1;
    int enableChangefreq = -1;
    int enableLastmodified = -1;
    int enableLastmodifiedTime = -1;
    int enablePriority = -1;
    int enableFolderName = -1;
    // The options that pick what is listed: always filled on loading (missing keys read as off
    // and the default lists). Saved only when set, so a caller that does not know them (none
    // set) leaves their keys as they are.
    std::optional<sitemap::SelectionOptions> selection;
    // The output options. -1 (a missing key, or a front end that does not show the option)
    // leaves the key as it is; 1 writes it; 0 writes it only where it exists, so a profile
    // saved without ever turning one on keeps its bytes. SitemapAddress likewise: no value
    // leaves it, a text is written unless it is empty and the key missing.
    int gzip = -1;                              // Gzip
    int robotsSitemapLine = -1;                 // RobotsSitemapLine
    int lastmodFromFiles = -1;                  // LastmodFromFiles
    int lastmodFromContent = -1;                // LastmodFromContent
    int lastmodFromPage = -1;                   // LastmodFrom=page (0: the key holds anything else)
    int plainText = -1;                         // Format=txt (0: the key holds anything else, xml)
    std::optional<std::string> sitemapAddress;  // SitemapAddress
    std::optional<std::string> indexNowKey;     // IndexNowKey, likewise

    // The per-path rules, keys Rule1, Rule2, ...: read up to the first number missing; saved in
    // order, and a higher number left from before is removed. No value leaves the keys as they are.
    std::optional<std::vector<std::string>> rules;

    // Not among the thirteen keys: "Jobs", written only when set (0 or more); -1 when missing.
    int jobs = -1;
};

// The output options a profile's values ask for.
sitemap::OutputOptions OutputOptionsFromProfile(const WebsiteProfileValues& values);

// Reads every key of the profile, from one read of the file; missing keys (or a missing file)
// read as "" and -1.
WebsiteProfileValues LoadWebsiteProfileValues(const std::string& profilePath);

// Writes the thirteen keys in their fixed order: FOLDER, URL, PRIORITY, CHNGFREQ, TimeZone,
// EXCLUDEFILES, EXCLUDEFOLDER, Sitemap, EnableCHNGFREQ, EnableLastmodified,
// EnableLastmodifiedTime, EnablePriority, EnableFolderName; a line break in an exclusion list
// is saved as a comma; then the output options' keys, where set (see above). With `selection`
// set, its keys follow (SelectionKeys): a flag is written when it is on ("1"), or as "0" when the
// key is there; a list when its flag is written, when it is there, or when it is not the default.
// Other keys of the file stay. The file is replaced once, with all
// thirteen keys: a crash, a failure or another program saving at the same time never leaves a
// profile with some keys old and some new.
// 1 saved; 0 or -1 as ProfileFile::Commit gives them, and 0 when another value holds a line
// break; the profile then stays as it was. The window does not report failures.
int SaveWebsiteProfileValues(const std::string& profilePath, const WebsiteProfileValues& values);

// True when a stored flag counts as set.
inline bool IsFlagSet(int flag) {
    return flag == 1;
}

}  // namespace profiles
