// Website profiles: the file name of a website's profile, the readers of its text keys and the
// listing of the settings folder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace profiles {

// The section that holds every key of a profile.
inline constexpr const char* kProfileSection = "Settings";

// The profile's file name (without folder) for a website address: lower-cased, "www.",
// "http://" and "https://" removed, every "." made "_", ".ini" appended.
std::string MakeProfileFileName(std::string_view websiteAddress);

// The text keys of the profile at `profilePath`; "" when missing. ReadProfileUrl, which the
// website list calls for every file of the settings folder, reads only the file's first 64 KiB.
std::string ReadProfileUrl(const std::string& profilePath);
std::string ReadProfileFolder(const std::string& profilePath);
std::string ReadProfileSitemapPath(const std::string& profilePath);
std::string ReadProfileLastModified(const std::string& profilePath);
std::string ReadProfileExcludeFolders(const std::string& profilePath);
std::string ReadProfileExcludeFiles(const std::string& profilePath);

// Appends the full path of every file and subfolder below `folder`, recursively, each folder's
// own path before its contents; a missing folder adds nothing. Each real folder is entered once:
// a link to a folder already entered is listed but not entered again. The temporary files of
// profile writes are never listed, and those left by a crash are removed.
void CollectFolderTree(const std::string& folder, std::vector<std::string>& list);

}  // namespace profiles
