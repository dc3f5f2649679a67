// SQLite implementation of the content-date record.
#include "sitemap/content_dates.h"

#include <sqlite3.h>
#include <unistd.h>
#include <xxhash.h>

#include <cerrno>

namespace sitemap {

namespace {

// Marks the database as ours, so that another program's database is never taken for a record.
constexpr int kApplicationId = 0x566F724C;  // "VorL"
constexpr int kSchemaVersion = 1;
constexpr std::size_t kReadBufferSize = 256 * 1024;
constexpr int kBusyMilliseconds = 2000;

constexpr const char* kCreateSchema =
    "CREATE TABLE content_dates("
    " path TEXT PRIMARY KEY NOT NULL,"  // relative to the local folder, bytes as the walk gives them
    " size INTEGER NOT NULL,"
    " mtime INTEGER NOT NULL,"    // seconds since 1970-01-01 UTC
    " hash BLOB NOT NULL,"        // XXH3-128, canonical (big-endian) 16 bytes
    " changed INTEGER NOT NULL,"  // the date the content last changed, seconds
    " seen INTEGER NOT NULL"      // the last run that listed the file
    ") WITHOUT ROWID;"
    "CREATE TABLE runs(last INTEGER NOT NULL);"
    "INSERT INTO runs(last) VALUES(0);";

constexpr std::string_view kIniExtension = ".ini";

}  // namespace

std::string MakeContentDatesFileName(std::string_view profileFileName) {
    if (profileFileName.ends_with(kIniExtension)) {
        profileFileName.remove_suffix(kIniExtension.size());
    }
    return std::string(profileFileName) + ".dates.sqlite";
}

ContentDates::~ContentDates() {
    Commit(false);
}

int ContentDates::Open(const std::string& databasePath) {
    Commit(false);
    contentsRead = 0;
    if (databasePath.empty() || sqlite3_open_v2(databasePath.c_str(), &database,
                                                SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        Close();
        return 0;
    }
    sqlite3_busy_timeout(database, kBusyMilliseconds);
    // WAL: readers of the old record are never blocked; NORMAL is durable enough with it (a
    // power cut may lose the last run, never corrupt the record). The page cache is bounded, so
    // memory stays flat however many files the record holds.
    const std::string settings = "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA cache_size=-" +
                                 std::to_string(kCacheKibibytes) + ";";
    if (Execute(settings.c_str()) != 1) {
        const bool notOurs = sqlite3_errcode(database) == SQLITE_NOTADB;
        Close();
        return notOurs ? -1 : 0;
    }
    if (Execute("BEGIN IMMEDIATE") != 1) {
        Close();
        return -1;
    }

    sqlite3_stmt* statement = nullptr;
    int applicationId = -1;
    int tables = -1;
    if (Prepare(statement,
                "SELECT (SELECT application_id FROM pragma_application_id),"
                " (SELECT count(*) FROM sqlite_schema)") == 1 &&
        sqlite3_step(statement) == SQLITE_ROW) {
        applicationId = sqlite3_column_int(statement, 0);
        tables = sqlite3_column_int(statement, 1);
    }
    sqlite3_finalize(statement);
    if (applicationId == 0 && tables == 0) {
        const std::string create = std::string(kCreateSchema) +
                                   "PRAGMA application_id=" + std::to_string(kApplicationId) +
                                   "; PRAGMA user_version=" + std::to_string(kSchemaVersion) + ";";
        if (Execute(create.c_str()) != 1) {
            Commit(false);
            return -1;
        }
    } else if (applicationId != kApplicationId) {
        Commit(false);
        return -1;
    }

    statement = nullptr;
    runNumber = 0;
    if (Execute("UPDATE runs SET last = last + 1") == 1 && Prepare(statement, "SELECT last FROM runs") == 1 &&
        sqlite3_step(statement) == SQLITE_ROW) {
        runNumber = sqlite3_column_int64(statement, 0);
    }
    sqlite3_finalize(statement);
    if (runNumber == 0 ||
        Prepare(touchStatement,
                "UPDATE content_dates SET seen = ?1 WHERE path = ?2 AND size = ?3 AND mtime = ?4"
                " RETURNING changed") != 1 ||
        Prepare(selectStatement, "SELECT hash, changed FROM content_dates WHERE path = ?1") != 1 ||
        Prepare(upsertStatement,
                "INSERT OR REPLACE INTO content_dates(path, size, mtime, hash, changed, seen)"
                " VALUES(?1, ?2, ?3, ?4, ?5, ?6)") != 1 ||
        Prepare(seenStatement, "UPDATE content_dates SET seen = ?1 WHERE path = ?2") != 1) {
        Commit(false);
        return -1;
    }
    return 1;
}

int ContentDates::DateFor(std::string_view relativePath, std::int64_t size, std::int64_t mtimeSeconds,
                          const ContentOpener& openContent, std::int64_t& dateSeconds) {
    dateSeconds = mtimeSeconds;
    if (database == nullptr) {
        return -1;
    }
    const auto bindPath = [relativePath](sqlite3_stmt* statement, int index) {
        return sqlite3_bind_text(statement, index, relativePath.data(), static_cast<int>(relativePath.size()),
                                 SQLITE_STATIC);
    };

    // Same size and time: the content is taken as unchanged, and only the run number is written.
    sqlite3_bind_int64(touchStatement, 1, runNumber);
    bindPath(touchStatement, 2);
    sqlite3_bind_int64(touchStatement, 3, size);
    sqlite3_bind_int64(touchStatement, 4, mtimeSeconds);
    int step = sqlite3_step(touchStatement);
    const bool unchanged = step == SQLITE_ROW;
    if (unchanged) {
        dateSeconds = sqlite3_column_int64(touchStatement, 0);
        step = sqlite3_step(touchStatement);  // lets the update finish
    }
    sqlite3_reset(touchStatement);
    if (step != SQLITE_DONE) {
        dateSeconds = mtimeSeconds;
        return -1;
    }
    if (unchanged) {
        return 1;
    }

    bindPath(selectStatement, 1);
    step = sqlite3_step(selectStatement);
    const bool recorded = step == SQLITE_ROW;
    std::string recordedHash;
    std::int64_t recordedDate = mtimeSeconds;
    if (recorded) {
        const void* blob = sqlite3_column_blob(selectStatement, 0);
        recordedHash.assign(static_cast<const char*>(blob),
                            static_cast<std::size_t>(sqlite3_column_bytes(selectStatement, 0)));
        recordedDate = sqlite3_column_int64(selectStatement, 1);
    }
    sqlite3_reset(selectStatement);
    if (!recorded && step != SQLITE_DONE) {
        return -1;
    }

    std::string hash;
    if (HashContent(openContent, hash) != 1) {
        if (!recorded) {
            return 0;
        }
        dateSeconds = recordedDate;
        sqlite3_bind_int64(seenStatement, 1, runNumber);
        bindPath(seenStatement, 2);
        step = sqlite3_step(seenStatement);
        sqlite3_reset(seenStatement);
        return step == SQLITE_DONE ? 0 : -1;
    }

    dateSeconds = recorded && hash == recordedHash ? recordedDate : mtimeSeconds;
    bindPath(upsertStatement, 1);
    sqlite3_bind_int64(upsertStatement, 2, size);
    sqlite3_bind_int64(upsertStatement, 3, mtimeSeconds);
    sqlite3_bind_blob(upsertStatement, 4, hash.data(), static_cast<int>(hash.size()), SQLITE_STATIC);
    sqlite3_bind_int64(upsertStatement, 5, dateSeconds);
    sqlite3_bind_int64(upsertStatement, 6, runNumber);
    step = sqlite3_step(upsertStatement);
    sqlite3_reset(upsertStatement);
    return step == SQLITE_DONE ? 1 : -1;
}

int ContentDates::Commit(bool success) {
    if (database == nullptr) {
        return 0;
    }
    int result = 1;
    if (success) {
        const std::string removeUnlisted = "DELETE FROM content_dates WHERE seen <> " + std::to_string(runNumber);
        if (Execute(removeUnlisted.c_str()) != 1 || Execute("COMMIT") != 1) {
            result = -1;
        }
    }
    if (sqlite3_get_autocommit(database) == 0) {
        Execute("ROLLBACK");
    }
    Close();
    return result;
}

int ContentDates::Prepare(sqlite3_stmt*& statement, const char* sql) {
    return sqlite3_prepare_v3(database, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) == SQLITE_OK ? 1 : -1;
}

int ContentDates::Execute(const char* sql) {
    return sqlite3_exec(database, sql, nullptr, nullptr, nullptr) == SQLITE_OK ? 1 : -1;
}

int ContentDates::HashContent(const ContentOpener& openContent, std::string& hash) {
    const int fd = openContent ? openContent() : -1;
    if (fd < 0) {
        return 0;
    }
    XXH3_state_t* state = XXH3_createState();
    bool ok = state != nullptr && XXH3_128bits_reset(state) == XXH_OK;
    readBuffer.resize(kReadBufferSize);
    while (ok) {
        const ssize_t got = ::read(fd, readBuffer.data(), readBuffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        ok = XXH3_128bits_update(state, readBuffer.data(), static_cast<std::size_t>(got)) == XXH_OK;
    }
    ::close(fd);
    if (ok) {
        XXH128_canonical_t canonical;
        XXH128_canonicalFromHash(&canonical, XXH3_128bits_digest(state));
        hash.assign(reinterpret_cast<const char*>(canonical.digest), sizeof canonical.digest);
        ++contentsRead;
    }
    XXH3_freeState(state);
    return ok ? 1 : 0;
}

void ContentDates::Close() {
    for (sqlite3_stmt** statement : {&touchStatement, &selectStatement, &upsertStatement, &seenStatement}) {
        sqlite3_finalize(*statement);
        *statement = nullptr;
    }
    sqlite3_close(database);
    database = nullptr;
}

}  // namespace sitemap
