// POSIX implementation of the small file-system operations.
#include "platform/file_system.h"

#include <sys/stat.h>
#include <unistd.h>

namespace platform {

// Stateless wrappers over stat, mkdir and unlink that report failure as false and refuse an empty
// path. Existence and modification time follow links, so a link to nothing counts as absent, while
// deletion acts on the link itself.
bool PathExists(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

bool CreateFolder(const std::string& path) {
    return !path.empty() && ::mkdir(path.c_str(), 0777) == 0;
}

bool CreateFolders(const std::string& path, const std::string& privateBelow) {
    std::string below = privateBelow;
    while (below.size() > 1 && below.back() == '/') {
        below.pop_back();
    }
    struct stat status {};
    // Starting at 1 skips the root's slash: "/a/b" yields "/a", then "/a/b". A level ending in a
    // slash, from a doubled or trailing separator, is passed over.
    for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string level = path.substr(0, end);
        if (!level.empty() && level.back() != '/' && ::stat(level.c_str(), &status) != 0) {
            // With "/home/u" as `below`, "/home/u/app" is private, but "/home/u" itself and
            // "/home/user" are not.
            const bool isPrivate = !below.empty() && level.size() > below.size() && level.starts_with(below) &&
                                   (below == "/" || level[below.size()] == '/');
            ::mkdir(level.c_str(), isPrivate ? 0700 : 0777);
        }
        if (end == std::string::npos) {
            break;
        }
    }
    // Failed mkdir calls are ignored above; only this last look decides, so a level another
    // process made meanwhile does no harm.
    return !path.empty() && ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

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
