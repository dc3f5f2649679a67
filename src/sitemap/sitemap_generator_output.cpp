// The output side of a generation run: the set of files it writes, each entry's date from its
// file, the content-date record and the robots.txt line.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "platform/file_system.h"
#include "platform/private_profile.h"
#include "platform/temporary_file.h"
#include "sitemap/robots_sitemap_line.h"
#include "sitemap/sitemap_generator.h"

namespace sitemap {

int SitemapGenerator::BeginOutputs() {
    SitemapFileSet::Layout layout;
    // A plain-text file is its lines alone; its set's index goes beside it, never over it.
    const bool text = settings.output.plainText;
    layout.header = text ? std::string_view() : kHeader;
    layout.footer = text ? std::string_view() : kFooter;
    layout.plainText = text;
    layout.indexPath = text ? MakeTextIndexPath(outputPath, settings.output.gzip) : std::string();
    layout.limits = splitLimits;
    layout.gzip = settings.output.gzip;
    entryDatesOn = settings.output.lastmodFromFiles || UsesContentDates(settings.output);
    // Entries dated by their files date their file of the index (see SitemapFileSet::WriteEntry).
    layout.indexLastmod = entryDatesOn || lastmodFromFileTimes ? std::string() : settings.lastmod;
    layout.websiteUrl = settings.websiteUrl;
    layout.localFolder = rootFolder;
    layout.sitemapAddress = settings.output.sitemapAddress;
    layout.otherFormPath = otherFormPath;
    outputFile.SetLayout(std::move(layout));

    contentDatesFailed = false;
    if (!UsesContentDates(settings.output)) {
        return 1;
    }
    const bool pathIsOurs = settings.output.contentDatesPath.empty();
    const std::string& path = ContentDatesPathOf(settings.output);
    if (pathIsOurs && !settings.output.earlierContentDatesPath.empty()) {
        MoveContentDatesRecord(settings.output.earlierContentDatesPath, path);
    }
    // New files' contents are read beside the walk by as many threads as read folders ahead of it.
    // What IndexNow learns of a file must not wait for that: it needs to know at once whether the
    // content could be read.
    const unsigned threads = FolderReadAhead::ThreadsForJobs(settings.jobs);
    contentDates.SetHashThreads(IndexNowNotesEntries() ? 0 : threads - 1);
    if (contentDates.Open(path, pathIsOurs) != 1) {
        return 0;
    }
    // The locations of this sitemap go beside the dates, in the same transaction.
    if (IndexNowNotesEntries() &&
        indexNowLocations.Begin(contentDates.RunDatabase(),
                                IndexNowKeyLocation(settings.websiteUrl, settings.output.indexNowKey)) != 1) {
        return 0;
    }
    return 1;
}

// IndexNow learns what changed from the content dates (also behind the dates pages declare),
// under a key the protocol takes.
bool SitemapGenerator::IndexNowNotesEntries() const {
    return !settings.output.indexNowKey.empty() && UsesContentDates(settings.output) &&
           IndexNowKeyProblem(settings.output.indexNowKey).empty();
}

namespace {

// The XML text of an entry's location: what stands between its first <loc> and </loc>.
std::string_view LocationXmlOf(std::string_view entry) {
    static constexpr std::string_view kOpening = "<loc>";
    const std::size_t start = entry.find(kOpening);
    const std::size_t end = entry.find("</loc>");
    if (start == std::string_view::npos || end == std::string_view::npos || end < start) {
        return {};
    }
    return entry.substr(start + kOpening.size(), end - start - kOpening.size());
}

}  // namespace

// A plain-text sitemap's line of an entry: its location as text, the same as the XML one says.
std::string_view SitemapGenerator::TextLineOf(std::string_view entry) {
    textLine = LocationFromXml(LocationXmlOf(entry));
    textLine.push_back('\n');
    return textLine;
}

// The entry's location as the sitemap lists it, its date and whether its content changed.
void SitemapGenerator::NoteIndexNowEntry(std::string_view entry, std::int64_t time) {
    const std::string_view xml = LocationXmlOf(entry);
    if (xml.empty()) {
        return;
    }
    const std::string location = LocationFromXml(xml);
    const std::int64_t date = time == SitemapFileSet::kNoTime ? IndexNowLocations::kNoDate : time;
    if (indexNowLocations.Note(location, date, entryContentChanged) != 1) {
        contentDatesFailed = true;
        writeFailed = true;  // the record would not know what this sitemap lists: the run fails
    }
}

// The locations left out of this sitemap become pending; a failure keeps the whole record as it was.
void SitemapGenerator::FinishIndexNowLocations() {
    if (indexNowLocations.IsActive() && indexNowLocations.Finish() != 1) {
        contentDates.Commit(false);
        result.contentDatesSaved = false;
    }
}

void SitemapGenerator::FinishOutputs() {
    if (UsesContentDates(settings.output)) {
        FinishIndexNowLocations();
        if (result.contentDatesSaved) {
            result.contentDatesSaved = contentDates.Commit(true) == 1;
        }
        result.contentsRead = contentDates.ContentsRead();
    }
    // The address is needed by the index (when there is one) and by the robots.txt line.
    if (outputFile.FileCount() > 1 && outputFile.IndexAddressesKnown() == 0) {
        result.sitemapAddressKnown = false;
    }
    if (settings.output.robotsSitemapLine && !writeToStandardOutput) {
        std::string address;
        if (MakeFileAddress(settings.websiteUrl, rootFolder, settings.output.sitemapAddress, result.outputPath,
                            address) != 1) {
            result.sitemapAddressKnown = false;
        }
        const std::string robotsPath = rootFolder + "robots.txt";
        std::string reason;
        result.robotsLineResult = UpdateRobotsSitemapLine(robotsPath, address, &reason, cancelFlag);
        if (result.robotsLineResult != 1) {
            result.robotsLineMessage = std::string(kMessageRobotsLineFailed) + ": " + robotsPath + ": " + reason;
        }
    }
}

void SitemapGenerator::WriteEntryText(std::string_view text, std::int64_t time, unsigned extensions) {
    if (writeFailed) {
        return;
    }
    if (outputFile.WriteEntry(text, time, extensions) != 1) {
        writeFailed = true;
    }
}

// The lastmod line of the entry of `path`, from its file; empty when the file cannot be looked at.
// `nameInWalkedFolder`: the file's name in the folder being walked (null-terminated), where it is
// looked at relative to the open folder, so the system need not walk the whole path again; with
// none, `path` (the root, the sitemap itself) is looked up as it is. Dates from content need `path`.
std::string_view SitemapGenerator::EntryLastmodLine(std::string_view path, const char* nameInWalkedFolder) {
    entryTime = SitemapFileSet::kNoTime;
    entryContentChanged = false;
    struct stat status {};
    bool known = false;
    std::int64_t listedTime = 0;
    std::int64_t listedSize = 0;
    if (nameInWalkedFolder != nullptr && walkedEntry->ListedFileTime(nameInWalkedFolder, listedTime, listedSize)) {
        status.st_mode = S_IFREG;  // a reader looked at it beside the folder's listing
        status.st_mtime = static_cast<time_t>(listedTime);
        status.st_size = static_cast<off_t>(listedSize);
        known = true;
    } else if (nameInWalkedFolder != nullptr) {
        known = ::fstatat(walkedEntry->FolderFd(), nameInWalkedFolder, &status, 0) == 0;
    } else {
        fileTimePath.assign(path);
        known = !fileTimePath.empty() && ::stat(fileTimePath.c_str(), &status) == 0;
    }
    if (!known) {
        return {};  // no time to tell: no lastmod
    }
    std::int64_t seconds = static_cast<std::int64_t>(status.st_mtime);
    if (rootFolderTimeKnown && S_ISDIR(status.st_mode) && nameInWalkedFolder == nullptr && path == rootFolder) {
        seconds = static_cast<std::int64_t>(rootFolderTime.tv_sec);  // before the run's own files changed it
    }
    // Folders keep their own time: only a file has content to compare. A folder listed for its
    // index page comes here with the page's path, so it carries the page's date.
    if (UsesContentDates(settings.output) && S_ISREG(status.st_mode)) {
        std::string relative(RelativePath(path));
        if constexpr (platform::kSeparator != '/') {
            std::replace(relative.begin(), relative.end(), platform::kSeparator, '/');
        }
        fileTimePath.assign(path);
        const int folderFd = nameInWalkedFolder != nullptr ? walkedEntry->FolderFd() : AT_FDCWD;
        const char* const name = nameInWalkedFolder != nullptr ? nameInWalkedFolder : fileTimePath.c_str();
        if (contentDates.DateFor(relative, static_cast<std::int64_t>(status.st_size), seconds, folderFd, name,
                                 seconds) == -1) {
            contentDatesFailed = true;
            writeFailed = true;  // ends the run: a sitemap with dates that cannot be kept is not written
        }
        entryContentChanged = contentDates.LastContentChanged();
    }
    const std::string& line = entryWriter.FileTimeLine(seconds);
    if (!line.empty()) {
        entryTime = seconds;
    }
    return line;
}

// Standard output is written once, so its header declares what the options may bring; a file
// declares an extension only once it carries one (see SitemapFileSet::WriteEntry).
unsigned SitemapGenerator::UpfrontExtensions() const {
    if (!writeToStandardOutput) {
        return 0;
    }
    return (settings.selection.alternates ? kXhtmlExtension : 0U) | (settings.selection.images ? kImageExtension : 0U);
}

namespace {

// Why IndexNow cannot start after a run with these options, "" when it can.
std::string IndexNowStartProblem(const OutputOptions& output, bool contentDatesSaved) {
    if (std::string problem = IndexNowKeyProblem(output.indexNowKey); !problem.empty()) {
        return problem;
    }
    if (std::string problem = IndexNowEndpointProblem(output.indexNowEndpoint.empty() ? kIndexNowDefaultEndpoint
                                                                                      : output.indexNowEndpoint);
        !problem.empty()) {
        return problem;
    }
    if (!UsesContentDates(output)) {
        return "it needs the lastmod from content or from the page, whose record knows what changed";
    }
    return contentDatesSaved ? std::string() : "the content dates could not be saved";
}

}  // namespace

// After a successful run: the key file, then the pending addresses to the search engines.
void SitemapGenerator::SubmitIndexNow() {
    const OutputOptions& output = settings.output;
    if (output.indexNowKey.empty()) {
        return;
    }
    result.indexNowAsked = true;
    result.indexNowDryRun = output.indexNowDryRun;
    result.indexNowSkipped = IndexNowStartProblem(output, result.contentDatesSaved);
    if (!result.indexNowSkipped.empty()) {
        return;
    }
    std::unique_ptr<platform::HttpPoster> ownPoster;
    if (httpPoster == nullptr && !output.indexNowDryRun) {
        ownPoster = platform::MakeHttpPoster(cancelFlag);
    }
    platform::HttpPoster* const poster = httpPoster != nullptr ? httpPoster : ownPoster.get();
    // A dry run sends nothing: its poster is never asked.
    struct NoPoster : platform::HttpPoster {
        platform::HttpAnswer Post(const std::string&, std::string_view, const std::string&) override { return {}; }
    } noPoster;
    IndexNowSubmission submission(poster != nullptr ? *poster : noPoster);
    // A wait between tries ends early when the run is cancelled.
    submission.SetWaiter([this](std::chrono::milliseconds wait) {
        const auto until = std::chrono::steady_clock::now() + wait;
        while (!CancelRequested() && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
                std::chrono::milliseconds(50), until - std::chrono::steady_clock::now()));
        }
        return !CancelRequested();
    });
    if (indexNowDryRunSink) {
        submission.SetDryRunSink(indexNowDryRunSink);
    }
    IndexNowRequest request;
    request.recordPath = ContentDatesPathOf(output);
    request.localFolder = rootFolder;
    request.websiteUrl = settings.websiteUrl;
    request.key = output.indexNowKey;
    request.endpoint = output.indexNowEndpoint;
    request.dryRun = output.indexNowDryRun;
    result.indexNow = submission.Run(request);
}

bool SitemapGenerator::IsLaterOutputFile(const platform::FileFind& search) const {
    if (outputFile.FileCount() < 2 || !search.GetFileName().starts_with(platform::kTemporaryFileNamePrefix)) {
        return false;
    }
    platform::FolderId id;
    return search.GetEntryId(id) && outputFile.IsLaterTemporaryFile(search.GetFileName(), id.device, id.inode);
}

}  // namespace sitemap
