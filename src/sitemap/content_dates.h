// The per-website record of the date each file's content last changed (SQLite, XXH3-128).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/output_lock.h"
#include "sitemap/content_hashing.h"

struct sqlite3;
struct sqlite3_stmt;

namespace sitemap {

// The record's file name for a website's profile file name: the name without a final ".ini",
// + ".dates.sqlite" ("example_org.ini" -> "example_org.dates.sqlite"). The name is flat, one file
// beside the others for any address: a "/" of a name with folders (the address had a path)
// becomes "%2F", and a "%" already there "%25", so no two profile names give one record name
// ("docs_example_org/project.ini" -> "docs_example_org%2Fproject.dates.sqlite").
std::string MakeContentDatesFileName(std::string_view profileFileName);

// The name earlier versions gave, with the profile name's folders: "docs_example_org/project.dates.sqlite".
std::string MakeNestedContentDatesFileName(std::string_view profileFileName);

// Moves a record from `oldPath` to `newPath` (with its write-ahead files) when there is one at the
// old place and none at the new. 1 moved, 0 nothing to move, -1 the move failed (the old one stays).
int MoveContentDatesRecord(const std::string& oldPath, const std::string& newPath);

// One run over the record: Open begins it, DateFor is asked once per listed file, Commit ends it.
// The whole run is one transaction: the record changes only when the run is committed as a
// success, so a failed or cancelled run leaves it exactly as it was. The record is read a folder
// at a time, in one pass over that folder's rows (its subfolders' rows are stepped over), when the
// first of its files is asked for, and its rows are kept while the walk is in the folder or below
// it: memory grows with the depth of the tree and the width of its folders, not with the site,
// and the page cache is bounded (kCacheKibibytes). When the walk has left a folder (a file of
// another folder, not below it, is asked for), the rows of its files that were not asked for, and
// of its subfolders the walk did not enter, are removed: their files are no longer listed.
// So the files of one folder must be asked for while the walk is in it, as a walk does.
//
// Per file the record holds: relative path (primary key), size, modification time, XXH3-128 hash
// of the content, and the date the content last changed. A file's content is read only when its
// size or time differ from the record's:
// - same size and time: the recorded date, nothing read or written;
// - same hash: the recorded date (a checkout or a copy moved the time, not the content);
// - other hash, or a file new to the record: its modification time.
// A run in which nothing changed writes nothing, so the record's file keeps its bytes (it can be
// kept under version control beside the site without churn).
//
// A file new to the record gets its time whatever its content, so with hash threads (see
// SetHashThreads) its date is given at once and its content is read and hashed beside the walk; its
// row reaches the record before Commit ends the run, in the order the files were asked for.
//
// A record that does not exist yet is built whole in a file of its own beside its place
// ("<path>.new-<process>-<time>"), without a journal (the file is nobody's until the run is done),
// and put in place by a rename once the run is committed and the file is on disk: a failed,
// cancelled or killed run leaves no record, only (when killed) that file, which the next run that
// begins the record removes. While a record is being begun, other runs wait for it on the lock file
// beside it, as on a record in use.
class ContentDates {
public:
    // The rows are read and written a folder at a time, in path order, so few pages are in use at
    // once: a small cache serves as well as a large one.
    static constexpr int kCacheKibibytes = 2 * 1024;

    // Opens the content of a file for reading: a file descriptor, or -1 when it cannot be opened.
    // The record reads it to its end and closes it.
    using ContentOpener = std::function<int()>;

    // Files new to the record waiting for their hash, at most.
    static constexpr std::size_t kHashQueueCapacity = 128;

    ContentDates() = default;
    ContentDates(const ContentDates&) = delete;
    ContentDates& operator=(const ContentDates&) = delete;
    ~ContentDates();  // a run still open is rolled back

    // Opens the record at `databasePath` (begun when missing, in WAL mode) and begins a run.
    // The file is only ever ours: it is opened without following a link, and an existing one is
    // first opened read-only and checked to be a record of this kind before anything (its journal
    // mode included) is changed. A file that is not one is left untouched. A record of ours that
    // is damaged (or, with `pathIsOurs`, any file that is no SQLite database or an empty one: the
    // path is one the program makes for itself) is moved aside to "<path>.damaged-<date>", kept,
    // and a new record is begun: MovedAside() tells, and the dates start over.
    //  1  ready;
    //  0  the database could not be opened or created;
    // -1  it is not a record of this kind, not a regular file (a link, folder, pipe), not
    //     writable, damaged and not movable, or the run could not begin (another run holds it).
    // For 0 and -1, Problem() says why and what to do.
    int Open(const std::string& databasePath, bool pathIsOurs = false);

    // The threads that hash the contents of files new to the record beside the caller, for the
    // runs opened from now on (see the DateFor that takes a folder). 0, the default: every content
    // is read by DateFor itself.
    void SetHashThreads(unsigned threads) { hashThreads = threads; }

    // Why the last Open or run failed, for after the record's path: "Permission denied (...)",
    // "not a Vorlane dates record (...)", "damaged: moved aside to ...". Empty when none.
    const std::string& Problem() const { return problem; }

    // Where the last Open moved a damaged record, or "" when it moved none.
    const std::string& MovedAside() const { return movedAside; }

    // The date, in seconds since 1970-01-01 UTC, at which the content of the file last changed,
    // in `dateSeconds`; the file counts as listed in this run (asking twice is harmless).
    //  1  the date is known (from the record, or from the hash and the time);
    //  0  the content had to be read but could not be: the recorded date, and the record's row
    //     is kept as it was (so the next run tries again); without a row, the modification time
    //     and no row;
    // -1  no run is open or the database failed: the modification time, and the run should fail.
    int DateFor(std::string_view relativePath, std::int64_t size, std::int64_t mtimeSeconds,
                const ContentOpener& openContent, std::int64_t& dateSeconds);

    // The same for the file `name` of the open folder `folderFd` (AT_FDCWD: `name` is a path). With
    // hash threads, a file new to the record is answered at once with 1 and its time, and counts
    // as changed; its content is read beside the caller, from a copy of the folder's descriptor,
    // so the folder may be closed after the call. Should its content then be unreadable, it gets
    // no row, as above.
    int DateFor(std::string_view relativePath, std::int64_t size, std::int64_t mtimeSeconds, int folderFd,
                const char* name, std::int64_t& dateSeconds);

    // Ends the run. With `success`, removes the rows of files not listed in this run and commits: 1 when
    // committed, -1 when the commit failed (the record is left as it was). Without, rolls back: 1.
    // 0 when no run was open. The database is closed either way.
    int Commit(bool success);

    // True when the last DateFor found the file new to the record or its content changed.
    bool LastContentChanged() const { return lastContentChanged; }

    // The open run's connection, for tables kept beside the dates in the same transaction (see
    // IndexNowLocations); null when no run is open.
    sqlite3* RunDatabase() const { return database; }

    // The contents read in this run (all of them once it is committed).
    std::uint64_t ContentsRead() const { return contentsRead; }

private:
    int Prepare(sqlite3_stmt*& statement, const char* sql);
    int Execute(const char* sql);
    // What is at the record's path: 1 a record of ours or room for a new one (`isNew`), 2 a record
    // of ours that is damaged, 0 or -1 (with the problem) as Open.
    int CheckExisting(const std::string& databasePath, bool pathIsOurs, bool& isNew);
    int CheckNothingThere(const std::string& databasePath, bool& isNew);
    int CheckWritable(const std::string& databasePath);
    bool CheckFolderWritable(const std::string& databasePath);
    int CheckDatabase(const std::string& databasePath, std::string_view header, bool pathIsOurs, bool& isNew);
    int CheckUnreadable(int code, bool mayBeOurs);
    int NotOurs();
    int MakeReady(const std::string& databasePath, bool pathIsOurs, bool& isNew);
    int OpenRecord(const std::string& databasePath);
    int OpenNewRecord(const std::string& databasePath, bool pathIsOurs);
    int LockNewRecord(const std::string& databasePath);
    int BuildNewRecord(const std::string& databasePath);
    int PlaceNewRecord();
    void DropNewRecord();
    int Connect(const std::string& databasePath);
    int CommitRows();
    int BeginRun();
    int PrepareStatements();
    void NoteBusyOrError();
    int MoveAside(const std::string& databasePath);
    void NoteDatabaseError();
    void Close();

    // A file's row as the record holds it, within its folder.
    struct RecordedFile {
        std::string name;
        std::int64_t size = 0;
        std::int64_t mtime = 0;
        std::int64_t changed = 0;
        ContentHash hash{};
        bool hashKnown = false;  // the record's hash has the size of ours
        bool listed = false;     // asked for in this run
        // Found new or changed in this run: a file asked for again (an index page dates its
        // folder's entry, then its own) gives the same answer.
        bool changedInRun = false;
    };
    // The rows of one folder of the walk: its files' (in name order) and the names of its
    // subfolders that hold rows, with whether the walk entered them; and the files new to the
    // record that this run asked for.
    struct FolderRows {
        std::string prefix;  // "" for the local folder, else "a/b/"
        std::vector<RecordedFile> files;
        std::vector<std::pair<std::string, bool>> subfolders;
        std::map<std::string, RecordedFile, std::less<>> added;
    };
    // Where a file's content is: through an opener, or a name in an open folder.
    struct ContentPlace {
        const ContentOpener* opener = nullptr;
        int folderFd = -1;
        const char* name = nullptr;
    };
    int DateForContent(std::string_view relativePath, std::int64_t size, std::int64_t mtimeSeconds,
                       const ContentPlace& place, std::int64_t& dateSeconds);
    int FindFile(std::string_view relativePath, RecordedFile*& file);
    int DateFromHash(std::string_view relativePath, std::int64_t size, std::int64_t mtimeSeconds,
                     const ContentPlace& place, RecordedFile* file, std::int64_t& dateSeconds);
    int QueueNewFile(std::string_view relativePath, std::int64_t size, std::int64_t mtimeSeconds,
                     const ContentPlace& place);
    bool ShareFolder(const ContentPlace& place, std::string_view folderPrefix);
    RecordedFile& AddFile(std::string_view name);
    int WriteRow(std::string_view relativePath, std::int64_t size, std::int64_t mtimeSeconds, const ContentHash& hash,
                 std::int64_t dateSeconds);
    int WriteOldest(bool wait);
    int WriteQueued(bool wait);
    ContentHasher& Hasher();
    int EnterFolder(std::string_view folder);
    int LoadFolder(std::string folderPrefix);
    int LeaveFolder();
    int Upsert(std::string_view relativePath, std::int64_t size, std::int64_t mtimeSeconds, const ContentHash& hash,
               std::int64_t dateSeconds);
    int DeleteRows(std::string_view from, std::string_view before);

    sqlite3* database = nullptr;
    sqlite3_stmt* folderStatement = nullptr;  // the rows from a path on, in path order
    sqlite3_stmt* upsertStatement = nullptr;  // a new or changed file's row
    sqlite3_stmt* deleteStatement = nullptr;  // the rows in a range of paths
    std::vector<FolderRows> folders;          // the walk's folders, the one it is in last
    std::uint64_t contentsRead = 0;
    unsigned hashThreads = 0;
    std::unique_ptr<ContentHasher> hasher;             // made when a content is first read here
    std::unique_ptr<ContentHashQueue> queue;           // made when a file is first queued
    std::shared_ptr<const SharedFolder> sharedFolder;  // the folder the last queued file is in
    int sharedFolderSource = -1;                       // the caller's descriptor of it
    std::string sharedFolderPrefix;
    std::string path;                    // of the open record
    std::string buildPath;               // of the new record being built, put at `path` when committed; "" for none
    platform::OutputLock newRecordLock;  // held while a new record is being built
    std::string problem;
    std::string movedAside;
    bool damaged = false;  // the open record turned out damaged during the run
    bool lastContentChanged = false;
};

}  // namespace sitemap
