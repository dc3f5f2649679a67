// Everything one generation run needs.
#pragma once

#include <string>
#include <vector>

#include "sitemap/output_options.h"
#include "sitemap/selection_options.h"

namespace sitemap {

// Chosen by the machine: two threads where there are two cores or more, else one (see
// FolderReadAhead::ThreadsForJobs, and bench/README.md for why).
inline constexpr int kDefaultJobs = -1;

struct SitemapSettings {
    int includeFolderNames = 0;      // 1: accepted folders get an entry of their own
    std::string websiteUrl;          // ends with "/" unless empty
    std::string localFolder;         // ends with the separator unless empty
    std::string lastmod;             // one text for every entry; empty: no lastmod element
    std::string changefreq;          // empty: no changefreq element
    std::string priority;            // "0.1" to "1.0"; empty: no priority element
    std::string excludeFolders;      // comma-separated, as typed
    std::string excludeFiles;        // comma-separated, as typed
    std::string sitemapPath;         // where the sitemap goes; the caller fills in the default
    std::vector<std::string> rules;  // per-path rules "PATTERN=SETTINGS", in order (see path_rules.h)
    SelectionOptions selection;      // which files are listed, under which address; all off by default
    OutputOptions output;            // gzip, robots.txt line, sitemap address, lastmod from files

    int jobs = kDefaultJobs;  // threads of a run; more than one list folders ahead of the walk; 0: one per core
};

}  // namespace sitemap
