// One run per output at a time: an advisory lock on a small file beside the output.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <string>

namespace platform {

// Held for the life of a run, from before anything of its output is read until the last file of
// the old set is removed. The lock file (".<output name>.lock" beside the output, the output's
// name without a final ".gz", so that both forms of one output share it) holds the holder's
// process id, for the message of a run that gave up waiting. The holder removes it as it lets go;
// a run that then gets the lock on the removed file sees that the path no longer names it and
// locks the file that stands there now, so two runs never each hold a file of their own. A run
// killed while holding it leaves the file, unlocked, for the next run to take.
class OutputLock {
public:
    enum class Result {
        kLocked,
        kBusy,       // another run held it for the whole wait: see Holder
        kFailed,     // the lock file could not be opened or used: see ErrorNumber
        kCancelled,  // the cancel flag went up while waiting
    };

    OutputLock() = default;
    OutputLock(const OutputLock&) = delete;
    OutputLock& operator=(const OutputLock&) = delete;
    ~OutputLock() { Release(); }

    // The lock file of the output at `outputPath`.
    static std::string PathFor(const std::string& outputPath);

    // Takes the lock, waiting up to `wait` for another holder to let go; the file is created
    // when missing and never followed when it is a link (ELOOP), nor used when it is no regular
    // file (EINVAL).
    Result Acquire(const std::string& lockPath, std::chrono::milliseconds wait,
                   const std::atomic<bool>* cancelFlag = nullptr);
    void Release();

    // After kBusy: the process id the holder wrote; 0 when none could be read.
    pid_t Holder() const { return m_holder; }
    // After kFailed: the errno of the step that failed.
    int ErrorNumber() const { return m_errorNumber; }
    // After kFailed: a link, folder, FIFO or device stands at the lock file's path.
    bool NotRegularFile() const { return m_notRegularFile; }

    // How long a run waits for another run of the same output (30 s); tests make it shorter.
    static std::chrono::milliseconds DefaultWait();
    static void SetDefaultWait(std::chrono::milliseconds wait);

private:
    Result WaitFor(int fd, std::chrono::steady_clock::time_point deadline, const std::atomic<bool>* cancelFlag);

    int m_fd = -1;
    std::string m_path;
    pid_t m_holder = 0;
    int m_errorNumber = 0;
    bool m_notRegularFile = false;
};

}  // namespace platform
