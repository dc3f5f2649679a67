// The selection step and the location step: the options applied to one entry at a time.
#include "sitemap/entry_selection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <utility>

#include "sitemap/page_directives.h"
#include "sitemap/url_text.h"

namespace sitemap {

namespace {

const PageReading kReadingNothingMore;  // a page read for its directives alone

// The first bytes of a file in an open folder ("" when it cannot be read): only regular files.
std::string ReadFileStart(int folderFd, const std::string& name, std::size_t bytes) {
    int fd;
    do {
        fd = ::openat(folderFd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return {};
    }
    std::string start;
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        start.resize(bytes);
        ssize_t got;
        do {
            got = ::read(fd, start.data(), bytes);
        } while (got < 0 && errno == EINTR);
        start.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    }
    ::close(fd);
    return start;
}

}  // namespace

void EntrySelection::Prepare(const SelectionOptions& newOptions, const std::string& rootFolder,
                             std::string_view newWebsiteAddress) {
    options = newOptions;
    websiteAddress = newWebsiteAddress;
    reading = PageReading();
    reading.alternates = options.alternates;
    reading.images = options.images;
    decidesFiles = options.indexAsFolder || options.pagesOnly || options.skipHidden || options.honourRobots ||
                   options.skipNoindex || options.skipErrorPages || options.cleanUrls || reading.Any();
    pageFactsRead = false;
    indexNames = ParseNameList(options.indexNames);
    pageTypes = options.pagesOnly ? ParseNameList(options.pageTypes) : std::vector<std::string>();
    robots = RobotsRules();
    robotsTxtState = options.honourRobots && !rootFolder.empty() ? robots.Load(rootFolder + "robots.txt") : 0;
}

// Of two index pages in one folder the web server serves the one named first in its list for
// the folder's address; the other is only reachable under its own name.
const std::string* EntrySelection::IndexPageIn(int dirFd, std::string_view folder, std::string_view last) const {
    std::string path(folder);
    if (!path.empty()) {
        path.push_back('/');
    }
    const std::size_t nameStart = path.size();
    for (const std::string& index : indexNames) {
        if (index == last) {
            return &index;
        }
        path.replace(nameStart, std::string::npos, index);
        struct stat status {};
        if (::fstatat(dirFd, path.c_str(), &status, 0) == 0 && S_ISREG(status.st_mode)) {
            return &index;
        }
    }
    return nullptr;
}

void EntrySelection::SetPageDates(bool on) {
    reading.date = on;
    decidesFiles = decidesFiles || on;
}

// A page is read when its directives decide or when it is asked what it declares.
bool EntrySelection::ReadsPage(std::string_view name) const {
    return readsPages && (options.skipNoindex || (keepsPageFacts && reading.Any())) && IsHtmlName(name);
}

bool EntrySelection::ReadPageHeadAhead(int folderFd, const char* name, PageHead& head) const {
    const bool read = (options.skipNoindex || reading.Any()) && !reading.date && !reading.images &&
                      IsHtmlName(name) == 1 && !(options.skipHidden && IsHiddenName(name));
    return read && ReadPageHeadAt(folderFd, name, head, reading, true) == 1;
}

Decision EntrySelection::DecideFolderPage(int dirFd, const std::string& page, std::string_view folderLocation) const {
    if (keepsPageFacts) {
        pageFactsRead = false;
    }
    if (!ReadsPage(page)) {
        return Decision::Listed();
    }
    const std::string pageLocation = std::string(folderLocation) + page.substr(page.rfind('/') + 1);
    return DecidePage(dirFd, page.c_str(), pageLocation, true);
}

// A page that cannot be read says nothing about itself: it stays, as without the option. What it
// declares is kept for the entry (PageFacts); its directives count only where they decide.
Decision EntrySelection::DecidePage(int folderFd, const char* name, std::string_view pageLocation, bool isIndexPage,
                                    SamePage* canonicalNamesPage, const PageHead* head) const {
    PageDirectives local;
    PageDirectives& directives = keepsPageFacts ? pageFacts : local;
    const PageReading& asked = keepsPageFacts ? reading : kReadingNothingMore;
    if (head != nullptr) {
        TakePageHead(*head, pageLocation, isIndexPage, directives, asked);
    } else if (ReadPageDirectivesAt(folderFd, name, pageLocation, isIndexPage, directives, asked) != 1) {
        return Decision::Listed();
    }
    pageFactsRead = pageFactsRead || keepsPageFacts;
    if (!options.skipNoindex) {
        return Decision::Listed();
    }
    if (canonicalNamesPage != nullptr) {
        *canonicalNamesPage = directives.canonicalNamesPage;
    }
    return Decision::Page(directives, websiteAddress);
}

Decision EntrySelection::DecideLocation(std::string_view location) const {
    if (!options.honourRobots) {
        return Decision::Listed();
    }
    return Decision::Robots(robots.Decide(UrlPathAndQuery(location)));
}

// A host that serves "post" for "post.html" serves a file or folder named "post" first.
bool EntrySelection::StemIsTaken(int folderFd, std::string_view name, std::size_t extension) const {
    const std::string stem(name.substr(0, name.size() - extension));
    struct stat status {};
    return ::fstatat(folderFd, stem.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

Decision EntrySelection::DecideFile(int folderFd, std::string_view name, std::string_view folderName, bool folderListed,
                                    std::string& location, ListedAs& listedAs) const {
    listedAs = ListedAs::kFile;
    const PageHead* head = std::exchange(nextPageHead, nullptr);
    if (keepsPageFacts) {
        pageFactsRead = false;
    }
    if (options.skipHidden && IsHiddenName(name)) {
        return Decision::Hidden();
    }
    // The page a server answers the folder's address with, whether or not it is listed there.
    const bool servesFolder = IsIndexName(name, indexNames) && *IndexPageIn(folderFd, {}, name) == name;
    Decision byName = DecideName(folderFd, name, folderName, servesFolder);
    if (!byName.in) {
        return byName;
    }
    Placement placement(name, location, listedAs);
    return DecideAddress(folderFd, name, servesFolder, folderListed, placement, head);
}

// The options that look at the file itself, before its address is known.
Decision EntrySelection::DecideName(int folderFd, std::string_view name, std::string_view folderName,
                                    bool servesFolder) const {
    // Named before "not a page": it says more of a verification file that is no page type.
    if (options.skipErrorPages) {
        const std::string rule = ErrorPageRule(name, folderName, servesFolder, [folderFd, name](std::size_t bytes) {
            return ReadFileStart(folderFd, std::string(name), bytes);
        });
        if (!rule.empty()) {
            return Decision::ErrorPage(rule);
        }
    }
    if (options.pagesOnly && !IsPageType(name, pageTypes)) {
        return Decision::NotAPage();
    }
    return Decision::Listed();
}

// The location step comes before robots.txt: a crawler asks for the address the sitemap lists, so
// that is the one the rules must allow. What is left out is named by its own address, so that the
// line tells which file it is.
Decision EntrySelection::DecideAddress(int folderFd, std::string_view name, bool servesFolder, bool folderListed,
                                       Placement& placement, const PageHead* head) const {
    const bool indexPage = options.indexAsFolder && servesFolder;
    if (indexPage) {
        placement.ListAt(ListedAs::kFolder);
    }
    Decision robotsDecision = DecideLocation(placement.Location());
    if (!robotsDecision.in) {
        return placement.Out(robotsDecision);
    }
    // A page whose canonical names itself in another spelling is listed where it says it lives.
    SamePage canonicalNamesPage = SamePage::kNo;
    if (ReadsPage(name)) {
        const Decision pageDecision = DecidePage(folderFd, std::string(name).c_str(), placement.PageLocation(),
                                                 servesFolder, &canonicalNamesPage, keepsPageFacts ? head : nullptr);
        if (!pageDecision.in) {
            return placement.Out(pageDecision);
        }
    }
    if (!indexPage) {
        placement.ListAt(ListingFor(folderFd, name, canonicalNamesPage));
        if (placement.As() != ListedAs::kFile) {
            const Decision moved = DecideLocation(placement.Location());
            if (!moved.in) {
                return placement.Out(moved);
            }
        }
    }
    if (placement.As() == ListedAs::kFolder) {
        const Decision decision = Decision::IndexPage(UrlPathAndQuery(placement.Location()), !folderListed);
        return folderListed ? placement.Out(decision) : decision;
    }
    return robotsDecision;
}

// Where a file that is not listed as its folder goes: where its canonical address says, or with
// clean addresses, without its extension when nothing else is served there.
EntrySelection::ListedAs EntrySelection::ListingFor(int folderFd, std::string_view name,
                                                    SamePage canonicalNamesPage) const {
    if (canonicalNamesPage == SamePage::kFolderAddress) {
        return ListedAs::kFolder;
    }
    if (canonicalNamesPage == SamePage::kWithoutExtension) {
        return ListedAs::kWithoutExtension;
    }
    const std::size_t extension = CleanablePageExtension(name);
    if (canonicalNamesPage == SamePage::kNo && options.cleanUrls && IsHtmlName(name) && extension != 0 &&
        !StemIsTaken(folderFd, name, extension)) {
        return ListedAs::kWithoutExtension;
    }
    return ListedAs::kFile;
}

EntrySelection::Placement::Placement(std::string_view name, std::string& location, ListedAs& listedAs)
    : name(name), pageLocation(location), location(location), listedAs(listedAs) {}

void EntrySelection::Placement::ListAt(ListedAs as) {
    listedAs = as;
    location = pageLocation;
    if (as == ListedAs::kFolder) {
        location.resize(IndexFolderLocation(location).size());
    } else if (as == ListedAs::kWithoutExtension) {
        location.resize(location.size() - CleanablePageExtension(name));
    }
}

Decision EntrySelection::Placement::Out(const Decision& decision) {
    ListAt(ListedAs::kFile);
    return decision;
}

}  // namespace sitemap
