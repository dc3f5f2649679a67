// POSIX folder search over opendir/readdir.
#include "platform/file_find.h"

#include <cerrno>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace platform {

namespace {

std::string CurrentFolder() {
    std::vector<char> buffer(4096);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) {
            return "/";
        }
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

}  // namespace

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

FileFind::~FileFind() { Close(); }

bool FileFind::FindFile(const std::string& pattern) {
    Close();
    const std::size_t lastSeparator = pattern.rfind('/');
    const std::string folder = lastSeparator == std::string::npos ? "." : pattern.substr(0, lastSeparator + 1);
    m_mask = lastSeparator == std::string::npos ? pattern : pattern.substr(lastSeparator + 1);
    m_matchesAll = m_mask == "*.*" || m_mask == "*";
    if (m_mask.empty()) {
        return false;
    }

    m_folderPrefix = NormaliseFolderPath(folder);
    return StartSearch(::opendir(m_folderPrefix.c_str()));
}

bool FileFind::FindSubfolder(const FileFind& parent) {
    Close();
    const std::string& folder = parent.GetFilePath();
    if (parent.m_folder == nullptr) {
        return false;
    }
    m_mask = "*.*";
    m_matchesAll = true;
    m_folderPrefix.assign(folder).push_back('/');

    const char* name = parent.m_currentPath.c_str() + parent.m_currentNameOffset;
    const int fd = ::openat(::dirfd(parent.m_folder), name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    DIR* opened = ::fdopendir(fd);
    if (opened == nullptr) {
        ::close(fd);
    }
    return StartSearch(opened);
}

bool FileFind::StartSearch(DIR* folder) {
    m_folder = folder;
    if (m_folder == nullptr) {
        return false;
    }
    m_currentPath = m_folderPrefix;
    m_currentNameOffset = m_currentPath.size();
    if (m_sorted) {
        ReadSorted();
    }
    return ReadAhead();
}

// One folder's names at a time: the memory a sorted walk needs grows with the widest folder on
// its path, not with the tree.
void FileFind::ReadSorted() {
    m_sortedNames.clear();
    m_sortedEntries.clear();
    m_sortedNext = 0;
    while (const dirent* entry = ::readdir(m_folder)) {
        if (m_matchesAll || ::fnmatch(m_mask.c_str(), entry->d_name, 0) == 0) {
            const std::string_view name(entry->d_name);
            m_sortedEntries.push_back({m_sortedNames.size(), name.size(), entry->d_type});
            m_sortedNames.append(name);
        }
    }
    const std::string_view names(m_sortedNames);
    std::sort(m_sortedEntries.begin(), m_sortedEntries.end(), [names](const SortedEntry& a, const SortedEntry& b) {
        return names.substr(a.offset, a.length) < names.substr(b.offset, b.length);
    });
}

const FolderId& FileFind::GetFolderId() const {
    struct stat status {};
    if (!m_hasFolderId && m_folder != nullptr && ::fstat(::dirfd(m_folder), &status) == 0) {
        m_folderId = {status.st_dev, status.st_ino};
        m_hasFolderId = true;
    }
    return m_folderId;
}

bool FileFind::ReadAhead() {
    m_hasNext = false;
    if (m_sorted) {
        if (m_sortedNext < m_sortedEntries.size()) {
            const SortedEntry& entry = m_sortedEntries[m_sortedNext];
            m_nextName.assign(m_sortedNames, entry.offset, entry.length);
            m_nextType = entry.type;
            ++m_sortedNext;
            m_hasNext = true;
        }
        return m_hasNext;
    }
    while (const dirent* entry = ::readdir(m_folder)) {
        if (!m_matchesAll && ::fnmatch(m_mask.c_str(), entry->d_name, 0) != 0) {
            continue;
        }
        m_nextName.assign(entry->d_name);
        m_nextType = entry->d_type;
        m_hasNext = true;
        break;
    }
    return m_hasNext;
}

bool FileFind::FindNextFile() {
    if (!m_hasNext) {
        return false;
    }
    m_currentPath.resize(m_folderPrefix.size());
    m_currentNameOffset = m_currentPath.size();
    m_currentPath.append(m_nextName);

    // The listing usually tells the type; only links and unknown types need a look. The look is
    // relative to the open folder, so no path length limit applies to it.
    m_hasTargetId = false;
    m_currentIsDirectory = m_nextType == DT_DIR;
    m_currentIsLink = m_nextType == DT_LNK;
    m_currentUnreachable = false;
    const int folderFd = ::dirfd(m_folder);
    const char* name = m_currentPath.c_str() + m_currentNameOffset;
    struct stat status {};
    if (m_nextType == DT_UNKNOWN && ::fstatat(folderFd, name, &status, AT_SYMLINK_NOFOLLOW) == 0) {
        m_currentIsLink = S_ISLNK(status.st_mode);
        m_currentIsDirectory = S_ISDIR(status.st_mode);
    }
    if (m_currentIsLink) {
        if (::fstatat(folderFd, name, &status, 0) == 0) {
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

bool FileFind::IsDots() const {
    const std::string_view name = GetFileName();
    return name == "." || name == "..";
}

std::string_view FileFind::GetFileName() const {
    return std::string_view(m_currentPath).substr(m_currentNameOffset);
}

bool FileFind::GetTargetFolderId(FolderId& id) const {
    if (m_hasTargetId) {
        id = m_targetId;
    }
    return m_hasTargetId;
}

bool FileFind::GetEntryId(FolderId& id) const {
    struct stat status {};
    if (m_folder == nullptr ||
        ::fstatat(::dirfd(m_folder), m_currentPath.c_str() + m_currentNameOffset, &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return false;
    }
    id = {status.st_dev, status.st_ino};
    return true;
}

void FileFind::Close() {
    if (m_folder != nullptr) {
        ::closedir(m_folder);
        m_folder = nullptr;
    }
    m_hasNext = false;
    m_hasFolderId = false;
    m_folderId = {};
    m_sortedNames.clear();
    m_sortedEntries.clear();
    m_sortedNext = 0;
}

}  // namespace platform
