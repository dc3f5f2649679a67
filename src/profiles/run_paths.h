// The paths a run takes from the program's folders when the user named none: the sitemap's and
// the content-date record's. The sitemap layer knows nothing of the program's folders; every front
// end composes a run's settings here.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "sitemap/generate_command.h"
#include "sitemap/sitemap_settings.h"

namespace profiles {

// The program's own content-date record of a website: in the product folder, named as the
// website's profile is ("www.example.org" -> "example_org.dates.sqlite").
std::string ContentDatesPathFor(std::string_view websiteAddress);

// Fills in what the settings leave to the program: an empty sitemap path becomes "sitemap.xml" in
// the product folder (unless the sitemap goes to standard output); with dates from content, the
// website's own record and where earlier versions kept it. The product folder is only looked at
// (and made on a first run) when it is needed.
void AddProgramPaths(sitemap::SitemapSettings& settings, bool sitemapToStandardOutput = false);

// sitemap::ComposeSitemapSettings, then AddProgramPaths: the settings of a run from a front end.
sitemap::ComposedSettings ComposeRunSettings(const sitemap::GenerateInput& input, const std::tm& now,
                                             bool sitemapToStandardOutput = false);

}  // namespace profiles
