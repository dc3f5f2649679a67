// The per-website record of the date each file's content last changed (SQLite, XXH3-128).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace sitemap {

// The record's file name for a website's profile file name: the name without a final ".ini",
// + ".dates.sqlite" ("example_org.ini" -> "example_org.dates.sqlite").
std::string MakeContentDatesFileName(std::string_view profileFileName);

// One run over the record: Open begins it, DateFor is asked once per listed file, Commit ends it.
// The whole run is one transaction: the record changes only when the run is committed as a
// success, so a failed or cancelled run leaves it exactly as it was. Nothing is kept in memory per
// file; SQLite's page cache is bounded (kCacheKibibytes).
//
// Per file the record holds: relative path (primary key), size, modification time, XXH3-128 hash
// of the content, the date the content last changed, and the number of the last run that listed
// it. A file's content is read only when its size or time differ from the record's:
// - same size and time: the recorded date, nothing read;
// - same hash: the recorded date (a checkout or a copy moved the time, not the content);
// - other hash, or a file new to the record: its modification time.
class ContentDates {
public:
    static constexpr int kCacheKibibytes = 8 * 1024;

    // Opens the content of a file for reading: a file descriptor, or -1 when it cannot be opened.
    // The record reads it to its end and closes it.
    using ContentOpener = std::function<int()>;

    ContentDates() = default;
    ContentDates(const ContentDates&) = delete;
    ContentDates& operator=(const ContentDates&) = delete;
    ~ContentDates();  // a run still open is rolled back

    // Opens the record at `databasePath` (created when missing, in WAL mode) and begins a run.
    //  1  ready;
    //  0  the database could not be opened or created;
    // -1  it is not a record of this kind, or the run could not begin (another run holds it).
    int Open(const std::string& databasePath);

    // The date, in seconds since 1970-01-01 UTC, at which the content of the file last changed,
    // in `dateSeconds`; the file is counted as listed in this run.
    //  1  the date is known (from the record, or from the hash and the time);
    //  0  the content had to be read but could not be: the recorded date, and the record's row
    //     is kept as it was (so the next run tries again); without a row, the modification time
    //     and no row;
    // -1  no run is open or the database failed: the modification time, and the run should fail.
    int DateFor(std::string_view relativePath, std::int64_t size, std::int64_t mtimeSeconds,
                const ContentOpener& openContent, std::int64_t& dateSeconds);

    // Ends the run. With `success`, removes the files not listed in this run and commits: 1 when
    // committed, -1 when the commit failed (the record is left as it was). Without, rolls back: 1.
    // 0 when no run was open. The database is closed either way.
    int Commit(bool success);

    // The contents read in this run.
    std::uint64_t ContentsRead() const { return contentsRead; }

private:
    int Prepare(sqlite3_stmt*& statement, const char* sql);
    int Execute(const char* sql);
    int HashContent(const ContentOpener& openContent, std::string& hash);
    void Close();

    sqlite3* database = nullptr;
    sqlite3_stmt* touchStatement = nullptr;   // same size and time: mark as seen, give the date
    sqlite3_stmt* selectStatement = nullptr;  // the recorded hash and date
    sqlite3_stmt* upsertStatement = nullptr;  // a new or changed file's row
    sqlite3_stmt* seenStatement = nullptr;    // an unreadable file keeps its row
    std::int64_t runNumber = 0;
    std::uint64_t contentsRead = 0;
    std::string readBuffer;
};

}  // namespace sitemap
