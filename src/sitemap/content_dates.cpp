// SQLite implementation of the content-date record.
#include "sitemap/content_dates.h"

#include <dirent.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/output_lock.h"

namespace sitemap {

namespace {

// Marks the database as ours, so that another program's database is never taken for a record.
constexpr int kApplicationId = 0x566F724C;  // "VorL"
constexpr int kSchemaVersion = 1;

constexpr const char* kCreateSchema =
    "CREATE TABLE content_dates("
    " path TEXT PRIMARY KEY NOT NULL,"  // relative to the local folder, bytes as the walk gives them
    " size INTEGER NOT NULL,"
    " mtime INTEGER NOT NULL,"   // seconds since 1970-01-01 UTC
    " hash BLOB NOT NULL,"       // XXH3-128, canonical (big-endian) 16 bytes
    " changed INTEGER NOT NULL"  // the date the content last changed, seconds
    ") WITHOUT ROWID;";

constexpr std::string_view kIniExtension = ".ini";
constexpr std::string_view kSqliteMagic("SQLite format 3\0", 16);
constexpr std::size_t kHeaderSize = 100;
constexpr std::size_t kApplicationIdOffset = 68;
constexpr const char* kJournalSuffixes[] = {"-wal", "-shm", "-journal"};
// A new record is built under its name + this + "<process>-<time>" (see BuildNewRecord).
constexpr std::string_view kBuildInfix = ".new-";

// CheckExisting's answer for a record of ours that is damaged.
constexpr int kDamaged = 2;

// What to do, after the reason of a refusal.
constexpr std::string_view kAdviceElsewhere = " (it was left as it is; move it away or give another dates file)";
constexpr std::string_view kAdviceAccess =
    " (let this user read and write it and its folder, or give another dates file)";

bool IsDamage(int code) {
    return (code & 0xFF) == SQLITE_CORRUPT || (code & 0xFF) == SQLITE_NOTADB;
}

std::string Today() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &utc);
    return text;
}

bool Exists(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

std::string ProfileNameStem(std::string_view profileFileName) {
    if (profileFileName.ends_with(kIniExtension)) {
        profileFileName.remove_suffix(kIniExtension.size());
    }
    return std::string(profileFileName);
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

int OpenWithoutFollowing(const std::string& path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// The application id in a SQLite header (big-endian), 0 when the header is too short for one.
std::uint32_t HeaderApplicationId(std::string_view header) {
    std::uint32_t id = 0;
    if (header.size() >= kApplicationIdOffset + 4) {
        for (std::size_t i = 0; i < 4; ++i) {
            id = id << 8 | static_cast<unsigned char>(header[kApplicationIdOffset + i]);
        }
    }
    return id;
}

// The start of an existing file: its status and, for a regular file, the first bytes.
struct FileHead {
    struct stat status {};
    char header[kHeaderSize] = {};
    ssize_t got = 0;

    std::string_view Header() const { return {header, got > 0 ? static_cast<std::size_t>(got) : 0}; }
};

// Reads the head of the open file `fd` and closes it; false (errno set) when its status is unknown.
bool ReadHead(int fd, FileHead& head) {
    const bool known = ::fstat(fd, &head.status) == 0;
    const int error = errno;
    head.got = known && S_ISREG(head.status.st_mode) ? ::pread(fd, head.header, sizeof head.header, 0) : 0;
    ::close(fd);
    errno = error;
    return known;
}

// Why a file of this kind cannot be the record ("" when it can): folders and special files.
std::string_view RefusedKind(const struct stat& status) {
    if (S_ISDIR(status.st_mode)) {
        return "is a folder";
    }
    if (!S_ISREG(status.st_mode)) {
        return "is not a regular file (a pipe, device or other special file)";
    }
    return {};
}

struct DatabaseMark {
    int code = SQLITE_OK;
    int applicationId = -1;
    int tables = -1;
    int recordTables = -1;
};

// The mark of a database: its application id, how many objects its schema holds and whether it
// has the record's table; -1 for what could not be read, and the error in `code`.
DatabaseMark ReadMark(sqlite3* database) {
    DatabaseMark mark;
    sqlite3_stmt* statement = nullptr;
    mark.code = sqlite3_prepare_v2(database,
                                   "SELECT (SELECT application_id FROM pragma_application_id),"
                                   " (SELECT count(*) FROM sqlite_schema),"
                                   " (SELECT count(*) FROM sqlite_schema"
                                   " WHERE type = 'table' AND name = 'content_dates')",
                                   -1, &statement, nullptr);
    if (mark.code == SQLITE_OK) {
        mark.code = sqlite3_step(statement);
        if (mark.code == SQLITE_ROW) {
            mark.applicationId = sqlite3_column_int(statement, 0);
            mark.tables = sqlite3_column_int(statement, 1);
            mark.recordTables = sqlite3_column_int(statement, 2);
            mark.code = SQLITE_OK;
        }
    }
    if (mark.code != SQLITE_OK) {
        mark.code = sqlite3_extended_errcode(database);
    }
    sqlite3_finalize(statement);
    return mark;
}

// Sets the database's journal mode to WAL: true when it took.
bool TurnToWal(sqlite3* database) {
    std::string mode;
    sqlite3_exec(
        database, "PRAGMA journal_mode=WAL",
        [](void* out, int columns, char** values, char**) {
            if (columns == 1 && values[0] != nullptr) {
                *static_cast<std::string*>(out) = values[0];
            }
            return 0;
        },
        &mode, nullptr);
    return mode == "wal";
}

// Why another run's hold on the record ended this one's wait.
std::string BusyProblem() {
    const long long wait = platform::OutputLock::DefaultWait().count();
    return "in use by another run (gave up after " +
           (wait % 1000 == 0 ? std::to_string(wait / 1000) + " s" : std::to_string(wait) + " ms") +
           " of waiting; try again when that run is over)";
}

// Removes what runs killed while building a new record for `databasePath` left beside it.
void RemoveStaleBuilds(const std::string& databasePath) {
    const std::string folder = FolderOf(databasePath);
    const std::string prefix = databasePath.substr(databasePath.rfind('/') + 1) + std::string(kBuildInfix);
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) {
        return;
    }
    while (const dirent* entry = ::readdir(listing)) {
        if (std::string_view(entry->d_name).starts_with(prefix)) {
            ::unlinkat(::dirfd(listing), entry->d_name, 0);
        }
    }
    ::closedir(listing);
}

// Writes the file's content and the folder's entry of it to the disk: 0, or an errno.
int SyncFileAndFolder(const std::string& filePath, const std::string& folderPath) {
    for (const auto& [where, flags] :
         {std::pair{&filePath, O_RDONLY}, std::pair{&folderPath, O_RDONLY | O_DIRECTORY}}) {
        const int fd = ::open(where->c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 || ::fsync(fd) != 0) {
            const int error = errno;
            if (fd >= 0) {
                ::close(fd);
            }
            return error;
        }
        ::close(fd);
    }
    return 0;
}

}  // namespace

std::string MakeContentDatesFileName(std::string_view profileFileName) {
    std::string name;
    for (const char c : ProfileNameStem(profileFileName)) {
        if (c == '%') {
            name += "%25";
        } else if (c == '/') {
            name += "%2F";
        } else {
            name.push_back(c);
        }
    }
    return name + ".dates.sqlite";
}

std::string MakeNestedContentDatesFileName(std::string_view profileFileName) {
    return ProfileNameStem(profileFileName) + ".dates.sqlite";
}

int MoveContentDatesRecord(const std::string& oldPath, const std::string& newPath) {
    struct stat status {};
    if (oldPath == newPath || ::lstat(oldPath.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || Exists(newPath)) {
        return 0;
    }
    // The write-ahead files first: the record is whole at the old place until its main file moves.
    for (const char* suffix : kJournalSuffixes) {
        const std::string from = oldPath + suffix;
        if (Exists(from) && ::rename(from.c_str(), (newPath + suffix).c_str()) != 0) {
            return -1;
        }
    }
    return ::rename(oldPath.c_str(), newPath.c_str()) == 0 ? 1 : -1;
}

ContentDates::~ContentDates() {
    Commit(false);
}

int ContentDates::CheckExisting(const std::string& databasePath, bool pathIsOurs, bool& isNew) {
    isNew = false;
    const int fd = OpenWithoutFollowing(databasePath);
    if (fd < 0) {
        return CheckNothingThere(databasePath, isNew);
    }
    FileHead head;
    if (!ReadHead(fd, head)) {
        problem = std::strerror(errno);
        return -1;
    }
    if (const std::string_view refused = RefusedKind(head.status); !refused.empty()) {
        problem = std::string(refused) + std::string(kAdviceElsewhere);
        return -1;
    }
    if (CheckWritable(databasePath) != 1) {
        return -1;
    }
    if (head.status.st_size == 0) {
        isNew = true;  // nothing in it to lose: the record begins there
        return 1;
    }
    return CheckDatabase(databasePath, head.Header(), pathIsOurs, isNew);
}

// The path could not be opened: a record may begin there when nothing is there yet and its
// folder is writable.
int ContentDates::CheckNothingThere(const std::string& databasePath, bool& isNew) {
    const int error = errno;
    if (error != ENOENT) {
        problem = error == ELOOP ? "is a symbolic link, which is not followed" + std::string(kAdviceElsewhere)
                                 : std::string(std::strerror(error)) + std::string(kAdviceAccess);
        return -1;
    }
    if (!CheckFolderWritable(databasePath)) {
        return errno == ENOENT ? 0 : -1;
    }
    isNew = true;
    return 1;
}

// The record and the journal beside it are written: both need the runner's write permission.
int ContentDates::CheckWritable(const std::string& databasePath) {
    if (::access(databasePath.c_str(), R_OK | W_OK) != 0) {
        problem = std::string(std::strerror(errno)) + std::string(kAdviceAccess);
        return -1;
    }
    return CheckFolderWritable(databasePath) ? 1 : -1;
}

bool ContentDates::CheckFolderWritable(const std::string& databasePath) {
    if (::access(FolderOf(databasePath).c_str(), W_OK | X_OK) == 0) {
        return true;
    }
    const int error = errno;
    problem = std::string(std::strerror(error)) + " (its folder)" + std::string(kAdviceAccess);
    errno = error;
    return false;
}

// A non-empty regular file: a record of ours (1), one of ours that is damaged (kDamaged), or
// none of ours (-1). Another program's database is not even opened: its header tells. One
// without a mark is looked into only where it may be ours (a record cut short before its first
// checkpoint keeps the mark in its write-ahead log).
int ContentDates::CheckDatabase(const std::string& databasePath, std::string_view header, bool pathIsOurs,
                                bool& isNew) {
    if (!header.starts_with(kSqliteMagic)) {
        return pathIsOurs ? kDamaged : NotOurs();
    }
    const std::uint32_t headerId = HeaderApplicationId(header);
    const bool headerSaysOurs = headerId == static_cast<std::uint32_t>(kApplicationId);
    if (!headerSaysOurs && (headerId != 0 || (!pathIsOurs && !Exists(databasePath + "-wal")))) {
        return NotOurs();
    }
    // Read-only first: looking changes nothing of the file, its journal mode included.
    sqlite3* look = nullptr;
    const int opened =
        sqlite3_open_v2(databasePath.c_str(), &look, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW, nullptr);
    const DatabaseMark mark = opened == SQLITE_OK ? ReadMark(look) : DatabaseMark{opened};
    sqlite3_close(look);
    if (mark.code != SQLITE_OK) {
        return CheckUnreadable(mark.code, headerSaysOurs || pathIsOurs);
    }
    if (mark.applicationId == kApplicationId) {
        return mark.recordTables == 1 ? 1 : kDamaged;
    }
    if (mark.applicationId == 0 && mark.tables == 0 && pathIsOurs) {
        isNew = true;  // begun by a run cut short before it held anything
        return 1;
    }
    return NotOurs();
}

int ContentDates::CheckUnreadable(int code, bool mayBeOurs) {
    if (IsDamage(code)) {
        return mayBeOurs ? kDamaged : NotOurs();
    }
    problem = (code & 0xFF) == SQLITE_BUSY ? std::string("in use by another run (wait for it to end)")
                                           : std::string(sqlite3_errstr(code));
    return -1;
}

int ContentDates::NotOurs() {
    problem = "not a Vorlane dates record" + std::string(kAdviceElsewhere);
    return -1;
}

int ContentDates::MoveAside(const std::string& databasePath) {
    const std::string stem = databasePath + ".damaged-" + Today();
    std::string aside = stem;
    for (int number = 2; Exists(aside) && number < 1000; ++number) {
        aside = stem + "-" + std::to_string(number);
    }
    if (::rename(databasePath.c_str(), aside.c_str()) != 0) {
        problem = "damaged, and it could not be moved aside: " + std::string(std::strerror(errno)) +
                  " (move it away; the dates then start over)";
        return -1;
    }
    // Its write-ahead files belong to it: a new record must not take them for its own.
    for (const char* suffix : kJournalSuffixes) {
        const std::string from = databasePath + suffix;
        if (Exists(from)) {
            ::rename(from.c_str(), (aside + suffix).c_str());
        }
    }
    movedAside = aside;
    return 1;
}

void ContentDates::NoteDatabaseError() {
    if (database == nullptr) {
        return;
    }
    const int code = sqlite3_extended_errcode(database);
    if (IsDamage(code)) {
        damaged = true;
    } else if (problem.empty()) {
        problem = sqlite3_errmsg(database);
    }
}

int ContentDates::Open(const std::string& databasePath, bool pathIsOurs) {
    Commit(false);
    contentsRead = 0;
    folders.clear();
    problem.clear();
    movedAside.clear();
    damaged = false;
    path = databasePath;
    if (databasePath.empty()) {
        problem = "no path";
        return 0;
    }
    bool isNew = false;
    if (const int ready = MakeReady(databasePath, pathIsOurs, isNew); ready != 1) {
        return ready;
    }
    return isNew ? OpenNewRecord(databasePath, pathIsOurs) : OpenRecord(databasePath);
}

// An existing record: the run is one transaction on it.
int ContentDates::OpenRecord(const std::string& databasePath) {
    if (Connect(databasePath) != 1) {
        return 0;
    }
    if (BeginRun() != 1 || PrepareStatements() != 1) {
        Commit(false);
        return -1;
    }
    return 1;
}

// A record begun by this run: built beside its place while the run holds its lock.
int ContentDates::OpenNewRecord(const std::string& databasePath, bool pathIsOurs) {
    if (LockNewRecord(databasePath) != 1) {
        return -1;
    }
    // Another run may have begun it while this one waited.
    bool isNew = false;
    if (const int ready = MakeReady(databasePath, pathIsOurs, isNew); ready != 1 || !isNew) {
        newRecordLock.Release();
        return ready != 1 ? ready : OpenRecord(databasePath);
    }
    RemoveStaleBuilds(databasePath);
    const int built = BuildNewRecord(databasePath);
    if (built != 1) {
        DropNewRecord();
    }
    return built;
}

int ContentDates::LockNewRecord(const std::string& databasePath) {
    switch (newRecordLock.Acquire(platform::OutputLock::PathFor(databasePath), platform::OutputLock::DefaultWait())) {
        case platform::OutputLock::Result::kLocked:
            return 1;
        case platform::OutputLock::Result::kBusy:
            problem = BusyProblem();
            return -1;
        default:
            problem = std::string(std::strerror(newRecordLock.ErrorNumber())) + " (its lock file " +
                      platform::OutputLock::PathFor(databasePath) + ")" + std::string(kAdviceAccess);
            return -1;
    }
}

// Nobody reads the new file before it is put in place, and a run that does not end well removes
// it: no journal, no waiting for the disk until it is done, and the schema in the run's one
// transaction. The rows come in path order, so the pages fill one after the other.
int ContentDates::BuildNewRecord(const std::string& databasePath) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    buildPath = databasePath + std::string(kBuildInfix) + std::to_string(::getpid()) + "-" +
                std::to_string(now.tv_sec) + std::to_string(now.tv_nsec);
    const int fd = ::open(buildPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0 || ::close(fd) != 0 || Connect(buildPath) != 1) {
        if (problem.empty()) {
            problem = std::string(std::strerror(errno)) + " (its folder)" + std::string(kAdviceAccess);
        }
        return 0;
    }
    const std::string begin =
        "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA locking_mode=EXCLUSIVE;"
        " PRAGMA temp_store=FILE; PRAGMA cache_size=-" +
        std::to_string(kCacheKibibytes) + "; BEGIN;" + kCreateSchema +
        "PRAGMA application_id=" + std::to_string(kApplicationId) +
        "; PRAGMA user_version=" + std::to_string(kSchemaVersion) + ";";
    if (Execute(begin.c_str()) != 1 || PrepareStatements() != 1) {
        NoteDatabaseError();
        return -1;
    }
    return 1;
}

// The new record, committed and closed, goes to the disk and then to its place: 1, or -1 (removed).
int ContentDates::PlaceNewRecord() {
    int error = SyncFileAndFolder(buildPath, FolderOf(buildPath));
    if (error == 0 && ::rename(buildPath.c_str(), path.c_str()) != 0) {
        error = errno;
    }
    if (error == 0) {
        error = SyncFileAndFolder(path, FolderOf(path));
    }
    if (error != 0) {
        problem = std::strerror(error);
        DropNewRecord();
        return -1;
    }
    buildPath.clear();
    newRecordLock.Release();
    return 1;
}

// A new record that is not to be: its file goes, and the next run begins the record again.
void ContentDates::DropNewRecord() {
    Close();
    if (!buildPath.empty()) {
        ::unlink(buildPath.c_str());
        for (const char* suffix : kJournalSuffixes) {
            ::unlink((buildPath + suffix).c_str());
        }
        buildPath.clear();
    }
    newRecordLock.Release();
}

// Checks what is at the path; a damaged record of ours is moved aside and a new one begins.
int ContentDates::MakeReady(const std::string& databasePath, bool pathIsOurs, bool& isNew) {
    const int checked = CheckExisting(databasePath, pathIsOurs, isNew);
    if (checked != kDamaged) {
        return checked;
    }
    isNew = true;
    return MoveAside(databasePath) == 1 ? 1 : -1;
}

int ContentDates::Connect(const std::string& databasePath) {
    // One thread at a time uses the connection (the one that runs the walk): the library need not
    // lock it on every call, which it would do some ten times per file listed.
    constexpr int kFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(databasePath.c_str(), &database, kFlags, nullptr) != SQLITE_OK) {
        const int error = database != nullptr ? sqlite3_system_errno(database) : 0;
        problem = error != 0 ? std::string(std::strerror(error)) + std::string(kAdviceAccess)
                             : std::string(database != nullptr ? sqlite3_errmsg(database) : "cannot be opened");
        Close();
        return 0;
    }
    // Another run holding the record is waited for as long as for another run of the same output.
    const long long wait = platform::OutputLock::DefaultWait().count();
    sqlite3_busy_timeout(database, static_cast<int>(std::min<long long>(wait, INT_MAX)));
    return 1;
}

// A statement failed: says whether another run held the record past the wait, or what failed.
void ContentDates::NoteBusyOrError() {
    if ((sqlite3_extended_errcode(database) & 0xFF) != SQLITE_BUSY) {
        NoteDatabaseError();
        return;
    }
    problem = BusyProblem();
}

// WAL: readers of the old record are never blocked; NORMAL is durable enough with it (a power cut
// may lose the last run, never corrupt the record). The page cache is bounded, so memory stays flat
// however many files the record holds. The run is one transaction, on a record that bears our mark.
int ContentDates::BeginRun() {
    const std::string settings =
        "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA temp_store=FILE;"
        " PRAGMA cache_size=-" +
        std::to_string(kCacheKibibytes) + ";";
    if (Execute(settings.c_str()) != 1 || Execute("BEGIN IMMEDIATE") != 1) {
        NoteBusyOrError();
        return -1;
    }
    if (ReadMark(database).applicationId != kApplicationId) {
        NotOurs();
        return -1;
    }
    return 1;
}

// Rows are read a folder at a time, in path order from the folder's first path on; new and changed
// files are written, and the rows of files no longer listed removed, by path.
int ContentDates::PrepareStatements() {
    if (Prepare(folderStatement,
                "SELECT path, size, mtime, hash, changed FROM content_dates WHERE path >= ?1 ORDER BY path") != 1 ||
        Prepare(upsertStatement,
                "INSERT OR REPLACE INTO content_dates(path, size, mtime, hash, changed) VALUES(?1, ?2, ?3, ?4, ?5)") !=
            1 ||
        Prepare(deleteStatement, "DELETE FROM content_dates WHERE path >= ?1 AND path < ?2") != 1) {
        NoteDatabaseError();
        return -1;
    }
    return 1;
}

namespace {

// A text bound to a statement's parameter: a null pointer would bind NULL, not an empty text.
int BindText(sqlite3_stmt* statement, int index, std::string_view text) {
    return sqlite3_bind_text(statement, index, text.empty() ? "" : text.data(), static_cast<int>(text.size()),
                             SQLITE_STATIC);
}

std::string_view ColumnText(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return {text == nullptr ? "" : text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column))};
}

}  // namespace

// Makes `folder` ("" or "a/b/") the folder whose rows are at hand: the folders the walk has left
// are done with, and each folder from the last one still entered down to this one is read.
int ContentDates::EnterFolder(std::string_view folder) {
    while (!folders.empty() && !folder.starts_with(folders.back().prefix)) {
        if (LeaveFolder() != 1) {
            return -1;
        }
    }
    if (folders.empty() && LoadFolder(std::string()) != 1) {
        return -1;
    }
    while (folders.back().prefix.size() < folder.size()) {
        FolderRows& outer = folders.back();
        const std::size_t end = folder.find('/', outer.prefix.size());
        const std::string_view name = folder.substr(outer.prefix.size(), end - outer.prefix.size());
        const auto subfolder =
            std::lower_bound(outer.subfolders.begin(), outer.subfolders.end(), name,
                             [](const auto& each, std::string_view key) { return each.first < key; });
        if (subfolder != outer.subfolders.end() && subfolder->first == name) {
            subfolder->second = true;
        }
        if (LoadFolder(std::string(folder.substr(0, end + 1))) != 1) {
            return -1;
        }
    }
    return 1;
}

// One pass over the folder's rows in path order; where a subfolder's rows begin, the pass goes on
// after its last one ("sub0" follows every "sub/..." path).
int ContentDates::LoadFolder(std::string folderPrefix) {
    FolderRows rows;
    std::string from = folderPrefix;
    int step = SQLITE_DONE;
    // A new record holds no rows but this run's.
    for (bool more = buildPath.empty(); more;) {
        more = false;
        BindText(folderStatement, 1, from);
        while ((step = sqlite3_step(folderStatement)) == SQLITE_ROW) {
            const std::string_view path = ColumnText(folderStatement, 0);
            if (!path.starts_with(folderPrefix)) {
                break;
            }
            const std::string_view name = path.substr(folderPrefix.size());
            if (const std::size_t slash = name.find('/'); slash != std::string_view::npos) {
                rows.subfolders.emplace_back(std::string(name.substr(0, slash)), false);
                from.assign(path.substr(0, folderPrefix.size() + slash)).push_back('/' + 1);
                more = true;
                break;
            }
            RecordedFile& file = rows.files.emplace_back();
            file.name = name;
            file.size = sqlite3_column_int64(folderStatement, 1);
            file.mtime = sqlite3_column_int64(folderStatement, 2);
            file.hashKnown = sqlite3_column_bytes(folderStatement, 3) == static_cast<int>(file.hash.size());
            if (file.hashKnown) {
                std::memcpy(file.hash.data(), sqlite3_column_blob(folderStatement, 3), file.hash.size());
            }
            file.changed = sqlite3_column_int64(folderStatement, 4);
        }
        sqlite3_reset(folderStatement);
        if (step != SQLITE_ROW && step != SQLITE_DONE) {
            return -1;
        }
    }
    std::sort(rows.subfolders.begin(), rows.subfolders.end());
    rows.prefix = std::move(folderPrefix);
    folders.push_back(std::move(rows));
    return 1;
}

// The walk is done with the last folder: the rows of files it did not list, and of the
// subfolders it did not enter, are removed.
int ContentDates::LeaveFolder() {
    const FolderRows& rows = folders.back();
    std::string from;
    std::string before;
    for (const RecordedFile& file : rows.files) {
        if (!file.listed) {
            from.assign(rows.prefix).append(file.name);
            before.assign(from).push_back('\0');
            if (DeleteRows(from, before) != 1) {
                return -1;
            }
        }
    }
    for (const auto& [name, entered] : rows.subfolders) {
        if (!entered) {
            from.assign(rows.prefix).append(name).push_back('/');
            before.assign(from).back() = '/' + 1;
            if (DeleteRows(from, before) != 1) {
                return -1;
            }
        }
    }
    folders.pop_back();
    return 1;
}

int ContentDates::DeleteRows(std::string_view from, std::string_view before) {
    BindText(deleteStatement, 1, from);
    BindText(deleteStatement, 2, before);
    const int step = sqlite3_step(deleteStatement);
    sqlite3_reset(deleteStatement);
    return step == SQLITE_DONE ? 1 : -1;
}

int ContentDates::Upsert(std::string_view relativePath, std::int64_t size, std::int64_t mtimeSeconds,
                         const ContentHash& hash, std::int64_t dateSeconds) {
    BindText(upsertStatement, 1, relativePath);
    sqlite3_bind_int64(upsertStatement, 2, size);
    sqlite3_bind_int64(upsertStatement, 3, mtimeSeconds);
    sqlite3_bind_blob(upsertStatement, 4, hash.data(), static_cast<int>(hash.size()), SQLITE_STATIC);
    sqlite3_bind_int64(upsertStatement, 5, dateSeconds);
    const int step = sqlite3_step(upsertStatement);
    sqlite3_reset(upsertStatement);
    return step == SQLITE_DONE ? 1 : -1;
}

int ContentDates::DateFor(std::string_view relativePath, std::int64_t size, std::int64_t mtimeSeconds,
                          const ContentOpener& openContent, std::int64_t& dateSeconds) {
    return DateForContent(relativePath, size, mtimeSeconds, ContentPlace{&openContent}, dateSeconds);
}

int ContentDates::DateFor(std::string_view relativePath, std::int64_t size, std::int64_t mtimeSeconds, int folderFd,
                          const char* name, std::int64_t& dateSeconds) {
    return DateForContent(relativePath, size, mtimeSeconds, ContentPlace{nullptr, folderFd, name}, dateSeconds);
}

int ContentDates::DateForContent(std::string_view relativePath, std::int64_t size, std::int64_t mtimeSeconds,
                                 const ContentPlace& place, std::int64_t& dateSeconds) {
    dateSeconds = mtimeSeconds;
    lastContentChanged = false;
    if (database == nullptr) {
        return -1;
    }
    RecordedFile* file = nullptr;
    if (FindFile(relativePath, file) != 1) {
        NoteDatabaseError();
        return -1;
    }
    if (file != nullptr) {
        file->listed = true;
        lastContentChanged = file->changedInRun;
        // Same size and time: the content is taken as unchanged, nothing is read or written.
        if (file->size == size && file->mtime == mtimeSeconds) {
            dateSeconds = file->changed;
            return 1;
        }
    } else if (hashThreads > 0 && place.opener == nullptr) {
        // New: its time is its date whatever its content, which is hashed beside the walk.
        const int queued = QueueNewFile(relativePath, size, mtimeSeconds, place);
        if (queued != 0) {
            lastContentChanged = queued == 1;
            return queued;
        }
    }
    return DateFromHash(relativePath, size, mtimeSeconds, place, file, dateSeconds);
}

// The file's row as the walk's folder holds it, or null when it is new to the record.
int ContentDates::FindFile(std::string_view relativePath, RecordedFile*& file) {
    const std::size_t slash = relativePath.rfind('/');
    const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    if (EnterFolder(relativePath.substr(0, nameStart)) != 1) {
        return -1;
    }
    FolderRows& rows = folders.back();
    const std::string_view name = relativePath.substr(nameStart);
    const auto found = std::lower_bound(rows.files.begin(), rows.files.end(), name,
                                        [](const RecordedFile& each, std::string_view key) { return each.name < key; });
    if (found != rows.files.end() && found->name == name) {
        file = &*found;
    } else if (const auto added = rows.added.find(name); added != rows.added.end()) {
        file = &added->second;
    } else {
        file = nullptr;
    }
    return 1;
}

// The date from the content's hash, read here; the row is written when the content could be read.
int ContentDates::DateFromHash(std::string_view relativePath, std::int64_t size, std::int64_t mtimeSeconds,
                               const ContentPlace& place, RecordedFile* file, std::int64_t& dateSeconds) {
    const bool recorded = file != nullptr;
    const std::int64_t recordedDate = recorded ? file->changed : mtimeSeconds;
    int fd = -1;
    if (place.opener != nullptr) {
        fd = *place.opener ? (*place.opener)() : -1;
    } else {
        fd = ::openat(place.folderFd, place.name, O_RDONLY | O_CLOEXEC);
    }
    ContentHash hash{};
    if (fd < 0 || !Hasher().Hash(fd, size, hash)) {
        // Kept as recorded, size and time included, so that the next run reads it again.
        dateSeconds = recordedDate;
        return 0;
    }
    ++contentsRead;
    const bool sameHash = recorded && file->hashKnown && file->hash == hash;
    dateSeconds = sameHash ? recordedDate : mtimeSeconds;
    if (WriteRow(relativePath, size, mtimeSeconds, hash, dateSeconds) != 1) {
        NoteDatabaseError();
        return -1;
    }
    if (!recorded) {
        file = &AddFile(relativePath.substr(relativePath.rfind('/') + 1));
    }
    file->size = size;
    file->mtime = mtimeSeconds;
    file->changed = dateSeconds;
    file->hashKnown = true;
    file->hash = hash;
    lastContentChanged = lastContentChanged || !recorded || dateSeconds != recordedDate;
    file->changedInRun = lastContentChanged;
    return 1;
}

// A file new to the record, asked for in this run.
ContentDates::RecordedFile& ContentDates::AddFile(std::string_view name) {
    RecordedFile& file = folders.back().added[std::string(name)];
    file.name = name;
    file.listed = true;
    return file;
}

// Queues a new file's content to be hashed beside the walk: 1 queued, 0 it cannot be (its
// folder's descriptor could not be copied: it is read here), -1 the record failed.
int ContentDates::QueueNewFile(std::string_view relativePath, std::int64_t size, std::int64_t mtimeSeconds,
                               const ContentPlace& place) {
    const std::size_t nameStart = relativePath.rfind('/') + 1;
    if (!ShareFolder(place, relativePath.substr(0, nameStart))) {
        return 0;
    }
    if (!queue) {
        queue = std::make_unique<ContentHashQueue>(hashThreads, kHashQueueCapacity);
    }
    while (queue->Full()) {
        if (WriteOldest(true) != 1) {
            return -1;
        }
    }
    ContentHashQueue::File& next = queue->Next();
    next.path.assign(relativePath);
    next.name.assign(place.name);
    next.folder = place.folderFd == AT_FDCWD ? nullptr : sharedFolder;
    next.size = size;
    next.mtime = mtimeSeconds;
    next.date = mtimeSeconds;
    next.readBeside = true;
    queue->Add(false);
    RecordedFile& file = AddFile(relativePath.substr(nameStart));
    file.size = size;
    file.mtime = mtimeSeconds;
    file.changed = mtimeSeconds;
    file.changedInRun = true;
    return WriteQueued(false) == 1 ? 1 : -1;
}

// A copy of the caller's descriptor of the folder the file is in, shared by its files in the queue.
bool ContentDates::ShareFolder(const ContentPlace& place, std::string_view folderPrefix) {
    if (place.folderFd == AT_FDCWD) {
        return true;
    }
    if (sharedFolder && place.folderFd == sharedFolderSource && folderPrefix == sharedFolderPrefix) {
        return true;
    }
    const int copy = ::fcntl(place.folderFd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
        return false;
    }
    sharedFolder = std::make_shared<const SharedFolder>(copy);
    sharedFolderSource = place.folderFd;
    sharedFolderPrefix.assign(folderPrefix);
    return true;
}

// A row of a content read here: after the queued ones when there are any, so rows go in the order
// their files were asked for.
int ContentDates::WriteRow(std::string_view relativePath, std::int64_t size, std::int64_t mtimeSeconds,
                           const ContentHash& hash, std::int64_t dateSeconds) {
    if (!queue) {
        return Upsert(relativePath, size, mtimeSeconds, hash, dateSeconds);
    }
    while (queue->Full()) {
        if (WriteOldest(true) != 1) {
            return -1;
        }
    }
    ContentHashQueue::File& next = queue->Next();
    next.path.assign(relativePath);
    next.folder.reset();
    next.size = size;
    next.mtime = mtimeSeconds;
    next.date = dateSeconds;
    next.hash = hash;
    next.hashed = true;
    next.readBeside = false;
    queue->Add(true);
    return WriteQueued(false);
}

// Writes the row of the oldest queued file (waiting for its hash with `wait`): 1 written, or
// left out when its content was unreadable; 0 none ready; -1 the record failed.
int ContentDates::WriteOldest(bool wait) {
    ContentHashQueue::File* file = queue->Oldest(wait, Hasher());
    if (file == nullptr) {
        return 0;
    }
    if (file->hashed) {
        contentsRead += file->readBeside ? 1 : 0;  // a content read by DateFor was counted then
        if (Upsert(file->path, file->size, file->mtime, file->hash, file->date) != 1) {
            return -1;
        }
    }
    queue->RemoveOldest();
    return 1;
}

// Writes the rows of the queued files whose hashes are known, in order; with `wait`, all of them.
int ContentDates::WriteQueued(bool wait) {
    int written = 1;
    while (queue && (written = WriteOldest(wait)) == 1) {
    }
    return written < 0 ? -1 : 1;
}

ContentHasher& ContentDates::Hasher() {
    if (!hasher) {
        hasher = std::make_unique<ContentHasher>();
    }
    return *hasher;
}

int ContentDates::Commit(bool success) {
    if (database == nullptr) {
        return 0;
    }
    const int result = success ? CommitRows() : 1;
    queue.reset();  // what still waits is dropped with a failed run
    sharedFolder.reset();
    folders.clear();
    if (!buildPath.empty()) {
        // A new record is put in place whole, or not at all.
        Close();
        if (success && result == 1) {
            return PlaceNewRecord();
        }
        DropNewRecord();
        return result;
    }
    if (sqlite3_get_autocommit(database) == 0) {
        Execute("ROLLBACK");
    }
    Close();
    // Found damaged on the way: kept aside for whoever wants to look, and the next run begins anew.
    if (damaged) {
        damaged = false;
        if (MoveAside(path) == 1) {
            problem = "damaged: moved aside to " + movedAside + " (the next run starts its dates over)";
        }
    }
    return result;
}

// The rows of the contents still being read go first; then the folders the walk was still in are
// done with too; in a run that listed no file at all, that is the local folder, so that every row
// goes. A new record then turns to WAL, as it is kept.
int ContentDates::CommitRows() {
    int result = WriteQueued(true);
    if (result == 1 && folders.empty()) {
        result = LoadFolder(std::string());
    }
    while (!folders.empty() && result == 1) {
        result = LeaveFolder();
    }
    if (result != 1 || Execute("COMMIT") != 1 || (!buildPath.empty() && !TurnToWal(database))) {
        NoteDatabaseError();
        return -1;
    }
    return 1;
}

int ContentDates::Prepare(sqlite3_stmt*& statement, const char* sql) {
    return sqlite3_prepare_v3(database, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) == SQLITE_OK ? 1 : -1;
}

int ContentDates::Execute(const char* sql) {
    return sqlite3_exec(database, sql, nullptr, nullptr, nullptr) == SQLITE_OK ? 1 : -1;
}

void ContentDates::Close() {
    for (sqlite3_stmt** statement : {&folderStatement, &upsertStatement, &deleteStatement}) {
        sqlite3_finalize(*statement);
        *statement = nullptr;
    }
    sqlite3_close(database);
    database = nullptr;
}

}  // namespace sitemap
