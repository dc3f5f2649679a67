// Website profiles: the file name rule, the readers of the text keys and the settings folder's
// listing.
#include "profiles/website_profile.h"

#include "platform/file_find.h"
#include "platform/file_system.h"
#include "platform/private_profile.h"
#include "platform/text.h"

namespace profiles {

namespace {

std::string ReadSettingsKey(const std::string& profilePath, std::string_view key) {
    return platform::GetPrivateProfileString(kProfileSection, key, "", profilePath);
}

}  // namespace

// Every "." becomes "_" and the only dot added is the one of ".ini", so no part of the name can
// be "." or "..": settings folder + name always stays inside the settings folder.
std::string MakeProfileFileName(std::string_view websiteAddress) {
    std::string name = platform::ToLowerUtf8(websiteAddress);
    platform::ReplaceAll(name, "www.", "");
    platform::ReplaceAll(name, "http://", "");
    platform::ReplaceAll(name, "https://", "");
    platform::ReplaceAll(name, ".", "_");
    name += ".ini";
    return name;
}

std::string ReadProfileUrl(const std::string& profilePath) {
    return ReadSettingsKey(profilePath, "URL");
}

std::string ReadProfileFolder(const std::string& profilePath) {
    return ReadSettingsKey(profilePath, "FOLDER");
}

std::string ReadProfileSitemapPath(const std::string& profilePath) {
    return ReadSettingsKey(profilePath, "sitemap");
}

std::string ReadProfileLastModified(const std::string& profilePath) {
    return ReadSettingsKey(profilePath, "LASTMODIFIED");
}

std::string ReadProfileExcludeFolders(const std::string& profilePath) {
    return ReadSettingsKey(profilePath, "EXCLUDEFOLDER");
}

std::string ReadProfileExcludeFiles(const std::string& profilePath) {
    return ReadSettingsKey(profilePath, "EXCLUDEFILES");
}

void CollectFolderTree(const std::string& folder, std::vector<std::string>& list) {
    platform::FileFind finder;
    if (!finder.FindFile(folder + platform::kSeparator + "*.*")) {
        return;
    }
    bool more = true;
    while (more) {
        more = finder.FindNextFile();
        if (finder.IsDots()) {
            continue;
        }
        const std::string path = finder.GetFilePath();
        list.push_back(path);
        if (finder.IsDirectory()) {
            CollectFolderTree(path, list);
        }
    }
    finder.Close();
}

}  // namespace profiles
