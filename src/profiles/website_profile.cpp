// Website profiles: the file name rule, the readers of the text keys and the settings folder's
// listing.
#include "profiles/website_profile.h"

#include <sys/stat.h>

#include <set>
#include <utility>

#include "platform/file_find.h"
#include "platform/file_system.h"
#include "platform/private_profile.h"
#include "platform/temporary_file.h"
#include "platform/text.h"

namespace profiles {

namespace {

std::string ReadSettingsKey(const std::string& profilePath, std::string_view key) {
    return platform::GetPrivateProfileString(kProfileSection, key, "", profilePath);
}

// A profile is a few hundred bytes; a large file that happens to lie in the settings folder must
// not hold the website list up.
constexpr std::size_t kUrlReadLimit = 64 * 1024;

// Each real folder is entered once, so a link back into the settings folder lists nothing twice
// and cannot loop.
void CollectFolderTreeOnce(const std::string& folder, std::vector<std::string>& list,
                           std::set<std::pair<dev_t, ino_t>>& entered) {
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
        if (platform::IsProgramTemporaryFileName(finder.GetFileName())) {
            platform::RemoveStaleTemporaryFile(path);  // left by a write that was cut short
            continue;
        }
        list.push_back(path);
        struct stat status {};
        if (finder.IsDirectory() && ::stat(path.c_str(), &status) == 0 &&
            entered.emplace(status.st_dev, status.st_ino).second) {
            CollectFolderTreeOnce(path, list, entered);
        }
    }
    finder.Close();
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
    platform::ProfileFile file(profilePath);
    file.Read(kUrlReadLimit);
    return file.GetString(kProfileSection, "URL", "");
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
    std::set<std::pair<dev_t, ino_t>> entered;
    struct stat status {};
    if (::stat(folder.c_str(), &status) == 0) {
        entered.emplace(status.st_dev, status.st_ino);
    }
    CollectFolderTreeOnce(folder, list, entered);
}

}  // namespace profiles
