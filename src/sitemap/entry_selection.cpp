// The selection step and the location step: the options applied to one entry at a time.
#include "sitemap/entry_selection.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "sitemap/page_directives.h"
#include "sitemap/url_text.h"

namespace sitemap {

void EntrySelection::Prepare(const SelectionOptions& newOptions, const std::string& rootFolder) {
    options = newOptions;
    decidesFiles =
        options.indexAsFolder || options.pagesOnly || options.skipHidden || options.honourRobots || options.skipNoindex;
    indexNames = options.indexAsFolder ? ParseNameList(options.indexNames) : std::vector<std::string>();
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

Decision EntrySelection::DecideFolderPage(int dirFd, const std::string& page, std::string_view folderLocation) const {
    if (!options.skipNoindex || !IsHtmlName(page)) {
        return Decision::Listed();
    }
    const std::string pageLocation = std::string(folderLocation) + page.substr(page.rfind('/') + 1);
    return DecidePage(dirFd, page.c_str(), pageLocation, true);
}

// A page that cannot be read says nothing about itself: it stays, as without the option.
Decision EntrySelection::DecidePage(int folderFd, const char* name, std::string_view pageLocation,
                                    bool isIndexPage) const {
    PageDirectives directives;
    if (ReadPageDirectivesAt(folderFd, name, pageLocation, isIndexPage, directives) == 1) {
        return Decision::Page(directives);
    }
    return Decision::Listed();
}

Decision EntrySelection::DecideLocation(std::string_view location) const {
    if (!options.honourRobots) {
        return Decision::Listed();
    }
    return Decision::Robots(robots.Decide(UrlPathAndQuery(location)));
}

Decision EntrySelection::DecideFile(int folderFd, std::string_view name, bool folderListed,
                                    std::string& location) const {
    if (options.skipHidden && IsHiddenName(name)) {
        return Decision::Hidden();
    }
    if (options.pagesOnly && !IsPageType(name, pageTypes)) {
        return Decision::NotAPage();
    }

    // The location step comes before robots.txt: a crawler asks for the address the sitemap
    // lists, so that is the one the rules must allow.
    const bool indexPage =
        options.indexAsFolder && IsIndexName(name, indexNames) && *IndexPageIn(folderFd, {}, name) == name;
    std::string pageLocation;
    if (indexPage) {
        pageLocation = location;
        location.resize(IndexFolderLocation(location).size());
    }

    // What is left out is named by its own address, so that the line tells which file it is.
    const auto out = [&](Decision decision) {
        if (indexPage) {
            location = pageLocation;
        }
        return decision;
    };
    const Decision robotsDecision = DecideLocation(location);
    if (!robotsDecision.in) {
        return out(robotsDecision);
    }

    if (options.skipNoindex && IsHtmlName(name)) {
        const Decision pageDecision =
            DecidePage(folderFd, std::string(name).c_str(), indexPage ? pageLocation : location, indexPage);
        if (!pageDecision.in) {
            return out(pageDecision);
        }
    }

    if (indexPage) {
        const Decision decision = Decision::IndexPage(UrlPathAndQuery(location), !folderListed);
        return folderListed ? out(decision) : decision;
    }
    return robotsDecision;
}

}  // namespace sitemap
