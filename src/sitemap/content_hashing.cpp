// Reading and hashing files' contents, and the queue that does it beside the walk.
#include "sitemap/content_hashing.h"

#include <fcntl.h>
#include <unistd.h>
#include <xxhash.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace sitemap {

namespace {

// Files added to a queue whose threads sleep before one of them is woken: each wakes for a batch.
constexpr std::uint64_t kWakeBatch = 16;

// Larger files are read with the system told to read ahead of us.
constexpr std::int64_t kSequentialAdviceSize = 1024 * 1024;

ssize_t ReadSome(int fd, char* to, std::size_t size) {
    ssize_t got = 0;
    do {
        got = ::read(fd, to, size);
    } while (got < 0 && errno == EINTR);
    return got;
}

void Canonical(XXH128_hash_t value, ContentHash& hash) {
    XXH128_canonical_t canonical;
    XXH128_canonicalFromHash(&canonical, value);
    std::memcpy(hash.data(), canonical.digest, hash.size());
}

}  // namespace

// The buffer is left as it comes: only what reads fill takes memory.
ContentHasher::ContentHasher() : buffer(std::make_unique_for_overwrite<char[]>(kReadSize)), state(XXH3_createState()) {}

ContentHasher::~ContentHasher() {
    XXH3_freeState(state);
}

bool ContentHasher::Hash(int fd, std::int64_t listedSize, ContentHash& hash) {
    if (listedSize >= kSequentialAdviceSize) {
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    const ssize_t got = ReadSome(fd, buffer.get(), kReadSize);
    bool ok = got >= 0;
    if (ok && got == listedSize && static_cast<std::size_t>(got) < kReadSize) {
        Canonical(XXH3_128bits(buffer.get(), static_cast<std::size_t>(got)), hash);
    } else if (ok) {
        ok = HashRest(fd, static_cast<std::size_t>(got), hash);
    }
    ::close(fd);
    return ok;
}

// The first `first` bytes are in the buffer; the rest is read until the end.
bool ContentHasher::HashRest(int fd, std::size_t first, ContentHash& hash) {
    if (state == nullptr || XXH3_128bits_reset(state) != XXH_OK) {
        return false;
    }
    for (ssize_t got = static_cast<ssize_t>(first); got != 0; got = ReadSome(fd, buffer.get(), kReadSize)) {
        if (got < 0 || XXH3_128bits_update(state, buffer.get(), static_cast<std::size_t>(got)) != XXH_OK) {
            return false;
        }
    }
    Canonical(XXH3_128bits_digest(state), hash);
    return true;
}

SharedFolder::~SharedFolder() {
    ::close(fd);
}

ContentHashQueue::ContentHashQueue(unsigned threadCount, std::size_t capacity) : ring(capacity) {
    threads.reserve(threadCount);
    try {
        for (unsigned i = 0; i < threadCount; ++i) {
            threads.emplace_back([this] { Work(); });
        }
    } catch (const std::system_error&) {
        // Fewer threads than asked for (none at all, at worst: the caller then hashes every file
        // itself when it takes it back).
    }
}

ContentHashQueue::~ContentHashQueue() {
    {
        const std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    filesAdded.notify_all();
    for (std::thread& thread : threads) {
        thread.join();
    }
}

void ContentHashQueue::HashFile(File& file, ContentHasher& hasher) {
    const int folderFd = file.folder ? file.folder->Fd() : AT_FDCWD;
    const int fd = ::openat(folderFd, file.name.c_str(), O_RDONLY | O_CLOEXEC);
    file.hashed = fd >= 0 && hasher.Hash(fd, file.size, file.hash);
}

void ContentHashQueue::Add(bool done) {
    std::unique_lock<std::mutex> lock(mutex);
    Slot& slot = ring[added % ring.size()];
    slot.state = done ? State::kDone : State::kWaiting;
    if (done && taken == added) {
        ++taken;  // nothing to hash: no thread need look at it
    }
    ++added;
    if (sleeping > 0 && added - taken >= kWakeBatch) {
        WakeThreads(lock);
    }
}

void ContentHashQueue::WakeThreads(std::unique_lock<std::mutex>& lock) {
    lock.unlock();
    filesAdded.notify_all();
    lock.lock();
}

ContentHashQueue::File* ContentHashQueue::Oldest(bool wait, ContentHasher& hasher) {
    std::unique_lock<std::mutex> lock(mutex);
    if (removed == added) {
        return nullptr;
    }
    Slot& slot = ring[removed % ring.size()];
    if (slot.state == State::kDone || !wait) {
        return slot.state == State::kDone ? &slot.file : nullptr;
    }
    if (taken == removed) {
        // No thread has begun it: hashed here rather than waited for, and the threads are woken
        // for the files behind it.
        ++taken;
        slot.state = State::kHashing;
        if (sleeping > 0 && added > taken) {
            filesAdded.notify_all();
        }
        lock.unlock();
        HashFile(slot.file, hasher);
        lock.lock();
        slot.state = State::kDone;
    }
    oldestWaitedFor = true;
    fileDone.wait(lock, [&slot] { return slot.state == State::kDone; });
    oldestWaitedFor = false;
    return &slot.file;
}

void ContentHashQueue::RemoveOldest() {
    Slot& slot = ring[removed % ring.size()];
    slot.file.folder.reset();  // the folder closes with its last file
    const std::lock_guard<std::mutex> lock(mutex);
    ++removed;
    // A file done when added may not have been taken yet: the threads go on after it, never
    // back to its slot, which the next file may fill.
    taken = std::max(taken, removed);
}

// A thread's loop: takes the files in the order they were added, hashes each, and sleeps when
// none waits.
void ContentHashQueue::Work() {
    ContentHasher hasher;
    std::unique_lock<std::mutex> lock(mutex);
    while (true) {
        ++sleeping;
        filesAdded.wait(lock, [this] { return stopping || taken < added; });
        --sleeping;
        if (stopping) {
            return;
        }
        while (!stopping && taken < added) {
            Slot& slot = ring[taken++ % ring.size()];
            if (slot.state != State::kWaiting) {
                continue;
            }
            slot.state = State::kHashing;
            lock.unlock();
            HashFile(slot.file, hasher);
            lock.lock();
            slot.state = State::kDone;
            if (oldestWaitedFor) {
                fileDone.notify_one();
            }
        }
    }
}

}  // namespace sitemap
