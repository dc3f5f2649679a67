// Replacing a small file (a profile, a site's robots.txt) in one rename: a temporary file beside
// it is written, flushed and renamed over it, so a crash or a full disk never leaves half a file,
// and writers of one folder take turns under an advisory lock.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

namespace platform {

// A path a file can be written at: not empty, no NUL byte, not ending in "/".
bool IsUsableFilePath(const std::string& path);

// Where a file reached through a link lies, so that it is changed there and the link stays a
// link; `path` itself when it is no link or the link leads nowhere.
std::string LinkTarget(const std::string& path);

// Replaces the whole file with `text`, byte for byte, in one atomic replace under the folder's
// lock (a link is followed, the old file's owner and permissions kept): a profile written whole,
// or another small text file the program rewrites, such as a site's robots.txt.
// 1 written; 0 the file could not be created; -1 an empty path or a failed write.
int WriteProfileText(const std::string& path, std::string_view text);

// Writers of one folder take turns: the lock is on the folder itself, which a replace never
// swaps (the file's own inode changes with every rename), and it needs no file of its own.
// Where no lock can be had (a folder that cannot be opened, a file system without locks) the
// write goes ahead unlocked. Held from construction to destruction.
class FolderLock {
public:
    explicit FolderLock(const std::string& folder);  // "" or ending in "/"; "" is the working folder
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock();

private:
    int m_fd;
};

// Puts `text` in place of whatever stands at `path` the way WriteProfileText does (a temporary
// file beside it, flushed, then renamed over it) but never through a link: the rename replaces
// the name itself. `oldStatus`, the status of the regular file being replaced, gives the owner
// and permissions to keep; null for a new file. The caller holds the folder's lock if it wants
// one. 1 written; 0 no temporary file could be made; -1 an unusable path or a failed write.
int ReplaceFileWithText(const std::string& path, std::string_view text, const struct stat* oldStatus);

// The steps of replacing a profile file, in their order.
enum class ProfileReplaceStep { kCreate, kWrite, kKeepMode, kFlush, kClose, kRename, kFlushFolder };

// For tests only: called before each step of every replace; a step it answers false fails as if
// the system had refused it. nullptr, the default, lets every step run.
using ProfileReplaceHook = bool (*)(ProfileReplaceStep step);
void SetProfileReplaceHook(ProfileReplaceHook hook);

}  // namespace platform
