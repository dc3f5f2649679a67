// Where the current user's per-user data lives.
#pragma once

#include <string>

namespace platform {

// The local application-data folder, without a trailing separator:
// $XDG_DATA_HOME when set to an absolute path, else $HOME/.local/share.
// Empty when neither can be determined.
std::string GetLocalAppDataFolder();

// The current user's home folder: $HOME when absolute, else the password database's entry.
// Empty when neither is known.
std::string GetHomeFolder();

}  // namespace platform
