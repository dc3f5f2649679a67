// A file opened for writing: create or empty, write whole texts, close. Errors are results.
#pragma once

#include <string>
#include <string_view>

namespace platform {

class File {
public:
    File() = default;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    // Creates the file or empties an existing one and opens it for writing.
    // 1 on success, 0 when the file cannot be created or opened.
    int Open(const std::string& path);

    // Writes all bytes of the text in one go (short writes and interruptions are retried).
    // 1 on success, -1 on a write error or when the file is not open.
    int Write(std::string_view text);

    // Closes the file. 1 on success (or when it was not open), -1 when closing reported an error.
    int Close();

    bool IsOpen() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

}  // namespace platform
