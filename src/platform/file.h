// A file opened for writing: create or empty, write whole texts, close. Errors are results.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

// Texts are gathered in a bounded buffer and reach the file a buffer at a time (a text larger
// than the buffer goes straight through), so a run of many small texts costs few system calls
// and the memory used does not depend on how much is written. A write error, whether it shows
// at a write or at the close that flushes the rest, is reported and ends all writing: every
// later Write fails and nothing more reaches the file.
class File {
public:
    static constexpr std::size_t kBufferSize = 256 * 1024;

    File() = default;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    // Creates the file or empties an existing one and opens it for writing.
    // 1 on success, 0 when the file cannot be created or opened.
    int Open(const std::string& path);

    // Takes over a descriptor already open for writing, which Close then closes.
    // 1 on success, 0 for a negative descriptor.
    int Attach(int fd);

    // Writes all bytes of the text (short writes and interruptions are retried).
    // 1 on success, -1 on a write error or when the file is not open.
    int Write(std::string_view text) {
        // Most texts are small and fit in the buffer: taken here, without a call.
        if (m_fd >= 0 && !m_failed && m_buffer != nullptr && !text.empty() && text.size() <= kBufferSize - m_used) {
            std::memcpy(m_buffer.get() + m_used, text.data(), text.size());
            m_used += text.size();
            m_bytesWritten += text.size();
            return 1;
        }
        return WriteBeyondBuffer(text);
    }

    // Room for up to `size` bytes (less than kBufferSize) at the end of the buffer, for a text
    // made in place; Append then takes the bytes written there. Null when the file failed or is
    // not open (or the buffer could not be written out to make room).
    char* Reserve(std::size_t size) {
        if (m_fd >= 0 && !m_failed && m_buffer != nullptr && size <= kBufferSize - m_used) {
            return m_buffer.get() + m_used;
        }
        return ReserveAfterFlush(size);
    }
    void Append(std::size_t size) {
        m_used += size;
        m_bytesWritten += size;
    }

    // Writes what the buffer holds and closes the file. 1 on success (or when it was not
    // open), -1 when the last bytes could not be written or closing reported an error.
    // WriteOut::kNow also starts putting the file's bytes on disk (with write-behind on): for a
    // finished file that is to be synced soon, so that its sync has little left to wait for.
    // WriteOut::kNever drops what the buffer holds: for a file about to be deleted.
    enum class WriteOut { kLater, kNow, kNever };
    int Close(WriteOut writeOut = WriteOut::kLater);

    // Writes what the buffer holds and asks the system to put the file's bytes on disk; a file
    // that cannot be synced (a pipe, a terminal) only needs the bytes written. 1 on success, -1
    // when writing failed or the disk reported an error.
    int Sync();

    bool IsOpen() const { return m_fd >= 0; }
    int Descriptor() const { return m_fd; }

    // On: the system is asked to start writing the file to disk every few MiB, for a file that
    // will be synced at its end. Off by default.
    void SetWriteBehind(bool on) { m_writeBehind = on; }

    // The bytes taken by Write since the file was opened.
    std::uint64_t BytesWritten() const { return m_bytesWritten; }

private:
    int WriteBeyondBuffer(std::string_view text);
    char* ReserveAfterFlush(std::size_t size);
    int WriteThrough(std::string_view text);
    int Flush();
    void StartWriteBehind(std::uint64_t leastBytes);

    int m_fd = -1;
    bool m_failed = false;
    std::uint64_t m_bytesWritten = 0;
    static constexpr std::uint64_t kWriteBehindStep = 8 * 1024 * 1024;
    bool m_writeBehind = false;
    std::uint64_t m_bytesInFile = 0;         // what has reached the system
    std::uint64_t m_bytesStartedOnDisk = 0;  // what it was asked to write to disk
    std::unique_ptr<char[]> m_buffer;        // kBufferSize bytes once written to
    std::size_t m_used = 0;
};

}  // namespace platform
