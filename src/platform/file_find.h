// Folder search: lists the entries of one folder that match a search pattern.
//
// The pattern is a folder, a separator and a mask, such as "/var/www/site/*.*". The mask "*.*"
// (like "*") means every entry, names without a dot included; other masks are shell wildcards.
// Entries are reported with the absolute, lexically normalised folder path and the entry's name.
// Paths are as long as the system allows: subfolders are opened relative to their parent.
#pragma once

#include <dirent.h>
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The identity of a folder on disk, to recognise a folder reached again through a link.
struct FolderId {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FolderId&) const = default;
};

// A buffer of getdents64 records. Buffers of the usual size are kept for reuse when freed (a few
// per thread, the last one freed taken first): a walk enters and leaves folders by the thousand,
// and the allocator would otherwise hand such blocks back to the system, which then faults them
// in again, cleared, for the next folder.
class RecordBuffer {
public:
    static constexpr std::size_t kUsualSize = 32 * 1024;  // a few hundred names per system call

    RecordBuffer() = default;
    RecordBuffer(RecordBuffer&& other) noexcept { *this = std::move(other); }
    RecordBuffer& operator=(RecordBuffer&& other) noexcept;
    ~RecordBuffer() { Free(); }

    // Replaces the buffer with one of `size` bytes; what it held is gone.
    void Allocate(std::size_t size);
    // A buffer of twice the size, holding the first `kept` bytes of this one.
    void Grow(std::size_t kept);
    // Where most of the buffer lies unused, a buffer of about `kept` bytes holding the first
    // `kept` bytes of this one: a whole folder held while the walk is below it takes what its
    // names take, not a system call's worth.
    void ShrinkTo(std::size_t kept);

    char* get() const { return m_data.get(); }
    std::size_t Capacity() const { return m_capacity; }

private:
    void Free();

    std::unique_ptr<char[]> m_data;
    std::size_t m_capacity = 0;
};

// The whole content of one folder as the system lists it (its getdents64 records), read ahead of
// the walk by another thread, together with the folder kept open for looking at its entries.
class FolderListing {
public:
    FolderListing() = default;
    FolderListing(FolderListing&& other) noexcept { *this = std::move(other); }
    FolderListing& operator=(FolderListing&& other) noexcept;
    ~FolderListing();

    // Opens the folder `name` inside the open folder `parentFd` and reads all of it. False when
    // the folder cannot be opened (the listing then holds the error number); a read error later
    // on ends the listing there, as it ends a search. With `withFileTimes`, each regular file's
    // modification time and size are looked up too, on the open folder, and kept with its
    // record (see FileFind::ListedFileTime).
    bool Read(int parentFd, const char* name, bool withFileTimes = false);

    bool IsOpen() const { return m_fd >= 0; }
    int ErrorNumber() const { return m_errorNumber; }
    std::size_t Size() const { return m_size; }                      // bytes of records read
    std::size_t MemoryHeld() const { return m_records.Capacity(); }  // what its buffer takes
    int Descriptor() const { return m_fd; }

    // As FileFind::ForEachSubfolder; the names stay where they are when a search takes the
    // listing over.
    template <typename Visit>
    void ForEachSubfolder(Visit&& visit) const;

    // Marks each regular file for which `marks(folderFd, name, position)` is true (see
    // FileFind::IsMarked; the position is the one FileFind::CurrentPosition gives for it): what a
    // reader found out about a file ahead of the walk, noted in the listing at no cost in memory.
    // Only where the listing says the entry is a regular file, in the order of the records.
    template <typename Marks>
    void MarkFiles(Marks&& marks);

private:
    friend class FileFind;
    void ReadFileTimes();

    int m_fd = -1;
    int m_errorNumber = 0;
    RecordBuffer m_records;
    std::size_t m_size = 0;
    bool m_fileTimes = false;
    bool m_marks = false;  // MarkFiles has looked at its files
};

struct DirectoryRecord;

class FileFind {
public:
    FileFind() = default;
    FileFind(const FileFind&) = delete;
    FileFind& operator=(const FileFind&) = delete;
    ~FileFind();

    // Starts a search. True when at least one entry matches; false when the folder cannot be
    // read (errno then tells why).
    bool FindFile(const std::string& pattern);

    // Starts a search of every entry of the folder that is the current entry of `parent`: the
    // same as FindFile with that folder's path followed by "/*.*", but the folder is opened
    // relative to its parent, which spares the system looking up the whole path again.
    bool FindSubfolder(const FileFind& parent);

    // The same as FindSubfolder, with the folder's content read ahead into `listing`, which is
    // taken over. The entries come out exactly as FindSubfolder would deliver them.
    bool FindSubfolder(const FileFind& parent, FolderListing&& listing);

    // Reads the rest of the folder into memory now, so that ForEachSubfolder sees all of it.
    void ReadWholeFolder();

    // Calls `visit(position, name)` for every entry of the folder held in memory that the
    // listing says is a folder (not a link), "." and ".." left out. The position is the one
    // CurrentPosition gives while that entry is current.
    template <typename Visit>
    void ForEachSubfolder(Visit&& visit) const;

    // Where the current entry stands in the folder; only meaningful after ReadWholeFolder.
    std::size_t CurrentPosition() const { return m_currentPosition; }

    // The open folder, for looking at its entries relative to it; -1 when none is open.
    int Descriptor() const { return m_fd; }

    // The modification time of the current entry (a link followed), looked up relative to the
    // open folder. False when it cannot be read.
    bool GetModificationTime(std::int64_t& secondsSinceEpoch) const;

    // The modification time and size of a regular file of a folder read ahead with its file times
    // (FolderListing::Read), for `name`: NextName().data() or GetFileName().data(). False when the
    // listing holds none for it (read without times, not a regular file, or the look failed):
    // the file is then looked at as usual.
    bool ListedFileTime(const char* name, std::int64_t& secondsSinceEpoch, std::int64_t& size) const;

    // True when the listing this search took over marked the file `name` (as ListedFileTime
    // takes it): see FolderListing::MarkFiles.
    bool IsMarked(const char* name) const;

    // Makes the next entry current. False when the entry it has just made current is the last
    // one (which is still valid and to be processed).
    bool FindNextFile();

    // The entry after the current one, for a walk that takes the usual entry, a plain file, from
    // the listing without making it current: true when there is one and the listing says it is
    // a regular file (not a folder, a link, or of a type the listing does not tell).
    bool NextIsRegularFile() const { return m_hasNext && m_nextType == DT_REG; }

    // The name of the entry after the current one; valid until the search moves on.
    std::string_view NextName() const { return m_nextName; }

    // Passes the entry after the current one by: the one after it becomes the next, and the
    // current entry stays what it was. False when there is no entry after it.
    bool SkipNext();

    // True for the entries "." and "..".
    bool IsDots() const {
        const std::string_view name = GetFileName();
        return !name.empty() && name[0] == '.' && (name.size() == 1 || (name.size() == 2 && name[1] == '.'));
    }

    // True for folders, links to folders included.
    bool IsDirectory() const { return m_currentIsDirectory; }

    // True for a symbolic link.
    bool IsLink() const { return m_currentIsLink; }

    // True for a link whose target the system refused to look at (a loop of links, no access,
    // a path too long). A link to nothing is reported as a file, since that is what it stands for.
    bool IsUnreachableLink() const { return m_currentUnreachable; }

    // True while a folder is open: a failed FindSubfolder leaves none open when the folder
    // itself could not be opened.
    bool IsOpen() const { return m_fd >= 0; }

    // The full path of the current entry: folder path, separator, name.
    const std::string& GetFilePath() const { return m_currentPath; }

    // The name of the current entry.
    std::string_view GetFileName() const { return std::string_view(m_currentPath).substr(m_currentNameOffset); }

    // The folder being searched, absolute, with a trailing separator.
    const std::string& GetFolderPath() const { return m_folderPrefix; }

    // The folder being searched (looked up on the first call).
    const FolderId& GetFolderId() const;

    // The folder that the current entry leads to, when it is a link to a folder. False otherwise.
    bool GetTargetFolderId(FolderId& id) const;

    // The identity of the current entry itself (a link is not followed). False when it cannot
    // be looked at.
    bool GetEntryId(FolderId& id) const;

    // Ends the search.
    void Close();

    // Ends the search without closing the folder, which the caller then owns; -1 when none is open.
    int ReleaseFolder();

    // While a walk is below this search, in `subfolder` (started by FindSubfolder on its current
    // entry), the search's own paths are a beginning of the subfolder's: ParkPaths frees them, so
    // that a deep walk holds one path rather than one per level, and RestorePaths takes them back
    // from the subfolder's path once the walk returns. Between the two, GetFilePath and
    // GetFolderPath give empty texts; the search goes on as before. The rest of the folder's
    // names are read in at ParkPaths (ReadWholeFolder), so the search holds only what they take.
    void ParkPaths();
    void RestorePaths(const FileFind& subfolder);

    // On: the searches started from now on read the whole folder first and report its entries
    // in byte order of their names, so that two walks of one tree meet the entries in the same
    // order. Off by default: entries come in the order the system lists them.
    void SetSorted(bool on) { m_sorted = on; }

    // The open folder, for reading an entry relative to it; -1 when none is open.
    int FolderFd() const { return m_fd; }

private:
    bool StartSearch(int fd);
    const DirectoryRecord* ListedRecord(const char* name) const;
    void SetNext(const DirectoryRecord& record, std::size_t position);
    bool Refill();
    bool ReadAhead();
    void ReadSorted();

    int m_fd = -1;
    // getdents64 records: a buffer refilled as the search goes, or the whole folder.
    RecordBuffer m_records;
    std::size_t m_filled = 0;
    std::size_t m_position = 0;  // the next record to look at
    bool m_atEnd = false;        // the system has nothing more to list
    bool m_whole = false;        // every record of the folder is in m_records
    std::size_t m_nextPosition = 0;
    std::size_t m_currentPosition = 0;
    bool m_fileTimes = false;  // the records carry their files' times (FolderListing::Read)
    bool m_marks = false;      // and their marks (FolderListing::MarkFiles)
    mutable FolderId m_folderId;
    mutable bool m_hasFolderId = false;
    std::string m_mask;
    bool m_matchesAll = true;

    std::string m_folderPrefix;        // absolute folder path with a trailing separator
    const char* m_nextName = nullptr;  // inside m_records
    unsigned char m_nextType = DT_UNKNOWN;
    bool m_hasNext = false;

    // A sorted folder's entries: where each name lies in the folder's records, in name order.
    struct SortedEntry {
        std::size_t offset;  // of the name in m_records
        std::size_t length;
        unsigned char type;
        std::size_t position;  // of the record
    };
    bool m_sorted = false;
    std::vector<SortedEntry> m_sortedEntries;
    std::size_t m_sortedNext = 0;

    std::string m_currentPath;
    std::size_t m_currentNameOffset = 0;
    bool m_currentIsDirectory = false;
    bool m_currentIsLink = false;
    bool m_currentUnreachable = false;
    bool m_hasTargetId = false;
    FolderId m_targetId;
};

// One record as getdents64 writes it. A listing read with its file times (FolderListing::Read)
// keeps a regular file's size in `inode` and its modification time in `offset`, which nothing
// else reads: no memory is added per entry. kNoListedTime there means the look failed.
// A file a listing marks (FolderListing::MarkFiles) has the high bit of its type set, which no
// type the system gives has.
struct DirectoryRecord {
    static constexpr std::int64_t kNoListedTime = INT64_MIN;
    static constexpr unsigned char kMarked = 0x80;
    std::uint64_t inode;
    std::int64_t offset;
    unsigned short length;
    unsigned char type;
    char name[1];

    unsigned char Type() const { return type & static_cast<unsigned char>(~kMarked); }
};

// The usual step of a walk, inline: the next record is already in the buffer.
inline bool FileFind::SkipNext() {
    if (m_sorted || !m_matchesAll || m_position >= m_filled) {
        return ReadAhead();
    }
    const std::size_t position = m_position;
    const auto* record = reinterpret_cast<const DirectoryRecord*>(m_records.get() + position);
    m_position += record->length;
    SetNext(*record, position);
    return true;
}

inline void FileFind::SetNext(const DirectoryRecord& record, std::size_t position) {
    m_nextName = record.name;
    m_nextType = record.Type();
    m_nextPosition = position;
    m_hasNext = true;
}

template <typename Visit>
void ForEachSubfolderRecord(const char* records, std::size_t size, Visit&& visit) {
    for (std::size_t position = 0; position < size;) {
        const auto* record = reinterpret_cast<const DirectoryRecord*>(records + position);
        const char* name = record->name;
        const bool dots = name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
        if (record->Type() == DT_DIR && !dots) {
            visit(position, name);
        }
        position += record->length;
    }
}

template <typename Visit>
void FileFind::ForEachSubfolder(Visit&& visit) const {
    ForEachSubfolderRecord(m_records.get(), m_filled, visit);
}

template <typename Visit>
void FolderListing::ForEachSubfolder(Visit&& visit) const {
    ForEachSubfolderRecord(m_records.get(), m_size, visit);
}

template <typename Marks>
void FolderListing::MarkFiles(Marks&& marks) {
    for (std::size_t position = 0; position < m_size;) {
        auto* record = reinterpret_cast<DirectoryRecord*>(m_records.get() + position);
        position += record->length;
        if (record->Type() == DT_REG &&
            marks(m_fd, static_cast<const char*>(record->name), position - record->length)) {
            record->type |= DirectoryRecord::kMarked;
        }
    }
    m_marks = true;
}

// The absolute, lexically normalised form of a folder path ("." and ".." parts resolved,
// separators single), with a trailing separator.
std::string NormaliseFolderPath(const std::string& folder);

// A walk keeps one folder open per level: the process's soft limit on open files (often 1024)
// is raised to its hard limit, so that a deep tree is not cut off where the soft one ends.
// The process opens no more files than before; it is only let to.
void AllowAsManyOpenFilesAsPermitted();

}  // namespace platform
