// Temporary files beside the files the program writes.
#include "platform/temporary_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <ctime>

namespace platform {

namespace {

// Creates uniquely named files in a given folder, recognises those names later and deletes
// leftovers whose process has gone. The name carries the process id, which CreateTemporaryFileIn
// writes and RemoveStaleTemporaryFile parses back, so both must agree on the format that
// IsProgramTemporaryFileName checks. The folder is joined to the name without a separator, which
// is why FolderOf keeps the final slash.
constexpr std::string_view kTemporarySuffix = ".tmp";

bool AllDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

bool IsProgramTemporaryFileName(std::string_view name) {
    if (!name.starts_with(kTemporaryFileNamePrefix) || !name.ends_with(kTemporarySuffix)) {
        return false;
    }
    name.remove_prefix(kTemporaryFileNamePrefix.size());
    name.remove_suffix(kTemporarySuffix.size());
    const std::size_t dash = name.find('-');
    return dash != std::string_view::npos && AllDigits(name.substr(0, dash)) && AllDigits(name.substr(dash + 1));
}

bool RemoveStaleTemporaryFile(const std::string& path) {
    const std::string name = path.substr(path.rfind('/') + 1);
    if (!IsProgramTemporaryFileName(name)) {
        return false;
    }
    struct stat status {};
    // lstat does not follow a symbolic link, so a link with a matching name fails the regular-file
    // test and stays.
    if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || std::time(nullptr) - status.st_mtime <= 60) {
        return false;  // a write in progress, or a file that only looks like ours
    }
    const std::string digits =
        name.substr(kTemporaryFileNamePrefix.size(),
                    name.find('-', kTemporaryFileNamePrefix.size()) - kTemporaryFileNamePrefix.size());
    errno = 0;
    const unsigned long long pid = std::strtoull(digits.c_str(), nullptr, 10);
    // Signal 0 delivers nothing and only asks whether the process exists; EPERM means it does but
    // may not be signalled. The range test comes first because kill takes 0 to mean the caller's
    // process group.
    const bool processRuns = pid > 0 && pid <= static_cast<unsigned long long>(INT_MAX) &&
                             (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
    return !processRuns && ::unlink(path.c_str()) == 0;
}

int CreateTemporaryFileIn(const std::string& folder, mode_t mode, std::string& path) {
    static std::atomic<unsigned> attempts = 0;  // files are made from several threads
    const std::string stem = folder + std::string(kTemporaryFileNamePrefix) + std::to_string(::getpid()) + "-";
    for (int tries = 0; tries < 100; ++tries) {
        path = stem + std::to_string(++attempts) + std::string(kTemporarySuffix);
        // O_EXCL makes creation fail when the name is taken, so an existing file is never opened;
        // only that failure, EEXIST, leads to the next number.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;  // errno is EEXIST
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace platform
