// The paths a run takes from the program's folders.
#include "profiles/run_paths.h"

#include "profiles/program_folders.h"
#include "profiles/website_profile.h"
#include "sitemap/content_dates.h"

namespace profiles {

namespace {

std::string_view WithoutFinalSlashes(std::string_view websiteAddress) {
    // A run's address ends with "/", the saved website's need not: both name the same record.
    while (websiteAddress.ends_with('/')) {
        websiteAddress.remove_suffix(1);
    }
    return websiteAddress;
}

}  // namespace

std::string ContentDatesPathFor(std::string_view websiteAddress) {
    // Beside the profile's name, but in the product folder: the settings folder lists websites.
    return GetProductFolderPath() +
           sitemap::MakeContentDatesFileName(MakeProfileFileName(WithoutFinalSlashes(websiteAddress)));
}

void AddProgramPaths(sitemap::SitemapSettings& settings, bool sitemapToStandardOutput) {
    if (settings.sitemapPath.empty() && !sitemapToStandardOutput) {
        settings.sitemapPath = GetProductFolderPath() + (settings.output.plainText ? "sitemap.txt" : "sitemap.xml");
    }
    if (sitemap::UsesContentDates(settings.output) && settings.output.contentDatesPath.empty()) {
        settings.output.ownContentDatesPath = ContentDatesPathFor(settings.websiteUrl);
        // Earlier versions put the record of an address with a path in a folder of its own.
        settings.output.earlierContentDatesPath =
            GetProductFolderPath() +
            sitemap::MakeNestedContentDatesFileName(MakeProfileFileName(WithoutFinalSlashes(settings.websiteUrl)));
    }
}

sitemap::ComposedSettings ComposeRunSettings(const sitemap::GenerateInput& input, const std::tm& now,
                                             bool sitemapToStandardOutput) {
    sitemap::ComposedSettings composed = sitemap::ComposeSitemapSettings(input, now);
    AddProgramPaths(composed.settings, sitemapToStandardOutput);
    return composed;
}

}  // namespace profiles
