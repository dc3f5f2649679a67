// The sitemap check: one pass over the sitemap (and the files its index lists), each location
// held as a hash of its page's form, and beside it one decide-only run over the folder, whose
// list then shows the pages the sitemap leaves out and vouches for the locations it lists itself,
// spelled alike: only the others are looked up in the folder one by one.
#include "sitemap/sitemap_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>

#include "sitemap/page_directives.h"
#include "sitemap/run_report.h"
#include "sitemap/same_page.h"
#include "sitemap/selection_options.h"
#include "sitemap/sitemap_generator.h"
#include "sitemap/url_text.h"

namespace sitemap {

namespace {

bool ReadDigits(std::string_view text, std::size_t at, std::size_t count, int& number) {
    number = 0;
    if (at + count > text.size()) {
        return false;
    }
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        number = number * 10 + (text[i] - '0');
    }
    return true;
}

// Days since 1970-01-01 of a day of the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(int year, int month, int day) {
    year -= month <= 2 ? 1 : 0;
    const int era = (year >= 0 ? year : year - 399) / 400;
    const int yearOfEra = year - era * 400;
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return static_cast<std::int64_t>(era) * 146097 + dayOfEra - 719468;
}

int DaysInMonth(int year, int month) {
    static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

// The date part, YYYY, YYYY-MM or YYYY-MM-DD: its length, or 0. The missing parts count as 1.
std::size_t ReadDatePart(std::string_view text, int& year, int& month, int& day) {
    month = day = 1;
    if (!ReadDigits(text, 0, 4, year) || year < 1) {
        return 0;
    }
    if (text.size() == 4) {
        return 4;
    }
    if (text[4] != '-' || !ReadDigits(text, 5, 2, month) || month < 1 || month > 12) {
        return 0;
    }
    if (text.size() == 7) {
        return 7;
    }
    if (text.size() < 10 || text[7] != '-' || !ReadDigits(text, 8, 2, day) || day < 1 ||
        day > DaysInMonth(year, month)) {
        return 0;
    }
    return 10;
}

// "Z", "+hh:mm" or "-hh:mm", all of `zone`: the offset east of UTC in seconds.
bool ReadZone(std::string_view zone, std::int64_t& offset) {
    if (zone == "Z") {
        offset = 0;
        return true;
    }
    int hours = 0;
    int minutes = 0;
    if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || !ReadDigits(zone, 1, 2, hours) || zone[3] != ':' ||
        !ReadDigits(zone, 4, 2, minutes) || hours > 14 || minutes > 59) {
        return false;
    }
    offset = (hours * 3600 + minutes * 60) * (zone[0] == '-' ? -1 : 1);
    return true;
}

// "Thh:mm", "Thh:mm:ss" or "Thh:mm:ss.s..." and a zone: the seconds into the day in UTC terms.
bool ReadTimePart(std::string_view text, std::int64_t& seconds) {
    int hour = 0;
    int minute = 0;
    int second = 0;
    if (text.size() < 7 || text[0] != 'T' || !ReadDigits(text, 1, 2, hour) || text[3] != ':' ||
        !ReadDigits(text, 4, 2, minute) || hour > 23 || minute > 59) {
        return false;
    }
    std::size_t at = 6;
    if (text[at] == ':') {
        if (!ReadDigits(text, at + 1, 2, second) || second > 59) {
            return false;
        }
        at += 3;
        if (at < text.size() && text[at] == '.') {
            const std::size_t digits = text.find_first_not_of("0123456789", at + 1);
            if (digits == at + 1 || digits == std::string_view::npos) {
                return false;
            }
            at = digits;
        }
    }
    std::int64_t offset = 0;
    if (!ReadZone(text.substr(at), offset)) {
        return false;
    }
    seconds = hour * 3600 + minute * 60 + second - offset;
    return true;
}

// The file name an index's location names: what follows its last "/", without query or
// fragment, decoded. "" when that is no file name.
std::string ListedFileName(std::string_view loc) {
    loc = loc.substr(0, loc.find_first_of("?#"));
    std::string name = DecodePercentEncoding(loc.substr(loc.rfind('/') + 1));
    if (name == "." || name == ".." || name.find_first_of(std::string_view("/\0", 2)) != std::string::npos) {
        name.clear();
    }
    return name;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool IsRegularFile(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// What stands at `name` in `folderFd` (links followed): S_IFREG, S_IFDIR, another type, or 0 for
// nothing.
mode_t FileTypeAt(int folderFd, const char* name) {
    struct stat status {};
    return ::fstatat(folderFd, name, &status, 0) == 0 ? status.st_mode & S_IFMT : 0;
}

std::string Where(const std::string& label, long line) {
    return label + ":" + std::to_string(line);
}

}  // namespace

bool ReadW3cDatetime(std::string_view text, std::int64_t& seconds) {
    int year = 0;
    int month = 0;
    int day = 0;
    const std::size_t dateSize = ReadDatePart(text, year, month, day);
    if (dateSize == 0) {
        return false;
    }
    const std::int64_t dayStart = DaysFromCivil(year, month, day) * 86400;
    if (dateSize == text.size()) {
        seconds = dayStart - 14 * 3600;
        return true;
    }
    std::int64_t time = 0;
    if (dateSize != 10 || !ReadTimePart(text.substr(dateSize), time)) {
        return false;
    }
    seconds = dayStart + time;
    return true;
}

namespace {

std::string ProblemLine(std::string_view where, std::string_view what, std::string_view location) {
    std::string line(where);
    line.append("\t").append(what).append("\t").append(location);
    return line;
}

}  // namespace

void SitemapCheck::Problem(std::string_view where, std::string_view what, std::string_view location) {
    if (deferring) {
        steps.push_back(kLineStep | static_cast<std::uint32_t>(deferredLines.size()));
        deferredLines.push_back(ProblemLine(where, what, location));
    } else {
        Emit(ProblemLine(where, what, location));
    }
}

void SitemapCheck::Emit(const std::string& line) {
    ++problemCount;
    (*out)(line);
}

// A location's file, its robots.txt rule and its page are looked at on a worker thread while the
// lines go out: one batch is checked while the last is emitted.
void SitemapCheck::QueueFileCheck(const std::string& loc, const std::string& where) {
    const std::string form = SamePageForm(loc);
    std::string relative = form.size() >= websiteForm.size() ? form.substr(websiteForm.size()) : std::string();
    relative.resize(std::min(relative.size(), relative.find_first_of("?#")));
    QueuedCheck& check = batch.emplace_back();
    check.loc = loc;
    check.where = where;
    check.relative = std::move(relative);
    if (++batchChecks == kChecksPerBatch) {
        SubmitBatch();
    }
}

void SitemapCheck::SubmitBatch() {
    CheckBatch ready = std::move(batch);
    batch = {};
    batchChecks = 0;
    if (inFlight.valid()) {
        CheckBatch done = inFlight.get();
        EmitBatch(done);
    }
    try {
        inFlight = std::async(std::launch::async, [this, checks = std::move(ready)]() mutable {
            RunFileChecks(checks);
            return std::move(checks);
        });
    } catch (const std::system_error&) {  // no thread to be had: checked here instead
        RunFileChecks(ready);
        EmitBatch(ready);
    }
}

void SitemapCheck::DrainBatches() {
    if (inFlight.valid()) {
        CheckBatch done = inFlight.get();
        EmitBatch(done);
    }
    RunFileChecks(batch);
    EmitBatch(batch);
    batch.clear();
    batchChecks = 0;
}

void SitemapCheck::EmitBatch(CheckBatch& done) {
    for (const QueuedCheck& check : done) {
        if (!check.line.empty()) {
            Emit(check.line);
        }
        for (const std::string& line : check.found) {
            Emit(line);
        }
    }
}

void SitemapCheck::RunFileChecks(CheckBatch& checks) {
    for (QueuedCheck& check : checks) {
        if (check.line.empty()) {
            CheckFile(check);
        }
    }
}

void SitemapCheck::Prepare(const SitemapSettings& settings) {
    websiteUrl = settings.websiteUrl;
    localFolder = settings.localFolder;
    if (!localFolder.empty() && !localFolder.ends_with('/')) {
        localFolder.push_back('/');
    }
    indexNames = ParseNameList(settings.selection.indexNames);
    robotsState = robots.Load(localFolder + "robots.txt");
    websiteForm = SamePageForm(websiteUrl);
    if (!websiteForm.ends_with('/')) {
        websiteForm.push_back('/');
    }
    if (now < 0) {
        now = static_cast<std::int64_t>(std::time(nullptr));
    }
    listed.clear();
    readLocations.clear();
    steps.clear();
    deferredLines.clear();
    leftOutLines.clear();
    leftOut = 0;
    seenText.clear();
    seen.clear();
    labels.clear();
    byKey.clear();
    unreadableLine.clear();
    entryCount = fileCount = problemCount = 0;
    cancelled = false;
}

// Nothing goes to the sink before the walk is done: an unreadable sitemap gives one line only,
// and the locations the walk listed need no look of their own.
int SitemapCheck::Run(const std::string& sitemapPath, const SitemapSettings& settings, const LineSink& sink) {
    out = &sink;
    Prepare(settings);
    deferring = true;
    // The walk needs nothing of the sitemap until what it lists is matched with the locations
    // read: it runs beside the reading. It leaves the sitemap's own files out, as a run writing
    // the sitemap would.
    SitemapSettings compared = settings;
    compared.sitemapPath = sitemapPath;
    std::atomic<bool> stopWalk{false};
    WalkNotes walk;
    std::future<void> walking =
        std::async(std::launch::async, [this, &compared, &stopWalk, &walk] { WalkFolder(compared, stopWalk, walk); });
    if (!ReadFile(sitemapPath, sitemapPath, true)) {
        stopWalk.store(true);
        walking.wait();
        deferring = false;
        return kUnreadable;
    }
    for (const Listed& file : listed) {
        if (CancelRequested()) {
            break;
        }
        ReadListed(file);
    }
    AwaitWalk(walking, stopWalk);
    if (CancelRequested() || walk.cancelled) {
        cancelled = true;
    } else if (!walk.done) {
        Problem(localFolder, "the local folder could not be read, so the sitemap was not compared with it", "");
    } else {
        MatchWalk(walk);
    }
    deferring = false;
    EmitInOrder();
    for (const std::string& line : leftOutLines) {
        (*out)(line);  // counted once, below
    }
    if (leftOut > 0) {
        ++problemCount;
        const std::string shown = verbose || leftOut <= kExamples
                                      ? std::string()
                                      : " (the first " + std::to_string(kExamples) + " named above)";
        (*out)(localFolder + "\t" + WithThousands(leftOut) + (leftOut == 1 ? " page" : " pages") +
               " of the folder not in the sitemap, though the options would list " + (leftOut == 1 ? "it" : "them") +
               shown + "\t");
    }
    return problemCount > 0 ? kProblems : kClean;
}

// The lines in the sitemap's order. A location the walk listed as it stands, its page read and
// clean, only has robots.txt asked; every other one is looked up in the folder (not once the
// check is cancelled).
void SitemapCheck::EmitInOrder() {
    for (const std::uint32_t step : steps) {
        QueueStep(step);
    }
    DrainBatches();
    steps.clear();
    deferredLines.clear();
}

void SitemapCheck::QueueStep(std::uint32_t step) {
    if ((step & kLineStep) != 0) {
        batch.emplace_back().line = std::move(deferredLines[step & ~kLineStep]);
        return;
    }
    const Seen& entry = seen[step];
    if (entry.walked == Walked::kListedClean) {
        if (std::string why = RobotsProblem(SeenText(entry)); !why.empty()) {
            batch.emplace_back().line = ProblemLine(Where(labels[entry.file], entry.line), why, SeenText(entry));
        }
    } else if (!cancelled && !CancelRequested()) {
        QueueFileCheck(std::string(SeenText(entry)), Where(labels[entry.file], entry.line));
    }
}

void SitemapCheck::ReadListed(const Listed& file) {
    if (!IsRegularFile(file.path)) {
        Problem(file.where, "the index lists a file that is not beside it: " + file.path, file.loc);
        return;
    }
    ReadFile(file.path, file.path, false);
}

bool SitemapCheck::ReadFile(const std::string& path, const std::string& label, bool top) {
    SitemapReader reader;
    reader.SetIndexAllowed(top);
    reader.SetCancelTest([this] { return CancelRequested(); });
    reader.SetSchemaProblemSink([this](long line, std::string_view message) { OnSchemaProblem(line, message); });
    fileLabel = label;
    fileNumber = static_cast<std::uint32_t>(labels.size());
    labels.push_back(label);
    entriesInFile = 0;
    fileKind = SitemapReader::Kind::kUnknown;
    // The entries' sink needs the kind before the first entry: the reader knows it by then.
    reader.SetEntrySink([this, &reader](const ReadEntry& entry) {
        fileKind = reader.FileKind();
        OnEntry(entry);
    });
    const SitemapReader::Result result = reader.Read(path);
    if (result != SitemapReader::Result::kDone && result != SitemapReader::Result::kBroken &&
        result != SitemapReader::Result::kCancelled) {
        ReportUnreadable(result, reader, label, top);
        return false;
    }
    ++fileCount;
    if (std::string address; MakeFileAddress(websiteUrl, localFolder, "", path, address) == 1) {
        readLocations.push_back(std::move(address));
    }
    if (result == SitemapReader::Result::kBroken) {
        const bool text = reader.FileKind() == SitemapReader::Kind::kText;
        Problem(Where(label, reader.ErrorLine()),
                (text ? "the file cannot be read past here, the rest of it is not read: "
                      : "the XML is broken here, the rest of the file is not read: ") +
                    reader.Error(),
                "");
    }
    CheckFileLimits(reader, label);
    return true;
}

void SitemapCheck::ReportUnreadable(SitemapReader::Result result, const SitemapReader& reader, const std::string& label,
                                    bool top) {
    std::string why;
    switch (result) {
        case SitemapReader::Result::kCannotOpen:
            why = "cannot be read: " + reader.Error();
            break;
        case SitemapReader::Result::kNotXml:
            why = "is not XML: " + reader.Error();
            break;
        case SitemapReader::Result::kIndexRefused:
            why = "is an index: an index may list sitemaps only, not other indexes";
            break;
        default:
            why = "is not a sitemap: " + reader.Error();
            break;
    }
    if (top) {
        unreadableLine = label + " " + why;
    } else {
        Problem(label, "the file the index lists " + why, "");
    }
}

void SitemapCheck::CheckFileLimits(const SitemapReader& reader, const std::string& label) {
    const bool index = reader.FileKind() == SitemapReader::Kind::kIndex;
    if (entriesInFile > limits.maxUrls) {
        Problem(label,
                WithThousands(entriesInFile) + (index ? " sitemaps, more than the " : " locations, more than the ") +
                    WithThousands(limits.maxUrls) + (index ? " an index may list" : " a sitemap may hold"),
                "");
    }
    if (reader.Bytes() > limits.maxBytes) {
        Problem(label,
                WithThousands(reader.Bytes()) + " bytes uncompressed, more than the " + WithThousands(limits.maxBytes) +
                    " a sitemap file may have",
                "");
    }
}

void SitemapCheck::OnEntry(const ReadEntry& entry) {
    ++entriesInFile;
    const std::string where = Where(fileLabel, entry.line);
    if (entry.loc.size() > kMaxLocationLength) {
        Problem(where, "location longer than 2,048 characters", entry.loc);
    }
    CheckLastmod(entry, where);
    if (fileKind == SitemapReader::Kind::kIndex) {
        CheckIndexEntry(entry, where);
    } else {
        ++entryCount;
        CheckUrl(entry, where);
    }
}

void SitemapCheck::CheckIndexEntry(const ReadEntry& entry, const std::string& where) {
    const std::string name = ListedFileName(entry.loc);
    if (name.empty()) {
        Problem(where, "names no sitemap file", entry.loc);
        return;
    }
    const std::string path = FolderOf(fileLabel) + name;
    for (const Listed& earlier : listed) {
        if (earlier.path == path) {
            Problem(where, "the index lists this file twice (also at " + earlier.where + ")", entry.loc);
            return;
        }
    }
    listed.push_back({path, where, entry.loc});
}

void SitemapCheck::CheckLastmod(const ReadEntry& entry, const std::string& where) {
    if (!entry.hasLastmod) {
        return;
    }
    std::int64_t seconds = 0;
    if (!ReadW3cDatetime(entry.lastmod, seconds)) {
        Problem(where, "lastmod is not a W3C datetime: \"" + entry.lastmod + "\"", entry.loc);
    } else if (seconds > now) {
        Problem(where, "lastmod lies in the future: " + entry.lastmod, entry.loc);
    }
}

void SitemapCheck::CheckUrl(const ReadEntry& entry, const std::string& where) {
    if (entry.images > kMaxImages) {
        Problem(where, WithThousands(entry.images) + " images, more than the 1,000 an entry may carry", entry.loc);
    }
    if (entry.loc.empty()) {
        return;  // the schema has said so
    }
    // The one same-page form of the location that every step below uses.
    entryForm = SamePageForm(entry.loc);
    if (entryForm.empty()) {
        Problem(where, "not an absolute address", entry.loc);
        return;
    }
    // As IsInsideWebsite has it: the website is its folder, which holds its own address too.
    if (!entryForm.starts_with(websiteForm) &&
        entryForm != std::string_view(websiteForm).substr(0, websiteForm.size() - 1)) {
        Problem(where, "outside the website address " + websiteUrl, entry.loc);
        return;
    }
    if (!IsDuplicate(entry, where)) {
        steps.push_back(static_cast<std::uint32_t>(seen.size() - 1));
    }
}

// The form in which two locations of one page are equal: the same-page form, with an index
// page's name and a page's extension cut off (the folder's address and the clean address name
// the same page). `cut` gets what was cut.
std::string SitemapCheck::PageKey(std::string_view loc, std::string* cut) const {
    return PageKeyOfForm(SamePageForm(loc), cut);
}

std::string SitemapCheck::PageKeyOfForm(std::string key, std::string* cut) const {
    const std::size_t nameStart = key.rfind('/') + 1;
    const std::string_view name = std::string_view(key).substr(nameStart);
    if (name.empty() || name.find('?') != std::string_view::npos) {
        return key;
    }
    std::size_t keep = key.size();
    if (IsIndexName(name, indexNames) == 1) {
        keep = nameStart;
    } else if (const std::size_t extension = CleanablePageExtension(name); extension > 0) {
        keep = key.size() - extension;
    }
    if (cut != nullptr) {
        cut->assign(key, keep);
    }
    key.resize(keep);
    return key;
}

bool SitemapCheck::IsDuplicate(const ReadEntry& entry, const std::string& where) {
    std::string cut;
    const std::string key = PageKeyOfForm(entryForm, &cut);
    const std::uint64_t hash = XXH3_64bits(key.data(), key.size());
    const auto [found, added] = byKey.try_emplace(hash, static_cast<std::uint32_t>(seen.size()));
    if (added) {
        AddSeen(entry);
        return false;
    }
    const Seen& first = seen[found->second];
    const std::string_view firstLoc = std::string_view(seenText).substr(first.textAt, first.textSize);
    const std::string firstWhere = Where(labels[first.file], first.line);
    if (firstLoc == entry.loc) {
        Problem(where, "duplicate of " + firstWhere, entry.loc);
        return true;
    }
    // Two pages whose names differ in what was cut ("a.htm", "a.html") are two pages.
    std::string firstCut;
    PageKey(firstLoc, &firstCut);
    if (!cut.empty() && !firstCut.empty() && cut != firstCut) {
        AddSeen(entry);  // checked on its own, though not found by its key
        return false;
    }
    Problem(where, "the same page as " + std::string(firstLoc) + " (" + firstWhere + ")", entry.loc);
    return true;
}

void SitemapCheck::AddSeen(const ReadEntry& entry) {
    seen.push_back({seenText.size(), static_cast<std::uint32_t>(entry.loc.size()),
                    static_cast<std::uint32_t>(entry.line), fileNumber});
    seenText.append(entry.loc);
}

std::string_view SitemapCheck::SeenText(const Seen& entry) const {
    return std::string_view(seenText).substr(entry.textAt, entry.textSize);
}

// The file a web server answers the location with: the file itself, a folder's index page, or a
// page without its extension. False when the folder holds nothing there.
SitemapCheck::OpenFolder::~OpenFolder() {
    if (fd >= 0) {
        close(fd);
    }
}

int SitemapCheck::OpenFolder::At(std::string_view path) {
    if (path == openPath) {
        return fd;
    }
    if (fd >= 0) {
        close(fd);
    }
    openPath = path;
    fd = open(openPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    return fd;
}

bool SitemapCheck::FindPageFile(const QueuedCheck& check, PageFile& page) {
    const std::string& relative = check.relative;
    const std::string bare(check.loc.substr(0, check.loc.find_first_of("?#")));
    if (relative.find(std::string_view("\0", 1)) != std::string::npos || relative.starts_with("../") ||
        relative.find("/../") != std::string::npos || relative == "..") {
        return false;
    }
    const std::string path = localFolder + relative;
    const std::size_t nameStart = path.rfind('/') + 1;
    // The website's root, or a folder's address, names no file in its folder.
    const int folderFd = nameStart < path.size() ? checkedFolder.At(std::string_view(path).substr(0, nameStart)) : -1;
    const mode_t type =
        folderFd >= 0 ? FileTypeAt(folderFd, path.c_str() + nameStart) : FileTypeAt(AT_FDCWD, path.c_str());
    if (type == S_IFREG && !relative.ends_with('/')) {
        const std::string name = path.substr(nameStart);
        page = {path, folderFd, folderFd >= 0 ? name : path, bare, IsIndexName(name, indexNames) == 1};
        return true;
    }
    if (type == S_IFDIR) {
        const std::string_view slash = relative.empty() || relative.ends_with('/') ? "" : "/";
        for (const std::string& name : indexNames) {
            std::string indexPath = path;
            indexPath.append(slash).append(name);
            if (IsRegularFile(indexPath)) {
                std::string indexLocation = bare;
                indexLocation.append(slash).append(name);
                page = {indexPath, -1, indexPath, std::move(indexLocation), true};
                return true;
            }
        }
        page = {};
        return true;
    }
    for (const std::string_view extension : {".html", ".htm", ".xhtml"}) {
        if (!relative.empty() && !relative.ends_with('/') && IsRegularFile(path + std::string(extension))) {
            page = {path + std::string(extension), -1, path + std::string(extension), bare + std::string(extension),
                    false};
            return true;
        }
    }
    return false;
}

// Runs on the worker: its lines go to `check.found`.
void SitemapCheck::CheckFile(QueuedCheck& check) {
    const auto problem = [&check](std::string_view what) {
        check.found.push_back(ProblemLine(check.where, what, check.loc));
    };
    PageFile page;
    if (!FindPageFile(check, page)) {
        problem("no such file in the local folder");
        return;
    }
    if (const std::string why = RobotsProblem(check.loc); !why.empty()) {
        problem(why);
    }
    if (!page.path.empty() && IsHtmlName(page.path.substr(page.path.rfind('/') + 1)) == 1) {
        CheckPage(check, page);
    }
}

std::string SitemapCheck::RobotsProblem(std::string_view loc) const {
    if (robotsState != 1) {
        return {};
    }
    const RobotsDecision decision = robots.Decide(UrlPathAndQuery(loc));
    if (decision.allowed || decision.rule == nullptr) {
        return {};
    }
    return "robots.txt line " + std::to_string(decision.rule->line) + " disallows it: " + decision.rule->text;
}

void SitemapCheck::CheckPage(QueuedCheck& check, const PageFile& page) const {
    PageDirectives directives;
    if (ReadPageDirectivesAt(page.folderFd >= 0 ? page.folderFd : AT_FDCWD, page.name.c_str(), page.location,
                             page.isIndexPage, directives) != 1) {
        return;
    }
    const auto problem = [&check](std::string_view what) {
        check.found.push_back(ProblemLine(check.where, what, check.loc));
    };
    if (directives.noindex) {
        problem("the page says noindex");
    }
    if (directives.redirect) {
        problem("the page redirects to " + directives.redirectTarget);
    }
    if (directives.canonicalElsewhere) {
        problem("the page names another canonical address: " + directives.canonical);
    } else if (!directives.canonical.empty() && SamePageForm(directives.canonical) != SamePageForm(check.loc)) {
        problem("listed in another spelling than its canonical address " + directives.canonical);
    }
}

void SitemapCheck::OnSchemaProblem(long line, std::string_view message) {
    // The lastmod and the location's length have lines of their own, in plainer words.
    if (message.starts_with("Element 'lastmod'") || message.starts_with("Element 'loc': [facet 'maxLength']")) {
        return;
    }
    Problem(Where(fileLabel, line), "schema: " + std::string(message), "");
}

// On the walk's thread: what the run lists, each location with its page key and what its page said.
void SitemapCheck::WalkFolder(const SitemapSettings& settings, const std::atomic<bool>& stop, WalkNotes& walk) const {
    SitemapGenerator generator;
    generator.SetDecideOnly(true);
    generator.SetCancelFlag(&stop);
    generator.SetDecisionObserver([&](const Decision& decision, std::string_view location) {
        if (!decision.in) {
            return;
        }
        const std::string key = PageKey(location, nullptr);
        const PageDirectives* facts = generator.DecidedPageFacts();
        WalkNote& note = walk.notes.emplace_back();
        note.keyHash = XXH3_64bits(key.data(), key.size());
        note.textAt = walk.text.size();
        note.textSize = static_cast<std::uint32_t>(location.size());
        note.pageClean = facts != nullptr && !facts->noindex && !facts->redirect && !facts->canonicalElsewhere &&
                         (facts->canonical.empty() || SamePageForm(facts->canonical) == SamePageForm(location));
        walk.text.append(location);
    });
    walk.done = generator.Generate(settings) == 1;
    walk.cancelled = !walk.done && generator.Result().failure == RunFailure::kCancelled;
}

// Waits for the walk to end; a cancel asked for meanwhile stops it.
void SitemapCheck::AwaitWalk(std::future<void>& walking, std::atomic<bool>& stop) {
    constexpr std::chrono::milliseconds kCancelPoll{50};
    while (walking.wait_for(kCancelPoll) != std::future_status::ready) {
        if (CancelRequested()) {
            stop.store(true);
        }
    }
    walking.get();
}

// The walk's list against the sitemap's, in the walk's order: the pages it leaves out, and the
// locations the walk vouches for.
void SitemapCheck::MatchWalk(const WalkNotes& walk) {
    std::vector<std::string> ownFiles;
    for (const std::string& location : readLocations) {
        ownFiles.push_back(PageKey(location, nullptr));
    }
    for (const WalkNote& note : walk.notes) {
        NoteListed(note, std::string_view(walk.text).substr(note.textAt, note.textSize), ownFiles);
    }
}

// A location the run lists: in the sitemap by its page's key, or a page the sitemap leaves out.
// Listed once in the very spelling of the sitemap, with its page read, the walk has found its
// file and what its page says, as the look of its own would.
void SitemapCheck::NoteListed(const WalkNote& note, std::string_view location,
                              const std::vector<std::string>& ownFiles) {
    const auto found = byKey.find(note.keyHash);
    if (found == byKey.end()) {
        const bool ownFile = !ownFiles.empty() &&
                             std::find(ownFiles.begin(), ownFiles.end(), PageKey(location, nullptr)) != ownFiles.end();
        if (!ownFile && (++leftOut <= kExamples || verbose)) {
            leftOutLines.push_back(
                ProblemLine(localFolder, "not in the sitemap, though the options would list it", location));
        }
        return;
    }
    Seen& entry = seen[found->second];
    if (SeenText(entry) != location) {
        return;
    }
    entry.walked = entry.walked == Walked::kNotListed && note.pageClean ? Walked::kListedClean : Walked::kLookUp;
}

}  // namespace sitemap
