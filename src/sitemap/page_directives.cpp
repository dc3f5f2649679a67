// What an HTML page says about itself to search engines, read from its head.
#include "sitemap/page_directives.h"

#include <fcntl.h>
#include <gumbo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/text.h"
#include "sitemap/declared_date.h"
#include "sitemap/language_tag.h"
#include "sitemap/same_page.h"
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

// Reads a refresh's content ("5; url='/new/'") as the HTML standard's declarative refresh does,
// one step at a time from `at` on.
class RefreshContent {
public:
    explicit RefreshContent(std::string_view content) : m_content(content) {}

    // The time: digits and dots, at least one digit or a dot first; then the end, or a separator.
    bool ReadTime() {
        SkipSpace();
        const std::size_t timeStart = m_at;
        while (m_at < m_content.size() && IsDigit(m_content[m_at])) {
            ++m_at;
        }
        if (m_at == timeStart && !At('.')) {
            return false;
        }
        while (m_at < m_content.size() && (IsDigit(m_content[m_at]) || m_content[m_at] == '.')) {
            ++m_at;
        }
        return m_at < m_content.size() && (At(';') || At(',') || IsHtmlSpace(m_content[m_at]));
    }

    // After the time: ";" or "," and blanks, then "url =" if there. False when nothing follows.
    bool ReadUrlStart() {
        SkipSpace();
        if (At(';') || At(',')) {
            ++m_at;
        }
        SkipSpace();
        if (m_at == m_content.size()) {
            return false;
        }
        const std::size_t urlStart = m_at;
        if (TakeLower('u') && TakeLower('r') && TakeLower('l')) {
            SkipSpace();
            if (At('=')) {
                ++m_at;
                SkipSpace();
                return true;
            }
        }
        m_at = urlStart;
        return true;
    }

    // The address, up to its closing quote when it opens with one.
    std::string_view Url() {
        char quote = 0;
        if (At('\'') || At('"')) {
            quote = m_content[m_at++];
        }
        std::string_view url = m_content.substr(m_at);
        return quote != 0 ? url.substr(0, url.find(quote)) : url;
    }

private:
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

    void SkipSpace() {
        while (m_at < m_content.size() && IsHtmlSpace(m_content[m_at])) {
            ++m_at;
        }
    }

    bool At(char c) const { return m_at < m_content.size() && m_content[m_at] == c; }

    bool TakeLower(char lower) {
        if (m_at < m_content.size() && platform::AsciiLower(m_content[m_at]) == lower) {
            ++m_at;
            return true;
        }
        return false;
    }

    std::string_view m_content;
    std::size_t m_at = 0;
};

// The address of a refresh's content. False when the content is no refresh or names no address
// (a plain reload).
bool RefreshAddress(std::string_view content, std::string& address) {
    RefreshContent refresh(content);
    if (!refresh.ReadTime() || !refresh.ReadUrlStart()) {
        return false;
    }
    address.assign(refresh.Url());
    return true;
}

const char* Attribute(const GumboElement& element, const char* name) {
    const GumboAttribute* attribute = gumbo_get_attribute(&element.attributes, name);
    return attribute == nullptr ? nullptr : attribute->value;
}

bool AttributeIs(const GumboElement& element, const char* name, std::string_view value) {
    const char* text = Attribute(element, name);
    return text != nullptr && platform::EqualsIgnoringAsciiCase(TrimHtmlSpace(text), value);
}

// The date sources that a meta element of the head names by its property, name or http-equiv.
DateSource MetaDateSource(const GumboElement& element) {
    if (AttributeIs(element, "property", "article:modified_time")) {
        return DateSource::kArticleModifiedTime;
    }
    if (AttributeIs(element, "property", "og:updated_time")) {
        return DateSource::kOgUpdatedTime;
    }
    if (AttributeIs(element, "name", "last-modified") || AttributeIs(element, "http-equiv", "last-modified")) {
        return DateSource::kLastModifiedMeta;
    }
    return DateSource::kNone;
}

// What was found in the parsed page: the head's own (kept), and what the date and images are read
// for, pointing into the parser's tree (used before it is freed).
struct HeadFindings {
    PageHead head;
    // The first value of each meta source, by DateSource; the JSON-LD blocks in the page's order.
    std::array<const char*, 6> dates{};
    std::vector<const char*> jsonLd;
    std::vector<std::string_view> images;  // og:image, then each <img>'s src or first srcset candidate
};

// The first address of a srcset ("a.png 1x, b.png 2x" gives "a.png").
std::string_view FirstSrcsetCandidate(std::string_view srcset) {
    std::size_t start = 0;
    while (start < srcset.size() && (IsHtmlSpace(srcset[start]) || srcset[start] == ',')) {
        ++start;
    }
    std::size_t end = start;
    while (end < srcset.size() && !IsHtmlSpace(srcset[end])) {
        ++end;
    }
    std::string_view candidate = srcset.substr(start, end - start);
    while (!candidate.empty() && candidate.back() == ',') {
        candidate.remove_suffix(1);
    }
    return candidate;
}

// What the page-reading options take from anywhere in the page: microdata, JSON-LD, images (of
// the tags CollectBodyTags picked out).
void VisitAnywhere(const GumboElement& element, const PageReading& reading, HeadFindings& findings) {
    if (reading.date && element.tag == GUMBO_TAG_META) {
        const char* itemprop = Attribute(element, "itemprop");
        const char* content = Attribute(element, "content");
        auto& first = findings.dates[static_cast<std::size_t>(DateSource::kItempropDateModified)];
        if (first == nullptr && itemprop != nullptr && content != nullptr &&
            HasToken(itemprop, {"dateModified"}, false)) {
            first = content;
        }
    } else if (reading.date && element.tag == GUMBO_TAG_SCRIPT && AttributeIs(element, "type", "application/ld+json")) {
        const auto* text =
            element.children.length == 1 ? static_cast<const GumboNode*>(element.children.data[0]) : nullptr;
        if (text != nullptr && (text->type == GUMBO_NODE_TEXT || text->type == GUMBO_NODE_CDATA)) {
            findings.jsonLd.push_back(text->v.text.text);
        }
    } else if (reading.images && element.tag == GUMBO_TAG_IMG) {
        const char* src = Attribute(element, "src");
        const char* srcset = Attribute(element, "srcset");
        if (src != nullptr && !TrimHtmlSpace(src).empty()) {
            findings.images.push_back(TrimHtmlSpace(src));
        } else if (srcset != nullptr && !FirstSrcsetCandidate(srcset).empty()) {
            findings.images.push_back(FirstSrcsetCandidate(srcset));
        }
    }
}

void VisitHeadMeta(const GumboElement& element, const PageReading& reading, HeadFindings& findings) {
    const char* name = Attribute(element, "name");
    const char* httpEquiv = Attribute(element, "http-equiv");
    const char* content = Attribute(element, "content");
    if (content == nullptr) {
        return;
    }
    if (name != nullptr &&
        (platform::EqualsIgnoringAsciiCase(TrimHtmlSpace(name), "robots") ||
         platform::EqualsIgnoringAsciiCase(TrimHtmlSpace(name), "googlebot")) &&
        HasToken(content, {"noindex", "none"}, true)) {
        findings.head.noindex = true;
    }
    if (httpEquiv != nullptr && !findings.head.haveRefresh &&
        platform::EqualsIgnoringAsciiCase(TrimHtmlSpace(httpEquiv), "refresh")) {
        findings.head.haveRefresh = RefreshAddress(content, findings.head.refresh);
    }
    if (reading.date) {
        const DateSource source = MetaDateSource(element);
        auto& first = findings.dates[static_cast<std::size_t>(source)];
        if (source != DateSource::kNone && first == nullptr) {
            first = content;
        }
    }
    if (reading.images && AttributeIs(element, "property", "og:image") && !TrimHtmlSpace(content).empty()) {
        findings.images.push_back(TrimHtmlSpace(content));
    }
}

void VisitHeadLink(const GumboElement& element, const PageReading& reading, HeadFindings& findings) {
    const char* rel = Attribute(element, "rel");
    const char* href = Attribute(element, "href");
    if (rel == nullptr || href == nullptr) {
        return;
    }
    if (!findings.head.haveCanonical && HasToken(rel, {"canonical"}, false)) {
        findings.head.haveCanonical = true;
        findings.head.canonical = href;
    }
    const char* hreflang = Attribute(element, "hreflang");
    if (reading.alternates && hreflang != nullptr && HasToken(rel, {"alternate"}, false)) {
        findings.head.alternates.emplace_back(hreflang, href);
    }
}

// An element of the head: what search engines read there.
void VisitHead(const GumboElement& element, const PageReading& reading, HeadFindings& findings) {
    if (element.tag == GUMBO_TAG_BASE && !findings.head.haveBase) {
        if (const char* href = Attribute(element, "href")) {
            findings.head.haveBase = true;
            findings.head.base = href;
        }
    } else if (element.tag == GUMBO_TAG_META) {
        VisitHeadMeta(element, reading, findings);
    } else if (element.tag == GUMBO_TAG_LINK) {
        VisitHeadLink(element, reading, findings);
    }
}

// Every element below `root` in the page's order, without recursion: a body may nest deeply.
// Text, comments and a template's inert contents are passed over.
template <typename Visitor>
void VisitElements(const GumboNode* root, Visitor&& visit) {
    std::vector<std::pair<const GumboNode*, unsigned int>> stack;
    stack.emplace_back(root, 0);
    visit(root->v.element);
    while (!stack.empty()) {
        auto& [node, next] = stack.back();
        const GumboVector& children = node->v.element.children;
        if (next == children.length) {
            stack.pop_back();
            continue;
        }
        const auto* child = static_cast<const GumboNode*>(children.data[next++]);
        if (child->type == GUMBO_NODE_ELEMENT) {
            visit(child->v.element);
            stack.emplace_back(child, 0);
        }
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

bool IsTagNameEnd(char c) {
    return IsHtmlSpace(c) || c == '/' || c == '>';
}

// Where the first "<body" or "</head" text begins (npos when there is none).
std::size_t HeadEndText(std::string_view html) {
    for (std::size_t i = html.find('<'); i != std::string_view::npos; i = html.find('<', i + 1)) {
        if (platform::EqualsIgnoringAsciiCase(html.substr(i + 1, 4), "body") ||
            platform::EqualsIgnoringAsciiCase(html.substr(i + 1, 5), "/head")) {
            return i;
        }
    }
    return std::string_view::npos;
}

// Where the first parse stops, `end` being where the head seems to end: just past the body's start
// tag when one follows within kBeyondHeadEnd, as the parser then sees the body begin by its own tag
// and needs nothing after it (a ">" inside the tag's attributes cuts it short: the parser drops a
// cut tag, the head is not complete, and the page is parsed in full); else kBeyondHeadEnd further.
// npos when `html` ends before that.
std::size_t CutPastHeadEnd(std::string_view html, std::size_t end) {
    const std::string_view near = html.substr(end, kBeyondHeadEnd);
    for (std::size_t i = near.find('<'); i != std::string_view::npos; i = near.find('<', i + 1)) {
        if (i + 5 < near.size() && platform::EqualsIgnoringAsciiCase(near.substr(i + 1, 4), "body") &&
            IsTagNameEnd(near[i + 5])) {
            const std::size_t close = near.find('>', i + 5);
            if (close != std::string_view::npos) {
                return end + close + 1;
            }
            break;
        }
    }
    return end + kBeyondHeadEnd <= html.size() ? end + kBeyondHeadEnd : std::string_view::npos;
}

std::size_t FirstCut(std::string_view html) {
    const std::size_t end = HeadEndText(html);
    return end == std::string_view::npos ? html.size() : std::min(html.size(), CutPastHeadEnd(html, end));
}

// The parser checks each attribute of a tag against the ones before it, so a tag with thousands
// of attributes costs the square of their number. No tag that a head's directives use has more
// than a few: past kMaxAttributes, the rest of a tag's attributes are blanked out (in a copy, only
// when a tag has that many), which keeps the parse of any page bounded and every real tag whole.
constexpr std::size_t kMaxAttributes = 256;

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Past an attribute's value ("=" and blanks already passed): quoted, or up to a blank or ">".
std::size_t SkipAttributeValue(std::string_view html, std::size_t i) {
    const std::size_t size = html.size();
    if (i < size && (html[i] == '"' || html[i] == '\'')) {
        const std::size_t close = html.find(html[i], i + 1);
        return close == std::string_view::npos ? size : close + 1;
    }
    while (i < size && !IsHtmlSpace(html[i]) && html[i] != '>') {
        ++i;
    }
    return i;
}

std::size_t SkipHtmlSpace(std::string_view html, std::size_t i) {
    while (i < html.size() && IsHtmlSpace(html[i])) {
        ++i;
    }
    return i;
}

// Past one attribute, from its name's first character (which may be "=" too) on.
std::size_t SkipAttribute(std::string_view html, std::size_t i) {
    ++i;
    while (i < html.size() && !IsTagNameEnd(html[i]) && html[i] != '=') {
        ++i;
    }
    const std::size_t j = SkipHtmlSpace(html, i);
    if (j >= html.size() || html[j] != '=') {
        return i;
    }
    return SkipAttributeValue(html, SkipHtmlSpace(html, j + 1));
}

// Past the attributes of a start tag whose name ends at `i`; `blankFrom` is where its attributes
// beyond kMaxAttributes begin, npos when it has no more.
std::size_t SkipAttributes(std::string_view html, std::size_t i, std::size_t& blankFrom) {
    std::size_t attributes = 0;
    blankFrom = std::string_view::npos;
    while (i < html.size() && html[i] != '>') {
        if (IsHtmlSpace(html[i]) || html[i] == '/') {
            ++i;
            continue;
        }
        if (++attributes > kMaxAttributes && blankFrom == std::string_view::npos) {
            blankFrom = i;
        }
        i = SkipAttribute(html, i);
    }
    return i;
}

std::string_view WithBoundedAttributes(std::string_view html, std::string& copy) {
    bool copied = false;
    std::size_t i = 0;
    const std::size_t size = html.size();
    while ((i = html.find('<', i)) != std::string_view::npos && i + 1 < size) {
        ++i;
        if (!IsAsciiLetter(html[i])) {
            continue;  // an end tag, a comment, a doctype or a plain "<": no attributes to count
        }
        while (i < size && !IsTagNameEnd(html[i])) {
            ++i;  // the tag's name
        }
        std::size_t blankFrom = std::string_view::npos;
        i = SkipAttributes(html, i, blankFrom);
        if (blankFrom == std::string_view::npos) {
            continue;
        }
        if (!copied) {
            copy.assign(html);
            copied = true;
        }
        std::fill(copy.begin() + static_cast<std::ptrdiff_t>(blankFrom),
                  copy.begin() + static_cast<std::ptrdiff_t>(std::min(i, size)), ' ');
    }
    return copied ? std::string_view(copy) : html;
}

// Where `word` (lower case) first occurs in `text` from `from` on, letters in any case.
std::size_t FindIgnoringCase(std::string_view text, std::size_t from, std::string_view word) {
    const char first[] = {word.front(), static_cast<char>(word.front() - 'a' + 'A'), '\0'};
    for (std::size_t i = text.find_first_of(first, from); i != std::string_view::npos;
         i = text.find_first_of(first, i + 1)) {
        if (platform::EqualsIgnoringAsciiCase(text.substr(i, word.size()), word)) {
            return i;
        }
    }
    return std::string_view::npos;
}

// The elements whose content is text to the parser, so that a "<" inside names no tag; template
// contents are never shown.
bool IsTextOnlyElement(std::string_view name) {
    for (const std::string_view textOnly :
         {"script", "style", "textarea", "title", "xmp", "iframe", "noembed", "noframes", "template"}) {
        if (platform::EqualsIgnoringAsciiCase(name, textOnly)) {
            return true;
        }
    }
    return false;
}

// Past the end tag "</name" that closes a text-only element, from `from` on (the end when none).
std::size_t SkipTextOnlyContent(std::string_view html, std::size_t from, std::string_view name) {
    for (std::size_t i = html.find("</", from); i != std::string_view::npos; i = html.find("</", i + 2)) {
        if (platform::EqualsIgnoringAsciiCase(html.substr(i + 2, name.size()), name) &&
            (i + 2 + name.size() == html.size() || IsTagNameEnd(html[i + 2 + name.size()]))) {
            return i;
        }
    }
    return html.size();
}

// Appends to `tags` the tags of the page that `reading` needs beyond its head, as they stand, in
// the page's order: <img> for images; <meta> and the JSON-LD <script> blocks (with their text)
// for a date. Comments and the contents of text-only elements are passed over as a browser does;
// a tag cut by the end of what was read is not taken.
void CollectBodyTags(std::string_view html, const PageReading& reading, std::string& tags) {
    std::size_t i = 0;
    while ((i = html.find('<', i)) != std::string_view::npos) {
        if (html.substr(i + 1, 3) == "!--") {
            const std::size_t end = html.find("-->", i + 4);
            i = end == std::string_view::npos ? html.size() : end + 3;
            continue;
        }
        if (i + 1 >= html.size() || !IsAsciiLetter(html[i + 1])) {
            ++i;
            continue;
        }
        std::size_t nameEnd = i + 1;
        while (nameEnd < html.size() && !IsTagNameEnd(html[nameEnd])) {
            ++nameEnd;
        }
        const std::string_view name = html.substr(i + 1, nameEnd - i - 1);
        std::size_t blankFrom = 0;
        const std::size_t tagEnd = SkipAttributes(html, nameEnd, blankFrom);
        if (tagEnd >= html.size()) {
            break;
        }
        const std::string_view tag = html.substr(i, tagEnd + 1 - i);
        i = tagEnd + 1;
        const bool wanted = (reading.images && platform::EqualsIgnoringAsciiCase(name, "img")) ||
                            (reading.date && platform::EqualsIgnoringAsciiCase(name, "meta"));
        if (wanted) {
            tags.append(tag);
        } else if (IsTextOnlyElement(name)) {
            const std::size_t end = SkipTextOnlyContent(html, i, name);
            if (reading.date && platform::EqualsIgnoringAsciiCase(name, "script") &&
                FindIgnoringCase(tag, 0, "ld+json") != std::string_view::npos) {
                tags.append(tag).append(html.substr(i, end - i)).append("</script>");
            }
            i = end;
        }
    }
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

// The base that the page's references are resolved against: its own address, or its <base href>.
std::string BaseOf(const PageHead& head, std::string_view pageLocation) {
    if (head.haveBase) {
        std::string resolvedBase = ResolveUrl(pageLocation, head.base);
        if (!resolvedBase.empty()) {
            return resolvedBase;
        }
    }
    return std::string(pageLocation);
}

void TakeAlternates(const PageHead& head, const std::string& base, PageDirectives& directives) {
    for (const auto& [hreflang, href] : head.alternates) {
        PageAlternate alternate;
        alternate.language = TrimHtmlSpace(hreflang);
        alternate.address = ResolveUrl(base, href);
        if (alternate.address.empty()) {
            continue;  // mailto: and the like name no page
        }
        alternate.isLanguageTag = IsLanguageTag(alternate.language);
        if (platform::EqualsIgnoringAsciiCase(alternate.language, "x-default")) {
            alternate.language = "x-default";  // the one spelling search engines know
        }
        const bool repeated =
            std::any_of(directives.alternates.begin(), directives.alternates.end(), [&](const PageAlternate& earlier) {
                return earlier.address == alternate.address && earlier.language == alternate.language;
            });
        if (!repeated) {
            directives.alternates.push_back(std::move(alternate));
        }
    }
}

// The first JSON-LD block whose dateModified can be read; blocks that are not JSON, and values
// that are no date, are noted on the way.
bool TakeJsonLdDate(const HeadFindings& findings, PageDirectives& directives) {
    std::string value;
    for (const char* block : findings.jsonLd) {
        const int found = JsonLdDateModified(block, value);
        if (found == 0) {
            continue;
        }
        if (found == 1 && ReadDeclaredDate(value, directives.lastmod, directives.lastmodSeconds)) {
            directives.dateSource = DateSource::kJsonLd;
            return true;
        }
        directives.ignoredDates.push_back({DateSource::kJsonLd, found == 1 ? value : std::string()});
    }
    return false;
}

void TakeDate(const HeadFindings& findings, PageDirectives& directives) {
    for (const DateSource source :
         {DateSource::kArticleModifiedTime, DateSource::kOgUpdatedTime, DateSource::kItempropDateModified,
          DateSource::kJsonLd, DateSource::kLastModifiedMeta}) {
        if (source == DateSource::kJsonLd) {
            if (TakeJsonLdDate(findings, directives)) {
                return;
            }
            continue;
        }
        const char* value = findings.dates[static_cast<std::size_t>(source)];
        if (value == nullptr) {
            continue;
        }
        if (ReadDeclaredDate(value, directives.lastmod, directives.lastmodSeconds)) {
            directives.dateSource = source;
            return;
        }
        directives.ignoredDates.push_back({source, value});
    }
}

void TakeImages(const HeadFindings& findings, const std::string& base, PageDirectives& directives) {
    std::unordered_set<std::string> seen;
    for (const std::string_view image : findings.images) {
        std::string address = ResolveUrl(base, image);
        if (address.empty()) {
            continue;  // data: and the like are no address of a file
        }
        if (seen.insert(SamePageForm(address)).second) {
            directives.images.push_back(std::move(address));
        }
    }
}

// The date sources of the head come first; only when they give none may the rest of the page
// hold one (microdata or JSON-LD, which both name dateModified).
bool DateNeedsBody(const HeadFindings& findings, std::string_view html) {
    std::string lastmod;
    std::int64_t seconds = 0;
    for (const DateSource source : {DateSource::kArticleModifiedTime, DateSource::kOgUpdatedTime}) {
        const char* value = findings.dates[static_cast<std::size_t>(source)];
        if (value != nullptr && ReadDeclaredDate(value, lastmod, seconds)) {
            return false;
        }
    }
    return FindIgnoringCase(html, 0, "datemodified") != std::string_view::npos;
}

GumboOptions ParseOptions(ParseArena& arena) {
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;  // the errors of a page are none of our business
    options.allocator = ParseArena::Allocate;
    options.deallocator = ParseArena::Release;
    options.userdata = &arena;
    return options;
}

// What the options take from the page beyond its head's directives, into `directives`, while the
// head's tree (in `arena`) lives. The tags of the body that they need are picked out of the page
// by a plain scan and parsed on their own: the parser's time grows with the square of how deep
// elements nest, and a body of a megabyte can nest very deep.
void TakePageFacts(std::string_view html, std::string_view pageLocation, const PageReading& reading, ParseArena& arena,
                   HeadFindings& findings, PageDirectives& directives) {
    PageReading body = reading;
    body.date = reading.date && DateNeedsBody(findings, html);
    if (body.images || body.date) {
        thread_local std::string tags;
        thread_local std::string bounded;
        tags.clear();
        CollectBodyTags(html, body, tags);
        const std::string_view parsed = WithBoundedAttributes(tags, bounded);
        const GumboOptions options = ParseOptions(arena);
        const GumboOutput* output = gumbo_parse_with_options(&options, parsed.data(), parsed.size());
        if (output != nullptr && output->root != nullptr && output->root->type == GUMBO_NODE_ELEMENT) {
            VisitElements(output->root, [&](const GumboElement& element) { VisitAnywhere(element, body, findings); });
        }
    }
    if (reading.date) {
        TakeDate(findings, directives);
    }
    TakeImages(findings, BaseOf(findings.head, pageLocation), directives);
}

// Parses the head from the first `length` bytes of `headPart` (the page's first kPageReadLimit
// bytes, or only their beginning when `more` is true) into `findings`, and what `reading` asks
// for beyond the head's directives from `html`. False when the head may go on beyond `length`:
// nothing is taken then, and the page must be parsed further.
bool ParseHeadUpTo(std::string_view headPart, std::size_t length, bool more, std::string_view html,
                   std::string_view pageLocation, const PageReading& reading, HeadFindings& findings,
                   PageDirectives& directives) {
    thread_local ParseArena arena;
    thread_local std::string bounded;
    const GumboOptions options = ParseOptions(arena);
    const std::string_view parsed = WithBoundedAttributes(headPart.substr(0, length), bounded);
    GumboOutput* output = gumbo_parse_with_options(&options, parsed.data(), parsed.size());
    const bool complete = (length == headPart.size() && !more) || HeadIsComplete(output, length);
    if (complete) {
        if (const GumboNode* head = FindChild(output, GUMBO_TAG_HEAD)) {
            VisitElements(head, [&](const GumboElement& element) { VisitHead(element, reading, findings); });
        }
        if (reading.date || reading.images) {
            TakePageFacts(html, pageLocation, reading, arena, findings, directives);
        }
    }
    arena.Reset();  // the whole tree at once, without walking it
    return complete;
}

// The head's directives from what was found in it.
void TakeDirectives(const PageHead& head, std::string_view pageLocation, bool isIndexPage, const PageReading& reading,
                    PageDirectives& directives) {
    // Most pages name no other address: the comparison is only made for those that do.
    const auto namesPage = [&](const std::string& address) {
        return HowAddressNamesPage(pageLocation, isIndexPage, address);
    };
    const std::string base = BaseOf(head, pageLocation);
    directives.noindex = head.noindex;
    if (head.haveRefresh) {
        directives.redirectTarget = ResolveUrl(base, head.refresh);
        directives.redirect =
            !directives.redirectTarget.empty() && namesPage(directives.redirectTarget) == SamePage::kNo;
    }
    if (head.haveCanonical) {
        directives.canonical = ResolveUrl(base, head.canonical);
        if (!directives.canonical.empty()) {
            directives.canonicalNamesPage = namesPage(directives.canonical);
            directives.canonicalElsewhere = directives.canonicalNamesPage == SamePage::kNo;
        }
    }
    if (reading.alternates) {
        TakeAlternates(head, base, directives);
    }
}

// True when `word` (lower case) occurs in `text`, letters in any case. It is looked for by its
// letter at `anchor`, one that pages seldom hold, with memchr.
bool ContainsIgnoringCase(std::string_view text, std::string_view word, std::size_t anchor) {
    if (text.size() < word.size()) {
        return false;
    }
    const std::size_t last = text.size() - word.size() + anchor;  // the last place the anchor may stand
    for (const char letter : {word[anchor], static_cast<char>(word[anchor] - 'a' + 'A')}) {
        for (std::size_t at = anchor; at <= last;) {
            const void* found = std::memchr(text.data() + at, letter, last + 1 - at);
            if (found == nullptr) {
                break;
            }
            at = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
            if (platform::EqualsIgnoringAsciiCase(text.substr(at - anchor, word.size()), word)) {
                return true;
            }
            ++at;
        }
    }
    return false;
}

// The words a head's directives are made of, each found by two letters of it that pages seldom
// hold together (in any case): where they stand, the whole word is compared.
struct ScanWord {
    std::string_view word;
    std::size_t anchor;  // where the two letters stand in it
};
constexpr std::array<ScanWord, 6> kScanWords = {{
    {"robots", 1},     // "ob"
    {"googlebot", 5},  // "eb"
    {"noindex", 5},    // "ex"
    {"refresh", 2},    // "fr"
    {"canonical", 0},  // "ca"
    {"hreflang", 0},   // "hr"
}};
enum ScanFound : unsigned { kRobots = 1, kGooglebot = 2, kNoindex = 4, kRefresh = 8, kCanonical = 16, kHreflang = 32 };

// Which of kScanWords stand at `text[at]`, the place of two letters that may be one's anchor.
unsigned WordsAnchoredAt(std::string_view text, std::size_t at) {
    unsigned found = 0;
    const auto lower = [](char c) { return static_cast<char>(c | 0x20); };
    for (std::size_t i = 0; i < kScanWords.size(); ++i) {
        const ScanWord& scan = kScanWords[i];
        if (at >= scan.anchor && at - scan.anchor + scan.word.size() <= text.size() &&
            lower(text[at]) == scan.word[scan.anchor] && lower(text[at + 1]) == scan.word[scan.anchor + 1] &&
            platform::EqualsIgnoringAsciiCase(text.substr(at - scan.anchor, scan.word.size()), scan.word)) {
            found |= 1U << i;
        }
    }
    return found;
}

// Sixteen bytes at once: the places where two neighbouring letters are one of the words' anchors.
// The compiler makes vector instructions of it wherever the machine has them.
using Block = unsigned char __attribute__((vector_size(16)));
using BlockMask = signed char __attribute__((vector_size(16)));

BlockMask AnchorsIn(Block first, Block second) {
    const Block lower = first | 0x20;  // a letter in lower case; other bytes only give more places to look
    const Block next = second | 0x20;
    return ((lower == 'o') & (next == 'b')) | ((lower == 'e') & (next == 'b')) | ((lower == 'e') & (next == 'x')) |
           ((lower == 'f') & (next == 'r')) | ((lower == 'c') & (next == 'a')) | ((lower == 'h') & (next == 'r'));
}

bool AnyLane(BlockMask mask) {
    std::uint64_t halves[2];
    std::memcpy(halves, &mask, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

// The words of kScanWords that `text` holds, in one pass: most of what a page without directives
// costs, as most pages are scanned and never parsed.
unsigned ScanWordsIn(std::string_view text) {
    unsigned found = 0;
    std::size_t at = 0;
    for (; at + sizeof(Block) < text.size(); at += sizeof(Block)) {
        Block first;
        Block second;
        std::memcpy(&first, text.data() + at, sizeof first);
        std::memcpy(&second, text.data() + at + 1, sizeof second);
        const BlockMask anchors = AnchorsIn(first, second);
        if (!AnyLane(anchors)) {
            continue;
        }
        for (std::size_t lane = 0; lane < sizeof(Block); ++lane) {
            if (anchors[lane] != 0) {
                found |= WordsAnchoredAt(text, at + lane);
            }
        }
    }
    for (; at < text.size(); ++at) {  // the last bytes, fewer than a block
        found |= WordsAnchoredAt(text, at);
    }
    return found;
}

// True when a character reference in `text` could stand for a letter, so that a word may be
// spelled without its letters: a numeric one (&#110;), or a named one other than those for
// punctuation and blanks that pages use most.
bool HasLetterReference(std::string_view text) {
    for (std::size_t i = text.find('&'); i != std::string_view::npos; i = text.find('&', i + 1)) {
        if (i + 1 < text.size() && text[i + 1] == '#') {
            return true;
        }
        std::size_t end = i + 1;
        while (end < text.size() && (IsAsciiLetter(text[end]) || (text[end] >= '0' && text[end] <= '9'))) {
            ++end;
        }
        const std::string_view name = text.substr(i + 1, end - i - 1);
        constexpr std::array<std::string_view, 16> kPunctuation = {
            "amp",   "lt",    "gt",     "quot",  "apos",  "nbsp",   "copy", "reg",
            "mdash", "ndash", "hellip", "laquo", "raquo", "middot", "bull", "trade"};
        if (!name.empty() && std::find(kPunctuation.begin(), kPunctuation.end(), name) == kPunctuation.end()) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::string_view DateSourceName(DateSource source) {
    switch (source) {
        case DateSource::kArticleModifiedTime:
            return "article:modified_time";
        case DateSource::kOgUpdatedTime:
            return "og:updated_time";
        case DateSource::kItempropDateModified:
            return "itemprop dateModified";
        case DateSource::kJsonLd:
            return "JSON-LD dateModified";
        case DateSource::kLastModifiedMeta:
            return "last-modified";
        case DateSource::kNone:
            break;
    }
    return {};
}

bool MayHoldDirectives(std::string_view html, const PageReading& reading) {
    if (reading.date || reading.images) {
        return true;
    }
    html = html.substr(0, kPageReadLimit);
    if (HasLetterReference(html)) {
        return true;
    }
    // Each directive needs its words in the page as they stand: an attribute's name or value.
    const unsigned words = ScanWordsIn(html);
    const bool robots = (words & (kRobots | kGooglebot)) != 0;
    if (robots && ((words & kNoindex) != 0 || ContainsIgnoringCase(html, "none", 0))) {
        return true;
    }
    if ((words & (kRefresh | kCanonical)) != 0) {
        return true;
    }
    return reading.alternates && (words & kHreflang) != 0 && ContainsIgnoringCase(html, "alternate", 0);
}

void ParsePageDirectives(std::string_view html, std::string_view pageLocation, bool isIndexPage,
                         PageDirectives& directives, const PageReading& reading) {
    directives = PageDirectives{};
    html = html.substr(0, reading.images ? kPageBodyReadLimit : kPageReadLimit);
    const std::string_view headPart = html.substr(0, kPageReadLimit);
    HeadFindings findings;
    if (!ParseHeadUpTo(headPart, FirstCut(headPart), false, html, pageLocation, reading, findings, directives)) {
        ParseHeadUpTo(headPart, headPart.size(), false, html, pageLocation, reading, findings, directives);
    }
    TakeDirectives(findings.head, pageLocation, isIndexPage, reading, directives);
}

int ReadPageDirectives(const std::string& path, std::string_view pageLocation, bool isIndexPage,
                       PageDirectives& directives, const PageReading& reading) {
    return ReadPageDirectivesAt(AT_FDCWD, path.c_str(), pageLocation, isIndexPage, directives, reading);
}

namespace {

// A page's file, open for reading.
class PageFile {
public:
    PageFile() = default;
    PageFile(const PageFile&) = delete;
    PageFile& operator=(const PageFile&) = delete;
    ~PageFile();

    // 1 when open, 0 when the file cannot be opened, -1 when it is no regular file. `listed`: the
    // folder's listing says it is a regular file, which is not looked at again; a read of a
    // regular file returns less than it asks for only at the file's end.
    int Open(int folderFd, const char* name, bool listed = false);
    // Reads on into `buffer` until `size` bytes are there and `limit` is reached or the file
    // ends. False when it cannot be read.
    bool ReadUpTo(char* buffer, std::size_t& size, std::size_t limit);
    bool AtEnd() const { return m_atEnd; }

private:
    int m_fd = -1;
    std::size_t m_size = 0;  // when opened
    bool m_shortReadEnds = false;
    bool m_atEnd = false;
};

// Buffers made once per thread for every page: a fresh one would be cleared each time. The larger
// one is made only for runs that read bodies.
char* HeadBuffer() {
    thread_local const std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(kPageReadLimit);
    return buffer.get();
}

char* BodyBuffer() {
    thread_local const std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(kPageBodyReadLimit);
    return buffer.get();
}

int PageFile::Open(int folderFd, const char* name, bool listed) {
    do {
        m_fd = openat(folderFd, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (m_fd < 0 && errno == EINTR);
    if (m_fd < 0) {
        return 0;
    }
    if (listed) {
        m_shortReadEnds = true;
        return 1;
    }
    // Only a regular file is read: a pipe or a device under a page's name would never end.
    struct stat status;
    if (fstat(m_fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        return -1;
    }
    m_size = static_cast<std::size_t>(status.st_size);
    return 1;
}

PageFile::~PageFile() {
    if (m_fd >= 0) {
        close(m_fd);
    }
}

bool PageFile::ReadUpTo(char* buffer, std::size_t& size, std::size_t limit) {
    while (size < limit && !m_atEnd) {
        const ssize_t got = read(m_fd, buffer + size, limit - size);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return false;
        }
        const bool shortRead = static_cast<std::size_t>(got) < limit - size;
        size += static_cast<std::size_t>(got);
        // A file read as far as its size is at its end without another read to tell (a size of 0
        // says nothing: some files of the system have content all the same).
        m_atEnd = got == 0 || (m_size > 0 && size >= m_size && size < limit) || (m_shortReadEnds && shortRead);
    }
    return true;
}

// Parses the head from the first `length` bytes of `headPart` into `head` (see ParseHeadUpTo),
// when no date or images are read.
bool ParseHeadInto(std::string_view headPart, std::size_t length, bool more, const PageReading& reading,
                   PageHead& head) {
    HeadFindings findings;
    PageDirectives unused;
    if (!ParseHeadUpTo(headPart, length, more, headPart, {}, reading, findings, unused)) {
        return false;
    }
    head = std::move(findings.head);
    return true;
}

// The head of a page read only as far as it goes, which most pages hold in their first
// kPageFirstRead bytes; what the page holds is parsed only when it may say something.
int ReadPageHead(PageFile& file, const PageReading& reading, PageHead& head) {
    head = PageHead{};
    char* const page = HeadBuffer();
    std::size_t size = 0;
    if (!file.ReadUpTo(page, size, kPageFirstRead)) {
        return -1;
    }
    if (!file.AtEnd()) {
        // More follows: when the head ends well inside the first part, that part is all it takes.
        const std::string_view first(page, size);
        const std::size_t end = HeadEndText(first);
        const std::size_t cut = end == std::string_view::npos ? end : CutPastHeadEnd(first, end);
        if (cut != std::string_view::npos && ParseHeadInto(first, cut, true, reading, head)) {
            return 1;
        }
        if (!file.ReadUpTo(page, size, kPageReadLimit)) {
            return -1;
        }
    }
    const std::string_view headPart = std::string_view(page, size).substr(0, kPageReadLimit);
    if (MayHoldDirectives(headPart, reading) && !ParseHeadInto(headPart, FirstCut(headPart), false, reading, head)) {
        ParseHeadInto(headPart, headPart.size(), false, reading, head);
    }
    return 1;
}

}  // namespace

int ReadPageDirectivesAt(int folderFd, const char* name, std::string_view pageLocation, bool isIndexPage,
                         PageDirectives& directives, const PageReading& reading) {
    directives = PageDirectives{};
    PageFile file;
    if (const int opened = file.Open(folderFd, name); opened != 1) {
        return opened;
    }
    if (!reading.date && !reading.images) {
        PageHead head;
        const int read = ReadPageHead(file, reading, head);
        if (read == 1) {
            TakePageHead(head, pageLocation, isIndexPage, directives, reading);
        }
        return read;
    }
    char* const page = reading.images ? BodyBuffer() : HeadBuffer();
    const std::size_t limit = reading.images ? kPageBodyReadLimit : kPageReadLimit;
    std::size_t size = 0;
    if (!file.ReadUpTo(page, size, limit)) {
        return -1;
    }
    ParsePageDirectives(std::string_view(page, size), pageLocation, isIndexPage, directives, reading);
    return 1;
}

int ReadPageHeadAt(int folderFd, const char* name, PageHead& head, const PageReading& reading, bool listedRegular) {
    head = PageHead{};
    if (reading.date || reading.images) {
        return -1;
    }
    PageFile file;
    if (const int opened = file.Open(folderFd, name, listedRegular); opened != 1) {
        return opened;
    }
    return ReadPageHead(file, reading, head);
}

void TakePageHead(const PageHead& head, std::string_view pageLocation, bool isIndexPage, PageDirectives& directives,
                  const PageReading& reading) {
    directives = PageDirectives{};
    TakeDirectives(head, pageLocation, isIndexPage, reading, directives);
}

std::size_t PageHead::Size() const {
    std::size_t size = sizeof(PageHead) + base.capacity() + refresh.capacity() + canonical.capacity();
    for (const auto& [hreflang, href] : alternates) {
        size += sizeof(alternates[0]) + hreflang.capacity() + href.capacity();
    }
    return size;
}

}  // namespace sitemap
