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
    const std::uint64_t number = added.load();
    ring[number % ring.size()].state = done ? State::kDone : State::kWaiting;
    added = number + 1;
    if (sleeping.load() > 0 && number + 1 - taken.load() >= kWakeBatch) {
        WakeThreads();
    }
}

// A thread that decided to sleep holds the lock until it waits: once the lock is had here, the
// notice reaches it.
void ContentHashQueue::WakeThreads() {
    { const std::lock_guard<std::mutex> lock(mutex); }
    filesAdded.notify_all();
}

ContentHashQueue::File* ContentHashQueue::Oldest(bool wait, ContentHasher& hasher) {
    const std::uint64_t number = removed.load();
    if (number == added.load()) {
        return nullptr;
    }
    Slot& slot = ring[number % ring.size()];
    if (slot.state.load() == State::kDone || !wait) {
        return slot.state.load() == State::kDone ? &slot.file : nullptr;
    }
    State expected = State::kWaiting;
    if (slot.state.compare_exchange_strong(expected, State::kHashing)) {
        // No thread has begun it: hashed here rather than waited for, and the threads are woken
        // for the files behind it.
        if (sleeping.load() > 0 && added.load() > taken.load()) {
            WakeThreads();
        }
        HashFile(slot.file, hasher);
        slot.state = State::kDone;
        return &slot.file;
    }
    // A thread hashes it: the caller hashes files behind it meanwhile rather than wait idle.
    while (slot.state.load() != State::kDone && HashNewestWaiting(hasher)) {
    }
    std::unique_lock<std::mutex> lock(mutex);
    oldestWaitedFor = true;
    fileDone.wait(lock, [&slot] { return slot.state.load() == State::kDone; });
    oldestWaitedFor = false;
    return &slot.file;
}

void ContentHashQueue::RemoveOldest() {
    const std::uint64_t number = removed.load();
    ring[number % ring.size()].file.folder.reset();  // the folder closes with its last file
    removed = number + 1;
    // The threads go on after it, never back to its slot, which the next file may fill.
    std::uint64_t next = taken.load();
    while (next < number + 1 && !taken.compare_exchange_weak(next, number + 1)) {
    }
}

// Hashes the file of the slot when it still waits: false when another has taken it.
bool ContentHashQueue::HashSlot(Slot& slot, ContentHasher& hasher) {
    State expected = State::kWaiting;
    if (!slot.state.compare_exchange_strong(expected, State::kHashing)) {
        return false;
    }
    HashFile(slot.file, hasher);
    slot.state = State::kDone;
    // The waiter sets the flag before it looks at the state, and this looked at the flag after
    // setting the state: one of the two sees the other.
    if (oldestWaitedFor.load()) {
        const std::lock_guard<std::mutex> lock(mutex);
        fileDone.notify_one();
    }
    return true;
}

// Hashes the newest file that still waits, the furthest from where the threads take theirs: false
// when none waits.
bool ContentHashQueue::HashNewestWaiting(ContentHasher& hasher) {
    const std::uint64_t first = std::max(taken.load(), removed.load() + 1);
    for (std::uint64_t number = added.load(); number > first; --number) {
        if (HashSlot(ring[(number - 1) % ring.size()], hasher)) {
            return true;
        }
    }
    return false;
}

// A thread's loop: takes the files in the order they were added, hashes each that still waits,
// and sleeps when none is left to take.
void ContentHashQueue::Work() {
    ContentHasher hasher;
    while (!stopping.load()) {
        std::uint64_t number = taken.load();
        if (number < added.load()) {
            if (taken.compare_exchange_weak(number, number + 1)) {
                HashSlot(ring[number % ring.size()], hasher);
            }
            continue;
        }
        std::unique_lock<std::mutex> lock(mutex);
        ++sleeping;
        filesAdded.wait(lock, [this] { return stopping.load() || taken.load() < added.load(); });
        --sleeping;
    }
}

}  // namespace sitemap
