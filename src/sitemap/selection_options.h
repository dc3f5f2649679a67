// The per-website options that pick which files a sitemap lists and under which address, the
// rules among them that need no walk, and the decision (with its reason) that a run and its
// explanation share.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "sitemap/page_directives.h"
#include "sitemap/robots_rules.h"

namespace sitemap {

inline constexpr std::string_view kDefaultIndexNames = "index.html,index.htm";
inline constexpr std::string_view kDefaultPageTypes = ".html,.htm,.xhtml,.shtml,.pdf";
// The page types whose head is read for noindex, a redirect and a canonical address.
inline constexpr std::string_view kHtmlPageTypes = ".html,.htm,.xhtml,.shtml";

// Every option is off unless set, so a website without them gives the sitemap it always gave.
// The lists are kept as typed (comma separated); ParseNameList makes them usable.
struct SelectionOptions {
    bool indexAsFolder = false;  // an index page is listed as its folder's address ("/about/")
    std::string indexNames{kDefaultIndexNames};
    bool pagesOnly = false;  // only files of the page types are listed
    std::string pageTypes{kDefaultPageTypes};
    bool skipHidden = false;      // names that begin with "." are neither listed nor walked
    bool honourRobots = false;    // the site's robots.txt leaves out what it disallows for "*"
    bool skipNoindex = false;     // pages marked noindex, redirects and copies of another address are left out
    bool sorted = false;          // each folder's entries in byte order of their names
    bool skipErrorPages = false;  // error pages (404.html) and search-engine verification files are left out
    bool asciiLocations = false;  // names beyond ASCII percent-encoded, so every location is plain ASCII
    bool cleanUrls = false;       // pages listed without their extension ("/post" for post.html)
    bool alternates = false;      // each page's hreflang alternates written as <xhtml:link> children
    bool images = false;          // each page's images on the website written as <image:image> children

    // The options that suit any host, with the default lists; clean URLs depend on the host, and
    // images make every page's body read.
    static SelectionOptions Recommended();

    // True when any option is on (the lists alone change nothing).
    bool AnyOn() const;

    bool operator==(const SelectionOptions&) const = default;
};

// The pieces of a comma-separated list, blanks (spaces and tabs) around each trimmed, empty
// pieces dropped: " .html, .htm,," gives {".html", ".htm"}.
std::vector<std::string> ParseNameList(std::string_view text);

// 1 when the file name ends with one of the types (".html" or "html"), letters A to Z compared
// without regard to case, and has a stem before it ("a.HTML" is one, ".html" is not); else 0.
int IsPageType(std::string_view name, const std::vector<std::string>& types);

// 1 when the name is one of the index names, byte for byte (web servers compare them so); else 0.
int IsIndexName(std::string_view name, const std::vector<std::string>& names);

// 1 when the file or folder name begins with "."; else 0.
int IsHiddenName(std::string_view name);

// 1 when the file is of an HTML page type (kHtmlPageTypes): only those have a head to read.
int IsHtmlName(std::string_view name);

// What makes a page an error page or a verification file, by its name ("404.html", and the
// verification file names of the search engines; see ErrorPageRule). "" when it is neither.
// `name` is the file's name; `folderName` the name of its folder, for an index page of a folder
// named for an error ("404/index.html"); `isIndexPage` tells that the file is one.
// `readStart` reads the first bytes of the file, for the names that need a look at the content
// (Google's "google<hex>.html", which holds a "google-site-verification" line).
using FileStartReader = std::function<std::string(std::size_t bytes)>;
std::string ErrorPageRule(std::string_view name, std::string_view folderName, bool isIndexPage,
                          const FileStartReader& readStart);

// 1 when a folder's name is that of an HTTP error ("404", "50x"); else 0.
int IsErrorFolderName(std::string_view name);

// The folder address under which an index page is listed: the location up to and including its
// last "/" ("https://www.example.org/about/index.html" gives "https://www.example.org/about/").
std::string_view IndexFolderLocation(std::string_view location);

// Why an entry is in the sitemap or out of it.
enum class SelectionRule {
    kNone,                // listed; no rule had anything to say
    kFolderPattern,       // folder pattern "admin"
    kFilePattern,         // file pattern "*.php"
    kHidden,              // hidden
    kNotAPage,            // not a page
    kRobots,              // robots.txt line 7: Disallow: /drafts/
    kNoindex,             // noindex
    kRedirect,            // redirect
    kCanonicalElsewhere,  // canonical elsewhere: https://other.example/page
    kDuplicate,           // duplicate of http://www.example.org/page (another page of the website)
    kErrorPage,           // error page "404", verification file of Google
    kNoIndexPage,         // folder without an index page
    kIndexPage,           // index page listed as /about/
    kLinkedFolderWalked,  // linked folder already walked
    kUnreadable,          // unreadable
    kTooLong,             // location longer than 2,048 characters
    kOwnOutput,           // this run's own output
    kPathRule,            // rule 2: blog/**
};

struct Decision {
    bool in = true;
    SelectionRule rule = SelectionRule::kNone;
    std::string detail;  // the pattern, the robots.txt rule, the address or the rule the text names
    int line = 0;        // the robots.txt line
    // A listed entry whose changefreq or priority a per-path rule set: the rule ("rule 2: blog/**").
    std::string setBy;

    static Decision Listed() { return {}; }
    // `pattern` as the user typed it, not as the walk prepared it.
    static Decision FolderPattern(std::string_view pattern);
    static Decision FilePattern(std::string_view pattern);
    static Decision Hidden();
    static Decision NotAPage();
    // In or out as the deciding rule says; Listed() when no rule matched.
    static Decision Robots(const RobotsDecision& robots);
    // The first of redirect, noindex and a canonical naming another page that the page carries
    // (out), else Listed(). A canonical inside the website at `websiteAddress` makes the page a
    // duplicate, one outside it canonical elsewhere; both name the address.
    static Decision Page(const PageDirectives& directives, std::string_view websiteAddress);
    // `rule`: ErrorPageRule's words.
    static Decision ErrorPage(std::string_view rule);
    static Decision NoIndexPage();
    // An index page: in where it is listed under its folder's address, out where that address is
    // already listed (the root's). `folderAddress` is what the text names ("/about/").
    static Decision IndexPage(std::string_view folderAddress, bool listed);
    // A link to a folder the walk is already inside: its entry may be listed, it is not entered.
    static Decision LinkedFolderWalked(bool listed);
    static Decision Unreadable();
    // A location the Sitemaps protocol does not allow: longer than 2,048 characters.
    static Decision TooLong();
    // The sitemap, index or numbered file this run writes or replaces, or the output's lock file.
    static Decision OwnOutput();
    // Left out by a per-path rule; `rule` names it ("rule 2: blog/**").
    static Decision PathRule(std::string_view rule);

    // "in" or "out".
    std::string_view Word() const { return in ? "in" : "out"; }

    // The rule's words, exactly as explain prints them ("" for kNone).
    std::string Text() const;

    bool operator==(const Decision&) const = default;

private:
    std::string RuleText() const;
};

// One line of an explanation, without its line break: "out\tnoindex\t<location or path>".
std::string ExplainLine(const Decision& decision, std::string_view locationOrPath);

}  // namespace sitemap
