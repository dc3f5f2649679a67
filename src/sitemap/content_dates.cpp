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
    " mtime INTEGER NOT NULL,"   // seconds since 1970-01-01 UTC
    " hash BLOB NOT NULL,"       // XXH3-128, canonical (big-endian) 16 bytes
    " changed INTEGER NOT NULL"  // the date the content last changed, seconds
    ") WITHOUT ROWID;";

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
    listedRows = 0;
    // WAL: readers of the old record are never blocked; NORMAL is durable enough with it (a
    // power cut may lose the last run, never corrupt the record). The page cache is bounded, so
    // memory stays flat however many files the record holds.
    const std::string settings =
        "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA temp_store=FILE;"
        " PRAGMA cache_size=-" +
        std::to_string(kCacheKibibytes) + "; PRAGMA temp.cache_size=-" + std::to_string(kCacheKibibytes / 4) + ";";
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

    // The paths listed in this run, to find the rows of files no longer listed. In a temporary
    // file with its own bounded cache, not in memory, and gone with the connection.
    if (Execute("CREATE TEMP TABLE listed(path TEXT PRIMARY KEY NOT NULL) WITHOUT ROWID") != 1 ||
        Prepare(listStatement, "INSERT OR IGNORE INTO temp.listed(path) VALUES(?1)") != 1 ||
        Prepare(selectStatement, "SELECT size, mtime, hash, changed FROM content_dates WHERE path = ?1") != 1 ||
        Prepare(upsertStatement,
                "INSERT OR REPLACE INTO content_dates(path, size, mtime, hash, changed) VALUES(?1, ?2, ?3, ?4, ?5)") !=
            1) {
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
    // A null pointer would bind NULL, not an empty text.
    const char* pathBytes = relativePath.empty() ? "" : relativePath.data();
    const auto bindPath = [pathBytes, relativePath](sqlite3_stmt* statement) {
        return sqlite3_bind_text(statement, 1, pathBytes, static_cast<int>(relativePath.size()), SQLITE_STATIC);
    };

    bindPath(listStatement);
    int step = sqlite3_step(listStatement);
    sqlite3_reset(listStatement);
    const bool firstListing = sqlite3_changes(database) > 0;
    if (step != SQLITE_DONE) {
        return -1;
    }

    bindPath(selectStatement);
    step = sqlite3_step(selectStatement);
    const bool recorded = step == SQLITE_ROW;
    std::string recordedHash;
    std::int64_t recordedDate = mtimeSeconds;
    bool sameSizeAndTime = false;
    if (recorded) {
        sameSizeAndTime = sqlite3_column_int64(selectStatement, 0) == size &&
                          sqlite3_column_int64(selectStatement, 1) == mtimeSeconds;
        const auto* blob = static_cast<const char*>(sqlite3_column_blob(selectStatement, 2));
        recordedHash.assign(blob == nullptr ? "" : blob,
                            static_cast<std::size_t>(sqlite3_column_bytes(selectStatement, 2)));
        recordedDate = sqlite3_column_int64(selectStatement, 3);
    }
    sqlite3_reset(selectStatement);
    if (!recorded && step != SQLITE_DONE) {
        return -1;
    }
    if (recorded && firstListing) {
        ++listedRows;
    }
    // Same size and time: the content is taken as unchanged, nothing is read or written.
    if (sameSizeAndTime) {
        dateSeconds = recordedDate;
        return 1;
    }

    std::string hash;
    if (HashContent(openContent, hash) != 1) {
        // Kept as recorded, size and time included, so that the next run reads it again.
        dateSeconds = recordedDate;
        return 0;
    }
    dateSeconds = recorded && hash == recordedHash ? recordedDate : mtimeSeconds;
    bindPath(upsertStatement);
    sqlite3_bind_int64(upsertStatement, 2, size);
    sqlite3_bind_int64(upsertStatement, 3, mtimeSeconds);
    sqlite3_bind_blob(upsertStatement, 4, hash.data(), static_cast<int>(hash.size()), SQLITE_STATIC);
    sqlite3_bind_int64(upsertStatement, 5, dateSeconds);
    step = sqlite3_step(upsertStatement);
    sqlite3_reset(upsertStatement);
    if (step != SQLITE_DONE) {
        return -1;
    }
    if (!recorded && firstListing) {
        ++listedRows;
    }
    return 1;
}

int ContentDates::Commit(bool success) {
    if (database == nullptr) {
        return 0;
    }
    int result = 1;
    if (success) {
        // Every listed file has its row: when the record holds no more rows than that, no row
        // is left over and the search for them, a pass over every row, is saved.
        sqlite3_stmt* count = nullptr;
        std::int64_t rows = -1;
        if (Prepare(count, "SELECT count(*) FROM content_dates") == 1 && sqlite3_step(count) == SQLITE_ROW) {
            rows = sqlite3_column_int64(count, 0);
        }
        sqlite3_finalize(count);
        const bool removed =
            rows == listedRows ||
            (rows >= 0 && Execute("DELETE FROM content_dates WHERE path NOT IN (SELECT path FROM temp.listed)") == 1);
        if (!removed || Execute("COMMIT") != 1) {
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
    for (sqlite3_stmt** statement : {&listStatement, &selectStatement, &upsertStatement}) {
        sqlite3_finalize(*statement);
        *statement = nullptr;
    }
    sqlite3_close(database);
    database = nullptr;
}

}  // namespace sitemap
