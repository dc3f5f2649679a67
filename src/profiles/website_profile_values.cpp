// Loading and saving a website's settings: one read of the file, one atomic replace of it.
#include "profiles/website_profile_values.h"

#include <utility>

#include "platform/private_profile.h"
#include "profiles/website_profile.h"
#include "sitemap/generate_command.h"

namespace profiles {

namespace {

// Stands for a missing key: no value read from a profile holds a control character.
constexpr std::string_view kMissing = "\x01";

// On saving a flag holds the check state, and any state but unchecked counts as checked.
std::string FlagText(int checkState) {
    return checkState != 0 ? "1" : "0";
}

// The output options' keys are written only once set, so that a profile saved without them keeps
// its bytes; one that has them follows the values.
int SetOutputOptionKeys(platform::ProfileFile& file, const std::string& profilePath,
                        const WebsiteProfileValues& values) {
    platform::ProfileFile current(profilePath);
    current.Read();
    const auto exists = [&](const char* key) { return current.GetString(kProfileSection, key, kMissing) != kMissing; };
    const std::pair<const char*, int> flags[] = {
        {"Gzip", values.gzip},
        {"RobotsSitemapLine", values.robotsSitemapLine},
        {"LastmodFromFiles", values.lastmodFromFiles},
        {"LastmodFromContent", values.lastmodFromContent},
    };
    for (const auto& [key, flag] : flags) {
        const bool write = flag == 1 || (flag == 0 && exists(key));
        if (write && file.SetString(kProfileSection, key, flag == 1 ? "1" : "0") != 1) {
            return 0;
        }
    }
    const bool writeAddress =
        values.sitemapAddress.has_value() && (!values.sitemapAddress->empty() || exists("SitemapAddress"));
    if (writeAddress && file.SetString(kProfileSection, "SitemapAddress", *values.sitemapAddress) != 1) {
        return 0;
    }
    return 1;
}

}  // namespace

sitemap::OutputOptions OutputOptionsFromProfile(const WebsiteProfileValues& values) {
    sitemap::OutputOptions options;
    options.gzip = IsFlagSet(values.gzip);
    options.robotsSitemapLine = IsFlagSet(values.robotsSitemapLine);
    options.lastmodFromFiles = IsFlagSet(values.lastmodFromFiles);
    options.lastmodFromContent = IsFlagSet(values.lastmodFromContent);
    options.sitemapAddress = values.sitemapAddress.value_or("");
    return options;
}

WebsiteProfileValues LoadWebsiteProfileValues(const std::string& profilePath) {
    // One read of the file serves every key.
    platform::ProfileFile file(profilePath);
    file.Read();
    const auto text = [&](const char* key) { return file.GetString(kProfileSection, key, ""); };
    const auto number = [&](const char* key) { return file.GetInt(kProfileSection, key, -1); };

    WebsiteProfileValues values;
    values.url = text("URL");
    values.folder = text("FOLDER");
    values.excludeFolders = text("EXCLUDEFOLDER");
    values.excludeFiles = text("EXCLUDEFILES");
    values.sitemapPath = text("sitemap");
    values.changefreqIndex = number("CHNGFREQ");
    values.priorityIndex = number("PRIORITY");
    values.enableChangefreq = number("EnableCHNGFREQ");
    values.enableLastmodified = number("EnableLastmodified");
    values.enableLastmodifiedTime = number("EnableLastmodifiedTime");
    values.enablePriority = number("EnablePriority");
    values.timeZoneIndex = number("TimeZone");
    values.enableFolderName = number("EnableFolderName");
    values.gzip = number("Gzip");
    values.robotsSitemapLine = number("RobotsSitemapLine");
    values.lastmodFromFiles = number("LastmodFromFiles");
    values.lastmodFromContent = number("LastmodFromContent");
    if (file.GetString(kProfileSection, "SitemapAddress", kMissing) != kMissing) {
        values.sitemapAddress = text("SitemapAddress");
    }
    values.jobs = number("Jobs");
    return values;
}

int SaveWebsiteProfileValues(const std::string& profilePath, const WebsiteProfileValues& values) {
    const std::pair<const char*, std::string> keys[] = {
        {"FOLDER", values.folder},
        {"URL", values.url},
        {"PRIORITY", std::to_string(values.priorityIndex)},
        {"CHNGFREQ", std::to_string(values.changefreqIndex)},
        {"TimeZone", std::to_string(values.timeZoneIndex)},
        // A pasted list keeps its line breaks; saved, they are the commas they mean.
        {"EXCLUDEFILES", sitemap::WithLineBreaksAsCommas(values.excludeFiles)},
        {"EXCLUDEFOLDER", sitemap::WithLineBreaksAsCommas(values.excludeFolders)},
        {"Sitemap", values.sitemapPath},
        {"EnableCHNGFREQ", FlagText(values.enableChangefreq)},
        {"EnableLastmodified", FlagText(values.enableLastmodified)},
        {"EnableLastmodifiedTime", FlagText(values.enableLastmodifiedTime)},
        {"EnablePriority", FlagText(values.enablePriority)},
        {"EnableFolderName", FlagText(values.enableFolderName)},
    };
    // All keys or none: a value the file cannot hold stops the whole save.
    platform::ProfileFile file(profilePath);
    for (const auto& [key, value] : keys) {
        if (file.SetString(kProfileSection, key, value) != 1) {
            return 0;
        }
    }
    if (SetOutputOptionKeys(file, profilePath, values) != 1) {
        return 0;
    }
    // Written only when set, so a profile saved without it keeps its bytes.
    if (values.jobs >= 0 && file.SetString(kProfileSection, "Jobs", std::to_string(values.jobs)) != 1) {
        return 0;
    }
    return file.Commit();
}

}  // namespace profiles
