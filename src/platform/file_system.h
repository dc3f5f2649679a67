// Small file-system operations: existence, folder creation, deletion.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// True when a file or folder exists at the path. An empty path, or one longer than the system
// takes, counts as absent.
bool PathExists(const std::string& path);

// Creates one folder level. True when it was created.
bool CreateFolder(const std::string& path);

// Creates every missing level of a folder path, like "mkdir -p". Levels created inside
// `privateBelow` (a folder path; empty for none) get mode 0700, as per-user data folders should;
// others the usual mode. True when the path is a folder afterwards.
bool CreateFolders(const std::string& path, const std::string& privateBelow);

// Deletes one file. True when it was deleted.
bool DeleteFile(const std::string& path);

// The last modification time of a file or folder (links followed), in seconds since
// 1970-01-01 00:00:00 UTC. False when the path cannot be looked at.
bool GetModificationTime(const std::string& path, std::int64_t& secondsSinceEpoch);

// The platform's path separator.
inline constexpr char kSeparator = '/';

}  // namespace platform
