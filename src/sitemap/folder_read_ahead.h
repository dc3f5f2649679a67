// Reading folders ahead of the walk on other threads, so that the walk finds them read.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/file_find.h"
#include "sitemap/page_directives.h"

namespace sitemap {

// The walk stays one thread that takes every decision and writes every entry in its order; the
// readers only open and list folders ahead of it, in the order the walk enters them: the
// subfolders of the folder it is in, each with its own subfolders before the next one, then
// those of the folders around it. Only complete listings are handed over, each the same records
// a search of its own would have read, so the sitemap is the same bytes as with one thread. A
// subfolder the walk does not enter (excluded, say) costs what was read of it, dropped as soon
// as the walk passes it. What is read and not yet taken is bounded (kMaxHeldListings folders
// kept open, kMaxHeldBytes of listings), so memory does not grow with the tree; so are the
// folders the walk has left that wait for a reader to close them (kMaxFoldersToClose).
class FolderReadAhead {
public:
    static constexpr std::size_t kMaxHeldListings = 128;  // fewer where the process may open few files
    static constexpr std::size_t kMaxHeldBytes = 8 * 1024 * 1024;
    static constexpr std::size_t kLeftToTheWalk = 1;
    static constexpr std::size_t kMaxFoldersToClose = 16;

    // True for a subfolder name that the walk never enters, whatever folder holds it: it is not
    // read ahead. Asked on the readers' threads.
    using SkipsFolder = std::function<bool(std::string_view name)>;

    // Reads the head of a regular file of a folder a reader has listed (open as `folderFd`) when
    // the walk would read it for its head: true when it did, with what it says in `head`. Asked on
    // the readers' threads; the walk finds the file marked (FileFind::IsMarked) and its head with
    // PageHeadOf.
    using ReadsPageHead = std::function<bool(int folderFd, const char* name, PageHead& head)>;

    // What the readers do beside listing the folders.
    struct Reading {
        SkipsFolder skipsFolder;  // null: every subfolder is read ahead
        // Look up the time and size of every regular file listed (see FolderListing::Read), the
        // run's costliest step where entries carry their files' times: the walk then finds them
        // with the names.
        bool fileTimes = false;
        // The walk meets each folder's entries in byte order of their names (FileFind::SetSorted),
        // so its subfolders are read ahead in that order.
        bool sorted = false;
        ReadsPageHead readsPageHead;  // null: no page is read ahead
    };

    // Starts `readers` threads (none when 0, or when the system refuses them: the walk then
    // reads every folder itself).
    FolderReadAhead(unsigned readers, Reading reading);
    FolderReadAhead(const FolderReadAhead&) = delete;
    FolderReadAhead& operator=(const FolderReadAhead&) = delete;
    ~FolderReadAhead();

    // The walk starts on the entries of `folder`: all of it is read into memory now (when no
    // reader did), and its subfolders come next for the readers.
    void Enter(platform::FileFind& folder);

    // The walk is done with `folder` (the one entered last): what was read below it and not
    // taken is dropped, and a reader closes the folder, which the search no longer holds.
    void Leave(platform::FileFind& folder);

    // Starts `search` on the current entry of `parent` (the folder entered last), from its
    // listing read ahead when there is one; otherwise as FindSubfolder does.
    bool FindSubfolder(platform::FileFind& search, const platform::FileFind& parent);

    // The head of the page at `position` (FileFind::CurrentPosition) in `folder`, the folder entered
    // last, for a page marked there (FileFind::IsMarked): read ahead by a reader, and valid until
    // the walk leaves the folder. Null when `folder` is not the folder entered last.
    const PageHead* PageHeadOf(const platform::FileFind& folder, std::size_t position);

    // The number of threads a run uses for `jobs` as the user gives it: 0 means one per core; a
    // negative number (the default) two where the machine has two cores or more, else one: the
    // walk takes the listings on one thread, and one reader beside it keeps it busy; at most 256.
    // The walk is one of them.
    static unsigned ThreadsForJobs(int jobs);

    // Enter on construction, Leave on destruction; nothing without a read-ahead.
    class Scope {
    public:
        Scope(FolderReadAhead* readAhead, platform::FileFind& folder) : m_readAhead(readAhead), m_folder(folder) {
            if (m_readAhead != nullptr) {
                m_readAhead->Enter(m_folder);
            }
        }
        ~Scope() {
            if (m_readAhead != nullptr) {
                m_readAhead->Leave(m_folder);
            }
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        FolderReadAhead* m_readAhead;
        platform::FileFind& m_folder;
    };

private:
    enum class State { kWaiting, kReading, kRead, kTaken, kGone };

    // A folder of the tree as far as it is known: one the walk is in, or one below it.
    struct Node {
        std::size_t position = 0;    // of its record in the parent's listing
        const char* name = nullptr;  // in the parent's listing
        State state = State::kWaiting;
        platform::FolderListing listing;  // while read and not taken
        int descriptor = -1;              // the open folder, to open its subfolders in
        std::vector<Node> subfolders;     // known once it is read; never resized after
        // The heads of its pages that say something, by their position, read ahead with it.
        std::vector<std::pair<std::size_t, PageHead>> pageHeads;
        bool subfoldersKnown = false;
        std::size_t nextToTake = 0;  // the walk's place among them
        std::size_t reading = 0;     // subfolders being read right now
        std::size_t settled = 0;     // the subfolders before it have nothing left to read below
    };
    struct Entered {
        const platform::FileFind* search = nullptr;
        Node* node = nullptr;
        std::unique_ptr<Node> owned;  // a folder not met as a subfolder (the local folder, a link)
    };

    void Read();
    bool HasRoom() const;
    Node* NextToRead(Node*& parent);
    static Node* FirstWaiting(Node& node, Node*& parent, std::size_t& skip);
    static Node* FirstWaitingBelow(Node& node, std::size_t from, Node*& parent, std::size_t& skip);
    static bool IsSettled(const Node& node);
    static bool IsBeingRead(const Node& node);
    void Drop(Node& node);
    void FreeBuried();
    static bool Holds(const std::vector<Node>& nodes, const Node* node);
    void WakeReadersIfRoom();
    void ReadPageHeads(Node& read) const;
    static std::size_t PageHeadsSize(const Node& node);
    int OrderAgainstCurrent(const Node& subfolder, const platform::FileFind& parent) const;
    template <typename Listing>
    void AddSubfolders(Node& node, const Listing& listing) const;

    std::mutex m_mutex;
    std::condition_variable m_workOrStop;  // idle readers wait here
    std::vector<Entered> m_entered;        // the walk's open folders, the last entered last
    Node* m_taken = nullptr;               // the subfolder FindSubfolder handed to the walk last
    std::size_t m_heldListings = 0;
    std::size_t m_heldBytes = 0;
    std::size_t m_idleReaders = 0;
    // The folders being read, each with the folder it is read in: what a reader will write to.
    std::vector<std::pair<Node*, Node*>> m_inFlight;
    // What the walk has left while a reader was still at work below it.
    struct Buried {
        std::unique_ptr<Node> owned;
        std::vector<Node> subfolders;
    };
    std::vector<Buried> m_buried;
    std::vector<int> m_toClose;  // folders the walk has left, closed by a reader between reads
    bool m_stopping = false;
    Reading m_reading;
    std::size_t m_maxHeldListings = kMaxHeldListings;
    std::vector<std::thread> m_readers;
};

}  // namespace sitemap
