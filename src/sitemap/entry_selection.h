// The selection step and the location step of a walk: which entries the options leave out, and
// under which address an index page is listed. A run and its explanation both go through here.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "sitemap/robots_rules.h"
#include "sitemap/selection_options.h"

namespace sitemap {

// Told of every entry a walk meets: the decision about it and its location (for an index page
// listed under its folder's address, that address).
using DecisionObserver = std::function<void(const Decision& decision, std::string_view location)>;

class EntrySelection {
public:
    // Takes a run's options. With robots.txt honoured, the file at the local folder's root is
    // read here, once per run. `websiteAddress` tells a duplicate from a page canonical elsewhere.
    void Prepare(const SelectionOptions& options, const std::string& rootFolder, std::string_view websiteAddress);

    const SelectionOptions& Options() const { return options; }

    // What pages are read for beyond their directives (alternates and images from the options,
    // the date as the caller asks): every HTML page a decision looks at is then read, once, and
    // what it declares is kept until the next decision (PageFacts). Set after Prepare.
    void SetPageDates(bool on);
    // Off while the caller decides about another page on the way (an alternate's): that page is
    // read only as the options need for its decision, and the facts kept are left as they are.
    // Off, a decision leaves pages unread: what their heads say does not count (see
    // SitemapGenerator::ListedAddressOfFile for why).
    void SetKeepsPageFacts(bool on) { keepsPageFacts = on; }
    void SetReadsPages(bool on) { readsPages = on; }
    // What a reader beside the walk may read before a decision: the head of the page `name` of the
    // open folder `folderFd` (ReadPageHeadAt), which its folder's listing says is a regular file,
    // when DecideFile would read that page for its head alone. False when it would not, or when the page cannot be
    // read. Only reads what Prepare and SetPageDates set: safe on other threads.
    bool ReadPageHeadAhead(int folderFd, const char* name, PageHead& head) const;
    // For the next DecideFile only: the head of its page, read ahead (ReadPageHeadAhead), which is
    // not read again. Null: the page is read as usual.
    void SetNextPageHead(const PageHead* head) { nextPageHead = head; }
    // What the page of the last decision declared, when it was read for it; else null.
    const PageDirectives* PageFacts() const { return pageFactsRead ? &pageFacts : nullptr; }

    // True when an option decides about files, so that each file needs a look of its own.
    bool DecidesFiles() const { return decidesFiles; }

    // How robots.txt was read: 1 read, 0 not asked for or no such file, -1 it exists but could
    // not be read. Then no rule of it applies: a crawler that cannot fetch the file (a web server
    // that cannot read it answers 403) treats the whole site as allowed, and so does the run.
    int RobotsTxtState() const { return robotsTxtState; }

    // 1 when a folder of this name is left out (and not walked) as hidden; else 0.
    int IsHiddenFolder(std::string_view name) const { return options.skipHidden ? IsHiddenName(name) : 0; }

    // Where a file is listed: at its own address, at its folder's (an index page), or at its own
    // without its extension.
    enum class ListedAs { kFile, kFolder, kWithoutExtension };

    // A file the exclusion rules let through. `location` holds the file's own address and comes
    // back as the address it is listed under (unchanged when the file is left out), which
    // `listedAs` tells; `folderFd` is the open folder that holds it, the page is read relative to
    // it, whose name below the local folder is `folderName` ("" for the local folder itself);
    // `folderListed` tells that the file's folder has an entry of its own at its folder
    // address (the root's, or every folder's when folders are listed as their index pages), which
    // an index page there does not repeat.
    Decision DecideFile(int folderFd, std::string_view name, std::string_view folderName, bool folderListed,
                        std::string& location, ListedAs& listedAs) const;

    // An entry without a file to read (the root, a folder): only robots.txt decides.
    Decision DecideLocation(std::string_view location) const;

    // The name of the page a web server answers a folder's address with: the first of the index
    // names in use that is a file in `folder` (relative to the open folder `dirFd`; empty for that
    // folder itself), or `last`, when that is reached first, since the caller knows it is there.
    // Null when there is none. The index names count whether or not index pages are listed as
    // their folders: a server serves them all the same.
    const std::string* IndexPageIn(int dirFd, std::string_view folder, std::string_view last = {}) const;

    // A folder listed at the address its index page stands for: what the page says about itself
    // (noindex, a redirect, a canonical address elsewhere) decides, as it would for the page.
    // `page`: the page's path relative to the open folder `dirFd`; `folderLocation` ends in "/".
    Decision DecideFolderPage(int dirFd, const std::string& page, std::string_view folderLocation) const;

private:
    // The address a file is listed under while it is decided: `location` and `listedAs` are the
    // caller's; the file's own address is kept to go back to.
    class Placement {
    public:
        Placement(std::string_view name, std::string& location, ListedAs& listedAs);
        void ListAt(ListedAs as);
        Decision Out(const Decision& decision);  // left out: back at its own address
        const std::string& Location() const { return location; }
        const std::string& PageLocation() const { return pageLocation; }
        ListedAs As() const { return listedAs; }

    private:
        std::string_view name;
        const std::string pageLocation;
        std::string& location;
        ListedAs& listedAs;
    };

    Decision DecideName(int folderFd, std::string_view name, std::string_view folderName, bool servesFolder) const;
    Decision DecideAddress(int folderFd, std::string_view name, bool servesFolder, bool folderListed,
                           Placement& placement, const PageHead* head) const;
    ListedAs ListingFor(int folderFd, std::string_view name, SamePage canonicalNamesPage) const;
    Decision DecidePage(int folderFd, const char* name, std::string_view pageLocation, bool isIndexPage,
                        SamePage* canonicalNamesPage = nullptr, const PageHead* head = nullptr) const;
    bool StemIsTaken(int folderFd, std::string_view name, std::size_t extension) const;
    bool ReadsPage(std::string_view name) const;
    SelectionOptions options;
    PageReading reading;  // what a page is read for beyond its directives
    bool keepsPageFacts = true;
    bool readsPages = true;
    mutable const PageHead* nextPageHead = nullptr;
    mutable PageDirectives pageFacts;
    mutable bool pageFactsRead = false;
    std::string websiteAddress;
    bool decidesFiles = false;
    std::vector<std::string> indexNames;
    std::vector<std::string> pageTypes;
    RobotsRules robots;
    int robotsTxtState = 0;
};

}  // namespace sitemap
