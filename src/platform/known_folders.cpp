// Per-user folders, following the XDG base directory rules.
#include "platform/known_folders.h"

#include <pwd.h>
#include <unistd.h>
#include <cstdlib>

namespace platform {

namespace {

std::string WithoutTrailingSeparators(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

}  // namespace

std::string GetHomeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        return home;
    }
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr) {
        return entry->pw_dir;
    }
    return {};
}

std::string GetLocalAppDataFolder() {
    // The base directory rules ignore relative values of XDG_DATA_HOME.
    if (const char* dataHome = std::getenv("XDG_DATA_HOME"); dataHome != nullptr && dataHome[0] == '/') {
        return WithoutTrailingSeparators(dataHome);
    }
    const std::string home = GetHomeFolder();
    if (home.empty()) {
        return {};
    }
    return WithoutTrailingSeparators(home) + "/.local/share";
}

}  // namespace platform
