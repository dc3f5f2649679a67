// Small file-system operations: existence, folder creation, deletion.
#pragma once

#include <string>

namespace platform {

// True when a file or folder exists at the path. An empty path, or one of 260 characters
// or more, counts as absent.
bool PathExists(const std::string& path);

// Creates one folder level. True when it was created.
bool CreateFolder(const std::string& path);

// Deletes one file. True when it was deleted.
bool DeleteFile(const std::string& path);

// The platform's path separator.
inline constexpr char kSeparator = '/';

}  // namespace platform
