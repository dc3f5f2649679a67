// The readers that list folders ahead of the walk, and the hand-over of their listings.
#include "sitemap/folder_read_ahead.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>

namespace sitemap {

FolderReadAhead::FolderReadAhead(unsigned readers, Reading reading) : m_reading(std::move(reading)) {
    // Each held listing keeps its folder open: they may take a quarter of what the process may
    // open, so that the walk's own folders and files always find a descriptor.
    rlimit openFiles{};
    if (::getrlimit(RLIMIT_NOFILE, &openFiles) == 0 && openFiles.rlim_cur != RLIM_INFINITY) {
        m_maxHeldListings = std::min<std::size_t>(kMaxHeldListings, openFiles.rlim_cur / 4);
    }
    if (m_maxHeldListings < kMaxFoldersToClose) {
        return;  // too few to be worth a reader: the walk reads every folder itself
    }
    try {
        for (unsigned i = 0; i < readers; ++i) {
            m_readers.emplace_back([this] { Read(); });
        }
    } catch (const std::system_error&) {
        // Fewer readers, or none: the walk reads what nobody read for it.
    }
}

FolderReadAhead::~FolderReadAhead() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_workOrStop.notify_all();
    for (std::thread& reader : m_readers) {
        reader.join();
    }
    for (const int descriptor : m_toClose) {
        ::close(descriptor);
    }
}

// A hand-edited profile may hold any number: more threads than that only wait for each other.
unsigned FolderReadAhead::ThreadsForJobs(int jobs) {
    constexpr int kMostThreads = 256;
    if (jobs > 0) {
        return static_cast<unsigned>(std::min(jobs, kMostThreads));
    }
    const unsigned cores = std::clamp(std::thread::hardware_concurrency(), 1u, static_cast<unsigned>(kMostThreads));
    return jobs < 0 ? std::min(cores, 2u) : cores;
}

template <typename Listing>
void FolderReadAhead::AddSubfolders(Node& node, const Listing& listing) const {
    std::size_t count = 0;
    listing.ForEachSubfolder([&](std::size_t, const char*) { ++count; });
    node.subfolders.reserve(count);  // filled before any reader sees it, and never grown after
    listing.ForEachSubfolder([&](std::size_t position, const char* name) {
        if (!m_reading.skipsFolder || !m_reading.skipsFolder(name)) {
            Node& subfolder = node.subfolders.emplace_back();
            subfolder.position = position;
            subfolder.name = name;
        }
    });
    if (m_reading.sorted) {
        std::sort(node.subfolders.begin(), node.subfolders.end(),
                  [](const Node& a, const Node& b) { return std::strcmp(a.name, b.name) < 0; });
    }
    node.subfoldersKnown = true;
}

void FolderReadAhead::Enter(platform::FileFind& folder) {
    folder.ReadWholeFolder();
    Entered entered;
    entered.search = &folder;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        entered.node = std::exchange(m_taken, nullptr);
    }
    if (entered.node == nullptr) {
        entered.owned = std::make_unique<Node>();
        entered.owned->state = State::kTaken;
        entered.node = entered.owned.get();
    }
    // Taken, the folder is the walk's alone: no reader looks into it before it is entered.
    Node& node = *entered.node;
    node.descriptor = folder.Descriptor();
    if (!node.subfoldersKnown && !m_readers.empty()) {
        AddSubfolders(node, folder);
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    const bool work = std::any_of(node.subfolders.begin(), node.subfolders.end(),
                                  [](const Node& subfolder) { return subfolder.state == State::kWaiting; });
    m_entered.push_back(std::move(entered));
    if (work && m_idleReaders > 0) {
        m_workOrStop.notify_all();
    }
}

void FolderReadAhead::Leave(platform::FileFind& folder) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_entered.empty() || m_entered.back().search != &folder) {
        return;
    }
    // Closing a folder takes the system about as long as a small part of reading one: a reader,
    // rather than the walk, does it, unless so many wait that they would crowd the process's
    // descriptors (the search closes the folder itself then).
    if (!m_readers.empty() && m_toClose.size() < kMaxFoldersToClose) {
        const int descriptor = folder.ReleaseFolder();
        if (descriptor >= 0) {
            m_toClose.push_back(descriptor);
        }
        if (m_idleReaders > 0) {
            m_workOrStop.notify_one();
        }
    }
    Entered left = std::move(m_entered.back());
    m_entered.pop_back();  // no reader starts below it any more
    Node& node = *left.node;
    std::vector<std::pair<std::size_t, PageHead>>().swap(node.pageHeads);
    // A read still running below writes into the tree when it ends: that part is kept until then,
    // rather than the walk waiting for a reader the system may not be running just now.
    if (IsBeingRead(node)) {
        m_buried.push_back({std::move(left.owned), std::move(node.subfolders)});
    } else {
        for (Node& subfolder : node.subfolders) {
            Drop(subfolder);
        }
    }
    node.subfolders.clear();
    FreeBuried();
    WakeReadersIfRoom();
}

void FolderReadAhead::FreeBuried() {
    for (auto buried = m_buried.begin(); buried != m_buried.end();) {
        const bool inUse = std::any_of(m_inFlight.begin(), m_inFlight.end(), [&](const auto& read) {
            return read.first == buried->owned.get() || Holds(buried->subfolders, read.first) ||
                   Holds(buried->subfolders, read.second);
        });
        if (inUse) {
            ++buried;
            continue;
        }
        for (Node& subfolder : buried->subfolders) {
            Drop(subfolder);
        }
        buried = m_buried.erase(buried);
    }
}

bool FolderReadAhead::Holds(const std::vector<Node>& nodes, const Node* node) {
    if (!nodes.empty() && node >= nodes.data() && node < nodes.data() + nodes.size()) {
        return true;
    }
    return std::any_of(nodes.begin(), nodes.end(), [&](const Node& each) { return Holds(each.subfolders, node); });
}

bool FolderReadAhead::FindSubfolder(platform::FileFind& search, const platform::FileFind& parent) {
    platform::FolderListing listing;
    bool read = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_taken = nullptr;
        if (!m_entered.empty() && m_entered.back().search == &parent) {
            Node& folder = *m_entered.back().node;
            // The walk has passed these by: what was read of them is of no more use.
            while (folder.nextToTake < folder.subfolders.size() &&
                   OrderAgainstCurrent(folder.subfolders[folder.nextToTake], parent) < 0) {
                Node& passed = folder.subfolders[folder.nextToTake++];
                if (passed.state != State::kReading && !IsBeingRead(passed)) {
                    Drop(passed);
                }
            }
            if (folder.nextToTake < folder.subfolders.size() &&
                OrderAgainstCurrent(folder.subfolders[folder.nextToTake], parent) == 0) {
                Node& subfolder = folder.subfolders[folder.nextToTake++];
                // One being read is read again here: the reader's copy is dropped when it ends. So
                // is one the reader could not open: the walk's own attempt decides, as it would
                // without readers.
                if (subfolder.state == State::kRead) {
                    listing = std::move(subfolder.listing);
                    --m_heldListings;
                    m_heldBytes -= listing.MemoryHeld() + PageHeadsSize(subfolder);
                    read = listing.IsOpen();
                }
                subfolder.state = State::kTaken;
                m_taken = &subfolder;
                WakeReadersIfRoom();
            }
        }
    }
    const bool found = read ? search.FindSubfolder(parent, std::move(listing)) : search.FindSubfolder(parent);
    if (!found) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_taken = nullptr;
    }
    return found;
}

// Below zero when the walk has passed `subfolder` in its parent, zero when it is the walk's current
// entry, above zero when the walk has yet to reach it.
int FolderReadAhead::OrderAgainstCurrent(const Node& subfolder, const platform::FileFind& parent) const {
    if (m_reading.sorted) {
        return std::strcmp(subfolder.name, parent.GetFileName().data());
    }
    const std::size_t position = parent.CurrentPosition();
    return subfolder.position < position ? -1 : (subfolder.position == position ? 0 : 1);
}

// The heads of the pages of a folder just read, on a reader's thread: the files are marked, and
// the heads that say something kept beside the listing.
void FolderReadAhead::ReadPageHeads(Node& read) const {
    read.listing.MarkFiles([&](int folderFd, const char* name, std::size_t position) {
        PageHead head;
        if (!m_reading.readsPageHead(folderFd, name, head)) {
            return false;
        }
        if (!head.SaysNothing()) {
            read.pageHeads.emplace_back(position, std::move(head));
        }
        return true;
    });
}

std::size_t FolderReadAhead::PageHeadsSize(const Node& node) {
    std::size_t size = node.pageHeads.capacity() * sizeof(node.pageHeads[0]);
    for (const auto& [position, head] : node.pageHeads) {
        size += head.Size() - sizeof(PageHead);
    }
    return size;
}

const PageHead* FolderReadAhead::PageHeadOf(const platform::FileFind& folder, std::size_t position) {
    static const PageHead kSaysNothing;
    const std::lock_guard<std::mutex> lock(m_mutex);  // the walk's own node, but Entered is shared
    if (m_entered.empty() || m_entered.back().search != &folder) {
        return nullptr;
    }
    const auto& heads = m_entered.back().node->pageHeads;
    const auto found = std::lower_bound(heads.begin(), heads.end(), position,
                                        [](const auto& head, std::size_t at) { return head.first < at; });
    return found != heads.end() && found->first == position ? &found->second : &kSaysNothing;
}

// Wakes idle readers only once half the window is free, so that they read in batches rather
// than one folder per wake-up.
void FolderReadAhead::WakeReadersIfRoom() {
    if (m_idleReaders > 0 && m_heldListings <= m_maxHeldListings / 2 && m_heldBytes <= kMaxHeldBytes / 2) {
        m_workOrStop.notify_all();
    }
}

void FolderReadAhead::Drop(Node& node) {
    for (Node& subfolder : node.subfolders) {
        Drop(subfolder);
    }
    node.subfolders.clear();
    if (node.state == State::kRead) {
        --m_heldListings;
        m_heldBytes -= node.listing.MemoryHeld() + PageHeadsSize(node);
        node.listing = platform::FolderListing();
        node.pageHeads.clear();
    }
    node.state = State::kGone;
}

bool FolderReadAhead::IsBeingRead(const Node& node) {
    return node.reading > 0 || std::any_of(node.subfolders.begin(), node.subfolders.end(), IsBeingRead);
}

bool FolderReadAhead::HasRoom() const {
    return m_heldListings < m_maxHeldListings && m_heldBytes < kMaxHeldBytes;
}

// The first folder not yet read below `node` (itself included), in the order of the walk, after
// `skip` others not yet read. The subfolders already settled are not looked at again, so a
// search costs about the depth.
FolderReadAhead::Node* FolderReadAhead::FirstWaiting(Node& node, Node*& parent, std::size_t& skip) {
    if (node.state == State::kWaiting) {
        if (skip == 0) {
            return &node;
        }
        --skip;
        return nullptr;
    }
    if (node.state != State::kRead) {
        return nullptr;
    }
    return FirstWaitingBelow(node, node.settled, parent, skip);
}

FolderReadAhead::Node* FolderReadAhead::FirstWaitingBelow(Node& node, std::size_t from, Node*& parent,
                                                          std::size_t& skip) {
    for (std::size_t index = std::max(from, node.settled); index < node.subfolders.size(); ++index) {
        Node& subfolder = node.subfolders[index];
        if (Node* found = FirstWaiting(subfolder, parent, skip)) {
            if (found == &subfolder) {
                parent = &node;
            }
            return found;
        }
        if (index == node.settled && IsSettled(subfolder)) {
            ++node.settled;
        }
    }
    return nullptr;
}

// Nothing is left to read in it or below it.
bool FolderReadAhead::IsSettled(const Node& node) {
    return node.state == State::kTaken || node.state == State::kGone ||
           (node.state == State::kRead && node.settled == node.subfolders.size());
}

// Where the walk goes next: below the folder it entered last, then below those around it. The
// very next folders are left to the walk, which reads them itself when it has caught up with
// the readers, rather than wait for a reader that has just started on them.
FolderReadAhead::Node* FolderReadAhead::NextToRead(Node*& parent) {
    std::size_t skip = kLeftToTheWalk;
    for (auto entered = m_entered.rbegin(); entered != m_entered.rend(); ++entered) {
        if (Node* found = FirstWaitingBelow(*entered->node, entered->node->nextToTake, parent, skip)) {
            return found;
        }
    }
    return nullptr;
}

void FolderReadAhead::Read() {
    std::unique_lock<std::mutex> lock(m_mutex);
    std::vector<int> closing;
    while (!m_stopping) {
        if (!m_toClose.empty()) {
            closing.swap(m_toClose);
            lock.unlock();
            for (const int descriptor : closing) {
                ::close(descriptor);
            }
            closing.clear();
            lock.lock();
            continue;
        }
        Node* parent = nullptr;
        Node* next = HasRoom() ? NextToRead(parent) : nullptr;
        if (next == nullptr) {
            ++m_idleReaders;
            m_workOrStop.wait(lock);
            --m_idleReaders;
            continue;
        }
        next->state = State::kReading;
        ++parent->reading;
        m_inFlight.emplace_back(parent, next);
        ++m_heldListings;  // counted now, so that the readers together stay within the window
        const int descriptor = parent->descriptor;
        // A copy: the walk may take the parent's listing over, and close it, while this runs.
        const std::string name = next->name;
        lock.unlock();

        Node read;
        read.listing.Read(descriptor, name.c_str(), m_reading.fileTimes);
        if (m_reading.readsPageHead && read.listing.IsOpen()) {
            ReadPageHeads(read);
        }
        AddSubfolders(read, read.listing);

        lock.lock();
        m_inFlight.erase(std::find(m_inFlight.begin(), m_inFlight.end(), std::make_pair(parent, next)));
        --parent->reading;
        if (next->state != State::kReading) {
            // The walk read it itself meanwhile, or has left it behind.
            --m_heldListings;
            continue;
        }
        next->listing = std::move(read.listing);
        next->descriptor = next->listing.Descriptor();
        next->subfolders = std::move(read.subfolders);
        next->pageHeads = std::move(read.pageHeads);
        next->subfoldersKnown = true;
        next->state = State::kRead;
        m_heldBytes += next->listing.MemoryHeld() + PageHeadsSize(*next);
        if (m_idleReaders > 0 && !next->subfolders.empty()) {
            m_workOrStop.notify_all();
        }
    }
}

}  // namespace sitemap
