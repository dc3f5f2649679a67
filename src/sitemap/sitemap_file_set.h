// A run's output files: one sitemap, or numbered sitemaps and their index once the protocol's
// limits are passed; each compressed with gzip on request, all replaced together.
#pragma once

#include <sys/types.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gzip_stream.h"
#include "platform/output_file.h"
#include "sitemap/sitemap_index.h"

namespace sitemap {

// The extensions whose elements an entry may carry; a file declares each one's namespace on its
// <urlset> once it carries one (a bit set of these).
enum SitemapExtension : unsigned {
    kXhtmlExtension = 1,  // <xhtml:link>, xmlns:xhtml="http://www.w3.org/1999/xhtml"
    kImageExtension = 2,  // <image:image>, xmlns:image="http://www.google.com/schemas/sitemap-image/1.1"
};

// `header` with the namespaces of `extensions` declared on its <urlset> tag, after the ones there.
std::string HeaderWithExtensions(std::string_view header, unsigned extensions);

// Has the shape of platform::OutputFile, so a run writes to it as to one file; entries go through
// WriteEntry, which starts the next numbered file when the current one is full. Nothing per entry
// is kept: only counts, and one temporary file per file of the set.
//
// The first file is written at the output path's place. When it fills up, it becomes number 1
// and every later file gets the next number; Commit then writes the index at the output path.
// Numbered files carry a run tag ("sitemap-k3f9-1.xml") that no file in the folder carries yet,
// so a set never writes over a file of the set it replaces. Until Commit nothing of the old set
// is touched; Commit makes every file complete on disk first, renames the numbered files to
// their new names, then renames the index over the old one: that rename is the one moment the
// set changes, so a run killed at any point leaves the old set or the new one whole. Only then
// are the old set's files removed: those the replaced index listed (read when the set is opened),
// the other gzip form of the output when it is a sitemap, and numbered files an earlier run left
// when it was killed (our own sitemaps under a numbered name that the new index does not list).
// The caller holds the output's lock (platform::OutputLock) from Open to the end of Commit.
class SitemapFileSet {
public:
    struct Layout {
        std::string_view header;  // of every sitemap file
        std::string_view footer;
        SplitLimits limits;
        bool gzip = false;
        std::string indexLastmod;  // the index's one lastmod; empty: none
        // For the index's addresses (see MakeFileAddress).
        std::string websiteUrl;
        std::string localFolder;
        std::string sitemapAddress;
        // The output in the other gzip form ("sitemap.xml" for "sitemap.xml.gz" and the other way
        // round); empty when there is none. An earlier run's sitemap there goes with the old set.
        std::string otherFormPath;
        // Plain text: the entries are lines, and the index of a split set goes to `indexPath`
        // (the output path holds a text file, never an index).
        bool plainText = false;
        std::string indexPath;
    };

    // The steps of Commit after which a killed run leaves something on disk, for tests that stop
    // a run there: a hook returning false makes the step fail as a full disk would.
    enum class Step { kRenameNumbered, kRenameIndex, kRemove };
    using StepHook = bool (*)(Step step);
    static void SetStepHook(StepHook hook);
    // A fixed run tag for tests, taken as it is even where files with it exist; empty: random.
    static void SetRunTagForTesting(std::string tag);

    // Never a time: an entry without a lastmod.
    static constexpr std::int64_t kNoTime = INT64_MIN;

    SitemapFileSet() = default;
    SitemapFileSet(const SitemapFileSet&) = delete;
    SitemapFileSet& operator=(const SitemapFileSet&) = delete;
    ~SitemapFileSet() { Discard(); }

    void SetLayout(Layout newLayout) { layout = std::move(newLayout); }

    // Starts the set whose sitemap (or index) goes to `path` (with ".gz" already added for gzip).
    // 1 on success, 0 as OutputFile::Open.
    int Open(const std::string& path);

    // One stream to standard output (compressed on request), never split: there is no place for a
    // second file there.
    int OpenStandardOutput();

    // Writes text into the current file: 1, or -1 on failure (every later write fails too).
    int Write(std::string_view text);

    // Writes one entry, ending the current file and starting the next one first when the entry
    // would take the file beyond a limit. -1 on failure, or for an entry too large for any file.
    // `time`: the entry's lastmod in seconds, when it has one: the index dates each file with the
    // newest of its entries'.
    // `extensions`: those whose elements the entry carries. A file that does not declare them yet
    // gets them: the part of it written so far is written again once, under the fuller header
    // (so a file without them keeps the plain header, byte for byte), and the added bytes count
    // toward its size.
    int WriteEntry(std::string_view text, std::int64_t time = kNoTime, unsigned extensions = 0);

    // An entry made in place: EntrySpace gives room for up to `size` bytes in the current file,
    // the caller writes the entry there and hands what it wrote (starting where EntrySpace
    // pointed) to CommitEntry, which then does what WriteEntry does. Null where a text must go
    // through WriteEntry: compressed output, or after a failure.
    char* EntrySpace(std::size_t size) {
        Part* part = files.empty() || failed ? nullptr : &files.back();
        return part != nullptr && !part->gzip ? part->file->Reserve(size) : nullptr;
    }
    int CommitEntry(std::string_view entry, std::int64_t time = kNoTime, unsigned extensions = 0);

    // Standard output cannot be written again: a run that may carry extensions declares them
    // in the header it writes there, and tells the set so here.
    void DeclareExtensions(unsigned extensions) {
        if (!files.empty()) {
            files.back().extensions |= extensions;
        }
    }

    // Puts the set in place (see above). 1 done; -1 failed: the old set is as it was.
    int Commit();

    // Ends without touching the old set; every temporary file is removed.
    void Discard();

    // As OutputFile's, of the file written at the output path's place.
    platform::OutputFile::OpenError LastOpenError() const { return openError; }
    int LastErrorNumber() const { return errorNumber; }
    // The file whose step failed (the output, or a numbered file), and after kNotRegularFile what
    // stands there.
    const std::string& FailedPath() const { return failedPath; }
    std::string_view NotRegularKind() const { return notRegularKind; }
    // After Commit: the other gzip form of the output, when a file stands there that is not a
    // sitemap and so was left as it is; else empty.
    const std::string& KeptOtherForm() const { return keptOtherForm; }
    std::string_view TemporaryName() const { return First() ? First()->TemporaryName() : std::string_view(); }
    dev_t TemporaryDevice() const { return First() ? First()->TemporaryDevice() : 0; }
    ino_t TemporaryInode() const { return First() ? First()->TemporaryInode() : 0; }
    bool ReplacesExistingFile() const { return First() && First()->ReplacesExistingFile(); }

    // True for the temporary file of a later file of the set (not the first): a walk that meets
    // one leaves it out.
    bool IsLaterTemporaryFile(std::string_view name, dev_t device, ino_t inode) const;

    // Uncompressed bytes written, over all files.
    std::uint64_t BytesWritten() const { return bytesWritten; }

    // The file search engines are to be told of: the index of a split set, else the one file.
    const std::string& PublishedPath() const { return files.size() > 1 ? IndexPath() : outputPath; }

    // The sitemap files of the set: 1 when no index was needed (0 after a failure).
    std::size_t FileCount() const { return files.size(); }

    // 0 when the index's addresses were guessed (the output is outside the local folder and no
    // sitemap address is set), else 1.
    int IndexAddressesKnown() const { return indexAddressesKnown; }

private:
    struct Part {
        std::unique_ptr<platform::OutputFile> file;
        std::unique_ptr<platform::GzipStream> gzip;
        std::future<void> earlySync;  // a finished file on its way to the disk while the run goes on
        unsigned extensions = 0;      // the namespaces its header declares
    };

    const std::string& IndexPath() const { return layout.indexPath.empty() ? outputPath : layout.indexPath; }
    // The index path in the other gzip form.
    std::string OtherIndexPath() const {
        const std::string& index = IndexPath();
        return layout.gzip ? index.substr(0, index.size() - 3) : index + ".gz";
    }
    void RemoveOtherGzipForm(const std::function<void(const std::string&)>& remove);
    void RemoveOtherSetForm(const std::function<void(const std::string&)>& remove);
    const platform::OutputFile* First() const { return files.empty() ? nullptr : files[0].file.get(); }
    int OpenPart(const std::string& path);
    int OpenPartFile(const std::string& path, Part& part);
    int DeclareInCurrentFile(unsigned extensions);
    int CopyAfterHeader(const std::string& temporaryPath, std::size_t headerBytes, Part& to);
    int WriteToPart(Part& part, std::string_view text);
    int FinishPart(Part& part);
    int StartNextFile();
    void SyncEarly(Part& part);
    void WaitForEarlySyncs();
    int WriteIndex(platform::OutputFile& index);
    int CommitToStandardOutput();
    int CommitOneFile();
    int CommitNumberedSet();
    int FinishSetOnDisk(platform::OutputFile& index);
    int RenameNumberedFiles(std::size_t& renamed);
    int SwitchToIndex(platform::OutputFile& index);
    void UndoRenames(std::size_t renamed);
    void RemoveOldFiles();
    void ChooseRunTag();
    std::string NumberedPath(std::size_t number) const;
    void NoteTime(std::int64_t time);
    int Failed(int errorFrom);
    int FailedAt(const std::string& path, const platform::OutputFile& file);
    int FailedToReplace(const std::string& path, const platform::OutputFile& file);
    void Reset();

    Layout layout;
    std::string outputPath;
    std::vector<Part> files;  // one per sitemap file: a handful even for millions of entries
    std::unique_ptr<SplitPolicy> policy;
    bool toStandardOutput = false;
    bool failed = false;
    platform::OutputFile::OpenError openError = platform::OutputFile::OpenError::kNone;
    int errorNumber = 0;
    std::uint64_t bytesWritten = 0;
    int indexAddressesKnown = 1;
    std::string runTag;                      // of this set's numbered files, once it splits
    std::vector<std::string> replacedFiles;  // the names the replaced index listed
    std::vector<std::int64_t> newestTimes;   // per file: the newest entry's time, or kNoTime
    std::string failedPath;
    std::string_view notRegularKind;
    std::string keptOtherForm;
};

// What a file is, from its first bytes (plain or gzip-compressed), looked at relative to the
// open folder `folderFd` (AT_FDCWD for a path) without following a link or waiting on a FIFO.
enum class SitemapKind {
    kNone,        // no regular file, unreadable, or something else
    kSitemap,     // its root element is <urlset>
    kIndex,       // its root element is <sitemapindex>
    kOurSitemap,  // a <urlset> that this program wrote (its comment line says so)
    kText,        // no XML: its first line is an http or https address (a plain-text sitemap)
};
SitemapKind KindOfSitemapFile(int folderFd, const char* name);

}  // namespace sitemap
