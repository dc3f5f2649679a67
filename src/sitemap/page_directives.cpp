// What an HTML page says about itself to search engines, read from its head.
#include "sitemap/page_directives.h"

#include <fcntl.h>
#include <gumbo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <vector>

#include "platform/text.h"
#include "sitemap/url_text.h"

namespace sitemap {

namespace {

bool IsHtmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

std::string_view TrimHtmlSpace(std::string_view text) {
    while (!text.empty() && IsHtmlSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsHtmlSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// True when one of the tokens of `list` (separated by blanks or, with `commas`, by commas too) is
// one of `wanted`, compared without regard to case.
bool HasToken(std::string_view list, std::initializer_list<std::string_view> wanted, bool commas) {
    std::size_t position = 0;
    while (position < list.size()) {
        const auto isSeparator = [commas](char c) { return IsHtmlSpace(c) || (commas && c == ','); };
        while (position < list.size() && isSeparator(list[position])) {
            ++position;
        }
        std::size_t end = position;
        while (end < list.size() && !isSeparator(list[end])) {
            ++end;
        }
        const std::string_view token = list.substr(position, end - position);
        for (const std::string_view word : wanted) {
            if (!token.empty() && platform::EqualsIgnoringAsciiCase(token, word)) {
                return true;
            }
        }
        position = end;
    }
    return false;
}

// The address of a refresh's content ("5; url='/new/'"), as the HTML standard's declarative
// refresh reads it. False when the content is no refresh or names no address (a plain reload).
bool RefreshAddress(std::string_view content, std::string& address) {
    std::size_t i = 0;
    const auto skipSpace = [&] {
        while (i < content.size() && IsHtmlSpace(content[i])) {
            ++i;
        }
    };
    const auto at = [&](char lower) { return i < content.size() && platform::AsciiLower(content[i]) == lower; };
    skipSpace();
    const std::size_t timeStart = i;
    while (i < content.size() && content[i] >= '0' && content[i] <= '9') {
        ++i;
    }
    if (i == timeStart && !at('.')) {
        return false;
    }
    while (i < content.size() && ((content[i] >= '0' && content[i] <= '9') || content[i] == '.')) {
        ++i;
    }
    if (i == content.size()) {
        return false;
    }
    if (content[i] != ';' && content[i] != ',' && !IsHtmlSpace(content[i])) {
        return false;
    }
    skipSpace();
    if (at(';') || at(',')) {
        ++i;
    }
    skipSpace();
    if (i == content.size()) {
        return false;
    }
    std::size_t urlStart = i;
    if (at('u')) {
        ++i;
        if (at('r')) {
            ++i;
            if (at('l')) {
                ++i;
                skipSpace();
                if (at('=')) {
                    ++i;
                    skipSpace();
                    urlStart = i;
                }
            }
        }
    }
    i = urlStart;
    char quote = 0;
    if (at('\'') || at('"')) {
        quote = content[i++];
    }
    std::string_view url = content.substr(i);
    if (quote != 0) {
        url = url.substr(0, url.find(quote));
    }
    address.assign(url);
    return true;
}

const char* Attribute(const GumboElement& element, const char* name) {
    const GumboAttribute* attribute = gumbo_get_attribute(&element.attributes, name);
    return attribute == nullptr ? nullptr : attribute->value;
}

struct HeadFindings {
    bool haveBase = false;
    std::string base;
    bool noindex = false;
    bool haveRefresh = false;
    std::string refresh;
    bool haveCanonical = false;
    std::string canonical;
};

void Visit(const GumboNode* node, HeadFindings& findings) {
    if (node->type != GUMBO_NODE_ELEMENT) {
        return;  // text, comments, and a template's inert contents
    }
    const GumboElement& element = node->v.element;
    if (element.tag == GUMBO_TAG_BASE && !findings.haveBase) {
        if (const char* href = Attribute(element, "href")) {
            findings.haveBase = true;
            findings.base = href;
        }
    } else if (element.tag == GUMBO_TAG_META) {
        const char* name = Attribute(element, "name");
        const char* httpEquiv = Attribute(element, "http-equiv");
        const char* content = Attribute(element, "content");
        if (name != nullptr && content != nullptr &&
            (platform::EqualsIgnoringAsciiCase(TrimHtmlSpace(name), "robots") ||
             platform::EqualsIgnoringAsciiCase(TrimHtmlSpace(name), "googlebot")) &&
            HasToken(content, {"noindex", "none"}, true)) {
            findings.noindex = true;
        }
        if (httpEquiv != nullptr && content != nullptr && !findings.haveRefresh &&
            platform::EqualsIgnoringAsciiCase(TrimHtmlSpace(httpEquiv), "refresh")) {
            findings.haveRefresh = RefreshAddress(content, findings.refresh);
        }
    } else if (element.tag == GUMBO_TAG_LINK && !findings.haveCanonical) {
        const char* rel = Attribute(element, "rel");
        const char* href = Attribute(element, "href");
        if (rel != nullptr && href != nullptr && HasToken(rel, {"canonical"}, false)) {
            findings.haveCanonical = true;
            findings.canonical = href;
        }
    }
    for (unsigned int i = 0; i < element.children.length; ++i) {
        Visit(static_cast<const GumboNode*>(element.children.data[i]), findings);
    }
}

const GumboNode* FindChild(const GumboOutput* output, GumboTag tag) {
    if (output == nullptr || output->root == nullptr || output->root->type != GUMBO_NODE_ELEMENT) {
        return nullptr;
    }
    const GumboVector& children = output->root->v.element.children;
    for (unsigned int i = 0; i < children.length; ++i) {
        const auto* child = static_cast<const GumboNode*>(children.data[i]);
        if (child->type == GUMBO_NODE_ELEMENT && child->v.element.tag == tag) {
            return child;
        }
    }
    return nullptr;
}

// The parser's time grows with what it is given, and most heads are a small part of a page, so a
// page is first parsed only up to a little beyond where its head seems to end: the first "<body"
// or "</head" that a plain scan finds. The scan only picks the cut; the parser's own tree says
// whether the cut was late enough, and when it was not, the page is parsed again in full. The
// head parsed from the first part is the whole page's head once the body has begun, by its own
// tag or by content, well before the cut: every token before that point is the same as in the
// whole page (no token looks further ahead than kCutMargin bytes), and nothing after it enters the
// head. A cut right after a "<" gives body text at the very end, which is why the margin is needed.
constexpr std::size_t kCutMargin = 64;
constexpr std::size_t kBeyondHeadEnd = 1024;

std::size_t FirstCut(std::string_view html) {
    for (std::size_t i = html.find('<'); i != std::string_view::npos; i = html.find('<', i + 1)) {
        if (platform::EqualsIgnoringAsciiCase(html.substr(i + 1, 4), "body") ||
            platform::EqualsIgnoringAsciiCase(html.substr(i + 1, 5), "/head")) {
            return std::min(html.size(), i + kBeyondHeadEnd);
        }
    }
    return html.size();
}

// The parser checks each attribute of a tag against the ones before it, so a tag with thousands
// of attributes costs the square of their number. No tag that a head's directives use has more
// than a few: past kMaxAttributes, the rest of a tag's attributes are blanked out (in a copy, only
// when a tag has that many), which keeps the parse of any page bounded and every real tag whole.
constexpr std::size_t kMaxAttributes = 256;

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string_view WithBoundedAttributes(std::string_view html, std::string& copy) {
    bool copied = false;
    std::size_t i = 0;
    const std::size_t size = html.size();
    while (true) {
        i = html.find('<', i);
        if (i == std::string_view::npos || i + 1 >= size) {
            break;
        }
        ++i;
        if (!IsAsciiLetter(html[i])) {
            continue;  // an end tag, a comment, a doctype or a plain "<": no attributes to count
        }
        while (i < size && !IsHtmlSpace(html[i]) && html[i] != '/' && html[i] != '>') {
            ++i;  // the tag's name
        }
        std::size_t attributes = 0;
        std::size_t blankFrom = std::string_view::npos;
        while (i < size && html[i] != '>') {
            if (IsHtmlSpace(html[i]) || html[i] == '/') {
                ++i;
                continue;
            }
            if (++attributes > kMaxAttributes && blankFrom == std::string_view::npos) {
                blankFrom = i;
            }
            ++i;  // a name's first character may be "=" too
            while (i < size && !IsHtmlSpace(html[i]) && html[i] != '/' && html[i] != '>' && html[i] != '=') {
                ++i;
            }
            std::size_t j = i;
            while (j < size && IsHtmlSpace(html[j])) {
                ++j;
            }
            if (j >= size || html[j] != '=') {
                continue;
            }
            i = j + 1;
            while (i < size && IsHtmlSpace(html[i])) {
                ++i;
            }
            if (i < size && (html[i] == '"' || html[i] == '\'')) {
                const std::size_t close = html.find(html[i], i + 1);
                i = close == std::string_view::npos ? size : close + 1;
            } else {
                while (i < size && !IsHtmlSpace(html[i]) && html[i] != '>') {
                    ++i;
                }
            }
        }
        if (blankFrom != std::string_view::npos) {
            if (!copied) {
                copy.assign(html);
                copied = true;
            }
            std::fill(copy.begin() + static_cast<std::ptrdiff_t>(blankFrom),
                      copy.begin() + static_cast<std::ptrdiff_t>(std::min(i, size)), ' ');
        }
    }
    return copied ? std::string_view(copy) : html;
}

bool HeadIsComplete(const GumboOutput* output, std::size_t parsedLength) {
    const GumboNode* body = FindChild(output, GUMBO_TAG_BODY);
    if (body == nullptr) {
        return false;
    }
    const GumboElement& element = body->v.element;
    if (element.original_tag.length > 0) {
        return true;  // an explicit <body> tag, and a tag cut by the end is dropped
    }
    if (element.children.length == 0) {
        return false;
    }
    const auto* first = static_cast<const GumboNode*>(element.children.data[0]);
    const std::size_t start =
        first->type == GUMBO_NODE_ELEMENT ? first->v.element.start_pos.offset : first->v.text.start_pos.offset;
    return start + kCutMargin < parsedLength;
}

// The parser makes many small allocations per page and frees them all at its end. They come from
// one arena per thread, emptied after each page: most of the cost of a page was malloc and free.
// The parser grows a buffer by allocating a larger one and freeing the old, so the space a page
// takes is at most about twice what it holds at once.
class ParseArena {
public:
    static void* Allocate(void* arena, std::size_t size) { return static_cast<ParseArena*>(arena)->Take(size); }
    static void Release(void*, void*) {}

    // Empties the arena; a few blocks stay for the next page.
    void Reset() {
        m_large.clear();
        if (m_blocks.size() > kKeptBlocks) {
            m_blocks.resize(kKeptBlocks);
        }
        m_block = 0;
        m_used = 0;
    }

private:
    static constexpr std::size_t kBlockSize = 64 * 1024;
    static constexpr std::size_t kKeptBlocks = 16;
    static constexpr std::size_t kAlignment = alignof(std::max_align_t);

    void* Take(std::size_t size) {
        size = (size + kAlignment - 1) / kAlignment * kAlignment;
        if (size > kBlockSize / 4) {
            m_large.push_back(std::make_unique_for_overwrite<std::max_align_t[]>(size / kAlignment));
            return m_large.back().get();
        }
        if (m_blocks.empty() || m_used + size > kBlockSize) {
            if (!m_blocks.empty()) {
                ++m_block;
            }
            if (m_block == m_blocks.size()) {
                m_blocks.push_back(std::make_unique_for_overwrite<std::max_align_t[]>(kBlockSize / kAlignment));
            }
            m_used = 0;
        }
        void* taken = reinterpret_cast<std::byte*>(m_blocks[m_block].get()) + m_used;
        m_used += size;
        return taken;
    }

    std::vector<std::unique_ptr<std::max_align_t[]>> m_blocks;
    std::vector<std::unique_ptr<std::max_align_t[]>> m_large;
    std::size_t m_block = 0;
    std::size_t m_used = 0;
};

}  // namespace

void ParsePageDirectives(std::string_view html, std::string_view pageLocation, bool isIndexPage,
                         PageDirectives& directives) {
    directives = PageDirectives{};
    html = html.substr(0, kPageReadLimit);
    thread_local ParseArena arena;
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;  // the errors of a page are none of our business
    options.allocator = ParseArena::Allocate;
    options.deallocator = ParseArena::Release;
    options.userdata = &arena;
    HeadFindings findings;
    std::size_t length = FirstCut(html);
    thread_local std::string bounded;
    while (true) {
        const std::string_view parsed = WithBoundedAttributes(html.substr(0, length), bounded);
        GumboOutput* output = gumbo_parse_with_options(&options, parsed.data(), parsed.size());
        const bool complete = length == html.size() || HeadIsComplete(output, length);
        if (complete) {
            if (const GumboNode* head = FindChild(output, GUMBO_TAG_HEAD)) {
                Visit(head, findings);
            }
        }
        arena.Reset();  // the whole tree at once, without walking it
        if (complete) {
            break;
        }
        length = html.size();
    }

    // Most pages name no other address: the comparison is only made for those that do.
    const auto namesPage = [&](const std::string& address) {
        return HowAddressNamesPage(pageLocation, isIndexPage, address);
    };
    std::string base(pageLocation);
    if (findings.haveBase) {
        const std::string resolvedBase = ResolveUrl(pageLocation, findings.base);
        if (!resolvedBase.empty()) {
            base = resolvedBase;
        }
    }

    directives.noindex = findings.noindex;
    if (findings.haveRefresh) {
        directives.redirectTarget = ResolveUrl(base, findings.refresh);
        directives.redirect =
            !directives.redirectTarget.empty() && namesPage(directives.redirectTarget) == SamePage::kNo;
    }
    if (findings.haveCanonical) {
        directives.canonical = ResolveUrl(base, findings.canonical);
        if (!directives.canonical.empty()) {
            directives.canonicalNamesPage = namesPage(directives.canonical);
            directives.canonicalElsewhere = directives.canonicalNamesPage == SamePage::kNo;
        }
    }
}

int ReadPageDirectives(const std::string& path, std::string_view pageLocation, bool isIndexPage,
                       PageDirectives& directives) {
    return ReadPageDirectivesAt(AT_FDCWD, path.c_str(), pageLocation, isIndexPage, directives);
}

int ReadPageDirectivesAt(int folderFd, const char* name, std::string_view pageLocation, bool isIndexPage,
                         PageDirectives& directives) {
    directives = PageDirectives{};
    int fd;
    do {
        fd = openat(folderFd, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return 0;
    }
    // Only a regular file is read: a pipe or a device under a page's name would never end.
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        return -1;
    }
    // One buffer per thread for every page: a fresh one would be cleared each time.
    thread_local const std::unique_ptr<char[]> page = std::make_unique_for_overwrite<char[]>(kPageReadLimit);
    std::size_t size = 0;
    while (size < kPageReadLimit) {
        const ssize_t got = read(fd, page.get() + size, kPageReadLimit - size);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            close(fd);
            return -1;
        }
        if (got == 0) {
            break;
        }
        size += static_cast<std::size_t>(got);
    }
    close(fd);
    ParsePageDirectives(std::string_view(page.get(), size), pageLocation, isIndexPage, directives);
    return 1;
}

}  // namespace sitemap
