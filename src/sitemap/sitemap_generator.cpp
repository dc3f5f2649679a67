// The generation run, the entry writer, the folder walk and the exclusion rules.
#include "sitemap/sitemap_generator.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

#include "platform/file_system.h"
#include "platform/output_lock.h"
#include "platform/private_profile.h"
#include "platform/temporary_file.h"
#include "platform/text.h"
#include "sitemap/same_page.h"
#include "sitemap/split_list.h"
#include "sitemap/substring_set.h"
#include "sitemap/xml_text.h"

namespace sitemap {

namespace {

constexpr char kSeparator = platform::kSeparator;
constexpr std::string_view kSeparatorText(&platform::kSeparator, 1);

// What an entry with no HTML page to read declares (see DecidedPageFacts).
const PageDirectives kNothingDeclared;

bool EndsWith(std::string_view text, char last) {
    return !text.empty() && text.back() == last;
}

// Makes a search the one whose entries are written, for the time of its folder's walk, so that
// an entry's file is looked at relative to the open folder.
class WalkedSearch {
public:
    WalkedSearch(const platform::FileFind*& slot, const platform::FileFind& search)
        : m_slot(slot), m_outer(std::exchange(slot, &search)) {}
    ~WalkedSearch() { m_slot = m_outer; }
    WalkedSearch(const WalkedSearch&) = delete;
    WalkedSearch& operator=(const WalkedSearch&) = delete;

private:
    const platform::FileFind*& m_slot;
    const platform::FileFind* m_outer;
};

}  // namespace

int SitemapGenerator::Generate(const SitemapSettings& newSettings) {
    const int done = Run(newSettings);
    // After the output's lock is gone: the requests may take a while.
    if (done == 1) {
        SubmitIndexNow();
    }
    result.fileCount = outputFile.FileCount();
    result.byteCount = outputFile.BytesWritten();
    result.robotsTxtState = selection.RobotsTxtState();
    result.contentDatesProblem = contentDates.Problem();
    result.contentDatesMovedAside = contentDates.MovedAside();
    return done;
}

int SitemapGenerator::Run(const SitemapSettings& newSettings) {
    StartRun(newSettings);
    if (std::string problem = PathRulesProblem(settings.rules); !problem.empty()) {
        result.ruleProblem = std::move(problem);
        return Fail(RunFailure::kBadRule, 0);
    }
    // An empty local folder would mean the whole file system; a folder that cannot be read would
    // give a sitemap of the root alone. Either way the old sitemap is worth more: keep it.
    if (settings.localFolder.empty()) {
        return Fail(RunFailure::kNoLocalFolder, 0);
    }
    PrepareRun();
    platform::AllowAsManyOpenFilesAsPermitted();  // before any folder is opened, for every kind of run
    platform::FileFind rootSearch;
    if (!OpenRootFolder(rootSearch)) {
        return Fail(RunFailure::kLocalFolderUnreadable, errno);
    }
    PrepareOwnOutputs();
    if (decideOnly) {
        return DecideOnlyRun(rootSearch);
    }
    NoteRootFolderTime();
    // One run per output at a time, from before the old set is read until it is gone. At every
    // end of the run the lock goes (its file with it), then the root folder gets its time back.
    platform::OutputLock lock;
    struct RunEnd {
        SitemapGenerator& generator;
        platform::OutputLock& lock;
        ~RunEnd() {
            lock.Release();
            generator.RestoreRootFolderTime();
        }
    } runEnd{*this, lock};
    if (!writeToStandardOutput && LockOutput(lock) != 1) {
        return 0;
    }
    if (BeginOutputs() != 1) {
        return Fail(RunFailure::kContentDatesFailed, 0);
    }
    if (OpenOutput() == 0) {
        return FailOutput(RunFailure::kOutputNotWritable);
    }
    WriteSitemap(rootSearch);
    return EndRun();
}

// Forgets what the last run left.
void SitemapGenerator::StartRun(const SitemapSettings& newSettings) {
    if (writeToStandardOutput) {
        outputPath = "-";
    } else {
        outputPath = MakeGzipPath(newSettings.sitemapPath, newSettings.output.gzip);
    }
    settings = newSettings;
    rootFolderTimeKnown = false;
    writeFailed = false;
    result = RunResult{};
    result.outputPath = outputPath;
    result.toStandardOutput = writeToStandardOutput;
    foldersBehindLinks.clear();
    searchesOnWalk.clear();
    outputFile.Discard();
}

// Opens the local folder for the walk and notes its real path (see EntersLink). False, with
// errno telling why, when it cannot be opened.
bool SitemapGenerator::OpenRootFolder(platform::FileFind& rootSearch) {
    rootSearch.SetSorted(settings.selection.sorted);
    errno = 0;
    if (!rootSearch.FindFile(rootFolder + "*.*")) {
        return false;
    }
    char* real = ::realpath(rootFolder.c_str(), nullptr);
    realRootFolder = real != nullptr ? real : rootFolder;
    std::free(real);
    if (!realRootFolder.ends_with(kSeparator)) {
        realRootFolder.push_back(kSeparator);
    }
    return true;
}

// The whole sitemap, from the header to the footer, into the open output.
void SitemapGenerator::WriteSitemap(platform::FileFind& rootSearch) {
    const unsigned upfront = UpfrontExtensions();
    if (settings.output.plainText) {
        // Lines alone: no header, no footer.
    } else if (upfront == 0) {
        WriteText(kHeader);
    } else {
        WriteText(HeaderWithExtensions(kHeader, upfront));
        outputFile.DeclareExtensions(upfront);
    }
    WriteRootEntry();
    StartReadAhead();
    // Nobody watches each decision, no file is chosen or dated by its content: a plain file's
    // entry is its folder's text, its name and at most its file's time.
    filesFromListing = !decisionObserver && !selection.DecidesFiles() && !UsesContentDates(settings.output);
    WalkSearch(rootSearch, rootFolder, false);
    filesFromListing = false;
    readAhead.reset();
    if (!settings.output.plainText) {
        WriteText(kFooter);
    }
}

// After the walk: the written sitemap takes the old one's place, unless the run was cancelled
// or a write failed; then the extra steps.
int SitemapGenerator::EndRun() {
    if (CancelRequested()) {
        outputFile.Discard();
        return Fail(RunFailure::kCancelled, 0);
    }
    if (writeFailed || CloseOutput() != 1) {
        outputFile.Discard();
        return FailOutput(contentDatesFailed ? RunFailure::kContentDatesFailed : RunFailure::kWriteFailed);
    }
    result.keptOtherForm = outputFile.KeptOtherForm();
    if (!writeToStandardOutput) {
        result.outputPath = outputFile.PublishedPath();  // the index of a split plain-text set
    }
    FinishOutputs();
    return 1;
}

// A failure of the output file: `why`, unless what stands at its path is not a regular file.
int SitemapGenerator::FailOutput(RunFailure why) {
    result.failedPath = outputFile.FailedPath();
    result.notRegularKind = outputFile.NotRegularKind();
    const bool notRegular = outputFile.LastOpenError() == platform::OutputFile::OpenError::kNotRegularFile;
    if (notRegular && why != RunFailure::kContentDatesFailed) {
        why = RunFailure::kOutputNotRegularFile;
    }
    return Fail(why, outputFile.LastErrorNumber());
}

int SitemapGenerator::LockOutput(platform::OutputLock& lock) {
    const std::string lockPath = platform::OutputLock::PathFor(outputPath);
    switch (lock.Acquire(lockPath, platform::OutputLock::DefaultWait(), cancelFlag)) {
        case platform::OutputLock::Result::kLocked:
            return 1;
        case platform::OutputLock::Result::kBusy:
            result.failedPath = lockPath;
            result.lockHolder = lock.Holder();
            return Fail(RunFailure::kOutputBusy, 0);
        case platform::OutputLock::Result::kCancelled:
            return Fail(RunFailure::kCancelled, 0);
        case platform::OutputLock::Result::kFailed:
            break;
    }
    // A folder that is missing or may not be written: the output cannot be written either, and
    // the message is about the output. Something else at the lock's path is about that path.
    if (lock.NotRegularFile()) {
        result.failedPath = lockPath;
        struct stat status {};
        result.notRegularKind = ::lstat(lockPath.c_str(), &status) == 0
                                    ? platform::OutputFile::KindOfFile(status.st_mode)
                                    : std::string_view("not a regular file");
        return Fail(RunFailure::kOutputNotRegularFile, 0);
    }
    return Fail(RunFailure::kOutputNotWritable, lock.ErrorNumber());
}

// The names the walk leaves out as the run's own: the output and its other gzip form, numbered
// files of this or an earlier set, the lock file. They can only stand in the output's folder.
void SitemapGenerator::PrepareOwnOutputs() {
    outputName.clear();
    otherFormName.clear();
    lockName.clear();
    hasOutputFolderId = false;
    otherFormPath.clear();
    if (writeToStandardOutput) {
        return;
    }
    const std::string folder = platform::FolderOf(outputPath);
    outputName = outputPath.substr(folder.size());
    otherFormPath = MakeGzipPath(settings.sitemapPath, !settings.output.gzip);
    if (otherFormPath == outputPath) {
        otherFormPath.clear();
    } else {
        otherFormName = otherFormPath.substr(platform::FolderOf(otherFormPath).size());
    }
    lockName = platform::OutputLock::PathFor(outputPath).substr(folder.size());
    indexName.clear();
    otherIndexName.clear();
    if (settings.output.plainText) {
        indexName = MakeTextIndexPath(outputPath, settings.output.gzip).substr(folder.size());
        otherIndexName = MakeTextIndexPath(otherFormPath.empty() ? outputPath : otherFormPath, !settings.output.gzip)
                             .substr(folder.size());
    }
    // Every name of the set begins with the output's name up to its first dot (after the first
    // character): a test of that prefix passes over every other file at once.
    outputStem = outputName.substr(0, outputName.find('.', 1));
    struct stat status {};
    if (::stat(folder.empty() ? "." : folder.c_str(), &status) == 0) {
        outputFolderId = {status.st_dev, status.st_ino};
        hasOutputFolderId = true;
    }
}

bool SitemapGenerator::IsOwnOutput(std::string_view name, int folderFd) const {
    if (name == outputName || name == lockName) {
        return true;
    }
    if (!indexName.empty() && (name == indexName || name == otherIndexName)) {
        const std::string terminated(name);
        return KindOfSitemapFile(folderFd, terminated.c_str()) == SitemapKind::kIndex;
    }
    if (!name.starts_with(outputStem)) {
        return false;
    }
    const bool candidate = name == otherFormName || IsNumberedFileName(outputName, name);
    if (!candidate) {
        return false;
    }
    const std::string terminated(name);
    return KindOfSitemapFile(folderFd, terminated.c_str()) != SitemapKind::kNone;
}

// Explain and preview: the walk and every decision of a run, with no file opened.
int SitemapGenerator::DecideOnlyRun(platform::FileFind& rootSearch) {
    WriteRootEntry();
    WalkSearch(rootSearch, rootFolder, false);
    return CancelRequested() ? Fail(RunFailure::kCancelled, 0) : 1;
}

// The root is listed unless robots.txt, when honoured, disallows the site's own address. A
// crawler that asks for it gets its index page: that page's date is the root's, and what the page
// says of itself (noindex, a redirect, a canonical elsewhere) holds for the root.
void SitemapGenerator::WriteRootEntry() {
    if (settings.selection.honourRobots) {
        const Decision decision = selection.DecideLocation(settings.websiteUrl);
        if (!decision.in) {
            if (decisionObserver) {
                decisionObserver(decision, LocationOf(rootFolder));
            }
            return;
        }
    }
    const std::string* page = selection.IndexPageIn(AT_FDCWD, rootFolder);
    std::string dated = rootFolder;
    if (page != nullptr) {
        dated.append(*page);
        const Decision decision = selection.DecideFolderPage(AT_FDCWD, dated, LocationOf(rootFolder));
        if (!decision.in) {
            if (decisionObserver) {
                decisionObserver(decision, LocationOf(rootFolder));
            }
            return;
        }
        entryFacts = selection.PageFacts();
    }
    const bool listed = WriteUrlEntryAt(dated, {}, nullptr, true);
    entryFacts = nullptr;
    if (decisionObserver) {
        decidedFacts = page != nullptr ? selection.PageFacts() : &kNothingDeclared;
        Report(RuledDecision(listed, Decision::Listed()), rootFolder);
        decidedFacts = nullptr;
    }
    ReportPageFacts();
    if (listed && entryObserver) {
        entryObserver(result.entryCount, rootFolder);
    }
}

// A root without an index page carries the folder's own time, which the run's own files change
// when the sitemap (or robots.txt) is written there: the time from before the run is the root's,
// and the folder gets it back once the run is done, so that the next run sees it too.
void SitemapGenerator::NoteRootFolderTime() {
    rootFolderTimeKnown = false;
    struct stat status {};
    if ((lastmodFromFileTimes || settings.output.lastmodFromFiles || UsesContentDates(settings.output)) &&
        selection.IndexPageIn(AT_FDCWD, rootFolder) == nullptr && ::stat(rootFolder.c_str(), &status) == 0) {
        rootFolderTime = status.st_mtim;
        rootFolderTimeKnown = true;
    }
}

void SitemapGenerator::RestoreRootFolderTime() {
    struct stat status {};
    if (!rootFolderTimeKnown || ::stat(rootFolder.c_str(), &status) != 0 ||
        (status.st_mtim.tv_sec == rootFolderTime.tv_sec && status.st_mtim.tv_nsec == rootFolderTime.tv_nsec)) {
        return;
    }
    const timespec times[2] = {{0, UTIME_OMIT}, rootFolderTime};
    ::utimensat(AT_FDCWD, rootFolder.c_str(), times, 0);
}

int SitemapGenerator::Fail(RunFailure why, int errorNumber) {
    if (result.failedPath.empty()) {
        result.failedPath = outputPath;
    }
    result.failure = why;
    result.failureErrorNumber = errorNumber;
    indexNowLocations.End();     // its statements go before the record's connection
    contentDates.Commit(false);  // a failed run leaves the content-date record as it was
    return 0;
}

void SitemapGenerator::UseSettings(const SitemapSettings& newSettings) {
    settings = newSettings;
    PrepareRun();
}

void SitemapGenerator::PrepareRun() {
    // Resolved once, without resolving links, so that every path of the walk starts with it and
    // a relative or untidy folder ("." or "a//b/../c") gives the same locations as the tidy one.
    rootFolder = settings.localFolder.empty() ? std::string() : platform::NormaliseFolderPath(settings.localFolder);
    SplitList(settings.excludeFiles, ",", fileExclusions);
    SplitList(settings.excludeFolders, ",", folderExclusions);
    folderPatternsAsTyped = folderExclusions;
    PrepareFolderPatterns();
    PreparePatternSets();
    PrepareRules();
    if (settings.output.plainText) {
        // A line holds a location only: what a page declares for its entry is not read.
        settings.selection.alternates = settings.selection.images = false;
    }
    selection.Prepare(settings.selection, rootFolder, settings.websiteUrl);
    selection.SetPageDates(settings.output.lastmodFromPage);
    asciiLocations = settings.selection.asciiLocations;
    locationAddress = MakeLocationAddress();

    EntryForm form;
    form.locationAddress = locationAddress;
    form.asciiLocations = asciiLocations;
    form.lastmod = settings.lastmod;
    form.changefreq = settings.changefreq;
    form.priority = settings.priority;
    entryWriter.Prepare(form);
}

int SitemapGenerator::OpenOutput() {
    return writeToStandardOutput ? outputFile.OpenStandardOutput() : outputFile.Open(outputPath);
}

int SitemapGenerator::WriteText(std::string_view text) {
    if (text.empty()) {
        return -1;
    }
    if (writeFailed) {
        return -1;
    }
    if (decideOnly) {
        return 1;
    }
    if (outputFile.Write(text) != 1) {
        writeFailed = true;
        return -1;
    }
    return 1;
}

int SitemapGenerator::CloseOutput() {
    return outputFile.Commit();
}

std::string_view SitemapGenerator::RelativePath(std::string_view path) const {
    // Only the start is cut: the local folder's text may well recur further down.
    if (path.starts_with(rootFolder)) {
        return path.substr(rootFolder.size());
    }
    if (!rootFolder.empty() && path.size() + 1 == rootFolder.size() && rootFolder.starts_with(path)) {
        return {};  // the local folder itself, without its final separator
    }
    return path;
}

bool SitemapGenerator::WriteUrlEntry(std::string_view path) {
    return WriteUrlEntryAt(path, RelativePath(path));
}

// `locationPath`: the path below the local folder that the location names; `path` is the file
// that stands there (its time is the entry's lastmod), found relative to the walked folder as
// `nameInWalkedFolder` when given (or when it is the walk's current entry).
bool SitemapGenerator::WriteUrlEntryAt(std::string_view path, std::string_view locationPath,
                                       const char* nameInWalkedFolder, bool folderEntry) {
    std::string slashed;  // only where the system's separator is not "/"
    if constexpr (kSeparator != '/') {
        slashed.assign(locationPath);
        std::replace(slashed.begin(), slashed.end(), kSeparator, '/');
        locationPath = slashed;
    }
    // Entries of one folder follow each other: its part of the path is escaped when it changes.
    // Cut after a separator, no character is split.
    const std::size_t nameStart = locationPath.rfind('/') + 1;  // 0 when there is no separator
    const std::string_view folderPart = locationPath.substr(0, nameStart);
    entryRule = LocationRule(folderPart, locationPath.substr(nameStart), folderEntry);
    if (RuleExcludes(entryRule)) {
        return false;
    }
    if (nameInWalkedFolder == nullptr && walkedEntry != nullptr && path == walkedEntry->GetFilePath()) {
        nameInWalkedFolder = walkedEntry->GetFileName().data();
    }
    return WriteEntry(path, entryWriter.CachedStartFor(folderPart), locationPath.substr(nameStart), nameInWalkedFolder,
                      entryRule);
}

// `entryStart`: the entry's text up to the name, its folder part escaped; `path` (or
// `nameInWalkedFolder`): the file whose time is the entry's lastmod (see EntryLastmodLine).
// False when the location is too long for the protocol: the entry is left out. A run that only
// decides makes the text all the same, to know that, and writes nothing.
bool SitemapGenerator::WriteEntry(std::string_view path, std::string_view entryStart, std::string_view name,
                                  const char* nameInWalkedFolder, int rule) {
    // Looked up before the text is made: its line is part of the text's size.
    EntryTail tail;
    tail.ownLastmod = !decideOnly && (lastmodFromFileTimes || entryDatesOn);
    if (tail.ownLastmod) {
        tail.lastmodLine = EntryLastmodLine(path, nameInWalkedFolder);
    }
    unsigned extensions = 0;
    if (entryFacts != nullptr) {
        ComposePageTail(path, tail);
        extensions = entryExtensions;
    }
    if (rule >= 0 && ruleOwnFields[static_cast<std::size_t>(rule)] != 0) {
        tail.ownFields = true;
        tail.fieldLines = ruleFieldLines[static_cast<std::size_t>(rule)];
    }
    // The entry is made where the output file takes it, unless that file compresses what it takes.
    const std::size_t room = entryWriter.Room(entryStart, name, tail);
    char* const inPlace =
        writeFailed || decideOnly || settings.output.plainText ? nullptr : outputFile.EntrySpace(room);
    const std::string_view entry =
        entryWriter.Compose(inPlace != nullptr ? inPlace : entryWriter.Scratch(room), entryStart, name, tail);
    if (entry.empty()) {
        ++result.tooLongLocations;
        return false;  // nothing committed: the next entry takes the same place
    }
    ++result.entryCount;
    if (decideOnly) {
        return true;
    }
    const std::int64_t time = tail.ownLastmod ? entryTime : SitemapFileSet::kNoTime;
    if (indexNowLocations.IsActive()) {
        NoteIndexNowEntry(entry, time);  // before the output takes the entry's bytes
    }
    if (settings.output.plainText) {
        WriteEntryText(TextLineOf(entry), time, 0);
    } else if (inPlace == nullptr) {
        WriteEntryText(entry, time, extensions);
    } else if (outputFile.CommitEntry(entry, time, extensions) != 1) {
        writeFailed = true;
    }
    return true;
}

// An entry the walk or the options took in: listed, or left out for its location's length.
void SitemapGenerator::WriteEntryIn(std::string_view path, std::string_view folder, const Decision& decision,
                                    bool folderEntry) {
    const bool listed = WriteUrlEntryAt(path, RelativePath(path), nullptr, folderEntry);
    if (decisionObserver) {
        Report(RuledDecision(listed, decision), path);
    }
    if (listed && entryObserver) {
        entryObserver(result.entryCount, folder);
    }
}

// The website's address as locations begin with it: with ASCII locations, its bytes beyond ASCII
// percent-encoded too.
std::string SitemapGenerator::MakeLocationAddress() const {
    if (!asciiLocations) {
        return settings.websiteUrl;
    }
    std::string address;
    for (const char c : settings.websiteUrl) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            address += c;
        } else {
            constexpr char kHex[] = "0123456789ABCDEF";
            address.append({'%', kHex[byte >> 4], kHex[byte & 0x0F]});
        }
    }
    return address;
}

const std::string& SitemapGenerator::LocationOf(std::string_view path) {
    locationText.assign(locationAddress);
    std::string slashed;
    std::string_view relative = RelativePath(path);
    if constexpr (kSeparator != '/') {
        slashed.assign(relative);
        std::replace(slashed.begin(), slashed.end(), kSeparator, '/');
        relative = slashed;
    }
    if (asciiLocations) {
        AppendUriPath(locationText, relative);
    } else {
        AppendIriPath(locationText, relative);
    }
    return locationText;
}

void SitemapGenerator::Report(const Decision& decision, std::string_view path) {
    decisionObserver(decision, LocationOf(path));
}

void SitemapGenerator::ReportExcludedFile(std::string_view path) {
    const std::size_t index = MatchingFilePattern(path);
    Report(Decision::FilePattern(index < fileExclusions.size() ? fileExclusions[index] : std::string()), path);
}

void SitemapGenerator::ReportExcludedFolder(std::string_view path) {
    const std::size_t index = MatchingFolderPattern(path);
    Report(Decision::FolderPattern(index < folderPatternsAsTyped.size() ? folderPatternsAsTyped[index] : std::string()),
           path);
}

// A file met by the walk: the exclusion rules first, then the options.
void SitemapGenerator::ConsiderFile(std::string_view path, std::string_view name, std::string_view folder,
                                    int folderFd) {
    if (IsExcludedFile(path)) {
        if (decisionObserver) {
            ReportExcludedFile(path);
        }
    } else if (selection.DecidesFiles()) {
        SelectFileIn(path, name, folder, folderFd);
    } else {
        WriteEntryIn(path, folder);
    }
}

// A folder's own entry (the walk's current one): robots.txt, when honoured, may leave it out; the
// walk goes on inside. Where index pages stand for their folders, a folder is listed at that
// address ("about/"), the one a server answers for it, with its index page's time and as the
// page says of itself; the page does not repeat it (see SelectFileIn). Else it is listed as
// "about", which a server answers by sending the crawler on to "about/".
void SitemapGenerator::WriteFolderEntryIn(const platform::FileFind& search, std::string_view folder) {
    const std::string& path = search.GetFilePath();
    const SelectionOptions& options = settings.selection;
    if (!options.indexAsFolder && !options.honourRobots && !options.skipErrorPages) {
        WriteEntryIn(path, folder, Decision::Listed(), true);
        return;
    }
    std::string locationPath(RelativePath(path));
    std::string dated(path);  // the file whose time the entry carries, and its name in the walked folder
    std::string datedInWalkedFolder(search.GetFileName());
    LocationOf(path);
    const std::string* page = nullptr;
    if (options.indexAsFolder || options.skipErrorPages) {
        page = selection.IndexPageIn(search.FolderFd(), search.GetFileName());
    }
    if (options.indexAsFolder) {
        locationPath.push_back(kSeparator);
        locationText.push_back('/');
    }
    // A folder named for an error whose index page a server answers with is that error page.
    if (options.skipErrorPages && page != nullptr && IsErrorFolderName(search.GetFileName())) {
        const std::string rule = ErrorPageRule(*page, search.GetFileName(), true, nullptr);
        if (decisionObserver) {
            decisionObserver(Decision::ErrorPage(rule), locationText);
        }
        return;
    }
    if (options.indexAsFolder) {
        if (page != nullptr) {
            dated.append(kSeparatorText).append(*page);
            datedInWalkedFolder.append(kSeparatorText).append(*page);
        }
    } else {
        page = nullptr;
    }
    Decision decision = FolderLocationDecision();
    // A server answers a folder without an index page with 403 or 404: no entry.
    if (decision.in && options.indexAsFolder && page == nullptr) {
        decision = Decision::NoIndexPage();
    }
    if (decision.in && page != nullptr) {
        decision = selection.DecideFolderPage(search.FolderFd(), datedInWalkedFolder, locationText);
    }
    entryFacts = page != nullptr ? selection.PageFacts() : nullptr;
    if (decision.in) {
        decision = RuledDecision(WriteUrlEntryAt(dated, locationPath, datedInWalkedFolder.c_str(), true), decision);
    }
    entryFacts = nullptr;
    NoteDecided(decision, folder, page != nullptr ? selection.PageFacts() : nullptr);
}

// What robots.txt, when honoured, says of a folder's location (locationText).
Decision SitemapGenerator::FolderLocationDecision() {
    if (!settings.selection.honourRobots) {
        return Decision::Listed();
    }
    Decision decision = selection.DecideLocation(locationText);
    if (decision.in && !settings.selection.indexAsFolder) {
        // A crawler that asks for "about" is sent on to "about/": both must be allowed.
        locationText.push_back('/');
        decision = selection.DecideLocation(locationText);
        locationText.pop_back();
    }
    return decision;
}

// Tells the observers of an entry decided at locationText, in `folder`; `facts`: what its page
// declared, when the decision read it.
void SitemapGenerator::NoteDecided(const Decision& decision, std::string_view folder, const PageDirectives* facts) {
    if (decisionObserver) {
        decidedFacts = facts;
        decisionObserver(decision, locationText);
        decidedFacts = nullptr;
    }
    ReportPageFacts();
    if (decision.in && entryObserver) {
        entryObserver(result.entryCount, folder);
    }
}

// The file passed the exclusion rules; the options decide whether it is listed, and where.
void SitemapGenerator::SelectFileIn(std::string_view path, std::string_view name, std::string_view folder,
                                    int folderFd) {
    const std::string_view relative = RelativePath(path);
    // The folder's address has an entry of its own: the root's, or every folder's where folders
    // are listed at their index pages' address.
    const bool folderListed =
        relative.size() == name.size() || (settings.includeFolderNames == 1 && settings.selection.indexAsFolder);
    LocationOf(path);
    EntrySelection::ListedAs listedAs = EntrySelection::ListedAs::kFile;
    // The name of the file's folder below the local folder: "" for a file at the root.
    std::string_view folderName = relative.substr(0, relative.size() - name.size());
    if (!folderName.empty()) {
        folderName.remove_suffix(1);                                 // its separator
        folderName.remove_prefix(folderName.rfind(kSeparator) + 1);  // from 0 when it is the only one
    }
    const bool readAheadPage = readAhead && walkedEntry != nullptr &&
                               walkedEntry->GetFileName().data() == name.data() && walkedEntry->IsMarked(name.data());
    selection.SetNextPageHead(readAheadPage ? readAhead->PageHeadOf(*walkedEntry, walkedEntry->CurrentPosition())
                                            : nullptr);
    Decision decision = selection.DecideFile(folderFd, name, folderName, folderListed, locationText, listedAs);
    if (decision.in) {
        std::string_view locationPath = relative;
        if (listedAs == EntrySelection::ListedAs::kFolder) {
            locationPath.remove_suffix(name.size());
        } else if (listedAs == EntrySelection::ListedAs::kWithoutExtension) {
            locationPath.remove_suffix(CleanablePageExtension(name));
        }
        entryFacts = selection.PageFacts();
        const bool folderEntry = listedAs == EntrySelection::ListedAs::kFolder;
        decision = RuledDecision(WriteUrlEntryAt(path, locationPath, nullptr, folderEntry), decision);
        entryFacts = nullptr;
    }
    const PageDirectives* facts = selection.PageFacts();
    NoteDecided(decision, folder, facts == nullptr && IsHtmlName(name) != 1 ? &kNothingDeclared : facts);
}

std::string SitemapGenerator::FileTimeLastmod(std::int64_t secondsSinceEpoch) {
    return UtcDateTime(secondsSinceEpoch);
}

void SitemapGenerator::PrepareFolderPatterns() {
    for (std::string& pattern : folderExclusions) {
        if (pattern.empty()) {
            continue;
        }
        if (pattern.front() != kSeparator) {
            pattern.insert(pattern.begin(), kSeparator);
        }
        if (pattern.back() != kSeparator) {
            pattern.push_back(kSeparator);
        }
    }
}

// The rules test every pattern against every path: prepared once, they cost one scan of a path.
void SitemapGenerator::PreparePatternSets() {
    std::vector<std::string> texts;
    for (const std::string& pattern : fileExclusions) {
        texts.push_back(FilePatternText(pattern));
    }
    fileExclusionSet.Assign(texts);
    folderExclusionSet.Assign(folderExclusions);
}

// `belowLink`: the folder was reached through a link. Only there can the walk meet a folder a
// second time (or its own ancestor), so only there are folders checked and recorded.
// `givenFolder`: the folder's path as the walk names it, for the local folder itself; empty for
// a subfolder, whose path is the search's own (without its final separator). That is taken afresh
// where it is used: while the walk is below a folder, the folder's search parks its paths (see
// FileFind::ParkPaths), so that memory grows with the depth of the tree, not with its square.
void SitemapGenerator::WalkSearch(platform::FileFind& search, std::string_view givenFolder, bool belowLink) {
    const FolderReadAhead::Scope readAheadScope(readAhead.get(), search);
    const WalkedSearch walked(walkedEntry, search);
    WalkedFolder here = EnterFolder(search, givenFolder, belowLink);
    searchesOnWalk.push_back(&search);
    bool more = true;
    while (more && !CancelRequested()) {
        // Most entries are plain files: taken from the listing as they come, they skip the
        // tests below, which only folders, links and the program's own files need.
        if (TakesNextFromListing(here)) {
            WriteListedFileEntry(search.NextName(), here);
            more = search.SkipNext();
            continue;
        }
        more = search.FindNextFile();
        if (search.IsDots()) {
            continue;
        }
        if (search.IsUnreachableLink()) {
            NoteUnreachable(search.GetFilePath());
        } else if (!search.IsDirectory()) {
            ConsiderWalkedFile(here);
        } else {
            WalkSubfolder(here);
        }
    }
    searchesOnWalk.pop_back();
}

// The folder's path as the walk names it: the given one, else the search's own without its
// final separator. Taken afresh each time: the search's paths are parked while the walk is below.
std::string_view SitemapGenerator::WalkedFolder::Folder() const {
    if (!givenFolder.empty()) {
        return givenFolder;
    }
    std::string_view own = search->GetFolderPath();
    own.remove_suffix(own.empty() ? 0 : 1);
    return own;
}

// A plain file next in the listing, which nothing but the patterns decides, and that is none of
// the program's own: its entry is written from its name alone.
bool SitemapGenerator::TakesNextFromListing(const WalkedFolder& here) const {
    if (!filesFromListing || !here.search->NextIsRegularFile()) {
        return false;
    }
    const std::string_view name = here.search->NextName();
    return !name.starts_with(platform::kTemporaryFileNamePrefix) &&
           !(here.holdsOutput && (name.starts_with(outputStem) || name == lockName));
}

void SitemapGenerator::NoteUnreachable(std::string_view path) {
    ++result.unreachablePaths;
    if (decisionObserver) {
        Report(Decision::Unreadable(), path);
    }
}

// A file met by the walk (the search's current entry): the run's own files are left out, every
// other file is considered for its entry.
void SitemapGenerator::ConsiderWalkedFile(const WalkedFolder& here) {
    const platform::FileFind& search = *here.search;
    if (here.holdsOutput && IsOwnOutput(search.GetFileName(), search.FolderFd())) {
        if (decisionObserver) {
            Report(Decision::OwnOutput(), search.GetFilePath());
        }
        return;  // the sitemap, its set and its lock: never an entry
    }
    if (!IsOwnTemporaryFile(search)) {
        WriteFileEntryIn(here);
    }
}

// A file under the program's temporary name: one of this run's set that is still being written,
// or one being written by another run or save, or left by a killed one.
bool SitemapGenerator::IsOwnTemporaryFile(const platform::FileFind& search) const {
    // Only the program's own temporary files need the tests below.
    if (!search.GetFileName().starts_with(platform::kTemporaryFileNamePrefix)) {
        return false;
    }
    return IsLaterOutputFile(search) || IsOutputBeingWritten(search) ||
           platform::IsProgramTemporaryFileName(search.GetFileName());
}

// A folder met by the walk (the search's current entry): its own entry, then the walk inside,
// unless one of the steps leaves it out.
void SitemapGenerator::WalkSubfolder(WalkedFolder& here) {
    platform::FileFind& search = *here.search;
    if (IsLeftOutFolder(search)) {
        return;
    }
    if (settings.includeFolderNames == 1) {
        WriteFolderEntryIn(search, here.Folder());
    }
    const bool throughLink = search.IsLink();
    if (throughLink && !FollowsLink(search)) {
        return;
    }
    platform::FileFind subfolderSearch;
    subfolderSearch.SetSorted(settings.selection.sorted);
    if (!OpenSubfolder(subfolderSearch, search)) {
        return;
    }
    if (here.belowLink && !throughLink && WasWalkedBefore(subfolderSearch, search.GetFilePath())) {
        return;
    }
    // Below this folder, neither its paths nor its entries' common text are needed.
    std::string().swap(here.entryStart);
    search.ParkPaths();
    WalkSearch(subfolderSearch, {}, here.belowLink || throughLink);
    search.RestorePaths(subfolderSearch);
    here.entryStart = EntryStartFor(RelativePath(search.GetFolderPath()));
}

// A folder a folder pattern excludes, or a hidden one: not entered, and without an entry.
bool SitemapGenerator::IsLeftOutFolder(const platform::FileFind& search) {
    const std::string& path = search.GetFilePath();
    if (IsExcludedFolder(path)) {
        if (decisionObserver) {
            ReportExcludedFolder(path);
        }
        return true;
    }
    if (selection.IsHiddenFolder(search.GetFileName())) {
        if (decisionObserver) {
            Report(Decision::Hidden(), path);
        }
        return true;
    }
    return false;
}

// A link to a folder (the search's current entry): whether the walk goes through it (see EntersLink).
bool SitemapGenerator::FollowsLink(const platform::FileFind& search) {
    const std::size_t unreachableBefore = result.unreachablePaths;
    if (EntersLink(search)) {
        return true;
    }
    if (decisionObserver) {
        Report(
            result.unreachablePaths != unreachableBefore ? Decision::Unreadable() : Decision::LinkedFolderWalked(false),
            search.GetFilePath());
    }
    return false;
}

// Opens the search's current entry, a folder, for its own walk; one that cannot be opened is
// counted and left out.
bool SitemapGenerator::OpenSubfolder(platform::FileFind& subfolderSearch, const platform::FileFind& search) {
    const bool opened =
        readAhead ? readAhead->FindSubfolder(subfolderSearch, search) : subfolderSearch.FindSubfolder(search);
    if (!opened && !subfolderSearch.IsOpen()) {
        ++result.unreadableFolders;
        if (decisionObserver) {
            Report(Decision::Unreadable(), search.GetFilePath());
        }
    }
    return opened;
}

// Below a link a folder can be met a second time (or the walk's own ancestor): it is walked once.
bool SitemapGenerator::WasWalkedBefore(const platform::FileFind& subfolderSearch, std::string_view path) {
    const platform::FolderId& id = subfolderSearch.GetFolderId();
    if (!IsOnTheWalk(id) && foldersBehindLinks.insert(id).second) {
        return false;
    }
    if (decisionObserver) {
        Report(Decision::LinkedFolderWalked(false), path);
    }
    return true;
}

// A file met by the walk, as ConsiderFile, with what its folder's files share worked out once:
// this is the path almost every entry takes.
void SitemapGenerator::WriteFileEntryIn(const WalkedFolder& here) {
    const platform::FileFind& search = *here.search;
    const std::string& path = search.GetFilePath();
    if (IsExcludedFileIn(here.fileRules, path)) {
        if (decisionObserver) {
            ReportExcludedFile(path);
        }
        return;
    }
    if (selection.DecidesFiles()) {
        SelectFileIn(path, search.GetFileName(), here.Folder(), search.FolderFd());
        return;
    }
    entryRule = FileRule(here, search.GetFileName());
    const bool listed = !RuleExcludes(entryRule) &&
                        WriteEntry(path, here.entryStart, search.GetFileName(), search.GetFileName().data(), entryRule);
    if (decisionObserver) {
        Report(RuledDecision(listed, Decision::Listed()), path);
    }
    if (listed && entryObserver) {
        entryObserver(result.entryCount, here.Folder());
    }
}

// A plain file taken from the listing (see WalkSearch), as WriteFileEntryIn writes it when nobody
// watches the decisions. Its name, straight from the listing, ends in a null byte.
void SitemapGenerator::WriteListedFileEntry(std::string_view name, WalkedFolder& here) {
    if (IsExcludedListedFile(here, name)) {
        return;
    }
    const int rule = FileRule(here, name);
    if (RuleExcludes(rule)) {
        return;
    }
    if (WriteEntry({}, here.entryStart, name, name.data(), rule) && entryObserver) {
        entryObserver(result.entryCount, here.Folder());
    }
}

SitemapGenerator::WalkedFolder SitemapGenerator::EnterFolder(platform::FileFind& search, std::string_view givenFolder,
                                                             bool belowLink) const {
    WalkedFolder walked;
    walked.search = &search;
    walked.givenFolder = givenFolder;
    walked.belowLink = belowLink;
    // Only the output's folder can hold the run's own files.
    walked.holdsOutput = hasOutputFolderId && search.GetFolderId() == outputFolderId;
    const std::string_view folderPath = search.GetFolderPath();
    walked.fileRules = FileRulesFor(folderPath);
    const std::string_view relative = RelativePath(folderPath);
    walked.fileTestText = relative.substr(walked.fileRules.nameTestStart);
    walked.fileTestTailSize = walked.fileTestText.size();
    if (walked.fileTestTailSize > 0) {
        walked.fileTestText.resize(walked.fileTestTailSize + NAME_MAX);  // longer names get room as they come
    }
    walked.entryStart = EntryStartFor(relative);
    if (!pathRules.empty()) {
        walked.ruleFolder.assign(relative);
        if constexpr (kSeparator != '/') {
            std::replace(walked.ruleFolder.begin(), walked.ruleFolder.end(), kSeparator, '/');
        }
        walked.rulePlace = ruleMatcher.After(walked.ruleFolder);
        walked.ruleFilesCanMatch = ruleMatcher.FilesCanMatch(walked.rulePlace);
    }
    return walked;
}

// An entry's text up to the name for the folder part of its location ("", or "a/b/").
std::string SitemapGenerator::EntryStartFor(std::string_view folderPart) const {
    std::string slashed;
    if constexpr (kSeparator != '/') {
        slashed.assign(folderPart);
        std::replace(slashed.begin(), slashed.end(), kSeparator, '/');
        folderPart = slashed;
    }
    return entryWriter.StartFor(folderPart);
}

// A file pattern that occurs in the folder's own part of the path excludes every file in it;
// else a pattern can only begin in the last bytes of that part, so no file's test starts before.
// That part ends with a separator: a pattern without one (".php") can only occur in the name.
SitemapGenerator::FolderFileRules SitemapGenerator::FileRulesFor(std::string_view folderPath) const {
    const std::string_view relative = RelativePath(folderPath);
    const std::size_t reach = fileExclusionSet.SomeTextHolds(kSeparator) ? fileExclusionSet.LongestText() : 0;
    FolderFileRules rules;
    rules.allExcluded = fileExclusionSet.OccursIn(relative);
    rules.nameTestStart = relative.size() - std::min(relative.size(), reach > 0 ? reach - 1 : 0);
    rules.relativeStart = folderPath.size() - relative.size();
    return rules;
}

// `path`: a file in the folder the rules were worked out for.
bool SitemapGenerator::IsExcludedFileIn(const FolderFileRules& rules, std::string_view path) const {
    const std::string_view relative = path.substr(rules.relativeStart);
    return IsExcludedFileText(rules, relative.substr(rules.nameTestStart));
}

// `tailAndName`: a file's relative path from where a pattern can begin (FolderFileRules).
bool SitemapGenerator::IsExcludedFileText(const FolderFileRules& rules, std::string_view tailAndName) const {
    return rules.allExcluded || fileExclusionSet.OccursIn(tailAndName);
}

// The same test for a file of the folder known by its name alone.
bool SitemapGenerator::IsExcludedListedFile(WalkedFolder& here, std::string_view name) const {
    if (here.fileRules.allExcluded) {
        return true;
    }
    // The text keeps room for a name after the tail (see EnterFolder): only the name is copied.
    const std::size_t tailSize = here.fileTestTailSize;
    if (tailSize == 0) {
        return IsExcludedFileText(here.fileRules, name);
    }
    std::string& text = here.fileTestText;
    if (text.size() - tailSize < name.size()) {
        text.resize(tailSize + name.size());
    }
    std::memcpy(text.data() + tailSize, name.data(), name.size());
    return IsExcludedFileText(here.fileRules, std::string_view(text.data(), tailSize + name.size()));
}

// With more than one thread, the other threads list folders ahead of the walk; the walk itself
// stays one thread, so the entries and their order are the same.
void SitemapGenerator::StartReadAhead() {
    const unsigned threads = FolderReadAhead::ThreadsForJobs(settings.jobs);
    if (threads > 1) {
        // A folder whose name alone matches a folder pattern, or is hidden, is left out wherever
        // it stands: not worth reading ahead. Both tests only read what the run prepared.
        const auto skipsFolder = [this](std::string_view name) {
            if (name.size() > NAME_MAX) {
                return false;  // no such folder: its own search says so
            }
            char bounded[NAME_MAX + 2];
            bounded[0] = kSeparator;
            std::memcpy(bounded + 1, name.data(), name.size());
            bounded[name.size() + 1] = kSeparator;
            return folderExclusionSet.OccursIn(std::string_view(bounded, name.size() + 2)) ||
                   selection.IsHiddenFolder(name) != 0;
        };
        FolderReadAhead::Reading reading;
        reading.skipsFolder = skipsFolder;
        // Where entries carry their files' times, looking them up is most of a run's work: the
        // readers do it beside the folders they read.
        reading.fileTimes = !decideOnly && (lastmodFromFileTimes || entryDatesOn);
        reading.sorted = settings.selection.sorted;
        // So is reading pages where their heads decide: the readers read them, and the walk takes
        // what their heads say.
        if (selection.DecidesFiles()) {
            reading.readsPageHead = [this](int folderFd, const char* name, PageHead& head) {
                return selection.ReadPageHeadAhead(folderFd, name, head);
            };
        }
        readAhead = std::make_unique<FolderReadAhead>(threads - 1, std::move(reading));
    }
}

bool SitemapGenerator::IsOnTheWalk(const platform::FolderId& id) const {
    return std::any_of(searchesOnWalk.begin(), searchesOnWalk.end(),
                       [&](const platform::FileFind* onWalk) { return onWalk->GetFolderId() == id; });
}

// Each real folder is entered once per run. A link is not entered when it leads back to a folder
// of the current walk, to one that an earlier link led to, or into the local folder's own tree,
// which the walk covers without links (unless a folder pattern keeps the walk out of that part).
bool SitemapGenerator::EntersLink(const platform::FileFind& search) {
    platform::FolderId target;
    if (!search.GetTargetFolderId(target) || IsOnTheWalk(target) || foldersBehindLinks.count(target) != 0) {
        return false;
    }
    char* real = ::realpath(search.GetFilePath().c_str(), nullptr);
    if (real == nullptr) {
        ++result.unreachablePaths;
        return false;
    }
    std::string resolved = real;
    if (!EndsWith(resolved, kSeparator)) {
        resolved.push_back(kSeparator);
    }
    const bool walkedAnyway =
        resolved.starts_with(realRootFolder) && !IsExcludedFolder(rootFolder + resolved.substr(realRootFolder.size()));
    std::free(real);
    if (walkedAnyway) {
        return false;
    }
    foldersBehindLinks.insert(target);
    return true;
}

bool SitemapGenerator::IsOutputBeingWritten(const platform::FileFind& search) const {
    const std::string_view name = outputFile.TemporaryName();
    if (name.empty() || search.GetFileName() != name) {
        return false;
    }
    platform::FolderId id;
    return search.GetEntryId(id) && id.device == outputFile.TemporaryDevice() &&
           id.inode == outputFile.TemporaryInode();
}

// The folder's path below the local folder, bounded by separators on both sides, so that folder
// patterns match whole folder names only. Held in a scratch string reused by every test.
const std::string& SitemapGenerator::BoundedRelativeFolder(std::string_view path) const {
    std::string& bounded = pathScratch;
    const std::string_view relative = RelativePath(path);
    bounded.clear();
    if (!relative.starts_with(kSeparator)) {
        bounded.push_back(kSeparator);
    }
    bounded.append(relative);
    if (!EndsWith(bounded, kSeparator)) {
        bounded.push_back(kSeparator);
    }
    return bounded;
}

int SitemapGenerator::IsExcludedFolder(std::string_view path) const {
    return folderExclusionSet.OccursIn(BoundedRelativeFolder(path)) ? 1 : 0;
}

// The index of the first folder pattern that matches, or the number of patterns.
std::size_t SitemapGenerator::MatchingFolderPattern(std::string_view path) const {
    const std::string& bounded = BoundedRelativeFolder(path);
    const auto occurs = [&](const std::string& pattern) { return bounded.find(pattern) != std::string::npos; };
    return static_cast<std::size_t>(std::find_if(folderExclusions.begin(), folderExclusions.end(), occurs) -
                                    folderExclusions.begin());
}

// The walk asks the prepared patterns (see FilePatternText) the same way, a folder at a time;
// which one matched is looked up only for explain.
int SitemapGenerator::IsExcludedFile(std::string_view path) const {
    const std::string_view folderPath = path.substr(0, path.rfind(kSeparator) + 1);
    return IsExcludedFileIn(FileRulesFor(folderPath), path) ? 1 : 0;
}

// The index of the first file pattern that matches, or the number of patterns.
std::size_t SitemapGenerator::MatchingFilePattern(std::string_view path) const {
    const std::string_view remainder = RelativePath(path);
    for (std::size_t index = 0; index < fileExclusions.size(); ++index) {
        const std::string& pattern = fileExclusions[index];
        if (remainder.find(pattern) != std::string::npos) {
            return index;
        }
        const std::size_t star = pattern.find('*');
        if (star == std::string::npos) {
            continue;
        }
        // Only the first "*" counts: after a leading one the rest must occur literally,
        // otherwise the part before it must.
        const std::string_view stem =
            star == 0 ? std::string_view(pattern).substr(1) : std::string_view(pattern).substr(0, star);
        if (remainder.find(stem) != std::string::npos) {
            return index;
        }
    }
    return fileExclusions.size();
}

}  // namespace sitemap

namespace sitemap {

// Read once per run, like the exclusion patterns; Run has refused a list with a bad rule, so a bad
// one here comes from UseSettings alone and is passed by.
void SitemapGenerator::PrepareRules() {
    pathRules.clear();
    ruleFieldLines.clear();
    ruleOwnFields.clear();
    const std::string runLines = EntryWriter::FieldLines(settings.changefreq, settings.priority);
    for (const std::string& text : settings.rules) {
        PathRule rule;
        if (!ParsePathRule(text, rule).empty()) {
            continue;
        }
        // What a rule does not set is the website's own.
        std::string lines = EntryWriter::FieldLines(rule.changefreq.empty() ? settings.changefreq : rule.changefreq,
                                                    rule.priority.empty() ? settings.priority : rule.priority);
        ruleOwnFields.push_back(lines != runLines ? 1 : 0);
        ruleFieldLines.push_back(std::move(lines));
        pathRules.push_back(std::move(rule));
    }
    ruleMatcher.Prepare(pathRules);
    ruleFolder.clear();
    ruleFolderPlace = {};
    entryRule = -1;
}

// A file of the walked folder, its location the folder's part and its name.
int SitemapGenerator::FileRule(const WalkedFolder& here, std::string_view name) const {
    if (!here.ruleFilesCanMatch) {
        return -1;
    }
    if (!ruleMatcher.IsCurrent(here.rulePlace)) {
        here.rulePlace = ruleMatcher.After(here.ruleFolder);
    }
    return ruleMatcher.Match(here.rulePlace, name, false);
}

// Any entry, by its location's path cut after its last "/"; entries of one folder follow each
// other, so the folder's place is kept.
int SitemapGenerator::LocationRule(std::string_view folderPart, std::string_view name, bool folderEntry) {
    if (pathRules.empty()) {
        return -1;
    }
    if (folderPart != ruleFolder || !ruleMatcher.IsCurrent(ruleFolderPlace)) {
        ruleFolder.assign(folderPart);
        ruleFolderPlace = ruleMatcher.After(folderPart);
    }
    return ruleMatcher.Match(ruleFolderPlace, name, folderEntry);
}

Decision SitemapGenerator::RuledDecision(bool listed, Decision decision) const {
    if (RuleExcludes(entryRule)) {
        const auto rule = static_cast<std::size_t>(entryRule);
        return Decision::PathRule(PathRuleName(rule, pathRules[rule]));
    }
    if (!listed) {
        return Decision::TooLong();
    }
    if (entryRule >= 0) {
        const auto rule = static_cast<std::size_t>(entryRule);
        decision.setBy = PathRuleName(rule, pathRules[rule]);
    }
    return decision;
}

}  // namespace sitemap
