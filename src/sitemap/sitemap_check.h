// Checking a sitemap, ours or another program's, against the website it describes: the protocol's
// schema and limits, and what its locations say about the local folder, robots.txt and the pages.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "sitemap/page_directives.h"
#include "sitemap/robots_rules.h"
#include "sitemap/sitemap_index.h"
#include "sitemap/sitemap_reader.h"
#include "sitemap/sitemap_settings.h"

namespace sitemap {

// One problem per line, three fields separated by tabs, as explain prints its decisions:
//   where (the file and line, or the local folder) \t what is wrong \t the location ("" for none)
// "sitemap.xml:12\tnoindex\thttps://www.example.org/draft.html".
class SitemapCheck {
public:
    using LineSink = std::function<void(std::string_view line)>;

    // The results of Run, which are also vorlane-cli's exit status.
    static constexpr int kClean = 0;
    static constexpr int kProblems = 1;
    static constexpr int kUnreadable = 2;

    // The pages that the folder holds and the sitemap leaves out: this many are named, the rest
    // only counted, unless every one is asked for.
    static constexpr std::size_t kExamples = 5;
    static constexpr std::size_t kMaxLocationLength = 2048;
    static constexpr std::size_t kMaxImages = 1000;

    SitemapCheck() = default;
    SitemapCheck(const SitemapCheck&) = delete;
    SitemapCheck& operator=(const SitemapCheck&) = delete;

    // Every left-out page named, not just the first kExamples.
    void SetVerbose(bool on) { verbose = on; }
    // The moment a lastmod may not lie beyond, in seconds since the epoch; by default the clock's.
    void SetNow(std::int64_t seconds) { now = seconds; }
    // The protocol's limits of one file; tests set small ones.
    void SetLimits(SplitLimits newLimits) { limits = newLimits; }
    void SetCancelFlag(const std::atomic<bool>* flag) { cancelFlag = flag; }

    // Checks the sitemap or index at `sitemapPath` (an index's files are read from beside it)
    // against the website of `settings` (address, local folder) and compares it with the list a
    // run with those settings would write. Every problem goes to `sink`, in the sitemap's order,
    // once the folder has been walked.
    // kClean, kProblems, or kUnreadable when the file at `sitemapPath` cannot be read as a sitemap
    // at all: then UnreadableLine says why and nothing went to `sink`.
    int Run(const std::string& sitemapPath, const SitemapSettings& settings, const LineSink& sink);

    // After kUnreadable: one line naming the file and the reason.
    const std::string& UnreadableLine() const { return unreadableLine; }
    // After a run: the locations read (of every sitemap file), the sitemap files read, the
    // problems found, and whether the run was cancelled (its result is then kProblems or kClean
    // for what was checked before).
    std::size_t EntryCount() const { return entryCount; }
    std::size_t FileCount() const { return fileCount; }
    std::size_t ProblemCount() const { return problemCount; }
    bool Cancelled() const { return cancelled; }

private:
    // What the walk found of a location read: kNotListed; listed once at that very text, its
    // page read and saying nothing against it (kListedClean); or listed otherwise (kLookUp).
    enum class Walked : std::uint8_t { kNotListed, kListedClean, kLookUp };
    // A location already read: where its text starts in `seenText`, and where it was read.
    struct Seen {
        std::uint64_t textAt = 0;
        std::uint32_t textSize = 0;
        std::uint32_t line = 0;
        std::uint32_t file = 0;
        Walked walked = Walked::kNotListed;
    };
    // One step of the lines in the sitemap's order: a location of `seen` whose file is to be
    // checked, or with kLineStep a line of `deferredLines`.
    static constexpr std::uint32_t kLineStep = 0x80000000U;
    // A file an index lists.
    struct Listed {
        std::string path;
        std::string where;
        std::string loc;
    };
    // A problem line found while reading, or a location whose file, robots.txt rule and page are
    // checked on a worker thread beside the reading. A batch's lines keep the sitemap's order.
    struct QueuedCheck {
        std::string line;                // the problem line; "" for a file check
        std::string loc;                 // a file check's location, as the sitemap has it
        std::string where;               // where the sitemap has it
        std::string relative;            // its path below the website address, in the same-page form
        std::vector<std::string> found;  // the file check's problem lines
    };
    using CheckBatch = std::vector<QueuedCheck>;
    // What the walk of the folder lists, noted on a thread of its own while the sitemap is read,
    // and matched with the sitemap's locations once both are done.
    struct WalkNote {
        std::uint64_t keyHash = 0;  // of the location's page key
        std::uint64_t textAt = 0;   // the location in WalkNotes::text
        std::uint32_t textSize = 0;
        bool pageClean = false;  // its page was read and says nothing against it
    };
    struct WalkNotes {
        std::string text;
        std::vector<WalkNote> notes;
        bool done = false;  // the walk ran to its end
        bool cancelled = false;
    };
    // The file checks handed to the worker at a time.
    static constexpr std::size_t kChecksPerBatch = 256;

    // The folder the last file check looked in, kept open: a sitemap's locations mostly follow
    // the folders one after the other, and a name looked up in an open folder spares the walk
    // along its whole path.
    class OpenFolder {
    public:
        OpenFolder() = default;
        OpenFolder(const OpenFolder&) = delete;
        OpenFolder& operator=(const OpenFolder&) = delete;
        ~OpenFolder();
        // The folder at `path` (ending in "/") open, or -1 when it cannot be opened.
        int At(std::string_view path);

    private:
        std::string openPath;
        int fd = -1;
    };

    // The file behind a location, when there is one.
    struct PageFile {
        std::string path;   // the file whose head says what the page is; "" for a folder without one
        int folderFd = -1;  // when not -1: the open folder that holds it under `name`
        std::string name;
        std::string location;  // that file's own address
        bool isIndexPage = false;
    };

    void Prepare(const SitemapSettings& settings);
    void ReadListed(const Listed& listed);
    bool ReadFile(const std::string& path, const std::string& label, bool top);
    void ReportUnreadable(SitemapReader::Result result, const SitemapReader& reader, const std::string& label,
                          bool top);
    void CheckFileLimits(const SitemapReader& reader, const std::string& label);
    void OnEntry(const ReadEntry& entry);
    void CheckUrl(const ReadEntry& entry, const std::string& where);
    void CheckIndexEntry(const ReadEntry& entry, const std::string& where);
    void CheckLastmod(const ReadEntry& entry, const std::string& where);
    bool IsDuplicate(const ReadEntry& entry, const std::string& where);
    void AddSeen(const ReadEntry& entry);
    std::string_view SeenText(const Seen& entry) const;
    void QueueFileCheck(const std::string& loc, const std::string& where);
    void EmitInOrder();
    void QueueStep(std::uint32_t step);
    void WalkFolder(const SitemapSettings& settings, const std::atomic<bool>& stop, WalkNotes& walk) const;
    void AwaitWalk(std::future<void>& walking, std::atomic<bool>& stop);
    void MatchWalk(const WalkNotes& walk);
    void NoteListed(const WalkNote& note, std::string_view location, const std::vector<std::string>& ownFiles);
    std::string RobotsProblem(std::string_view loc) const;
    void SubmitBatch();
    void DrainBatches();
    void EmitBatch(CheckBatch& done);
    void RunFileChecks(CheckBatch& checks);
    void CheckFile(QueuedCheck& check);
    bool FindPageFile(const QueuedCheck& check, PageFile& page);
    void CheckPage(QueuedCheck& check, const PageFile& page) const;
    void Emit(const std::string& line);
    void OnSchemaProblem(long line, std::string_view message);
    std::string PageKey(std::string_view loc, std::string* cut) const;
    std::string PageKeyOfForm(std::string key, std::string* cut) const;
    void Problem(std::string_view where, std::string_view what, std::string_view location);
    bool CancelRequested() const { return cancelFlag != nullptr && cancelFlag->load(std::memory_order_relaxed); }

    bool verbose = false;
    std::int64_t now = -1;
    SplitLimits limits;
    const std::atomic<bool>* cancelFlag = nullptr;

    const LineSink* out = nullptr;
    std::string websiteUrl;
    std::string websiteForm;  // its same-page form, ending with "/"
    std::string entryForm;    // the same-page form of the location being checked
    bool deferring = false;   // problems wait in `deferredLines` until the walk is done
    std::vector<std::uint32_t> steps;
    std::vector<std::string> deferredLines;
    std::size_t leftOut = 0;                // the pages of the folder the sitemap leaves out
    std::vector<std::string> leftOutLines;  // those named
    CheckBatch batch;
    std::size_t batchChecks = 0;
    std::future<CheckBatch> inFlight;  // the batch the worker checks
    OpenFolder checkedFolder;          // the file checks' (one thread at a time)
    std::string localFolder;
    std::vector<std::string> indexNames;
    RobotsRules robots;
    int robotsState = 0;

    SitemapReader::Kind fileKind = SitemapReader::Kind::kUnknown;
    std::string fileLabel;  // the file being read, as lines name it
    std::uint32_t fileNumber = 0;
    std::size_t entriesInFile = 0;
    std::vector<Listed> listed;              // the files the index lists
    std::vector<std::string> readLocations;  // the addresses of the sitemap files themselves
    std::string seenText;
    std::vector<Seen> seen;
    std::vector<std::string> labels;                         // per file read: its label
    std::unordered_map<std::uint64_t, std::uint32_t> byKey;  // a location's page key's hash -> seen

    std::string unreadableLine;
    std::size_t entryCount = 0;
    std::size_t fileCount = 0;
    std::size_t problemCount = 0;
    bool cancelled = false;
};

// True for a W3C datetime (YYYY, YYYY-MM, YYYY-MM-DD, or a date with hh:mm, hh:mm:ss or
// hh:mm:ss.s and a zone, Z or +hh:mm) of a real day and time; `seconds` gets the earliest moment
// it can stand for, in seconds since the epoch (for a date alone: its start in the zone furthest
// ahead, UTC+14:00).
bool ReadW3cDatetime(std::string_view text, std::int64_t& seconds);

}  // namespace sitemap
