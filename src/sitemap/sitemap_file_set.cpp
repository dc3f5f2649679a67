// The output files of a run: split, compressed, and replaced as one set.
#include "sitemap/sitemap_file_set.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <system_error>

#include "platform/file_system.h"
#include "platform/private_profile.h"

namespace sitemap {

int SitemapFileSet::Open(const std::string& path) {
    Reset();
    outputPath = path;
    toStandardOutput = false;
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

int SitemapFileSet::OpenPart(const std::string& path) {
    Part part{std::make_unique<platform::OutputFile>(), nullptr, {}};
    if (part.file->Open(path) != 1) {
        openError = part.file->LastOpenError();
        errorNumber = part.file->LastErrorNumber();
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
    files.push_back(std::move(part));
    if (files.size() == 1) {
        policy = std::make_unique<SplitPolicy>(layout.header.size(), layout.footer.size(), layout.limits);
    }
    return 1;
}

int SitemapFileSet::WriteToPart(Part& part, std::string_view text) {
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
        return Failed(files.back().file->LastErrorNumber());
    }
    bytesWritten += text.size();
    return 1;
}

int SitemapFileSet::WriteEntry(std::string_view text) {
    if (failed || files.empty()) {
        return -1;
    }
    // Standard output is one stream: it is never split.
    if (!toStandardOutput) {
        const int place = policy->Place(text.size());
        if (place == -1) {
            return Failed(EFBIG);
        }
        if (place == 0 && StartNextFile() != 1) {
            return -1;
        }
    }
    return Write(text);
}

int SitemapFileSet::CommitEntry(std::string_view entry) {
    const int place = toStandardOutput ? 1 : policy->Place(entry.size());
    if (place == 1) {
        files.back().file->Append(entry.size());
        bytesWritten += entry.size();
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
    return Write(moved);
}

int SitemapFileSet::FinishPart(Part& part) {
    if (part.gzip && part.gzip->Close() != 1) {
        return Failed(part.file->LastErrorNumber());
    }
    part.gzip.reset();
    if (part.file->Finish() != 1) {
        return Failed(part.file->LastErrorNumber());
    }
    return 1;
}

int SitemapFileSet::StartNextFile() {
    if (Write(layout.footer) != 1 || FinishPart(files.back()) != 1) {
        return -1;
    }
    SyncEarly(files.back());
    // The file that was to be the whole sitemap becomes the first of the set.
    if (files.size() == 1 && files[0].file->Retarget(MakeNumberedPath(outputPath, 1, layout.gzip)) != 1) {
        openError = files[0].file->LastOpenError();
        return Failed(files[0].file->LastErrorNumber());
    }
    const std::size_t number = files.size() + 1;
    if (OpenPart(MakeNumberedPath(outputPath, number, layout.gzip)) != 1) {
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
    if (index.Open(outputPath) != 1) {
        openError = index.LastOpenError();
        return Failed(index.LastErrorNumber());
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
        const std::string path = MakeNumberedPath(outputPath, number, layout.gzip);
        if (MakeFileAddress(layout.websiteUrl, layout.localFolder, layout.sitemapAddress, path, address) != 1) {
            indexAddressesKnown = 0;
        }
        entry.clear();
        AppendIndexEntry(entry, address, layout.indexLastmod);
        ok = write(entry);
    }
    if (ok == 1) {
        ok = write(kIndexFooter);
    }
    if (ok != 1 || (layout.gzip && gzip.Close() != 1) || index.Finish() != 1) {
        return Failed(index.LastErrorNumber());
    }
    return 1;
}

int SitemapFileSet::Commit() {
    if (failed || files.empty()) {
        Discard();
        return -1;
    }
    if (toStandardOutput) {
        const bool ok = (!files[0].gzip || files[0].gzip->Close() == 1) && files[0].file->Commit() == 1;
        if (!ok) {
            Failed(files[0].file->LastErrorNumber());
            Discard();
            return -1;
        }
        return 1;
    }
    if (files.size() == 1) {
        // An index left from an earlier, longer run would otherwise keep its numbered files.
        const bool replacesIndex = IsSitemapIndexFile(outputPath);
        if (FinishPart(files[0]) != 1 || files[0].file->Commit() != 1) {
            if (errorNumber == 0) {
                errorNumber = files[0].file->LastErrorNumber();
            }
            Discard();
            return -1;
        }
        files[0].file.reset();
        if (replacesIndex) {
            RemoveLaterNumberedFiles(0);
        }
        return 1;
    }

    // Everything complete on disk before the first rename, so that a failure up to here leaves
    // the old set as it was.
    platform::OutputFile index;
    WaitForEarlySyncs();
    if (FinishPart(files.back()) != 1 || WriteIndex(index) != 1) {
        index.Discard();
        Discard();
        return -1;
    }
    for (Part& part : files) {
        if (part.file->SyncFinished() != 1) {
            Failed(part.file->LastErrorNumber());
            index.Discard();
            Discard();
            return -1;
        }
    }
    if (index.SyncFinished() != 1) {
        Failed(index.LastErrorNumber());
        Discard();
        return -1;
    }
    // The numbered files' renames are put on disk together, before the index that lists them.
    for (Part& part : files) {
        if (part.file->Commit(platform::OutputFile::FolderSync::kByCaller) != 1) {
            Failed(part.file->LastErrorNumber());
            index.Discard();
            Discard();
            return -1;
        }
        part.file.reset();
    }
    platform::OutputFile::SyncFolderOf(outputPath);
    if (index.Commit() != 1) {
        Failed(index.LastErrorNumber());
        Discard();
        return -1;
    }
    RemoveLaterNumberedFiles(files.size());
    return 1;
}

void SitemapFileSet::RemoveLaterNumberedFiles(std::size_t after) {
    for (std::size_t number = after + 1;; ++number) {
        const std::string path = MakeNumberedPath(outputPath, number, layout.gzip);
        if (!platform::PathExists(path) || ::unlink(path.c_str()) != 0) {
            break;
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
    policy.reset();
}

void SitemapFileSet::Reset() {
    Discard();
    failed = false;
    openError = platform::OutputFile::OpenError::kNone;
    errorNumber = 0;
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

bool IsSitemapIndexFile(const std::string& path) {
    // gzread reads a file that is not compressed as it is.
    gzFile file = ::gzopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    char start[256];
    const int read = ::gzread(file, start, sizeof start);
    ::gzclose(file);
    if (read <= 0) {
        return false;
    }
    const std::string_view text(start, static_cast<std::size_t>(read));
    const std::string_view element = "<sitemapindex";
    return text.find(element) != std::string_view::npos;
}

}  // namespace sitemap
