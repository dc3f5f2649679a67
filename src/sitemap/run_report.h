// What a front end tells the user after a run: why it failed, or what it wrote and where. One
// wording for the window and the command line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "sitemap/sitemap_generator.h"
#include "sitemap/sitemap_settings.h"

namespace sitemap {

// Why the last run of `generator` wrote nothing, in one line without a program name, such as
// "cannot read the local folder /srv/site/: No such file or directory; nothing was written".
// `website` names a saved website, if any ("" for none). A cancelled run: "cancelled; the old
// sitemap was kept" (or "nothing was written" when there was none).
std::string RunFailureReason(const SitemapGenerator& generator, const SitemapSettings& settings,
                             std::string_view website);

// What a successful run wrote: "12 entries written to /srv/site/sitemap.xml" or, for a sitemap
// index, "120,000 entries written to 3 sitemap files; their index is /srv/site/sitemap.xml".
std::string RunSummary(std::size_t entries, std::size_t fileCount, std::string_view outputPath);

// A number with a comma between each group of three digits: 1234567 -> "1,234,567".
std::string WithThousands(std::uint64_t number);

}  // namespace sitemap
