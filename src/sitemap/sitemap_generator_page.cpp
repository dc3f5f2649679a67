// What a listed page declares about itself, written into its entry: its language alternates (at
// the addresses this sitemap lists their pages under), its own date and its images.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/file_system.h"
#include "sitemap/same_page.h"
#include "sitemap/sitemap_generator.h"
#include "sitemap/url_text.h"
#include "sitemap/xml_text.h"

namespace sitemap {

namespace {

// As many as the image extension allows for one page.
constexpr std::size_t kMostImagesPerPage = 1000;

constexpr std::string_view kSeparatorText(&platform::kSeparator, 1);

// A path below the local folder that leaves it or hides a step ("..", ".", a null byte) names no
// file of the website.
bool IsPlainRelativePath(std::string_view relative) {
    if (relative.find('\0') != std::string_view::npos) {
        return false;
    }
    std::size_t start = 0;
    while (start <= relative.size()) {
        std::size_t end = relative.find('/', start);
        if (end == std::string_view::npos) {
            end = relative.size();
        }
        const std::string_view segment = relative.substr(start, end - start);
        if (segment == ".." || segment == ".") {
            return false;
        }
        start = end + 1;
    }
    return true;
}

bool StatOf(const std::string& path, struct stat& status) {
    return ::stat(path.c_str(), &status) == 0;
}

}  // namespace

// The file of the folder an address inside the website names: "" and a reason when there is none.
// A folder's address names its index page; with clean addresses, "/post" names "post.html".
std::string SitemapGenerator::FileOfAddress(std::string_view address, std::string& why) const {
    const std::string form = SamePageForm(address);
    const std::string base = SamePageForm(settings.websiteUrl);
    std::string relative = form.substr(std::min(base.size(), form.size()));
    relative.resize(std::min(relative.find('?'), relative.size()));
    if (!IsPlainRelativePath(relative)) {
        why = "not a file of the website";
        return {};
    }
    if constexpr (platform::kSeparator != '/') {
        std::replace(relative.begin(), relative.end(), '/', platform::kSeparator);
    }
    std::string path = rootFolder + relative;
    struct stat status {};
    const bool folderAddress = relative.empty() || relative.back() == platform::kSeparator;
    if (folderAddress || (StatOf(path, status) && S_ISDIR(status.st_mode))) {
        if (!folderAddress) {
            path.push_back(platform::kSeparator);
        }
        path.pop_back();
        const std::string* page = selection.IndexPageIn(AT_FDCWD, path);
        if (page == nullptr) {
            why = StatOf(path, status) ? "no index page in the folder" : "no such file in the folder";
            return {};
        }
        return path.append(kSeparatorText).append(*page);
    }
    if (StatOf(path, status) && S_ISREG(status.st_mode)) {
        return path;
    }
    if (settings.selection.cleanUrls && StatOf(path + ".html", status) && S_ISREG(status.st_mode)) {
        return path + ".html";
    }
    why = "no such file in the folder";
    return {};
}

// True when a folder on the way down to `relativeFolder` ("a/.b/c/") is one the walk leaves
// out as hidden, and so never reaches what lies below it.
bool SitemapGenerator::IsBelowHiddenFolder(std::string_view relativeFolder) const {
    std::size_t start = 0;
    for (std::size_t end = relativeFolder.find(platform::kSeparator); end != std::string_view::npos;
         end = relativeFolder.find(platform::kSeparator, start)) {
        if (selection.IsHiddenFolder(relativeFolder.substr(start, end - start)) == 1) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

// The address this sitemap lists the file at `path` under (unescaped), as the walk would decide
// it; "" and the reason when the sitemap leaves it out. Everything decides but the other page's
// own head: reading it again for each page that names it would double the reads of a
// multilingual site, and its noindex or canonical is its own entry's business.
std::string SitemapGenerator::ListedAddressOfFile(const std::string& path, std::string& why) {
    const std::size_t nameStart = path.rfind(platform::kSeparator) + 1;
    const std::string folder = path.substr(0, nameStart);
    const std::string_view relativeFolder = RelativePath(folder);
    if (!relativeFolder.empty() && IsExcludedFolder(std::string_view(folder).substr(0, folder.size() - 1))) {
        why = "folder pattern";
        return {};
    }
    if (IsExcludedFile(path)) {
        why = "file pattern";
        return {};
    }
    const std::string name = path.substr(nameStart);
    if (IsBelowHiddenFolder(relativeFolder)) {
        why = "hidden";
        return {};
    }
    std::string_view folderName = relativeFolder;
    if (!folderName.empty()) {
        folderName.remove_suffix(1);
        folderName.remove_prefix(folderName.rfind(platform::kSeparator) + 1);
    }
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) {
        why = "unreadable";
        return {};
    }
    const bool folderListed =
        relativeFolder.empty() || (settings.includeFolderNames == 1 && settings.selection.indexAsFolder);
    std::string location = LocationOf(path);
    EntrySelection::ListedAs listedAs = EntrySelection::ListedAs::kFile;
    selection.SetKeepsPageFacts(false);
    selection.SetReadsPages(false);
    const Decision decision = selection.DecideFile(folderFd, name, folderName, folderListed, location, listedAs);
    selection.SetReadsPages(true);
    selection.SetKeepsPageFacts(true);
    ::close(folderFd);
    if (decision.in) {
        return location;
    }
    if (decision.rule == SelectionRule::kIndexPage) {
        return std::string(IndexFolderLocation(location));  // listed by its folder's own entry
    }
    why = decision.Text();
    return {};
}

// An alternate's or image's address as the entry writes it (unescaped); "" and the reason when
// it is dropped. `mustBeListed`: the address must be a page this sitemap lists (an alternate);
// else a file of the folder is enough (an image).
std::string SitemapGenerator::EntryAddressOf(std::string_view address, bool mustBeListed, std::string& why) {
    const std::string path = FileOfAddress(address, why);
    if (path.empty()) {
        return {};
    }
    if (!mustBeListed) {
        return LocationOf(path);
    }
    if (path == entryPagePath) {
        return entryLocation;  // the page itself: where its own entry lists it
    }
    return ListedAddressOfFile(path, why);
}

// True when `address` is the page of the entry itself, at its file's address or where the entry
// lists it: most alternates of a page are (its own language, often x-default), and need no look
// at the folder.
bool SitemapGenerator::NamesEntryPage(std::string_view address) const {
    const std::string form = SamePageForm(address);
    return !form.empty() && (form == entryPageForm || form == entryListedForm);
}

void SitemapGenerator::NoteFact(std::string_view what, std::string_view value, std::string_view why) {
    if (!pageFactObserver) {
        return;
    }
    std::string line(what);
    line.append(" ").append(value);
    if (!why.empty()) {
        line.append(" (").append(why).append(")");
    }
    factNotes.push_back(std::move(line));
}

void SitemapGenerator::AppendAlternates(const PageDirectives& facts) {
    std::string why;
    for (const PageAlternate& alternate : facts.alternates) {
        if (!alternate.isLanguageTag) {
            NoteFact("alternate dropped:", alternate.address, "\"" + alternate.language + "\" is not a language tag");
            continue;
        }
        std::string href;
        if (NamesEntryPage(alternate.address)) {
            href = entryLocation;
        } else if (IsInsideWebsite(alternate.address, settings.websiteUrl)) {
            why.clear();
            href = EntryAddressOf(alternate.address, true, why);
            if (href.empty()) {
                NoteFact("alternate dropped:", alternate.address, why);
                continue;
            }
        } else {
            AppendNormalisedUrlText(href, alternate.address);  // another host's, kept as declared
        }
        NoteFact("alternate", alternate.language + " " + href, {});
        extensionLines.append("  <xhtml:link rel=\"alternate\" hreflang=\"");
        AppendXmlText(extensionLines, alternate.language);
        extensionLines.append("\" href=\"");
        AppendXmlText(extensionLines, href);
        extensionLines.append("\"/>\r\n");
        entryExtensions |= kXhtmlExtension;
    }
}

void SitemapGenerator::AppendImages(const PageDirectives& facts) {
    std::string why;
    std::vector<std::string> written;  // this page's, to write each file once
    for (const std::string& image : facts.images) {
        if (!IsInsideWebsite(image, settings.websiteUrl)) {
            NoteFact("image dropped:", image, "not on the website");
            continue;
        }
        why.clear();
        std::string loc = EntryAddressOf(image, false, why);
        if (loc.empty()) {
            NoteFact("image dropped:", image, why);
            continue;
        }
        if (std::find(written.begin(), written.end(), loc) != written.end()) {
            continue;
        }
        if (written.size() == kMostImagesPerPage) {
            NoteFact("image dropped:", image, "more than 1,000 images on the page");
            continue;
        }
        NoteFact("image", loc, {});
        extensionLines.append("  <image:image><image:loc>");
        AppendXmlText(extensionLines, loc);
        extensionLines.append("</image:loc></image:image>\r\n");
        entryExtensions |= kImageExtension;
        written.push_back(std::move(loc));
    }
}

// The entry's own lastmod line from the date the page declares; its content's date (already in
// `tail`) stays when it declares none.
void SitemapGenerator::UsePageDate(const PageDirectives& facts, EntryTail& tail) {
    for (const IgnoredDate& ignored : facts.ignoredDates) {
        NoteFact("date ignored:", ignored.value.empty() ? std::string("(no JSON)") : ignored.value,
                 std::string("not a date, from ") + std::string(DateSourceName(ignored.source)));
    }
    if (facts.dateSource == DateSource::kNone) {
        return;
    }
    NoteFact("date from", std::string(DateSourceName(facts.dateSource)) + " " + facts.lastmod, {});
    pageDateLine.assign("  <lastmod>");
    AppendXmlText(pageDateLine, facts.lastmod);
    pageDateLine.append("</lastmod>\r\n");
    if (tail.ownLastmod) {
        tail.lastmodLine = pageDateLine;
        entryTime = facts.lastmodSeconds;
    }
}

// What the page of the entry at `path` declares, as the options ask, into `tail`.
void SitemapGenerator::ComposePageTail(std::string_view path, EntryTail& tail) {
    extensionLines.clear();
    entryExtensions = 0;
    const PageDirectives& facts = *entryFacts;
    entryPagePath.assign(path);
    entryLocation = locationText;  // where the entry lists the page; the lookups below reuse locationText
    if (settings.output.lastmodFromPage) {
        UsePageDate(facts, tail);
    }
    if (settings.selection.alternates && !facts.alternates.empty()) {
        entryListedForm = SamePageForm(entryLocation);
        entryPageForm = SamePageForm(LocationOf(path));
        AppendAlternates(facts);
    }
    if (settings.selection.images) {
        AppendImages(facts);
    }
    tail.extensionLines = extensionLines;
    locationText = entryLocation;
}

// Explain's lines of what the last entry's page declared, after the line of the entry.
void SitemapGenerator::ReportPageFacts() {
    if (pageFactObserver) {
        for (const std::string& line : factNotes) {
            pageFactObserver(line);
        }
    }
    factNotes.clear();
}

}  // namespace sitemap
