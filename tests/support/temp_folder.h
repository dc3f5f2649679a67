// Test helpers: a temporary folder per test, whole-file reading and writing, environment changes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// A fresh folder under the system's temporary folder, removed with everything in it (read-only
// parts included) when the object goes.
class TempFolder {
public:
    TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder();

    // The folder's path, without a trailing separator.
    const std::string& Path() const { return m_path; }

    // Path() + "/" + relative.
    std::string operator/(std::string_view relative) const;

    // Creates a file (and its missing parent folders) below the folder, holding `bytes`.
    std::string AddFile(std::string_view relative, std::string_view bytes = "x");

    // Creates a folder (and its missing parents) below the folder.
    std::string AddFolder(std::string_view relative);

private:
    std::string m_path;
};

std::string ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, std::string_view bytes);
void MakeFolders(const std::string& path);
void RemoveTree(const std::string& path);
// The names in a folder ("." and ".." left out), sorted.
std::vector<std::string> NamesIn(const std::string& folder);

// Sets an environment variable for the life of the object, then restores the old value.
class ScopedEnvironment {
public:
    ScopedEnvironment(std::string name, const std::string& value);
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    ~ScopedEnvironment();

private:
    std::string m_name;
    bool m_hadValue = false;
    std::string m_oldValue;
};

// True when the process may write where file permissions say it may not (root): tests of
// read-only folders are skipped then.
bool PermissionsAreBypassed();

}  // namespace testing_support

namespace testing_support {

// Runs `action` where file permissions hold: directly for an ordinary user; for root in a child
// process that has given up root for the "nobody" user. Returns what `action` returned, or -100
// when the child could not be run. Paths that `action` touches must be reachable by "nobody".
int RunWithoutPrivileges(int (*action)(const std::string&), const std::string& argument);

}  // namespace testing_support

namespace testing_support {

// Runs `action` in a child process whose files may not grow past `limitBytes` (writes beyond
// fail as on a full disk). Returns what `action` returned, or -100 when the child failed.
int RunWithFileSizeLimit(std::size_t limitBytes, int (*action)(const std::string&), const std::string& argument);

}  // namespace testing_support
