// POSIX implementation of the buffered write-only file object.
#include "platform/file.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace platform {

File::~File() {
    Close();
}

int File::Open(const std::string& path) {
    Close();
    if (path.empty()) {
        return 0;
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    return Attach(fd);
}

int File::Attach(int fd) {
    Close();
    if (fd < 0) {
        return 0;
    }
    m_fd = fd;
    m_failed = false;
    m_bytesWritten = 0;
    m_bytesInFile = 0;
    m_bytesStartedOnDisk = 0;
    m_used = 0;
    return 1;
}

int File::WriteBeyondBuffer(std::string_view text) {
    if (m_fd < 0 || m_failed) {
        return -1;
    }
    m_bytesWritten += text.size();
    if (m_used + text.size() > kBufferSize && Flush() != 1) {
        return -1;
    }
    if (text.size() >= kBufferSize) {
        return WriteThrough(text);
    }
    if (m_buffer == nullptr) {
        m_buffer.reset(new char[kBufferSize]);
    }
    if (!text.empty()) {  // an empty view may hold no pointer at all, which memcpy may not take
        std::memcpy(m_buffer.get() + m_used, text.data(), text.size());
    }
    m_used += text.size();
    return 1;
}

char* File::ReserveAfterFlush(std::size_t size) {
    if (m_fd < 0 || m_failed || size >= kBufferSize) {
        return nullptr;
    }
    if (m_used + size > kBufferSize && Flush() != 1) {
        return nullptr;
    }
    if (m_buffer == nullptr) {
        m_buffer.reset(new char[kBufferSize]);
    }
    return m_buffer.get() + m_used;
}

int File::Flush() {
    const int result = WriteThrough(std::string_view(m_buffer.get(), m_used));
    m_used = 0;
    if (result == 1) {
        StartWriteBehind(kWriteBehindStep);
    }
    return result;
}

// Starts putting what is written on disk while the run goes on, so that the final sync has
// little left to wait for. Only a hint: its result does not matter.
void File::StartWriteBehind([[maybe_unused]] std::uint64_t leastBytes) {
#ifdef __linux__
    if (m_writeBehind && m_bytesInFile > m_bytesStartedOnDisk && m_bytesInFile - m_bytesStartedOnDisk >= leastBytes) {
        ::sync_file_range(m_fd, static_cast<off64_t>(m_bytesStartedOnDisk),
                          static_cast<off64_t>(m_bytesInFile - m_bytesStartedOnDisk), SYNC_FILE_RANGE_WRITE);
        m_bytesStartedOnDisk = m_bytesInFile;
    }
#endif
}

int File::WriteThrough(std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(m_fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            m_failed = true;
            return -1;
        }
        text.remove_prefix(static_cast<size_t>(written));
        m_bytesInFile += static_cast<std::uint64_t>(written);
    }
    return 1;
}

int File::Sync() {
    if (m_fd < 0 || m_failed || Flush() != 1) {
        return -1;
    }
    if (::fsync(m_fd) != 0 && errno != EINVAL && errno != EROFS) {
        m_failed = true;
        return -1;
    }
    return 1;
}

int File::Close(WriteOut writeOut) {
    if (m_fd < 0) {
        return 1;
    }
    const int flushed = m_failed ? -1 : writeOut == WriteOut::kNever ? 1 : Flush();
    if (flushed == 1 && writeOut == WriteOut::kNow) {
        StartWriteBehind(1);
    }
    const int fd = m_fd;
    m_fd = -1;
    m_buffer.reset();  // a run may keep many closed files until it renames them
    m_used = 0;
    // POSIX leaves the descriptor closed even when close reports EINTR, so never retry.
    const int closed = ::close(fd) == 0 ? 1 : -1;
    return flushed == 1 && closed == 1 ? 1 : -1;
}

}  // namespace platform
