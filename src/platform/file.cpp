// POSIX implementation of the write-only file object.
#include "platform/file.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

File::~File() { Close(); }

int File::Open(const std::string& path) {
    Close();
    if (path.empty()) {
        return 0;
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        return 0;
    }
    m_fd = fd;
    return 1;
}

int File::Write(std::string_view text) {
    if (m_fd < 0) {
        return -1;
    }
    while (!text.empty()) {
        const ssize_t written = ::write(m_fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        text.remove_prefix(static_cast<size_t>(written));
    }
    return 1;
}

int File::Close() {
    if (m_fd < 0) {
        return 1;
    }
    const int fd = m_fd;
    m_fd = -1;
    // POSIX leaves the descriptor closed even when close reports EINTR, so never retry.
    return ::close(fd) == 0 ? 1 : -1;
}

}  // namespace platform
