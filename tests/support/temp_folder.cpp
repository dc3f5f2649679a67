// Test helpers over the standard library's file system support.
#include "support/temp_folder.h"

#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <csignal>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testing_support {

// Makes, fills and removes folders for tests, changes environment variables for a while, and runs
// a callback under tighter limits than the test's own. TempFolder builds its paths with operator/,
// adds files through MakeFolders and WriteWholeFile, and hands its folder to RemoveTree at the
// end. RemoveTree drops its errors because it runs in that destructor. The two Run functions carry
// a callback's int back from a forked child in the exit status, where 156 marks a failed set-up
// and comes back as -100.
TempFolder::TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "vorlane-test-XXXXXX").string();
    // mkdtemp writes the chosen letters over the six X's, so it needs the string's own writable
    // buffer, and `pattern` then holds the real name.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    m_path = pattern;
}

TempFolder::~TempFolder() {
    RemoveTree(m_path);
}

std::string TempFolder::operator/(std::string_view relative) const {
    return m_path + "/" + std::string(relative);
}

std::string TempFolder::AddFile(std::string_view relative, std::string_view bytes) {
    const std::string path = *this / relative;
    MakeFolders(fs::path(path).parent_path().string());
    WriteWholeFile(path, bytes);
    return path;
}

std::string TempFolder::AddFolder(std::string_view relative) {
    const std::string path = *this / relative;
    MakeFolders(path);
    return path;
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteWholeFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

void MakeFolders(const std::string& path) {
    fs::create_directories(path);
}

std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

void RemoveTree(const std::string& path) {
    std::error_code ignored;
    // Give write permission back first, so read-only folders made by tests can be emptied.
    for (auto it = fs::recursive_directory_iterator(path, fs::directory_options::skip_permission_denied, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        // is_directory follows links, so without the second test a link to a folder would have the
        // permissions of its target, perhaps outside the tree, changed.
        if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
    }
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path, ignored);
}

ScopedEnvironment::ScopedEnvironment(std::string name, const std::string& value) : m_name(std::move(name)) {
    // An unset variable and an empty one differ: m_hadValue decides between restoring and
    // unsetting. The text is copied before setenv may overwrite it.
    if (const char* old = std::getenv(m_name.c_str())) {
        m_hadValue = true;
        m_oldValue = old;
    }
    ::setenv(m_name.c_str(), value.c_str(), 1);
}

ScopedEnvironment::~ScopedEnvironment() {
    if (m_hadValue) {
        ::setenv(m_name.c_str(), m_oldValue.c_str(), 1);
    } else {
        ::unsetenv(m_name.c_str());
    }
}

bool PermissionsAreBypassed() {
    return ::geteuid() == 0;
}

int RunWithoutPrivileges(int (*action)(const std::string&), const std::string& argument) {
    if (::geteuid() != 0) {
        return action(argument);
    }
    const pid_t child = ::fork();
    if (child < 0) {
        return -100;
    }
    if (child == 0) {
        constexpr uid_t kNobody = 65534;
        // Groups go first and the user last: once setuid has given up root, the other two calls
        // would be refused.
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
            ::_exit(156);
        }
        ::_exit(action(argument) & 0xFF);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 156) {
        return -100;
    }
    const int code = WEXITSTATUS(status);
    // An exit status holds 8 bits, so results from -128 to 127 survive: -3 leaves the child as 253
    // and comes back as 253 - 256 = -3.
    return code > 127 ? code - 256 : code;
}

namespace {

int WaitForChild(pid_t child) {
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 156) {
        return -100;
    }
    const int code = WEXITSTATUS(status);
    return code > 127 ? code - 256 : code;
}

}  // namespace

int RunWithFileSizeLimit(std::size_t limitBytes, int (*action)(const std::string&), const std::string& argument) {
    const pid_t child = ::fork();
    if (child < 0) {
        return -100;
    }
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // With SIGXFSZ ignored, a write past the limit returns an error to `action` instead of
        // killing the child. The limit is set in the child, so the test process keeps its own.
        const rlimit limit{limitBytes, limitBytes};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            ::_exit(156);
        }
        ::_exit(action(argument) & 0xFF);
    }
    return WaitForChild(child);
}

}  // namespace testing_support
