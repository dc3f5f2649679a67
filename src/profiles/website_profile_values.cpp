// Loading and saving a website's settings key by key.
#include "profiles/website_profile_values.h"

#include "platform/private_profile.h"
#include "profiles/website_profile.h"

namespace profiles {

namespace {

int ReadInt(const char* key, const std::string& path) {
    return platform::GetPrivateProfileInt(kProfileSection, key, -1, path);
}

void Write(const char* key, const std::string& value, const std::string& path) {
    platform::WritePrivateProfileString(kProfileSection, key, value, path);
}

// On saving a flag holds the check state, and any state but unchecked counts as checked.
std::string FlagText(int checkState) { return checkState != 0 ? "1" : "0"; }

}  // namespace

WebsiteProfileValues LoadWebsiteProfileValues(const std::string& profilePath) {
    WebsiteProfileValues values;
    values.url = ReadProfileUrl(profilePath);
    values.folder = ReadProfileFolder(profilePath);
    values.excludeFolders = ReadProfileExcludeFolders(profilePath);
    values.excludeFiles = ReadProfileExcludeFiles(profilePath);
    values.sitemapPath = ReadProfileSitemapPath(profilePath);
    values.changefreqIndex = ReadInt("CHNGFREQ", profilePath);
    values.priorityIndex = ReadInt("PRIORITY", profilePath);
    values.enableChangefreq = ReadInt("EnableCHNGFREQ", profilePath);
    values.enableLastmodified = ReadInt("EnableLastmodified", profilePath);
    values.enableLastmodifiedTime = ReadInt("EnableLastmodifiedTime", profilePath);
    values.enablePriority = ReadInt("EnablePriority", profilePath);
    values.timeZoneIndex = ReadInt("TimeZone", profilePath);
    values.enableFolderName = ReadInt("EnableFolderName", profilePath);
    return values;
}

void SaveWebsiteProfileValues(const std::string& profilePath, const WebsiteProfileValues& values) {
    Write("FOLDER", values.folder, profilePath);
    Write("URL", values.url, profilePath);
    Write("PRIORITY", std::to_string(values.priorityIndex), profilePath);
    Write("CHNGFREQ", std::to_string(values.changefreqIndex), profilePath);
    Write("TimeZone", std::to_string(values.timeZoneIndex), profilePath);
    Write("EXCLUDEFILES", values.excludeFiles, profilePath);
    Write("EXCLUDEFOLDER", values.excludeFolders, profilePath);
    Write("Sitemap", values.sitemapPath, profilePath);
    Write("EnableCHNGFREQ", FlagText(values.enableChangefreq), profilePath);
    Write("EnableLastmodified", FlagText(values.enableLastmodified), profilePath);
    Write("EnableLastmodifiedTime", FlagText(values.enableLastmodifiedTime), profilePath);
    Write("EnablePriority", FlagText(values.enablePriority), profilePath);
    Write("EnableFolderName", FlagText(values.enableFolderName), profilePath);
}

}  // namespace profiles
