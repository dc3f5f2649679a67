// One generation run: settings in, sitemap file out.
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/file_find.h"
#include "platform/http_post.h"
#include "platform/output_file.h"
#include "platform/output_lock.h"
#include "sitemap/content_dates.h"
#include "sitemap/entry_selection.h"
#include "sitemap/entry_writer.h"
#include "sitemap/folder_read_ahead.h"
#include "sitemap/index_now_record.h"
#include "sitemap/index_now_submission.h"
#include "sitemap/path_rules.h"
#include "sitemap/run_result.h"
#include "sitemap/sitemap_file_set.h"
#include "sitemap/sitemap_settings.h"
#include "sitemap/substring_set.h"

namespace sitemap {

class SitemapGenerator {
public:
    SitemapGenerator() = default;
    SitemapGenerator(const SitemapGenerator&) = delete;
    SitemapGenerator& operator=(const SitemapGenerator&) = delete;

    // Called after every entry of a run with the number of entries written so far (the root
    // entry included) and the folder being walked (the local folder for the root entry). None is
    // set by default; a front end uses it to show progress.
    using EntryObserver = std::function<void(std::size_t entries, std::string_view folder)>;
    void SetEntryObserver(EntryObserver observer) { entryObserver = std::move(observer); }

    // A flag another thread may raise to stop a run: the walk stops at the next entry and the
    // run fails (result 0). None by default; the flag must outlive the run.
    void SetCancelFlag(const std::atomic<bool>* flag) { cancelFlag = flag; }
    bool CancelRequested() const { return cancelFlag != nullptr && cancelFlag->load(std::memory_order_relaxed); }

    // Off by default: every entry carries the settings' one lastmod text. On: each entry carries
    // the modification time of its own file or folder in UTC instead (see FileTimeLastmod), and
    // an entry whose time cannot be read carries none. Only then is each entry looked at on disk.
    void SetLastmodFromFileTimes(bool on) { lastmodFromFileTimes = on; }

    // On: the sitemap goes to standard output as it is written, with no file to replace.
    void SetWriteToStandardOutput(bool on) { writeToStandardOutput = on; }

    // Told of every entry the walk meets, in or out, with the rule that decided (see
    // EntrySelection): what explain prints. None by default.
    void SetDecisionObserver(DecisionObserver observer) { decisionObserver = std::move(observer); }
    // Inside the decision observer: what the page of the entry being told declared, when its
    // decision read it (a file's own page, a folder's index page); nothing (an empty set) for an
    // entry with no HTML page to read (a file of another type, the root without an index page);
    // null when its page was not read.
    const PageDirectives* DecidedPageFacts() const { return decidedFacts; }

    // Told, after the line of an entry, of what its page declared that the options took or
    // dropped ("alternate de https://...", "date from article:modified_time 2024-05-01", "image
    // https://...", "alternate dropped: URL (reason)"): what explain prints. None by default.
    using PageFactObserver = std::function<void(std::string_view line)>;
    void SetPageFactObserver(PageFactObserver observer) { pageFactObserver = std::move(observer); }

    // On: the run makes every decision but opens no output and writes nothing; Generate gives 1
    // once the walk is done (0 when the local folder cannot be read or the run was cancelled).
    void SetDecideOnly(bool on) { decideOnly = on; }

    // The protocol's limits of one file; a run beyond them writes numbered files and an index.
    // Tests set small ones.
    void SetSplitLimits(SplitLimits limits) { splitLimits = limits; }

    // IndexNow (OutputOptions::indexNowKey): the poster its requests go through (none: libcurl's,
    // made for the run) and where a dry run's lines go (none: nowhere). Both must outlive the run.
    void SetHttpPoster(platform::HttpPoster* poster) { httpPoster = poster; }
    void SetIndexNowDryRunSink(IndexNowSubmission::LineSink sink) { indexNowDryRunSink = std::move(sink); }

    // What the last run did (see RunResult).
    const RunResult& Result() const { return result; }

    // Writes the sitemap for the settings. 1 when the file was written completely and has
    // replaced the old one; 0 when the local folder is empty or cannot be read, the output
    // cannot be opened, a write (or the final sync and rename) failed, or the run was
    // cancelled: the old sitemap is then left byte for byte.
    int Generate(const SitemapSettings& settings);

    // Writes the <url> entry of a file or folder path, or of the local folder itself (the root):
    // the website address followed by the path below the local folder, as an IRI path. False
    // when that location is longer than the protocol allows: it is left out.
    bool WriteUrlEntry(std::string_view path);

    // 1 when a folder (full path) is excluded by a folder pattern, else 0.
    int IsExcludedFolder(std::string_view path) const;

    // 1 when a file (full path) is excluded by a file pattern, else 0.
    int IsExcludedFile(std::string_view path) const;

    // The folder patterns as the run tests them: each between separators (see PrepareFolderPatterns).
    const std::vector<std::string>& FolderExclusions() const { return folderExclusions; }

    // Used by the generator and by anyone who needs to know its format.
    static constexpr std::string_view kHeader =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\r\n"
        "<!-- created with Vorlane www.tessaly.example -->\r\n";
    static constexpr std::string_view kFooter = "</urlset>";

    // A modification time as a W3C datetime in UTC, "2012-05-17T08:33:09+00:00"; empty for a
    // time outside the years 1 to 9999, which the form cannot hold.
    static std::string FileTimeLastmod(std::int64_t secondsSinceEpoch);

    // Takes the settings and builds the pattern lists as a run does before its walk, so that
    // the exclusion tests can be asked without a run.
    void UseSettings(const SitemapSettings& newSettings);

private:
    // 1 when the output was opened for writing: a temporary file beside outputPath (which must
    // be a regular file or absent), or standard output. 0 otherwise.
    int OpenOutput();

    // Writes the whole text. -1 for an empty text (nothing written), or on a write error, after
    // which the output is dropped and every later write fails too; 1 otherwise.
    int WriteText(std::string_view text);

    // Puts the written file in place of outputPath. 1 on success, -1 when it failed (the old
    // file is then kept).
    int CloseOutput();

    // Wraps every folder pattern in separators, so that it matches whole folder names only.
    void PrepareFolderPatterns();

    struct FolderIdHash {
        std::size_t operator()(const platform::FolderId& id) const {
            return std::hash<std::uint64_t>()(static_cast<std::uint64_t>(id.inode) * 31 +
                                              static_cast<std::uint64_t>(id.device));
        }
    };

    // What the file patterns say of a folder's files before their names are known.
    struct FolderFileRules {
        bool allExcluded = false;       // a file pattern occurs in the folder's own part of the path
        std::size_t nameTestStart = 0;  // where in a file's relative path a pattern can still begin
        std::size_t relativeStart = 0;  // where the part of a file's path below the local folder begins
    };
    // A folder the walk is in, and what every file of it shares, worked out when the walk enters it.
    struct WalkedFolder {
        platform::FileFind* search = nullptr;  // its listing; the current entry is the one being decided
        std::string_view givenFolder;          // its path as the walk names it, for the local folder
        bool belowLink = false;                // reached through a link (see WalkSearch)
        bool holdsOutput = false;              // the output's folder, where the run's own files stand
        FolderFileRules fileRules;
        std::string entryStart;  // an entry's text up to the file's name (address and folder escaped)
        // The end of the folder's part of the path, from where a pattern can begin, followed by
        // the name of the file being tested (see IsExcludedListedFile).
        std::string fileTestText;
        std::size_t fileTestTailSize = 0;
        // With per-path rules: the folder's part of a location's path ("blog/2024/"), where it
        // leaves the patterns, and whether any of its files can match one.
        std::string ruleFolder;
        mutable PathRuleMatcher::Place rulePlace;
        bool ruleFilesCanMatch = false;

        std::string_view Folder() const;
    };

    int Run(const SitemapSettings& newSettings);
    void StartRun(const SitemapSettings& newSettings);
    void PrepareRun();
    void PreparePatternSets();
    bool OpenRootFolder(platform::FileFind& rootSearch);
    void WriteSitemap(platform::FileFind& rootSearch);
    int EndRun();
    int Fail(RunFailure why, int errorNumber);
    int FailOutput(RunFailure why);
    int DecideOnlyRun(platform::FileFind& rootSearch);
    void NoteRootFolderTime();
    void RestoreRootFolderTime();
    int LockOutput(platform::OutputLock& lock);
    void PrepareOwnOutputs();
    void StartReadAhead();
    std::string MakeLocationAddress() const;

    // The walk, one folder at a time, and its steps.
    void WalkSearch(platform::FileFind& search, std::string_view givenFolder, bool belowLink);
    WalkedFolder EnterFolder(platform::FileFind& search, std::string_view givenFolder, bool belowLink) const;
    bool TakesNextFromListing(const WalkedFolder& here) const;
    void NoteUnreachable(std::string_view path);
    void ConsiderWalkedFile(const WalkedFolder& here);
    bool IsOwnOutput(std::string_view name, int folderFd) const;
    bool IsOwnTemporaryFile(const platform::FileFind& search) const;
    bool IsLaterOutputFile(const platform::FileFind& search) const;
    bool IsOutputBeingWritten(const platform::FileFind& search) const;
    void WalkSubfolder(WalkedFolder& here);
    bool IsLeftOutFolder(const platform::FileFind& search);
    bool FollowsLink(const platform::FileFind& search);
    bool EntersLink(const platform::FileFind& search);
    bool OpenSubfolder(platform::FileFind& subfolderSearch, const platform::FileFind& search);
    bool WasWalkedBefore(const platform::FileFind& subfolderSearch, std::string_view path);
    bool IsOnTheWalk(const platform::FolderId& id) const;

    // The exclusion rules.
    FolderFileRules FileRulesFor(std::string_view folderPath) const;
    bool IsExcludedFileIn(const FolderFileRules& rules, std::string_view path) const;
    bool IsExcludedFileText(const FolderFileRules& rules, std::string_view tailAndName) const;
    bool IsExcludedListedFile(WalkedFolder& here, std::string_view name) const;
    const std::string& BoundedRelativeFolder(std::string_view path) const;
    std::size_t MatchingFolderPattern(std::string_view path) const;
    std::size_t MatchingFilePattern(std::string_view path) const;
    std::string_view RelativePath(std::string_view path) const;

    // The entries: what decides each, and its text (see EntryWriter).
    void WriteRootEntry();
    void WriteListedFileEntry(std::string_view name, WalkedFolder& here);
    void WriteFileEntryIn(const WalkedFolder& here);
    void ConsiderFile(std::string_view path, std::string_view name, std::string_view folder, int folderFd);
    void WriteFolderEntryIn(const platform::FileFind& search, std::string_view folder);
    Decision FolderLocationDecision();
    void NoteDecided(const Decision& decision, std::string_view folder, const PageDirectives* facts);
    // The selection and location steps, for runs with an option on that decides about files.
    void SelectFileIn(std::string_view path, std::string_view name, std::string_view folder, int folderFd);
    void WriteEntryIn(std::string_view path, std::string_view folder, const Decision& decision = Decision::Listed(),
                      bool folderEntry = false);
    bool WriteUrlEntryAt(std::string_view path, std::string_view locationPath, const char* nameInWalkedFolder = nullptr,
                         bool folderEntry = false);
    bool WriteEntry(std::string_view path, std::string_view entryStart, std::string_view name,
                    const char* nameInWalkedFolder, int rule = -1);
    std::string EntryStartFor(std::string_view folderPart) const;
    const std::string& LocationOf(std::string_view path);
    void Report(const Decision& decision, std::string_view path);
    void ReportExcludedFile(std::string_view path);
    void ReportExcludedFolder(std::string_view path);

    // What a page declares, into its entry (sitemap_generator_page.cpp).
    void ComposePageTail(std::string_view path, EntryTail& tail);
    void UsePageDate(const PageDirectives& facts, EntryTail& tail);
    void AppendAlternates(const PageDirectives& facts);
    void AppendImages(const PageDirectives& facts);
    std::string EntryAddressOf(std::string_view address, bool mustBeListed, std::string& why);
    std::string FileOfAddress(std::string_view address, std::string& why) const;
    std::string ListedAddressOfFile(const std::string& path, std::string& why);
    bool NamesEntryPage(std::string_view address) const;
    bool IsBelowHiddenFolder(std::string_view relativeFolder) const;
    void NoteFact(std::string_view what, std::string_view value, std::string_view why);
    void ReportPageFacts();
    unsigned UpfrontExtensions() const;

    // The per-path rules: the index of the rule that decides an entry, or -1.
    void PrepareRules();
    int FileRule(const WalkedFolder& here, std::string_view name) const;
    int LocationRule(std::string_view folderPart, std::string_view name, bool folderEntry);
    bool RuleExcludes(int rule) const { return rule >= 0 && pathRules[static_cast<std::size_t>(rule)].exclude; }
    // The decision about an entry that was to be listed with `decision`, after entryRule and the
    // writing (`listed`, false when it was left out) had their say.
    Decision RuledDecision(bool listed, Decision decision) const;

    // The output's side of a run (sitemap_generator_output.cpp).
    int BeginOutputs();
    bool IndexNowNotesEntries() const;
    void NoteIndexNowEntry(std::string_view entry, std::int64_t time);
    std::string_view TextLineOf(std::string_view entry);
    void FinishIndexNowLocations();
    void SubmitIndexNow();
    void FinishOutputs();
    void WriteEntryText(std::string_view text, std::int64_t time, unsigned extensions = 0);
    std::string_view EntryLastmodLine(std::string_view path, const char* nameInWalkedFolder);

    SitemapSettings settings;
    std::string outputPath;
    std::string rootFolder;      // the local folder, absolute and normalised
    std::string realRootFolder;  // the same with its links resolved, to spot links into it
    std::vector<std::string> fileExclusions;
    std::vector<std::string> folderExclusions;
    std::vector<std::string> folderPatternsAsTyped;  // for the words of a decision
    EntrySelection selection;
    DecisionObserver decisionObserver;
    bool decideOnly = false;
    // The walk writes a plain file's entry straight from the folder's listing: nothing but the
    // patterns decides it, and its entry needs nothing but its name and file (see Generate).
    bool filesFromListing = false;
    std::string locationText;                 // reused: an entry's location, unescaped
    SubstringSet fileExclusionSet;            // the file patterns, prepared for the walk
    SubstringSet folderExclusionSet;          // the folder patterns, prepared for the walk
    std::vector<PathRule> pathRules;          // the per-path rules, read
    std::vector<std::string> ruleFieldLines;  // each rule's changefreq and priority lines
    std::vector<char> ruleOwnFields;          // 1 where those differ from the run's own
    PathRuleMatcher ruleMatcher;
    std::string ruleFolder;  // the folder part of the location LocationRule last looked at
    PathRuleMatcher::Place ruleFolderPlace;
    int entryRule = -1;  // the rule that decided the last entry written or left out (-1: none)
    SitemapFileSet outputFile;
    SplitLimits splitLimits;
    ContentDates contentDates;
    IndexNowLocations indexNowLocations;  // beside the dates, in the record's run
    bool entryContentChanged = false;
    std::string textLine;        // reused: a plain-text sitemap's line
    std::string indexName;       // a plain-text set's index in the output's folder, in both gzip forms
    std::string otherIndexName;  // the last EntryLastmodLine found the content new or changed
    platform::HttpPoster* httpPoster = nullptr;
    IndexNowSubmission::LineSink indexNowDryRunSink;
    bool entryDatesOn = false;  // each entry's lastmod from its file (time or content)
    bool contentDatesFailed = false;
    bool writeToStandardOutput = false;
    bool asciiLocations = false;       // every byte beyond ASCII of a location percent-encoded
    std::string locationAddress;       // the website's address as every location begins with it
    bool rootFolderTimeKnown = false;  // a dated run whose root has no index page: its time before the run
    timespec rootFolderTime{};

    bool writeFailed = false;
    RunResult result;
    mutable std::string pathScratch;                        // reused by the exclusion tests
    std::vector<const platform::FileFind*> searchesOnWalk;  // to leave links back to them alone
    // Folders entered through a link, or below one: the only ones the walk can meet twice.
    std::unordered_set<platform::FolderId, FolderIdHash> foldersBehindLinks;
    // The run's own files, which the walk leaves out (see PrepareOwnOutputs).
    std::string outputName;
    std::string outputStem;
    std::string otherFormName;
    std::string otherFormPath;
    std::string lockName;
    platform::FolderId outputFolderId;
    bool hasOutputFolderId = false;

    EntryObserver entryObserver;
    const std::atomic<bool>* cancelFlag = nullptr;
    bool lastmodFromFileTimes = false;
    std::string fileTimePath;  // reused: the entry's path as the file system wants it
    EntryWriter entryWriter;

    const platform::FileFind* walkedEntry = nullptr;  // the search the entry being written comes from
    std::int64_t entryTime = 0;                  // the time of the last EntryLastmodLine, or SitemapFileSet::kNoTime
    std::unique_ptr<FolderReadAhead> readAhead;  // during a run with more than one thread

    // What the page of the entry being written declared (null for none), and what is made of it
    // for that entry alone: nothing of it outlives the entry.
    const PageDirectives* entryFacts = nullptr;
    const PageDirectives* decidedFacts = nullptr;  // see DecidedPageFacts
    PageFactObserver pageFactObserver;
    std::string entryPagePath;
    std::string entryLocation;
    std::string entryListedForm;  // the entry's location and its page's own address, as SamePageForm gives them
    std::string entryPageForm;
    std::string extensionLines;
    std::string pageDateLine;
    unsigned entryExtensions = 0;
    std::vector<std::string> factNotes;
};

}  // namespace sitemap
