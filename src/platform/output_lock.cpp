// POSIX implementation of the output lock: flock on the lock file, polled while waiting.
#include "platform/output_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

#include "platform/temporary_file.h"

namespace platform {

namespace {

constexpr std::chrono::milliseconds kPollInterval{50};

std::atomic<long long> g_defaultWaitMilliseconds{30000};

bool EndsWithGzip(const std::string& name) {
    if (name.size() <= 3) {
        return false;
    }
    const std::string tail = name.substr(name.size() - 3);
    return tail[0] == '.' && (tail[1] == 'g' || tail[1] == 'G') && (tail[2] == 'z' || tail[2] == 'Z');
}

}  // namespace

std::string OutputLock::PathFor(const std::string& outputPath) {
    const std::string folder = FolderOf(outputPath);
    std::string name = outputPath.substr(folder.size());
    if (EndsWithGzip(name)) {
        name.resize(name.size() - 3);
    }
    return folder + "." + name + ".lock";
}

std::chrono::milliseconds OutputLock::DefaultWait() {
    return std::chrono::milliseconds(g_defaultWaitMilliseconds.load());
}

void OutputLock::SetDefaultWait(std::chrono::milliseconds wait) {
    g_defaultWaitMilliseconds.store(wait.count());
}

OutputLock::Result OutputLock::Acquire(const std::string& lockPath, std::chrono::milliseconds wait,
                                       const std::atomic<bool>* cancelFlag) {
    Release();
    m_holder = 0;
    m_errorNumber = 0;
    m_notRegularFile = false;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        // Non-blocking: a FIFO put at the path must not hold the run in open().
        const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
        if (fd < 0) {
            m_errorNumber = errno;
            m_notRegularFile = errno == ELOOP || errno == EISDIR || errno == ENXIO;
            return Result::kFailed;
        }
        struct stat opened {};
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            m_errorNumber = EINVAL;
            m_notRegularFile = true;
            ::close(fd);
            return Result::kFailed;
        }
        const Result result = WaitFor(fd, deadline, cancelFlag);
        if (result != Result::kLocked) {
            ::close(fd);
            return result;
        }
        // The holder before us removed the file as it let go: this lock is on a file no other run
        // can find any more. Lock the file that stands there now.
        struct stat current {};
        if (::lstat(lockPath.c_str(), &current) != 0 || current.st_dev != opened.st_dev ||
            current.st_ino != opened.st_ino) {
            ::close(fd);
            continue;
        }
        // Ours now: the process id for whoever waits next. A failure here costs only that message.
        const std::string pid = std::to_string(::getpid()) + "\n";
        if (::ftruncate(fd, 0) == 0) {
            (void)!::pwrite(fd, pid.data(), pid.size(), 0);
        }
        m_fd = fd;
        m_path = lockPath;
        return Result::kLocked;
    }
}

OutputLock::Result OutputLock::WaitFor(int fd, std::chrono::steady_clock::time_point deadline,
                                       const std::atomic<bool>* cancelFlag) {
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) {
            continue;
        }
        if (errno != EWOULDBLOCK) {
            m_errorNumber = errno;
            return Result::kFailed;
        }
        if (cancelFlag != nullptr && cancelFlag->load()) {
            return Result::kCancelled;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            char text[32] = {};
            const ssize_t read = ::pread(fd, text, sizeof text - 1, 0);
            if (read > 0) {
                const long pid = std::strtol(text, nullptr, 10);
                m_holder = pid > 0 ? static_cast<pid_t>(pid) : 0;
            }
            return Result::kBusy;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    return Result::kLocked;
}

void OutputLock::Release() {
    if (m_fd >= 0) {
        // Removed while still held, so that no file is left beside the output; a run waiting on
        // it finds that out once it has it (see Acquire).
        ::unlink(m_path.c_str());
        ::close(m_fd);  // closing the only descriptor lets go of the lock
        m_fd = -1;
        m_path.clear();
    }
}

}  // namespace platform
