// Folder search: lists the entries of one folder that match a search pattern.
//
// The pattern is a folder, a separator and a mask, such as "/var/www/site/*.*". The mask "*.*"
// (like "*") means every entry, names without a dot included; other masks are shell wildcards.
// Entries are reported with the absolute, lexically normalised folder path and the entry's name.
// Paths are as long as the system allows: subfolders are opened relative to their parent.
#pragma once

#include <dirent.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace platform {

// The identity of a folder on disk, to recognise a folder reached again through a link.
struct FolderId {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FolderId&) const = default;
};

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

    // Makes the next entry current. False when the entry it has just made current is the last
    // one (which is still valid and to be processed).
    bool FindNextFile();

    // True for the entries "." and "..".
    bool IsDots() const;

    // True for folders, links to folders included.
    bool IsDirectory() const { return m_currentIsDirectory; }

    // True for a symbolic link.
    bool IsLink() const { return m_currentIsLink; }

    // True for a link whose target the system refused to look at (a loop of links, no access,
    // a path too long). A link to nothing is reported as a file, since that is what it stands for.
    bool IsUnreachableLink() const { return m_currentUnreachable; }

    // True while a folder is open: a failed FindSubfolder leaves none open when the folder
    // itself could not be opened.
    bool IsOpen() const { return m_folder != nullptr; }

    // The full path of the current entry: folder path, separator, name.
    const std::string& GetFilePath() const { return m_currentPath; }

    // The name of the current entry.
    std::string_view GetFileName() const;

    // The folder being searched (looked up on the first call).
    const FolderId& GetFolderId() const;

    // The folder that the current entry leads to, when it is a link to a folder. False otherwise.
    bool GetTargetFolderId(FolderId& id) const;

    // The identity of the current entry itself (a link is not followed). False when it cannot
    // be looked at.
    bool GetEntryId(FolderId& id) const;

    // Ends the search.
    void Close();

    // On: the searches started from now on read the whole folder first and report its entries
    // in byte order of their names, so that two walks of one tree meet the entries in the same
    // order. Off by default: entries come in the order the system lists them.
    void SetSorted(bool on) { m_sorted = on; }

    // The open folder, for reading an entry relative to it; -1 when none is open.
    int FolderFd() const { return m_folder != nullptr ? ::dirfd(m_folder) : -1; }

private:
    bool StartSearch(DIR* folder);
    bool ReadAhead();
    void ReadSorted();

    DIR* m_folder = nullptr;
    mutable FolderId m_folderId;
    mutable bool m_hasFolderId = false;
    std::string m_mask;
    bool m_matchesAll = true;

    std::string m_folderPrefix;  // absolute folder path with a trailing separator
    std::string m_nextName;
    unsigned char m_nextType = DT_UNKNOWN;
    bool m_hasNext = false;

    // A sorted folder's names, one after the other in one text, and where each one lies.
    struct SortedEntry {
        std::size_t offset;
        std::size_t length;
        unsigned char type;
    };
    bool m_sorted = false;
    std::string m_sortedNames;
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

// The absolute, lexically normalised form of a folder path ("." and ".." parts resolved,
// separators single), with a trailing separator.
std::string NormaliseFolderPath(const std::string& folder);

}  // namespace platform
