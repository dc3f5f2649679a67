// POSIX folder search: folders opened relative to their parent and read with getdents64.
#include "platform/file_find.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <cerrno>
#include <climits>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace platform {

namespace {

// Searches folders through raw getdents64 records, stepped through by their lengths. FindFile or
// FindSubfolder opens a folder and StartSearch looks ahead to the first match; FindNextFile then
// makes the entry found ahead the current one and looks ahead again. A FolderListing can read a
// folder beforehand and hand its descriptor and records to a search. Entries are looked up
// relative to the open folder, so a subfolder has to be opened while its parent is open and stands
// on that entry.
std::string CurrentFolder() {
    std::vector<char> buffer(4096);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        // ERANGE means the buffer was too small, so it is doubled; another failure, such as a
        // current folder that was removed, gives the root.
        if (errno != ERANGE) {
            return "/";
        }
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

constexpr std::size_t kRecordBufferSize = RecordBuffer::kUsualSize;  // a folder that fits is read with two calls

// The spare buffers of the usual size, per thread: as many as a deep walk frees and takes again.
constexpr std::size_t kMostSpareBuffers = 16;
// Holds only buffers of exactly kUsualSize, so Allocate can take one without asking its size. A
// buffer freed on another thread than the one that allocated it joins the freeing thread's list.
thread_local std::vector<std::unique_ptr<char[]>> t_spareBuffers;

long ReadRecords(int fd, char* buffer, std::size_t size) {
    return ::syscall(SYS_getdents64, fd, buffer, size);
}

int OpenFolderIn(int parentFd, const char* name) {
    return ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace

// The capacity is exchanged for 0 because moving the pointer empties only the pointer; a stale
// capacity would make Refill write into a buffer that is gone.
RecordBuffer& RecordBuffer::operator=(RecordBuffer&& other) noexcept {
    if (this != &other) {
        Free();
        m_data = std::move(other.m_data);
        m_capacity = std::exchange(other.m_capacity, 0);
    }
    return *this;
}

void RecordBuffer::Allocate(std::size_t size) {
    Free();
    if (size == kUsualSize && !t_spareBuffers.empty()) {
        m_data = std::move(t_spareBuffers.back());
        t_spareBuffers.pop_back();
    } else {
        m_data.reset(new char[size]);
    }
    m_capacity = size;
}

// Only the first `kept` bytes are carried over, and pointers into the old buffer are invalid
// afterwards.
void RecordBuffer::Grow(std::size_t kept) {
    RecordBuffer larger;
    larger.Allocate(std::max(m_capacity * 2, kUsualSize));
    if (kept > 0) {
        std::memcpy(larger.get(), get(), kept);
    }
    *this = std::move(larger);
}

// Copies only when at least three quarters of the buffer would be given back. With 100 bytes kept
// the target is 256, so a buffer below 1024 bytes stays as it is and a larger one is replaced.
void RecordBuffer::ShrinkTo(std::size_t kept) {
    constexpr std::size_t kLeast = 256;
    if (m_capacity < 4 * std::max(kept, kLeast)) {
        return;
    }
    RecordBuffer smaller;
    smaller.Allocate(std::max(kept, kLeast));
    if (kept > 0) {
        std::memcpy(smaller.get(), get(), kept);
    }
    *this = std::move(smaller);
}

void RecordBuffer::Free() {
    // Once the pointer has moved to the spare list, the reset below finds null and frees nothing;
    // a buffer of another size, or one too many, is released there.
    if (m_data != nullptr && m_capacity == kUsualSize && t_spareBuffers.size() < kMostSpareBuffers) {
        t_spareBuffers.push_back(std::move(m_data));
    }
    m_data.reset();
    m_capacity = 0;
}

FolderListing& FolderListing::operator=(FolderListing&& other) noexcept {
    if (this != &other) {
        // The descriptor held so far is closed first, and the other listing is left with -1, so
        // that just one of the two closes the folder.
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        m_fd = std::exchange(other.m_fd, -1);
        m_errorNumber = other.m_errorNumber;
        m_records = std::move(other.m_records);
        m_size = std::exchange(other.m_size, 0);
        m_fileTimes = std::exchange(other.m_fileTimes, false);
        m_marks = std::exchange(other.m_marks, false);
    }
    return *this;
}

FolderListing::~FolderListing() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

// Expects a listing that holds no folder yet, as m_fd is set without closing an earlier one. The
// descriptor stays open after reading, because the search that takes the listing over looks up its
// entries through it.
bool FolderListing::Read(int parentFd, const char* name, bool withFileTimes) {
    m_fd = OpenFolderIn(parentFd, name);
    if (m_fd < 0) {
        // Kept because later calls may change errno; FindSubfolder puts it back when the listing
        // is handed to it.
        m_errorNumber = errno;
        return false;
    }
    m_records.Allocate(kRecordBufferSize);
    std::size_t filled = 0;
    for (;;) {
        // getdents64 fails when the next record does not fit, and the loop would take that for the
        // end, so at least half the usual size is kept free.
        if (m_records.Capacity() - filled < kRecordBufferSize / 2) {
            m_records.Grow(filled);
        }
        const long got = ReadRecords(m_fd, m_records.get() + filled, m_records.Capacity() - filled);
        if (got <= 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    m_records.ShrinkTo(filled);
    m_size = filled;
    if (withFileTimes) {
        ReadFileTimes();
    }
    return true;
}

// Done where the folder is read (on a reader thread), so that the walk finds the times with the
// names. Only regular files: a link, a folder or an unknown type is looked at by the walk.
void FolderListing::ReadFileTimes() {
    for (std::size_t position = 0; position < m_size;) {
        auto* record = reinterpret_cast<DirectoryRecord*>(m_records.get() + position);
        position += record->length;
        if (record->Type() != DT_REG) {
            continue;
        }
        struct stat status;  // NOLINT(cppcoreguidelines-pro-type-member-init): filled by fstatat
        if (::fstatat(m_fd, record->name, &status, 0) == 0 && S_ISREG(status.st_mode)) {
            // The record's own fields are reused: the inode now holds the size and the offset the
            // modification time, which ListedFileTime reads back. The original inode number is
            // gone from the record after this.
            record->inode = static_cast<std::uint64_t>(status.st_size);
            record->offset = static_cast<std::int64_t>(status.st_mtime);
        } else {
            // Marks a file that vanished or changed its type since the folder was read, so that
            // ListedFileTime reports nothing for it.
            record->offset = DirectoryRecord::kNoListedTime;
        }
    }
    m_fileTimes = true;
}

// Raises the soft limit to the hard one, which needs no privilege. Open searches and listings hold
// one descriptor each, so a deep walk needs many; when raising fails, the old limit simply stays.
void AllowAsManyOpenFilesAsPermitted() {
    rlimit openFiles{};
    if (::getrlimit(RLIMIT_NOFILE, &openFiles) == 0 && openFiles.rlim_cur < openFiles.rlim_max) {
        openFiles.rlim_cur = openFiles.rlim_max;
        (void)::setrlimit(RLIMIT_NOFILE, &openFiles);
    }
}

// Works on the text alone, so a link before ".." is not followed. With /srv as the current folder,
// "site/../www//a" becomes "/srv/www/a/"; an empty folder gives the current one, and ".." at the
// root is dropped. The result starts and ends with a slash, which the search relies on when it
// appends names.
std::string NormaliseFolderPath(const std::string& folder) {
    const std::string absolute = (!folder.empty() && folder[0] == '/') ? folder : CurrentFolder() + "/" + folder;

    std::vector<std::string_view> parts;
    std::string_view rest = absolute;
    while (!rest.empty()) {
        const std::size_t end = rest.find('/');
        const std::string_view part = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        if (part.empty() || part == ".") {
            continue;
        }
        if (part == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
            continue;
        }
        parts.push_back(part);
    }

    std::string normalised = "/";
    for (const std::string_view part : parts) {
        normalised.append(part);
        normalised.push_back('/');
    }
    return normalised;
}

FileFind::~FileFind() {
    Close();
}

bool FileFind::FindFile(const std::string& pattern) {
    Close();
    const std::size_t lastSeparator = pattern.rfind('/');
    const std::string folder = lastSeparator == std::string::npos ? "." : pattern.substr(0, lastSeparator + 1);
    m_mask = lastSeparator == std::string::npos ? pattern : pattern.substr(lastSeparator + 1);
    // "*.*" stands for all names here, also those without a dot, which fnmatch would refuse.
    m_matchesAll = m_mask == "*.*" || m_mask == "*";
    if (m_mask.empty()) {
        return false;
    }

    m_folderPrefix = NormaliseFolderPath(folder);
    return StartSearch(::open(m_folderPrefix.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// The parent must be another object, since Close comes first, and must stand on the entry to open.
// The open uses only the name, relative to the parent's descriptor, so the length of the whole
// path does not matter.
bool FileFind::FindSubfolder(const FileFind& parent) {
    Close();
    if (parent.m_fd < 0) {
        return false;
    }
    m_mask = "*.*";
    m_matchesAll = true;
    m_folderPrefix.assign(parent.GetFilePath()).push_back('/');
    return StartSearch(OpenFolderIn(parent.m_fd, parent.m_currentPath.c_str() + parent.m_currentNameOffset));
}

bool FileFind::FindSubfolder(const FileFind& parent, FolderListing&& listing) {
    Close();
    if (parent.m_fd < 0 || listing.m_fd < 0) {
        // Gives the caller the reason the listing's own open failed, as if the folder had been
        // opened here.
        errno = listing.m_errorNumber;
        return false;
    }
    m_mask = "*.*";
    m_matchesAll = true;
    m_folderPrefix.assign(parent.GetFilePath()).push_back('/');
    m_records = std::move(listing.m_records);
    m_filled = listing.m_size;
    // The listing already holds all the records, so Refill and ReadWholeFolder must not read from
    // the descriptor again. These flags have to be set after Close, which clears them.
    m_atEnd = true;
    m_whole = true;
    m_fileTimes = std::exchange(listing.m_fileTimes, false);
    m_marks = std::exchange(listing.m_marks, false);
    listing.m_size = 0;
    return StartSearch(std::exchange(listing.m_fd, -1));
}

void FileFind::ParkPaths() {
    // The rest of the folder is read now, into a buffer of its size: a search left for long
    // would otherwise hold a system call's worth of buffer per level.
    ReadWholeFolder();
    // Swapping with an empty string gives the memory back, which clear would not do. RestorePaths
    // must run before the paths are used again.
    std::string().swap(m_currentPath);
    std::string().swap(m_folderPrefix);
}

void FileFind::RestorePaths(const FileFind& subfolder) {
    // The subfolder's path is this search's current path and a separator.
    const std::string& below = subfolder.m_folderPrefix;
    // With the subfolder's prefix "/srv/www/img/" and a name offset of 9, the prefix becomes
    // "/srv/www/" and the current path "/srv/www/img". The subfolder's prefix must be in place, so
    // parked searches are restored from the deepest up.
    m_folderPrefix.assign(below, 0, m_currentNameOffset);
    m_currentPath.reserve(m_currentNameOffset + NAME_MAX);
    m_currentPath.assign(below, 0, below.empty() ? 0 : below.size() - 1);
}

// Takes ownership of `fd`. The result is false both when the open failed and when no entry
// matches; in the second case the folder stays open until Close.
bool FileFind::StartSearch(int fd) {
    m_fd = fd;
    if (m_fd < 0) {
        return false;
    }
    // Room for the folder's names from the start: a path is not grown name after name.
    m_currentPath.reserve(m_folderPrefix.size() + NAME_MAX);
    m_currentPath.assign(m_folderPrefix);
    m_currentNameOffset = m_currentPath.size();
    if (m_sorted) {
        ReadSorted();
    }
    return ReadAhead();
}

// One folder's names at a time: the memory a sorted walk needs grows with the widest folder on
// its path, not with the tree.
void FileFind::ReadSorted() {
    m_sortedEntries.clear();
    m_sortedNext = 0;
    ReadWholeFolder();
    for (std::size_t position = 0; position < m_filled;) {
        const auto* record = reinterpret_cast<const DirectoryRecord*>(m_records.get() + position);
        if (m_matchesAll || ::fnmatch(m_mask.c_str(), record->name, 0) == 0) {
            const auto offset = static_cast<std::size_t>(record->name - m_records.get());
            // Offsets are stored instead of pointers; they stay valid because ReadWholeFolder
            // leaves a folder that is already whole where it is. The record's start is kept too,
            // for ListedRecord.
            m_sortedEntries.push_back({offset, std::strlen(record->name), record->Type(), position});
        }
        position += record->length;
    }
    const char* records = m_records.get();
    // Compares bytes whatever the locale, so "B" comes before "a". Names within a folder are
    // unique, which makes the order the same on each run.
    std::sort(m_sortedEntries.begin(), m_sortedEntries.end(), [records](const SortedEntry& a, const SortedEntry& b) {
        return std::string_view(records + a.offset, a.length) < std::string_view(records + b.offset, b.length);
    });
}

const FolderId& FileFind::GetFolderId() const {
    struct stat status {};
    // Asked of the system once and then remembered until Close. Without an open folder, or when
    // the call fails, the empty id is returned and a later call tries again.
    if (!m_hasFolderId && m_fd >= 0 && ::fstat(m_fd, &status) == 0) {
        m_folderId = {status.st_dev, status.st_ino};
        m_hasFolderId = true;
    }
    return m_folderId;
}

// Reads the next records into the buffer, over those already looked at.
bool FileFind::Refill() {
    if (m_atEnd) {
        return false;
    }
    if (m_records.Capacity() < kRecordBufferSize) {  // none yet, or a listing's
        m_records.Allocate(kRecordBufferSize);
    }
    const long got = ReadRecords(m_fd, m_records.get(), m_records.Capacity());
    if (got <= 0) {
        m_atEnd = true;
        m_filled = 0;
        m_position = 0;
        return false;
    }
    m_filled = static_cast<std::size_t>(got);
    m_position = 0;
    return true;
}

// Afterwards no more calls are needed to list the folder, and the entries not yet reported sit at
// the start of a buffer of fitting size. A folder that is already whole is left untouched, which
// keeps stored positions valid.
void FileFind::ReadWholeFolder() {
    if (m_whole || m_fd < 0) {
        return;
    }
    // Keeps the records from the next entry on at the start; those already reported are done.
    const std::size_t keepFrom = m_hasNext ? m_nextPosition : m_position;
    std::size_t kept = m_filled - keepFrom;
    RecordBuffer whole;
    whole.Allocate(std::max(kRecordBufferSize, kept * 2));
    if (kept > 0) {
        std::memcpy(whole.get(), m_records.get() + keepFrom, kept);
    }
    while (!m_atEnd) {
        if (whole.Capacity() - kept < kRecordBufferSize / 2) {
            whole.Grow(kept);
        }
        const long got = ReadRecords(m_fd, whole.get() + kept, whole.Capacity() - kept);
        if (got <= 0) {
            m_atEnd = true;
            break;
        }
        kept += static_cast<std::size_t>(got);
    }
    // Shrinking may move the records, so it comes before m_nextName is pointed into them.
    whole.ShrinkTo(kept);
    if (m_hasNext) {
        // The old buffer must still be there for this subtraction, so m_records is replaced only
        // further down.
        m_nextName = whole.get() + (m_nextName - (m_records.get() + keepFrom));
        m_nextPosition = 0;
    }
    // With 1000 bytes filled, the next entry at 200 and m_position at 232, 800 bytes were kept:
    // the next entry is now at 0 and m_position at 32.
    m_position -= keepFrom;
    m_records = std::move(whole);
    m_filled = kept;
    m_whole = true;
}

// Finds the entry that the following FindNextFile will report. The records of "." and ".." are not
// filtered out here.
bool FileFind::ReadAhead() {
    m_hasNext = false;
    if (m_sorted) {
        if (m_sortedNext < m_sortedEntries.size()) {
            const SortedEntry& entry = m_sortedEntries[m_sortedNext];
            m_nextName = m_records.get() + entry.offset;
            m_nextType = entry.type;
            m_nextPosition = entry.position;
            ++m_sortedNext;
            m_hasNext = true;
        }
        return m_hasNext;
    }
    for (;;) {
        if (m_position >= m_filled && !Refill()) {
            return false;
        }
        const auto* record = reinterpret_cast<const DirectoryRecord*>(m_records.get() + m_position);
        // Remembered before moving on, since m_position then already points past this record.
        const std::size_t position = m_position;
        m_position += record->length;
        if (!m_matchesAll && ::fnmatch(m_mask.c_str(), record->name, 0) != 0) {
            continue;
        }
        SetNext(*record, position);
        return true;
    }
}

// The result tells whether another entry follows, not whether this call found one. In a folder
// with matches a and b, the first call makes a current and returns true, the second makes b
// current and returns false, so the last entry must still be handled after false.
bool FileFind::FindNextFile() {
    if (!m_hasNext) {
        return false;
    }
    m_currentPath.resize(m_folderPrefix.size());
    m_currentNameOffset = m_currentPath.size();
    // Copied before ReadAhead runs, whose Refill may overwrite the buffer m_nextName points into.
    m_currentPath.append(m_nextName);
    m_currentPosition = m_nextPosition;

    // The listing usually tells the type; only links and unknown types need a look. The look is
    // relative to the open folder, so no path length limit applies to it.
    m_hasTargetId = false;
    m_currentIsDirectory = m_nextType == DT_DIR;
    m_currentIsLink = m_nextType == DT_LNK;
    m_currentUnreachable = false;
    const int folderFd = m_fd;
    const char* name = m_currentPath.c_str() + m_currentNameOffset;
    struct stat status;  // filled by the calls below before any use, and only on these rare paths
    // Some file systems do not report types. The link itself is looked at first, so that a link
    // found this way also goes through the step below.
    if (m_nextType == DT_UNKNOWN && ::fstatat(folderFd, name, &status, AT_SYMLINK_NOFOLLOW) == 0) {
        m_currentIsLink = S_ISLNK(status.st_mode);
        m_currentIsDirectory = S_ISDIR(status.st_mode);
    }
    if (m_currentIsLink) {
        if (::fstatat(folderFd, name, &status, 0) == 0) {
            // A link counts as a folder when its target is one, and only then is the target's id
            // offered by GetTargetFolderId.
            m_currentIsDirectory = S_ISDIR(status.st_mode);
            m_hasTargetId = m_currentIsDirectory;
            m_targetId = {status.st_dev, status.st_ino};
        } else {
            // A link to nothing is the site's own affair and stays a plain entry; a lookup the
            // system refused (a loop, no access, a path too long) is not.
            m_currentUnreachable = errno != ENOENT;
        }
    }
    return ReadAhead();
}

bool FileFind::GetTargetFolderId(FolderId& id) const {
    if (m_hasTargetId) {
        id = m_targetId;
    }
    return m_hasTargetId;
}

// Gives the id of a link itself, not of its target, unlike GetModificationTime, which follows the
// link.
bool FileFind::GetEntryId(FolderId& id) const {
    struct stat status {};
    if (m_fd < 0 || ::fstatat(m_fd, m_currentPath.c_str() + m_currentNameOffset, &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return false;
    }
    id = {status.st_dev, status.st_ino};
    return true;
}

bool FileFind::GetModificationTime(std::int64_t& secondsSinceEpoch) const {
    struct stat status {};
    if (m_fd < 0 || ::fstatat(m_fd, m_currentPath.c_str() + m_currentNameOffset, &status, 0) != 0) {
        return false;
    }
    secondsSinceEpoch = static_cast<std::int64_t>(status.st_mtime);
    return true;
}

// The record of `name` when it is the next or the current entry; else null.
const DirectoryRecord* FileFind::ListedRecord(const char* name) const {
    std::size_t position = 0;
    if (name == nullptr) {
        return nullptr;
    }
    // Compares addresses, not text: only the very pointer to the next or current name is
    // recognised, not a copy of it.
    if (m_hasNext && name == m_nextName) {
        position = m_nextPosition;
    } else if (!m_currentPath.empty() && name == m_currentPath.c_str() + m_currentNameOffset) {
        // Still valid when used, because times and marks come only with a listing, whose records
        // are whole from the start and are neither refilled nor moved.
        position = m_currentPosition;
    } else {
        return nullptr;
    }
    return reinterpret_cast<const DirectoryRecord*>(m_records.get() + position);
}

// False means only that the listing has no time for this entry; the file itself may well exist.
bool FileFind::ListedFileTime(const char* name, std::int64_t& secondsSinceEpoch, std::int64_t& size) const {
    const DirectoryRecord* record = m_fileTimes ? ListedRecord(name) : nullptr;
    if (record == nullptr || record->Type() != DT_REG || record->offset == DirectoryRecord::kNoListedTime) {
        return false;
    }
    secondsSinceEpoch = record->offset;
    size = static_cast<std::int64_t>(record->inode);
    return true;
}

bool FileFind::IsMarked(const char* name) const {
    const DirectoryRecord* record = m_marks ? ListedRecord(name) : nullptr;
    return record != nullptr && (record->type & DirectoryRecord::kMarked) != 0;
}

int FileFind::ReleaseFolder() {
    // Taken out before Close, which then resets the search without closing the folder. The caller
    // owns the descriptor, or gets -1 when none was open.
    const int fd = std::exchange(m_fd, -1);
    Close();
    return fd;
}

// Leaves the record buffer for the next search to reuse, and the folder prefix, which RestorePaths
// can still read from a closed subfolder. The choice of sorted order stays as well.
void FileFind::Close() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_filled = 0;
    m_position = 0;
    m_atEnd = false;
    m_whole = false;
    m_fileTimes = false;
    m_marks = false;
    m_hasNext = false;
    m_hasFolderId = false;
    m_folderId = {};
    m_sortedEntries.clear();
    m_sortedNext = 0;
}

}  // namespace platform
