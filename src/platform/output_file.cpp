// POSIX implementation of the output that replaces a file in one rename.
#include "platform/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>

#include "platform/temporary_file.h"

namespace platform {

namespace {

// A file-size limit would otherwise end the process with SIGXFSZ in the middle of a write;
// ignored, the write fails with EFBIG and the run reports it like a full disk.
void IgnoreFileSizeSignal() {
    static const bool ignored = [] {
        std::signal(SIGXFSZ, SIG_IGN);
        return true;
    }();
    (void)ignored;
}

// A run or profile save killed half-way leaves its temporary file behind; the next output to the
// same folder clears those whose process is gone (see RemoveStaleTemporaryFile).
void RemoveStaleTemporaryFiles(const std::string& folder) {
    DIR* listing = ::opendir(folder.empty() ? "." : folder.c_str());
    if (listing == nullptr) {
        return;
    }
    while (const dirent* entry = ::readdir(listing)) {
        if (IsProgramTemporaryFileName(entry->d_name)) {
            RemoveStaleTemporaryFile(folder + entry->d_name);
        }
    }
    ::closedir(listing);
}

}  // namespace

OutputFile::~OutputFile() {
    Discard();
}

int OutputFile::Open(const std::string& path) {
    Discard();
    m_finished = false;
    IgnoreFileSizeSignal();
    m_openError = OpenError::kNone;
    m_errorNumber = 0;
    m_notRegularMode = 0;
    m_replacesExisting = false;
    if (path.empty()) {
        m_openError = OpenError::kCannotCreate;
        m_errorNumber = ENOENT;
        return 0;
    }

    struct stat old {};
    if (CheckReplaceable(path, old, m_replacesExisting) == 0) {
        return 0;
    }

    const std::string folder = FolderOf(path);
    RemoveStaleTemporaryFiles(folder);
    const int fd = CreateTemporaryFileIn(folder, 0644, m_temporaryPath);
    if (fd < 0) {
        m_errorNumber = errno;
        m_openError = OpenError::kCannotCreate;
        m_temporaryPath.clear();
        return 0;
    }
    m_temporaryNameOffset = folder.size();

    // The new file takes the old one's place, so it takes its owner (where allowed) and mode.
    if (m_replacesExisting) {
        if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
            (void)::fchown(fd, old.st_uid, old.st_gid);
        }
        (void)::fchmod(fd, old.st_mode & 07777);
    }
    struct stat created {};
    if (::fstat(fd, &created) == 0) {
        m_temporaryDevice = created.st_dev;
        m_temporaryInode = created.st_ino;
    }
    m_path = path;
    m_file.Attach(fd);
    m_file.SetWriteBehind(true);
    return 1;
}

int OutputFile::OpenStandardOutput() {
    Discard();
    IgnoreFileSizeSignal();
    m_openError = OpenError::kNone;
    m_errorNumber = 0;
    m_replacesExisting = false;
    const int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        m_errorNumber = errno;
        m_openError = OpenError::kCannotCreate;
        return 0;
    }
    m_file.Attach(fd);
    m_file.SetWriteBehind(false);
    return 1;
}

int OutputFile::WriteFailed() {
    if (m_errorNumber == 0) {
        m_errorNumber = errno;
    }
    return -1;
}

int OutputFile::Finish() {
    if (!m_file.IsOpen()) {
        return m_finished && !m_temporaryPath.empty() ? 1 : -1;
    }
    // Not synced here: a set of files is synced at its end, when each file's data has long been
    // handed to the disk, instead of waiting for each one as it is finished. Its last bytes go
    // now, beside whatever the run still does, so that those syncs share one commit of the journal.
    const bool ok = m_file.Close(File::WriteOut::kNow) == 1;
    if (!ok) {
        if (m_errorNumber == 0) {
            m_errorNumber = errno;
        }
        RemoveTemporary();
    }
    m_finished = ok;
    m_synced = false;
    return ok ? 1 : -1;
}

int OutputFile::SyncFinished() {
    if (!m_finished || m_temporaryPath.empty()) {
        return -1;
    }
    if (m_synced) {
        return 1;
    }
    // fsync on any descriptor of the file writes out all of its data.
    const int fd = ::open(m_temporaryPath.c_str(), O_RDONLY | O_CLOEXEC);
    bool ok = fd >= 0 && (::fsync(fd) == 0 || errno == EINVAL || errno == EROFS);
    if (!ok && m_errorNumber == 0) {
        m_errorNumber = errno;
    }
    if (fd >= 0 && ::close(fd) != 0) {
        ok = false;
    }
    if (!ok) {
        RemoveTemporary();
        m_finished = false;
        return -1;
    }
    m_synced = true;
    return 1;
}

int OutputFile::Retarget(const std::string& path) {
    struct stat old {};
    bool exists = false;
    if (CheckReplaceable(path, old, exists) == 0) {
        return 0;
    }
    m_path = path;
    return 1;
}

// Only a regular file is replaced: a link would be written through (to whatever it names),
// and a FIFO or device is not a sitemap.
int OutputFile::CheckReplaceable(const std::string& path, struct stat& old, bool& exists) {
    exists = ::lstat(path.c_str(), &old) == 0;
    if (!exists) {
        if (errno == ENOENT) {
            return 1;
        }
        m_errorNumber = errno;
        m_openError = OpenError::kCannotCreate;
        return 0;
    }
    if (!S_ISREG(old.st_mode)) {
        m_openError = OpenError::kNotRegularFile;
        m_notRegularMode = old.st_mode;
        return 0;
    }
    if (::access(path.c_str(), W_OK) != 0) {
        m_errorNumber = errno;
        m_openError = OpenError::kNotWritable;
        return 0;
    }
    return 1;
}

std::string_view OutputFile::KindOfFile(mode_t mode) {
    if (S_ISLNK(mode)) {
        return "a symbolic link";
    }
    if (S_ISDIR(mode)) {
        return "a folder";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "a regular file";
}

namespace {

// rename that leaves whatever stands at `to` alone (EEXIST). Where the file system cannot say so
// in one step, a hard link does (it fails on an existing name too); with neither, the name is
// looked at first, which leaves only a moment for another program to put something there.
int RenameWithoutReplacing(const char* from, const char* to) {
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return -1;
    }
    if (::link(from, to) == 0) {
        ::unlink(from);
        return 0;
    }
    if (errno == EEXIST) {
        return -1;
    }
    struct stat status {};
    if (::lstat(to, &status) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::rename(from, to);
}

}  // namespace

int OutputFile::Commit(FolderSync folderSync, Existing existing) {
    bool ok = false;
    if (m_finished) {
        ok = SyncFinished() == 1;
        m_finished = false;
    } else {
        if (!m_file.IsOpen()) {
            return -1;
        }
        ok = m_file.Sync() == 1;
        if (!ok && m_errorNumber == 0) {
            m_errorNumber = errno;
        }
        ok = m_file.Close() == 1 && ok;
        if (m_temporaryPath.empty()) {
            return ok ? 1 : -1;  // standard output
        }
    }
    if (m_temporaryPath.empty()) {
        return -1;
    }
    if (ok && (existing == Existing::kKeep ? RenameWithoutReplacing(m_temporaryPath.c_str(), m_path.c_str())
                                           : ::rename(m_temporaryPath.c_str(), m_path.c_str())) != 0) {
        m_errorNumber = errno;
        ok = false;
    }
    if (!ok) {
        RemoveTemporary();
        return -1;
    }
    m_temporaryPath.clear();
    // The rename itself lasts only once the folder is on disk; a failure here loses nothing.
    if (folderSync == FolderSync::kNow) {
        SyncFolderOf(m_path);
    }
    return 1;
}

void OutputFile::SyncFolderOf(const std::string& path) {
    SyncFolder(FolderOf(path));
}

void OutputFile::Discard() {
    // A temporary file's unwritten bytes are dropped with it; standard output keeps what it got.
    m_file.Close(m_temporaryPath.empty() ? File::WriteOut::kLater : File::WriteOut::kNever);
    RemoveTemporary();
}

void OutputFile::RemoveTemporary() {
    if (!m_temporaryPath.empty()) {
        ::unlink(m_temporaryPath.c_str());
        m_temporaryPath.clear();
    }
}

std::string_view OutputFile::TemporaryName() const {
    if (m_temporaryPath.empty()) {
        return {};
    }
    return std::string_view(m_temporaryPath).substr(m_temporaryNameOffset);
}

}  // namespace platform
