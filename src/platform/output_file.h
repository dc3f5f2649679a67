// Where a run's output goes: a file replaced in one step, or standard output.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file.h"

namespace platform {

// Replaces a file so that readers only ever see the old file or the complete new one: every
// write goes to a temporary file beside it (".vorlane-<pid>-<n>.tmp", created exclusively),
// and only Commit syncs it and renames it over the path. Any other end (Discard, a failed write
// or commit, destruction) removes the temporary file and leaves the old file as it was.
class OutputFile {
public:
    // Why Open failed.
    enum class OpenError {
        kNone,
        kNotRegularFile,  // a symbolic link, folder, FIFO or device stands at the path
        kNotWritable,     // an existing file that may not be written
        kCannotCreate,    // no temporary file could be made in the path's folder
    };

    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    // Starts replacing (or creating) the regular file at `path`. 1 on success, 0 otherwise
    // (see LastOpenError); nothing at the path is touched either way.
    int Open(const std::string& path);

    // Sends every write straight to standard output; there is nothing to replace then.
    int OpenStandardOutput();

    // 1 when the whole text was taken, -1 on a write error (every later write fails too).
    int Write(std::string_view text) { return m_file.Write(text) == 1 ? 1 : WriteFailed(); }

    // A text made in place, as File::Reserve and File::Append: null when no room can be had (the
    // file failed; Write then tells why).
    char* Reserve(std::size_t size) { return m_file.Reserve(size); }
    void Append(std::size_t size) { m_file.Append(size); }

    // Writes out the rest, syncs the temporary file and renames it over the path, keeping the
    // old file's permission bits, then syncs the folder so that the rename lasts (unless the
    // caller, renaming several files, syncs it once after the last: SyncFolderOf). 1 when the new
    // file is in place, -1 when it is not (the old file is then as it was and the temporary file
    // is gone).
    // With kKeep, a file that stands at the path by then is not replaced: Commit fails (EEXIST).
    enum class FolderSync { kNow, kByCaller };
    enum class Existing { kReplace, kKeep };
    int Commit(FolderSync folderSync = FolderSync::kNow, Existing existing = Existing::kReplace);

    // Puts on disk the folder that holds `path`, and with it the renames done in it.
    static void SyncFolderOf(const std::string& path);

    // For a set of files that must all be complete before any of them replaces its old file:
    // Finish writes out the rest and closes the temporary file, which stays; SyncFinished then
    // waits until it is on disk; Commit syncs it if need be and renames it. 1 on success, -1 when
    // it failed (the temporary file is then gone).
    int Finish();
    int SyncFinished();

    // Makes Commit replace `path` in place of the path given to Open. `path` must lie in the same
    // folder (the temporary file is renamed, not copied) and is checked as Open checks its path.
    // 1 on success, 0 otherwise (see LastOpenError); the file stays open either way.
    int Retarget(const std::string& path);

    // Ends without replacing anything; the temporary file is removed.
    void Discard();

    bool IsOpen() const { return m_file.IsOpen(); }
    OpenError LastOpenError() const { return m_openError; }
    int LastErrorNumber() const { return m_errorNumber; }  // errno of the last failure, 0 if none
    // After kNotRegularFile: what stands at the path ("a symbolic link", "a folder", ...).
    std::string_view NotRegularKind() const { return KindOfFile(m_notRegularMode); }
    // The path Commit renames to: the one given to Open, or to Retarget.
    const std::string& Path() const { return m_path; }

    // "a symbolic link", "a folder", "a FIFO", "a device", "a socket" or "a regular file", for a
    // file mode as lstat gives it.
    static std::string_view KindOfFile(mode_t mode);
    std::uint64_t BytesWritten() const { return m_file.BytesWritten(); }

    // The temporary file, to recognise it in a folder listing: its name, device and inode.
    // An empty name when there is none (standard output, or not open).
    std::string_view TemporaryName() const;
    dev_t TemporaryDevice() const { return m_temporaryDevice; }
    ino_t TemporaryInode() const { return m_temporaryInode; }

    // True when a file stood at the path when Open was called.
    bool ReplacesExistingFile() const { return m_replacesExisting; }

private:
    int WriteFailed();
    // 1 when the file at `path` may be replaced or created, with `old` and `exists` telling what
    // stands there; 0 otherwise, with the reason kept for LastOpenError.
    int CheckReplaceable(const std::string& path, struct stat& old, bool& exists);
    void RemoveTemporary();

    File m_file;
    std::string m_path;
    std::string m_temporaryPath;
    std::size_t m_temporaryNameOffset = 0;
    dev_t m_temporaryDevice = 0;
    ino_t m_temporaryInode = 0;
    bool m_replacesExisting = false;
    bool m_finished = false;
    bool m_synced = false;
    OpenError m_openError = OpenError::kNone;
    int m_errorNumber = 0;
    mode_t m_notRegularMode = 0;
};

}  // namespace platform
