// What the content-date record keeps for IndexNow: the locations of the last sitemap with their
// dates, and the addresses not yet accepted by the search engines. Two tables in the same SQLite
// file, written in the run's own transaction, so that they change exactly when the dates do.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace sitemap {

// The run's side, on the record's open connection (ContentDates::RunDatabase) inside its
// transaction. Begin makes the tables when the record has none yet (a record from before, which
// stays readable by earlier versions). Every listed entry is noted; an address becomes pending
// when it is new to the tables or its date changed, and Finish makes pending the addresses that
// left the sitemap. A record that had no locations yet (the first run with IndexNow) only learns
// them: then an entry is pending only when its content changed in this run.
class IndexNowLocations {
public:
    static constexpr std::int64_t kNoDate = std::numeric_limits<std::int64_t>::min();

    IndexNowLocations() = default;
    IndexNowLocations(const IndexNowLocations&) = delete;
    IndexNowLocations& operator=(const IndexNowLocations&) = delete;
    ~IndexNowLocations();

    // 1 ready, -1 the database failed. `ignoredLocation` (the key file's address) is never noted.
    int Begin(sqlite3* database, std::string ignoredLocation);
    // 1 noted, -1 the database failed (the run should fail: the record would be wrong).
    int Note(std::string_view location, std::int64_t date, bool contentChanged);
    // 1 done, -1 the database failed. Ends the use of the connection either way.
    int Finish();
    void End();  // without Finish: a failed run, rolled back by the record

    bool IsActive() const { return database != nullptr; }
    // The addresses that became pending in this run.
    std::int64_t NewlyPending() const { return newlyPending; }

private:
    int Execute(const char* sql);
    int Prepare(sqlite3_stmt*& statement, const char* sql);
    int MakePending(std::string_view location);

    sqlite3* database = nullptr;
    sqlite3_stmt* listStatement = nullptr;
    sqlite3_stmt* selectStatement = nullptr;
    sqlite3_stmt* upsertStatement = nullptr;
    sqlite3_stmt* pendingStatement = nullptr;
    std::string ignored;
    bool learningOnly = false;
    std::int64_t newlyPending = 0;
};

// After the run: the pending addresses, read in order a batch at a time and removed once accepted.
class IndexNowPending {
public:
    IndexNowPending() = default;
    IndexNowPending(const IndexNowPending&) = delete;
    IndexNowPending& operator=(const IndexNowPending&) = delete;
    ~IndexNowPending();

    // Opens the record at `recordPath`, which must be ours. 1 open; 0 no record or no pending table
    // (nothing is pending); -1 it could not be opened or is not ours (Problem() says why).
    int Open(const std::string& recordPath);
    // The number of pending addresses, -1 on failure.
    std::int64_t Count();
    // Up to `count` addresses that follow the last one Next gave, in order. 1 (none left when
    // `addresses` is empty), -1 on failure.
    int Next(std::size_t count, std::vector<std::string>& addresses);
    // Removes the addresses in one transaction. 1 removed, -1 on failure (all stay).
    int Remove(const std::vector<std::string>& addresses);
    void Close();

    const std::string& Problem() const { return problem; }

private:
    sqlite3* database = nullptr;
    std::string after;  // the last address Next gave
    bool started = false;
    std::string problem;
};

// The location text of an entry's <loc> as the sitemap holds it: its XML entities resolved.
std::string LocationFromXml(std::string_view xml);

}  // namespace sitemap
