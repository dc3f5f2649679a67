// The IndexNow tables of the content-date record.
#include "sitemap/index_now_record.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/output_lock.h"

namespace sitemap {

namespace {

// The record's mark and the version that brought these tables (see content_dates.cpp).
constexpr int kApplicationId = 0x566F724C;
// Written to user_version together with the tables, in Begin.
constexpr int kSchemaVersion = 2;

constexpr const char* kCreateTables =
    "CREATE TABLE IF NOT EXISTS indexnow_locations("
    " location TEXT PRIMARY KEY NOT NULL,"  // as the sitemap lists it
    " changed INTEGER"                      // the entry's date, seconds; NULL when it has none
    ") WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS indexnow_pending("
    " location TEXT PRIMARY KEY NOT NULL"  // not yet accepted by the search engines
    ") WITHOUT ROWID;";

// An empty view may hold a null pointer, which SQLite would bind as NULL and the NOT NULL columns
// would not take; "" keeps it an empty text. SQLITE_TRANSIENT makes SQLite copy the bytes, so the
// view need not outlive the call.
int BindText(sqlite3_stmt* statement, int index, std::string_view text) {
    return sqlite3_bind_text(statement, index, text.empty() ? "" : text.data(), static_cast<int>(text.size()),
                             SQLITE_TRANSIENT);
}

// One integer from a statement that gives one row, or `fallback`.
std::int64_t QueryNumber(sqlite3* database, const char* sql, std::int64_t fallback) {
    // The statement stays null when preparing fails, and finalizing null does nothing. Callers see
    // a failure only as the fallback, so those that must notice it pass -1, which no count can be.
    sqlite3_stmt* statement = nullptr;
    std::int64_t value = fallback;
    if (sqlite3_prepare_v2(database, sql, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        value = sqlite3_column_int64(statement, 0);
    }
    sqlite3_finalize(statement);
    return value;
}

}  // namespace

// End still uses the connection, so it must be open when this object goes, unless Finish or End
// ran before.
IndexNowLocations::~IndexNowLocations() {
    End();
}

int IndexNowLocations::Execute(const char* sql) {
    return sqlite3_exec(database, sql, nullptr, nullptr, nullptr) == SQLITE_OK ? 1 : -1;
}

// The persistent flag tells SQLite that the statement is kept and used many times, here up to once
// for each entry noted.
int IndexNowLocations::Prepare(sqlite3_stmt*& statement, const char* sql) {
    return sqlite3_prepare_v3(database, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) == SQLITE_OK ? 1 : -1;
}

int IndexNowLocations::Begin(sqlite3* runDatabase, std::string ignoredLocation) {
    // Ends an earlier use first, so that its statements are not lost when the members are set
    // anew.
    End();
    database = runDatabase;
    ignored = std::move(ignoredLocation);
    // Reset here and not in End, so that NewlyPending can still be asked after Finish.
    newlyPending = 0;
    if (database == nullptr) {
        return -1;
    }
    // Made only where missing, so that a run in which nothing changed writes nothing.
    const std::int64_t tables =
        QueryNumber(database,
                    "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name IN ('indexnow_locations', "
                    "'indexnow_pending')",
                    -1);
    // Zero or one table means that something has to be made; -1 means that the query itself
    // failed, and nothing is created then.
    if (tables != 2) {
        const std::string create = std::string(kCreateTables) + "PRAGMA user_version=" + std::to_string(kSchemaVersion);
        if (tables < 0 || Execute(create.c_str()) != 1) {
            End();
            return -1;
        }
    }
    // Must be asked before the first Note, which adds a row itself. The answer then holds for the
    // whole run.
    learningOnly = QueryNumber(database, "SELECT EXISTS(SELECT 1 FROM indexnow_locations)", 0) == 0;
    // The temporary table belongs to the connection and not to the record file. It has to exist
    // before the statement that inserts into it can be prepared.
    if (Execute("CREATE TEMP TABLE IF NOT EXISTS listed_locations(location TEXT PRIMARY KEY NOT NULL) WITHOUT "
                "ROWID") != 1 ||
        Prepare(listStatement, "INSERT OR IGNORE INTO temp.listed_locations(location) VALUES(?1)") != 1 ||
        Prepare(selectStatement, "SELECT changed FROM indexnow_locations WHERE location = ?1") != 1 ||
        Prepare(upsertStatement, "INSERT OR REPLACE INTO indexnow_locations(location, changed) VALUES(?1, ?2)") != 1 ||
        Prepare(pendingStatement, "INSERT OR IGNORE INTO indexnow_pending(location) VALUES(?1)") != 1) {
        End();
        return -1;
    }
    return 1;
}

// An address that is already pending is ignored by the insert and gives 0 changes, so newlyPending
// counts only rows really added.
int IndexNowLocations::MakePending(std::string_view location) {
    BindText(pendingStatement, 1, location);
    const int step = sqlite3_step(pendingStatement);
    sqlite3_reset(pendingStatement);
    if (step != SQLITE_DONE) {
        return -1;
    }
    newlyPending += sqlite3_changes(database);
    return 1;
}

int IndexNowLocations::Note(std::string_view location, std::int64_t date, bool contentChanged) {
    if (database == nullptr) {
        return -1;
    }
    // Returns before anything is written: the ignored location is neither listed nor stored nor
    // made pending.
    if (location == ignored) {
        return 1;
    }
    // Listing comes first and for unchanged entries too, since Finish takes every stored location
    // that is not listed for one that left the sitemap.
    BindText(listStatement, 1, location);
    int step = sqlite3_step(listStatement);
    sqlite3_reset(listStatement);
    if (step != SQLITE_DONE) {
        return -1;
    }
    BindText(selectStatement, 1, location);
    step = sqlite3_step(selectStatement);
    const bool known = step == SQLITE_ROW;
    // The column has to be read before the reset below, which ends the row. A stored NULL becomes
    // kNoDate, so an entry that had no date and still has none compares as equal.
    const bool hadDate = known && sqlite3_column_type(selectStatement, 0) != SQLITE_NULL;
    const std::int64_t knownDate = hadDate ? sqlite3_column_int64(selectStatement, 0) : kNoDate;
    sqlite3_reset(selectStatement);
    // A step that gives neither a row nor the end is a database failure, not an unknown location.
    if (!known && step != SQLITE_DONE) {
        return -1;
    }
    // A stored 1000 met by 1000 is unchanged; met by 2000 or by no date it is changed. A new
    // location is changed even without a date.
    const bool changed = !known || knownDate != date;
    if (changed) {
        BindText(upsertStatement, 1, location);
        if (date == kNoDate) {
            sqlite3_bind_null(upsertStatement, 2);
        } else {
            sqlite3_bind_int64(upsertStatement, 2, date);
        }
        step = sqlite3_step(upsertStatement);
        sqlite3_reset(upsertStatement);
        if (step != SQLITE_DONE) {
            return -1;
        }
    }
    // While learning, every entry is new to the table and would count as changed, which would make
    // the whole sitemap pending; so only the content decides then. The row above is written in
    // either case.
    const bool pending = learningOnly ? contentChanged : changed || contentChanged;
    return pending ? MakePending(location) : 1;
}

int IndexNowLocations::Finish() {
    if (database == nullptr) {
        return -1;
    }
    // Gone from the sitemap: the search engines learn it by asking for the address again.
    const char* const kLeft =
        "INSERT OR IGNORE INTO indexnow_pending(location) SELECT location FROM indexnow_locations"
        " WHERE location NOT IN (SELECT location FROM temp.listed_locations);"
        "DELETE FROM indexnow_locations WHERE location NOT IN (SELECT location FROM temp.listed_locations);";
    // With 5 rows stored and 4 locations listed, one has left. Equal counts skip the two NOT IN
    // searches and leave the record unwritten.
    const std::int64_t known = QueryNumber(database, "SELECT count(*) FROM indexnow_locations", -1);
    const std::int64_t listed = QueryNumber(database, "SELECT count(*) FROM temp.listed_locations", -1);
    int result = known >= 0 && listed >= 0 ? 1 : -1;
    // Every listed location has its row: when there are no more rows than that, none left.
    if (result == 1 && known != listed) {
        const char* const kPendingRows = "SELECT count(*) FROM indexnow_pending";
        const std::int64_t before = QueryNumber(database, kPendingRows, 0);
        // The statements run in order: the insert must read the departed rows before the delete
        // removes them. The difference in the count leaves out addresses that were pending
        // already.
        result = Execute(kLeft);
        newlyPending += QueryNumber(database, kPendingRows, 0) - before;
    }
    End();
    return result;
}

// Finalizes the statements before dropping the table one of them refers to. The connection is
// borrowed and stays open. A second call does nothing, as all the pointers are null by then.
void IndexNowLocations::End() {
    for (sqlite3_stmt** statement : {&listStatement, &selectStatement, &upsertStatement, &pendingStatement}) {
        sqlite3_finalize(*statement);
        *statement = nullptr;
    }
    if (database != nullptr) {
        sqlite3_exec(database, "DROP TABLE IF EXISTS temp.listed_locations", nullptr, nullptr, nullptr);
    }
    database = nullptr;
}

IndexNowPending::~IndexNowPending() {
    Close();
}

// Forgets the reading position as well, so that a record opened again is read from its start. The
// problem text is kept, because Open sets it just before closing.
void IndexNowPending::Close() {
    sqlite3_close(database);
    database = nullptr;
    after.clear();
    started = false;
}

int IndexNowPending::Open(const std::string& recordPath) {
    Close();
    problem.clear();
    struct stat status {};
    // Tells a missing record, which is no error, from one that cannot be reached. lstat looks at a
    // link itself, so a dangling link does not pass for a missing record.
    if (::lstat(recordPath.c_str(), &status) != 0) {
        if (errno == ENOENT) {
            return 0;
        }
        problem = std::strerror(errno);
        return -1;
    }
    if (sqlite3_open_v2(recordPath.c_str(), &database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr) !=
        SQLITE_OK) {
        // A failed open usually still gives a handle, which holds the message and must be closed.
        // The message is copied before Close frees it.
        problem = database != nullptr ? sqlite3_errmsg(database) : "cannot be opened";
        Close();
        return -1;
    }
    const long long wait = platform::OutputLock::DefaultWait().count();
    // SQLite takes an int here, so the wait is clamped before it is narrowed.
    sqlite3_busy_timeout(database, static_cast<int>(std::min<long long>(wait, INT_MAX)));
    // The fallback of -1 also turns away a file that SQLite cannot read as a database.
    if (QueryNumber(database, "SELECT application_id FROM pragma_application_id", -1) != kApplicationId) {
        problem = "not a Vorlane dates record";
        Close();
        return -1;
    }
    if (QueryNumber(database, "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'indexnow_pending'",
                    0) != 1) {
        // Closed although nothing failed, so after a result of 0 Count gives -1, not 0.
        Close();
        return 0;
    }
    return 1;
}

std::int64_t IndexNowPending::Count() {
    return database == nullptr ? -1 : QueryNumber(database, "SELECT count(*) FROM indexnow_pending", -1);
}

int IndexNowPending::Next(std::size_t count, std::vector<std::string>& addresses) {
    addresses.clear();
    if (database == nullptr) {
        return -1;
    }
    sqlite3_stmt* statement = nullptr;
    // Reading on from the last address rather than from a row offset stays right when Remove
    // deletes rows in between. With a, b, c, d and a count of 2, the first call gives a and b;
    // once they are removed, "after b" still gives c and d. The limit is ?2 in both forms, so one
    // bind serves both.
    const char* const sql = started
                                ? "SELECT location FROM indexnow_pending WHERE location > ?1 ORDER BY location LIMIT ?2"
                                : "SELECT location FROM indexnow_pending ORDER BY location LIMIT ?2";
    if (sqlite3_prepare_v2(database, sql, -1, &statement, nullptr) != SQLITE_OK) {
        problem = sqlite3_errmsg(database);
        return -1;
    }
    if (started) {
        BindText(statement, 1, after);
    }
    sqlite3_bind_int64(statement, 2, static_cast<sqlite3_int64>(count));
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
        // The text is fetched before its length, since that call settles the form whose bytes are
        // counted.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        addresses.emplace_back(text == nullptr ? "" : text,
                               static_cast<std::size_t>(sqlite3_column_bytes(statement, 0)));
    }
    sqlite3_finalize(statement);
    // Half a batch is dropped and the position stays, so the next call asks for the same addresses
    // again.
    if (step != SQLITE_DONE) {
        problem = sqlite3_errmsg(database);
        addresses.clear();
        return -1;
    }
    // An empty batch leaves the position alone, so asking again at the end does not start over.
    if (!addresses.empty()) {
        after = addresses.back();
        started = true;
    }
    return 1;
}

int IndexNowPending::Remove(const std::vector<std::string>& addresses) {
    if (database == nullptr) {
        return -1;
    }
    sqlite3_stmt* statement = nullptr;
    // IMMEDIATE takes the write lock at the start, so waiting for another writer happens here and
    // not at the first delete.
    bool ok = sqlite3_exec(database, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(database, "DELETE FROM indexnow_pending WHERE location = ?1", -1, &statement,
                                 nullptr) == SQLITE_OK;
    for (std::size_t i = 0; ok && i < addresses.size(); ++i) {
        BindText(statement, 1, addresses[i]);
        // Deleting an address that is not there also counts as done.
        ok = sqlite3_step(statement) == SQLITE_DONE;
        sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
    ok = ok && sqlite3_exec(database, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok) {
        // The message is read before ROLLBACK, which would replace it. Autocommit is off only
        // while a transaction is open, so nothing is rolled back when BEGIN failed or SQLite
        // already did it.
        problem = sqlite3_errmsg(database);
        if (sqlite3_get_autocommit(database) == 0) {
            sqlite3_exec(database, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        return -1;
    }
    return 1;
}

std::string LocationFromXml(std::string_view xml) {
    static constexpr std::pair<std::string_view, char> kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string text;
    text.reserve(xml.size());
    // One pass from left to right, so that a character just resolved is not read again: "&amp;lt;"
    // gives "&lt;" and not "<".
    for (std::size_t i = 0; i < xml.size(); ++i) {
        bool replaced = false;
        if (xml[i] == '&') {
            for (const auto& [entity, character] : kEntities) {
                if (xml.substr(i, entity.size()) == entity) {
                    text.push_back(character);
                    // Less one, because the loop steps on by one itself.
                    i += entity.size() - 1;
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) {
            // An ampersand that starts none of the five entities, such as that of a numeric
            // reference, is copied as it stands.
            text.push_back(xml[i]);
        }
    }
    return text;
}

}  // namespace sitemap
