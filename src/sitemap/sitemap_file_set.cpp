// The output files of a run: split, compressed, and replaced as one set.
#include "sitemap/sitemap_file_set.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <random>
#include <system_error>

#include "platform/file_system.h"
#include "platform/temporary_file.h"

namespace sitemap {

namespace {

SitemapFileSet::StepHook g_stepHook = nullptr;
std::string& FixedRunTag() {
    static std::string tag;
    return tag;
}

bool StepAllowed(SitemapFileSet::Step step) {
    return g_stepHook == nullptr || g_stepHook(step);
}

constexpr std::string_view kOurComment = "<!-- created with Vorlane";
// An index lists at most 50,000 files: far less than this, unless it is not ours.
constexpr std::size_t kMostIndexBytes = 64 * 1024 * 1024;

// Up to `most` bytes of the regular file `name` (relative to `folderFd`), uncompressed when it is
// gzip; empty when it is no regular file or cannot be read.
std::string ReadFileStart(int folderFd, const char* name, std::size_t most) {
    const int fd = ::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return {};
    }
    gzFile file = ::gzdopen(fd, "rb");  // reads a file that is not compressed as it is
    if (file == nullptr) {
        ::close(fd);
        return {};
    }
    std::string text;
    char buffer[16384];
    while (text.size() < most) {
        const int read = ::gzread(file, buffer, static_cast<unsigned>(std::min(sizeof buffer, most - text.size())));
        if (read <= 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(read));
    }
    ::gzclose(file);
    return text;
}

// The name of the root element: the first tag that is no declaration, comment or instruction.
std::string_view RootElement(std::string_view text) {
    for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
        if (at + 1 < text.size() && (text[at + 1] == '?' || text[at + 1] == '!')) {
            const std::string_view end = text.compare(at, 4, "<!--") == 0 ? "-->" : ">";
            at = text.find(end, at);
            if (at == std::string_view::npos) {
                return {};
            }
            continue;
        }
        const std::size_t nameEnd = text.find_first_of(" \t\r\n/>", at + 1);
        return text.substr(at + 1, (nameEnd == std::string_view::npos ? text.size() : nameEnd) - at - 1);
    }
    return {};
}

bool IsRegularFile(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

constexpr std::string_view kXhtmlNamespace = " xmlns:xhtml=\"http://www.w3.org/1999/xhtml\"";
constexpr std::string_view kImageNamespace = " xmlns:image=\"http://www.google.com/schemas/sitemap-image/1.1\"";

// The bytes a header grows by when it declares `extensions` beside those it has.
std::size_t ExtensionBytes(unsigned extensions) {
    return ((extensions & kXhtmlExtension) != 0 ? kXhtmlNamespace.size() : 0) +
           ((extensions & kImageExtension) != 0 ? kImageNamespace.size() : 0);
}

}  // namespace

std::string HeaderWithExtensions(std::string_view header, unsigned extensions) {
    std::string text(header);
    const std::size_t urlset = text.find("<urlset");
    const std::size_t tagEnd = urlset == std::string::npos ? std::string::npos : text.find('>', urlset);
    if (tagEnd == std::string::npos) {
        return text;
    }
    std::string added;
    if ((extensions & kXhtmlExtension) != 0) {
        added.append(kXhtmlNamespace);
    }
    if ((extensions & kImageExtension) != 0) {
        added.append(kImageNamespace);
    }
    return text.insert(tagEnd, added);
}

void SitemapFileSet::SetStepHook(StepHook hook) {
    g_stepHook = hook;
}

void SitemapFileSet::SetRunTagForTesting(std::string tag) {
    FixedRunTag() = std::move(tag);
}

SitemapKind KindOfSitemapFile(int folderFd, const char* name) {
    const std::string start = ReadFileStart(folderFd, name, 1024);
    const std::string_view root = RootElement(start);
    if (root == "sitemapindex") {
        return SitemapKind::kIndex;
    }
    if (root.empty() && (start.starts_with("http://") || start.starts_with("https://"))) {
        return SitemapKind::kText;
    }
    if (root != "urlset") {
        return SitemapKind::kNone;
    }
    return start.find(kOurComment) != std::string::npos ? SitemapKind::kOurSitemap : SitemapKind::kSitemap;
}

int SitemapFileSet::Open(const std::string& path) {
    Reset();
    outputPath = path;
    toStandardOutput = false;
    // What the set to be replaced is made of, read before anything of it changes.
    const std::string otherIndex = layout.plainText ? OtherIndexPath() : layout.otherFormPath;
    for (const std::string* index : {&IndexPath(), &otherIndex}) {
        if (!index->empty() && KindOfSitemapFile(AT_FDCWD, index->c_str()) == SitemapKind::kIndex) {
            for (std::string& name : IndexedFileNames(ReadFileStart(AT_FDCWD, index->c_str(), kMostIndexBytes))) {
                replacedFiles.push_back(std::move(name));
            }
        }
    }
    return OpenPart(path);
}

int SitemapFileSet::OpenStandardOutput() {
    Reset();
    toStandardOutput = true;
    Part part{std::make_unique<platform::OutputFile>(), nullptr, {}};
    if (part.file->OpenStandardOutput() != 1) {
        openError = part.file->LastOpenError();
        errorNumber = part.file->LastErrorNumber();
        return 0;
    }
    files.push_back(std::move(part));
    if (layout.gzip) {
        files.back().gzip = std::make_unique<platform::GzipStream>();
        platform::OutputFile* file = files.back().file.get();
        if (files.back().gzip->Open([file](std::string_view bytes) { return file->Write(bytes); }) != 1) {
            Discard();
            return 0;
        }
    }
    return 1;
}

int SitemapFileSet::OpenPartFile(const std::string& path, Part& part) {
    part.file = std::make_unique<platform::OutputFile>();
    if (part.file->Open(path) != 1) {
        openError = part.file->LastOpenError();
        errorNumber = part.file->LastErrorNumber();
        failedPath = path;
        notRegularKind = part.file->NotRegularKind();
        return 0;
    }
    if (layout.gzip) {
        part.gzip = std::make_unique<platform::GzipStream>();
        platform::OutputFile* file = part.file.get();
        if (part.gzip->Open([file](std::string_view bytes) { return file->Write(bytes); }) != 1) {
            part.file->Discard();
            return 0;
        }
    }
    return 1;
}

int SitemapFileSet::OpenPart(const std::string& path) {
    Part part;
    if (OpenPartFile(path, part) != 1) {
        return 0;
    }
    files.push_back(std::move(part));
    newestTimes.push_back(kNoTime);
    if (files.size() == 1) {
        policy = std::make_unique<SplitPolicy>(layout.header.size(), layout.footer.size(), layout.limits);
    }
    return 1;
}

void SitemapFileSet::NoteTime(std::int64_t time) {
    if (time != kNoTime && !newestTimes.empty() && (newestTimes.back() == kNoTime || time > newestTimes.back())) {
        newestTimes.back() = time;
    }
}

int SitemapFileSet::FailedAt(const std::string& path, const platform::OutputFile& file) {
    if (failedPath.empty()) {
        failedPath = path;
    }
    return Failed(file.LastErrorNumber());
}

std::string SitemapFileSet::NumberedPath(std::size_t number) const {
    return MakeNumberedPath(outputPath, runTag, number, layout.gzip);
}

// A tag none of the folder's names carries after the output's name, in either gzip form: so no
// file of the set is written where anything stands, however earlier runs ended.
void SitemapFileSet::ChooseRunTag() {
    if (!FixedRunTag().empty()) {
        runTag = FixedRunTag();
        return;
    }
    const std::string folder = platform::FolderOf(outputPath);
    const std::string outputName = outputPath.substr(folder.size());
    std::vector<std::string> tagsInUse;
    if (DIR* listing = ::opendir(folder.empty() ? "." : folder.c_str())) {
        std::string tag;
        while (const dirent* entry = ::readdir(listing)) {
            if (IsNumberedFileName(outputName, entry->d_name, &tag) && !tag.empty()) {
                tagsInUse.push_back(tag);
            }
        }
        ::closedir(listing);
    }
    std::random_device device;
    std::uint64_t seed = (std::uint64_t{device()} << 32) ^ device() ^ static_cast<std::uint64_t>(::getpid()) ^
                         static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    do {
        runTag = MakeRunTag(seed);
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    } while (std::find(tagsInUse.begin(), tagsInUse.end(), runTag) != tagsInUse.end());
}

int SitemapFileSet::WriteToPart(Part& part, std::string_view text) {
    if (text.empty()) {
        return 1;  // a plain-text file's header and footer
    }
    const int written = part.gzip ? part.gzip->Write(text) : part.file->Write(text);
    return written == 1 ? 1 : -1;
}

int SitemapFileSet::Failed(int errorFrom) {
    failed = true;
    if (errorNumber == 0) {
        errorNumber = errorFrom;
    }
    return -1;
}

int SitemapFileSet::Write(std::string_view text) {
    if (failed || files.empty()) {
        return -1;
    }
    if (WriteToPart(files.back(), text) != 1) {
        return FailedAt(files.back().file->Path(), *files.back().file);
    }
    bytesWritten += text.size();
    return 1;
}

int SitemapFileSet::WriteEntry(std::string_view text, std::int64_t time, unsigned extensions) {
    if (failed || files.empty()) {
        return -1;
    }
    // Standard output is one stream: it is never split, nor written again.
    if (!toStandardOutput) {
        const unsigned missing = extensions & ~files.back().extensions;
        const int place = policy->Place(text.size(), ExtensionBytes(missing), ExtensionBytes(extensions));
        if (place == -1) {
            return Failed(EFBIG);
        }
        if (place == 0 && StartNextFile() != 1) {
            return -1;
        }
        if ((extensions & ~files.back().extensions) != 0 && DeclareInCurrentFile(extensions) != 1) {
            return -1;
        }
    }
    NoteTime(time);
    return Write(text);
}

// The current file is written again from its start under a header that declares `extensions`
// too: what it holds so far is read back from its temporary file (uncompressed when it is gzip),
// after the header it had, into a new temporary file that takes its place.
int SitemapFileSet::DeclareInCurrentFile(unsigned extensions) {
    Part& current = files.back();
    const unsigned all = current.extensions | extensions;
    const std::size_t oldHeaderBytes = HeaderWithExtensions(layout.header, current.extensions).size();
    const std::string header = HeaderWithExtensions(layout.header, all);
    if (FinishPart(current) != 1) {
        return -1;
    }
    const std::string written = platform::FolderOf(outputPath).append(current.file->TemporaryName());
    Part fresh;
    fresh.extensions = all;
    if (OpenPartFile(current.file->Path(), fresh) != 1) {
        return Failed(errorNumber);
    }
    if (WriteToPart(fresh, header) != 1 || CopyAfterHeader(written, oldHeaderBytes, fresh) != 1) {
        fresh.file->Discard();
        return FailedAt(current.file->Path(), *fresh.file);
    }
    current.file->Discard();
    bytesWritten += header.size() - oldHeaderBytes;
    current = std::move(fresh);
    return 1;
}

int SitemapFileSet::CopyAfterHeader(const std::string& temporaryPath, std::size_t headerBytes, Part& to) {
    gzFile from = ::gzopen(temporaryPath.c_str(), "rb");  // reads a file that is not compressed as it is
    if (from == nullptr) {
        return -1;
    }
    std::string buffer(256 * 1024, '\0');
    std::size_t skip = headerBytes;
    int result = 1;
    for (;;) {
        const int got = ::gzread(from, buffer.data(), static_cast<unsigned>(buffer.size()));
        if (got < 0) {
            result = -1;
        }
        if (got <= 0) {
            break;
        }
        std::string_view bytes(buffer.data(), static_cast<std::size_t>(got));
        const std::size_t skipped = std::min(skip, bytes.size());
        skip -= skipped;
        bytes.remove_prefix(skipped);
        if (!bytes.empty() && WriteToPart(to, bytes) != 1) {
            result = -1;
            break;
        }
    }
    ::gzclose(from);
    return result;
}

int SitemapFileSet::CommitEntry(std::string_view entry, std::int64_t time, unsigned extensions) {
    if (!toStandardOutput && (extensions & ~files.back().extensions) != 0) {
        // Rare: once per file and extension. The entry, made in the buffer of the file that is
        // about to be written again, goes the long way.
        const std::string moved(entry);
        return WriteEntry(moved, time, extensions);
    }
    const int place = toStandardOutput ? 1 : policy->Place(entry.size(), 0, ExtensionBytes(extensions));
    if (place == 1) {
        files.back().file->Append(entry.size());
        bytesWritten += entry.size();
        NoteTime(time);
        return 1;
    }
    if (place == -1) {
        return Failed(EFBIG);
    }
    // The current file is full: the entry, made where its footer goes, starts the next one.
    const std::string moved(entry);
    if (StartNextFile() != 1) {
        return -1;
    }
    if (extensions != 0 && DeclareInCurrentFile(extensions) != 1) {
        return -1;
    }
    NoteTime(time);
    return Write(moved);
}

int SitemapFileSet::FinishPart(Part& part) {
    if (part.gzip && part.gzip->Close() != 1) {
        return FailedAt(part.file->Path(), *part.file);
    }
    part.gzip.reset();
    if (part.file->Finish() != 1) {
        return FailedAt(part.file->Path(), *part.file);
    }
    return 1;
}

int SitemapFileSet::StartNextFile() {
    if (Write(layout.footer) != 1 || FinishPart(files.back()) != 1) {
        return -1;
    }
    SyncEarly(files.back());
    // The file that was to be the whole sitemap becomes the first of the set.
    if (files.size() == 1) {
        ChooseRunTag();
        if (files[0].file->Retarget(NumberedPath(1)) != 1) {
            openError = files[0].file->LastOpenError();
            notRegularKind = files[0].file->NotRegularKind();
            return FailedAt(NumberedPath(1), *files[0].file);
        }
    }
    const std::size_t number = files.size() + 1;
    if (OpenPart(NumberedPath(number)) != 1) {
        return Failed(errorNumber);
    }
    return Write(layout.header);
}

// Each file must be on disk before the first rename; synced as soon as it is finished, beside the
// walk, the wait at the end is for the last file alone. The sync at the end still decides.
void SitemapFileSet::SyncEarly(Part& part) {
    std::string path = platform::FolderOf(outputPath).append(part.file->TemporaryName());
    try {
        part.earlySync = std::async(std::launch::async, [path = std::move(path)] {
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0) {
                ::fsync(fd);
                ::close(fd);
            }
        });
    } catch (const std::system_error&) {
        // No thread to spare: the file is synced at the end like the others.
    }
}

void SitemapFileSet::WaitForEarlySyncs() {
    for (Part& part : files) {
        if (part.earlySync.valid()) {
            part.earlySync.wait();
        }
    }
}

int SitemapFileSet::WriteIndex(platform::OutputFile& index) {
    if (index.Open(IndexPath()) != 1) {
        openError = index.LastOpenError();
        notRegularKind = index.NotRegularKind();
        return FailedAt(IndexPath(), index);
    }
    platform::GzipStream gzip;
    if (layout.gzip && gzip.Open([&index](std::string_view bytes) { return index.Write(bytes); }) != 1) {
        return Failed(0);
    }
    const auto write = [&](std::string_view text) { return layout.gzip ? gzip.Write(text) : index.Write(text); };
    int ok = write(kIndexHeader);
    std::string entry;
    std::string address;
    indexAddressesKnown = 1;
    for (std::size_t number = 1; number <= files.size() && ok == 1; ++number) {
        const std::string path = NumberedPath(number);
        if (MakeFileAddress(layout.websiteUrl, layout.localFolder, layout.sitemapAddress, path, address) != 1) {
            indexAddressesKnown = 0;
        }
        entry.clear();
        // Dated entries date their file; else the run's one lastmod, if any, dates every file.
        const std::int64_t newest = newestTimes[number - 1];
        AppendIndexEntry(entry, address, newest != kNoTime ? UtcDateTime(newest) : layout.indexLastmod);
        ok = write(entry);
    }
    if (ok == 1) {
        ok = write(kIndexFooter);
    }
    if (ok != 1 || (layout.gzip && gzip.Close() != 1) || index.Finish() != 1) {
        return FailedAt(IndexPath(), index);
    }
    return 1;
}

int SitemapFileSet::Commit() {
    if (failed || files.empty()) {
        Discard();
        return -1;
    }
    if (toStandardOutput) {
        return CommitToStandardOutput();
    }
    return files.size() == 1 ? CommitOneFile() : CommitNumberedSet();
}

int SitemapFileSet::CommitToStandardOutput() {
    const bool ok = (!files[0].gzip || files[0].gzip->Close() == 1) && files[0].file->Commit() == 1;
    if (!ok) {
        Failed(files[0].file->LastErrorNumber());
        Discard();
        return -1;
    }
    return 1;
}

int SitemapFileSet::CommitOneFile() {
    if (FinishPart(files[0]) != 1 || !StepAllowed(Step::kRenameIndex) || files[0].file->Commit() != 1) {
        FailedToReplace(outputPath, *files[0].file);
        Discard();
        return -1;
    }
    files[0].file.reset();
    RemoveOldFiles();
    return 1;
}

int SitemapFileSet::CommitNumberedSet() {
    platform::OutputFile index;
    if (FinishSetOnDisk(index) != 1) {
        index.Discard();
        Discard();
        return -1;
    }
    std::size_t renamed = 0;
    if (RenameNumberedFiles(renamed) != 1 || SwitchToIndex(index) != 1) {
        index.Discard();
        Discard();
        UndoRenames(renamed);
        return -1;
    }
    RemoveOldFiles();
    return 1;
}

// Everything complete on disk before the first rename, so that a failure up to here leaves the
// old set as it was.
int SitemapFileSet::FinishSetOnDisk(platform::OutputFile& index) {
    WaitForEarlySyncs();
    if (FinishPart(files.back()) != 1 || WriteIndex(index) != 1) {
        return -1;
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (files[i].file->SyncFinished() != 1) {
            return FailedAt(NumberedPath(i + 1), *files[i].file);
        }
    }
    if (index.SyncFinished() != 1) {
        return FailedAt(IndexPath(), index);
    }
    return 1;
}

// The numbered files take names nothing stands at, so the old set stays whole; their renames are
// put on disk together, before the index that lists them. `renamed` counts those renamed.
int SitemapFileSet::RenameNumberedFiles(std::size_t& renamed) {
    for (Part& part : files) {
        const bool ok =
            StepAllowed(Step::kRenameNumbered) &&
            part.file->Commit(platform::OutputFile::FolderSync::kByCaller, platform::OutputFile::Existing::kKeep) == 1;
        if (!ok) {
            return FailedToReplace(NumberedPath(renamed + 1), *part.file);
        }
        part.file.reset();
        ++renamed;
    }
    platform::OutputFile::SyncFolderOf(outputPath);
    return 1;
}

// The switch.
int SitemapFileSet::SwitchToIndex(platform::OutputFile& index) {
    if (!StepAllowed(Step::kRenameIndex) || index.Commit() != 1) {
        return FailedToReplace(IndexPath(), index);
    }
    return 1;
}

void SitemapFileSet::UndoRenames(std::size_t renamed) {
    for (std::size_t number = 1; number <= renamed; ++number) {
        ::unlink(NumberedPath(number).c_str());
    }
    platform::OutputFile::SyncFolderOf(outputPath);
}

// A rename refused before it was tried has no error number of its own.
int SitemapFileSet::FailedToReplace(const std::string& path, const platform::OutputFile& file) {
    FailedAt(path, file);
    if (errorNumber == 0) {
        errorNumber = EIO;
    }
    return -1;
}

// After the switch: the files of the old set, and what killed runs left. A failure here leaves a
// file the next run removes.
void SitemapFileSet::RemoveOldFiles() {
    const std::string folder = platform::FolderOf(outputPath);
    const std::string outputName = outputPath.substr(folder.size());
    std::vector<std::string> kept;  // the new set's names
    for (std::size_t number = 1; files.size() > 1 && number <= files.size(); ++number) {
        kept.push_back(NumberedPath(number).substr(folder.size()));
    }
    const auto isKept = [&](const std::string& name) {
        return std::find(kept.begin(), kept.end(), name) != kept.end();
    };
    const auto remove = [&](const std::string& path) {
        if (StepAllowed(Step::kRemove)) {
            ::unlink(path.c_str());
        }
    };
    // Only names of our own numbered files: an index can name anything.
    for (const std::string& name : replacedFiles) {
        if (name.find('/') == std::string::npos && IsNumberedFileName(outputName, name) && !isKept(name) &&
            IsRegularFile(folder + name)) {
            remove(folder + name);
        }
    }
    if (layout.plainText) {
        RemoveOtherSetForm(remove);
    }
    RemoveOtherGzipForm(remove);
    DIR* listing = ::opendir(folder.empty() ? "." : folder.c_str());
    if (listing == nullptr) {
        return;
    }
    std::vector<std::string> left;
    while (const dirent* entry = ::readdir(listing)) {
        const SitemapKind kind = IsNumberedFileName(outputName, entry->d_name) && !isKept(entry->d_name)
                                     ? KindOfSitemapFile(::dirfd(listing), entry->d_name)
                                     : SitemapKind::kNone;
        if (kind == SitemapKind::kOurSitemap || (layout.plainText && kind == SitemapKind::kText)) {
            left.push_back(entry->d_name);
        }
    }
    ::closedir(listing);
    for (const std::string& name : left) {
        remove(folder + name);
    }
}

// The output's other gzip form goes when it is a sitemap; anything else there is kept and named.
void SitemapFileSet::RemoveOtherGzipForm(const std::function<void(const std::string&)>& remove) {
    keptOtherForm.clear();
    struct stat status {};
    if (layout.otherFormPath.empty() || ::lstat(layout.otherFormPath.c_str(), &status) != 0) {
        return;
    }
    if (KindOfSitemapFile(AT_FDCWD, layout.otherFormPath.c_str()) != SitemapKind::kNone) {
        remove(layout.otherFormPath);
    } else {
        keptOtherForm = layout.otherFormPath;
    }
}

// A plain-text set keeps its index apart from its one file: a set of one file takes the index of
// an earlier split set away (in both gzip forms), a split set the earlier one file.
void SitemapFileSet::RemoveOtherSetForm(const std::function<void(const std::string&)>& remove) {
    if (files.size() > 1) {
        if (KindOfSitemapFile(AT_FDCWD, outputPath.c_str()) == SitemapKind::kText) {
            remove(outputPath);  // its other gzip form goes below, as the output's
        }
        return;
    }
    for (const std::string& path : {IndexPath(), OtherIndexPath()}) {
        if (KindOfSitemapFile(AT_FDCWD, path.c_str()) == SitemapKind::kIndex) {
            remove(path);
        }
    }
}

void SitemapFileSet::Discard() {
    WaitForEarlySyncs();  // before their temporary files go
    for (Part& part : files) {
        if (part.gzip) {
            part.gzip.reset();  // its sink is the file: nothing more reaches it
        }
        if (part.file) {
            part.file->Discard();
        }
    }
    files.clear();
    newestTimes.clear();
    policy.reset();
}

void SitemapFileSet::Reset() {
    Discard();
    failed = false;
    openError = platform::OutputFile::OpenError::kNone;
    errorNumber = 0;
    failedPath.clear();
    notRegularKind = {};
    keptOtherForm.clear();
    replacedFiles.clear();
    runTag.clear();
    bytesWritten = 0;
    indexAddressesKnown = 1;
}

bool SitemapFileSet::IsLaterTemporaryFile(std::string_view name, dev_t device, ino_t inode) const {
    for (std::size_t i = 1; i < files.size(); ++i) {
        const platform::OutputFile* file = files[i].file.get();
        if (file != nullptr && file->TemporaryName() == name && file->TemporaryDevice() == device &&
            file->TemporaryInode() == inode) {
            return true;
        }
    }
    return false;
}

}  // namespace sitemap
