// Replacing a small file in one rename, so that at every moment it is the old file or the new one.
#include "platform/file_replace.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/temporary_file.h"

namespace platform {

namespace {

ProfileReplaceHook g_replaceHook = nullptr;

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool StepAllowed(ProfileReplaceStep step) {
    if (g_replaceHook == nullptr || g_replaceHook(step)) {
        return true;
    }
    errno = EIO;
    return false;
}

// Writes the bytes to a new file beside `path`, flushes it to disk and renames it over `path`:
// at every moment the file is either the old one or the new one. `oldStatus` gives the old
// file's owner and permissions to keep; a new file gets the usual ones (0666 less the umask).
// 1 replaced; 0 no temporary file could be made; -1 a failed write (the temporary file removed).
int ReplaceFile(const std::string& path, std::string_view bytes, const struct stat* oldStatus) {
    std::string temporary;
    const int fd =
        StepAllowed(ProfileReplaceStep::kCreate) ? CreateTemporaryFileIn(FolderOf(path), 0666, temporary) : -1;
    if (fd < 0) {
        return 0;
    }

    bool ok = StepAllowed(ProfileReplaceStep::kWrite) && WriteAll(fd, bytes);
    if (oldStatus != nullptr && (oldStatus->st_uid != ::geteuid() || oldStatus->st_gid != ::getegid())) {
        // Keeps who may read the file (a web server reading robots.txt, a user whose file root
        // saved); only root may give a file away, so a refusal is no failure.
        (void)::fchown(fd, oldStatus->st_uid, oldStatus->st_gid);
    }
    ok = ok && StepAllowed(ProfileReplaceStep::kKeepMode) &&
         (oldStatus == nullptr || ::fchmod(fd, oldStatus->st_mode & 07777) == 0);
    ok = ok && StepAllowed(ProfileReplaceStep::kFlush) && ::fsync(fd) == 0;
    const bool closeAllowed = !ok || StepAllowed(ProfileReplaceStep::kClose);
    ok = ::close(fd) == 0 && closeAllowed && ok;
    ok = ok && StepAllowed(ProfileReplaceStep::kRename) && ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        return -1;
    }

    // The rename itself lasts only once the folder is on disk; a failure here loses nothing.
    if (StepAllowed(ProfileReplaceStep::kFlushFolder)) {
        SyncFolder(FolderOf(path));
    }
    return 1;
}

}  // namespace

bool IsUsableFilePath(const std::string& path) {
    return !path.empty() && path.find('\0') == std::string::npos && path.back() != '/';
}

std::string LinkTarget(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
        return path;
    }
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        return path;
    }
    std::string target = resolved;
    std::free(resolved);
    return target;
}

FolderLock::FolderLock(const std::string& folder)
    : m_fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    while (m_fd >= 0 && ::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
    }
}

FolderLock::~FolderLock() {
    if (m_fd >= 0) {
        ::close(m_fd);  // releases the lock
    }
}

int ReplaceFileWithText(const std::string& path, std::string_view text, const struct stat* oldStatus) {
    if (!IsUsableFilePath(path)) {
        return -1;
    }
    return ReplaceFile(path, text, oldStatus);
}

int WriteProfileText(const std::string& path, std::string_view text) {
    if (!IsUsableFilePath(path)) {
        return -1;
    }
    const std::string target = LinkTarget(path);
    const FolderLock lock(FolderOf(target));
    struct stat oldStatus {};
    const bool exists = ::stat(target.c_str(), &oldStatus) == 0;
    return ReplaceFile(target, text, exists ? &oldStatus : nullptr);
}

void SetProfileReplaceHook(ProfileReplaceHook hook) {
    g_replaceHook = hook;
}

}  // namespace platform
