// Hashing files' contents (XXH3-128), on the calling thread or on threads beside it.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct XXH3_state_s;

namespace sitemap {

// A content's hash: XXH3-128 in its canonical form (the high half first, big-endian).
using ContentHash = std::array<char, 16>;

// Reads files to their end and hashes them, with a read buffer and a hash state kept from file to
// file. One per thread.
class ContentHasher {
public:
    ContentHasher();
    ~ContentHasher();
    ContentHasher(const ContentHasher&) = delete;
    ContentHasher& operator=(const ContentHasher&) = delete;

    // Hashes the content of the open file `fd` and closes it; false when it could not be read.
    // `listedSize` is the size the file was listed with: a read that stops short of the buffer at
    // that size has reached the end, so a small file takes one read.
    bool Hash(int fd, std::int64_t listedSize, ContentHash& hash);

    // Each read asks for this much.
    static constexpr std::size_t kReadSize = 256 * 1024;

private:
    bool HashRest(int fd, std::size_t first, ContentHash& hash);

    std::unique_ptr<char[]> buffer;
    XXH3_state_s* state = nullptr;
};

// An open folder that files waiting to be hashed are opened from; closed with the last of them.
class SharedFolder {
public:
    explicit SharedFolder(int fd) : fd(fd) {}
    ~SharedFolder();
    SharedFolder(const SharedFolder&) = delete;
    SharedFolder& operator=(const SharedFolder&) = delete;

    int Fd() const { return fd; }

private:
    int fd;
};

// Files waiting for their content's hash: hashed on threads beside the one that adds them, and
// taken back by that thread in the order it added them. At most `capacity` files wait, so memory
// and open folders stay bounded however many files a run adds. The threads sleep while nothing
// waits and are woken a batch of files at a time. Adding a file and taking back one that is done
// take no lock: the one thread that adds and the threads that hash meet on each file's state, so
// neither waits for the other while there is work for both.
class ContentHashQueue {
public:
    struct File {
        std::string path;                            // the record's key
        std::string name;                            // what is opened, relative to `folder`
        std::shared_ptr<const SharedFolder> folder;  // null: `name` is a path
        std::int64_t size = 0;
        std::int64_t mtime = 0;
        std::int64_t date = 0;
        ContentHash hash{};
        bool hashed = false;      // once done: the content was read; false: it could not be
        bool readBeside = false;  // its content is read by the queue, not by the one who added it
    };

    ContentHashQueue(unsigned threads, std::size_t capacity);
    ~ContentHashQueue();  // the files still waiting are dropped; a file being hashed is finished first
    ContentHashQueue(const ContentHashQueue&) = delete;
    ContentHashQueue& operator=(const ContentHashQueue&) = delete;

    bool Full() const { return added.load() - removed.load() == ring.size(); }

    // The place of the next file, to be filled and then added (only when not Full).
    File& Next() { return ring[added.load() % ring.size()].file; }
    // Adds the file filled in at Next(); `hashed`: the caller has its hash already (or knows it
    // unreadable), so it only waits for its turn.
    void Add(bool done);

    // The file added first of those still here, once its hash is known: with `wait`, the caller
    // hashes it itself when no thread has begun it, or waits for the thread that has. Null when
    // no file is here, or without `wait` when its hash is not known yet.
    File* Oldest(bool wait, ContentHasher& hasher);
    void RemoveOldest();

    // The hash of a file, from its folder and name.
    static void HashFile(File& file, ContentHasher& hasher);

private:
    enum class State : unsigned char { kWaiting, kHashing, kDone };
    struct Slot {
        File file;  // written by the adder while the slot is free, then by who moves it to kHashing
        std::atomic<State> state = State::kDone;
    };

    void Work();
    bool HashSlot(Slot& slot, ContentHasher& hasher);
    bool HashNewestWaiting(ContentHasher& hasher);
    void WakeThreads();

    std::vector<Slot> ring;
    // Counts of files since the start: added, taken (looked at by a thread, which hashes the file
    // when it still waits), and removed. A file's slot is its number modulo the capacity.
    // Each on a cache line of its own: one thread writes `added` and `removed`, the others `taken`.
    alignas(64) std::atomic<std::uint64_t> added = 0;
    alignas(64) std::atomic<std::uint64_t> taken = 0;
    alignas(64) std::atomic<std::uint64_t> removed = 0;
    alignas(64) std::atomic<unsigned> sleeping = 0;  // threads waiting for files
    std::atomic<bool> oldestWaitedFor = false;
    std::atomic<bool> stopping = false;
    std::mutex mutex;  // for sleeping and waking only
    std::condition_variable filesAdded;
    std::condition_variable fileDone;
    std::vector<std::thread> threads;
};

}  // namespace sitemap
