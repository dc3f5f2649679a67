// The temporary files every file the program writes goes through: made beside the file, named so
// that a walk, a profile listing and a later run know them, flushed and renamed over the file.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace platform {

// How the name of every temporary file the program makes beside a file it replaces begins.
inline constexpr std::string_view kTemporaryFileNamePrefix = ".vorlane-";

// True for the name (without folder) of a temporary file that the program makes beside a file it
// writes (a profile, a sitemap, robots.txt), ".vorlane-<process id>-<number>.tmp". Such a file is never a profile of
// its own, nor a page of a site.
bool IsProgramTemporaryFileName(std::string_view name);

// Creates, in `folder` (empty, or ending in "/"), a new empty temporary file named as above with a
// number no file there has yet, and opens it for writing. Its descriptor, or -1 with errno set;
// `path` gets the file's path.
int CreateTemporaryFileIn(const std::string& folder, mode_t mode, std::string& path);

// The folder part of `path`, ending in "/"; empty for a bare name.
std::string FolderOf(const std::string& path);

// Puts a folder's entries (a rename in it, say) on disk; `folder` as CreateTemporaryFileIn takes
// it. Only a safeguard against power loss: a failure loses nothing, so none is reported.
void SyncFolder(const std::string& folder);

// Removes the file at `path` when its name is that of such a temporary file, its
// process no longer runs and it was last changed more than a minute ago: a write cut short by a
// crash or a kill. True when it was removed.
bool RemoveStaleTemporaryFile(const std::string& path);

}  // namespace platform
