// POSIX implementation of the small file-system operations.
#include "platform/file_system.h"

#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool PathExists(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

bool CreateFolder(const std::string& path) { return !path.empty() && ::mkdir(path.c_str(), 0777) == 0; }

bool DeleteFile(const std::string& path) {
    struct stat status {};
    if (path.empty() || ::lstat(path.c_str(), &status) != 0 || S_ISDIR(status.st_mode)) {
        return false;
    }
    return ::unlink(path.c_str()) == 0;
}

bool GetModificationTime(const std::string& path, std::int64_t& secondsSinceEpoch) {
    struct stat status {};
    if (path.empty() || ::stat(path.c_str(), &status) != 0) {
        return false;
    }
    secondsSinceEpoch = static_cast<std::int64_t>(status.st_mtime);
    return true;
}

}  // namespace platform
