// Reading a sitemap or sitemap index written by any program, plain or gzip-compressed, as a stream:
// its entries one at a time, with the complaints of the protocol's schemas. A plain-text sitemap
// (one location a line) is read too. Memory does not grow with the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace sitemap {

// One <url> of a sitemap or <sitemap> of an index, its texts as the XML holds them (entities
// decoded, blanks around them trimmed); or one line of a plain-text sitemap, trimmed alike.
struct ReadEntry {
    long line = 0;  // where the element begins
    std::string loc;
    std::string lastmod;
    bool hasLastmod = false;
    std::size_t images = 0;  // <image:image> elements (sitemaps only)
};

class SitemapReader {
public:
    // kText: a plain-text sitemap, one location a line, no schema.
    enum class Kind { kUnknown, kSitemap, kIndex, kText };

    // The outcome of Read.
    enum class Result {
        kDone,          // read to its end; problems, if any, were reported on the way
        kCannotOpen,    // missing, no regular file, or not readable
        kNotXml,        // no root element could be read
        kNotASitemap,   // its root element is neither <urlset> nor <sitemapindex>
        kIndexRefused,  // an index where only a sitemap may stand (see SetIndexAllowed)
        kBroken,        // the XML breaks off or goes wrong after its root element began
        kCancelled,     // the cancel test said so
    };

    using EntrySink = std::function<void(const ReadEntry& entry)>;
    // A schema's complaint, in the schema's words (the sitemap namespace left out for brevity).
    using ProblemSink = std::function<void(long line, std::string_view message)>;

    SitemapReader();
    SitemapReader(const SitemapReader&) = delete;
    SitemapReader& operator=(const SitemapReader&) = delete;
    ~SitemapReader();

    void SetEntrySink(EntrySink sink) { entrySink = std::move(sink); }
    void SetSchemaProblemSink(ProblemSink sink) { schemaSink = std::move(sink); }
    void SetCancelTest(std::function<bool()> test) { cancelTest = std::move(test); }
    // Off: an index is not read (an index may list sitemaps, not other indexes). On by default.
    void SetIndexAllowed(bool on) { indexAllowed = on; }

    // Reads the file at `path`, validating it against the schema of its kind as it goes. What
    // the file is goes by its content: XML when its first non-blank byte is "<", otherwise a
    // plain-text sitemap (kNotASitemap when that content is binary).
    Result Read(const std::string& path);

    // The longest line of a plain-text sitemap kept whole; the rest of a longer one is dropped.
    static constexpr std::size_t kMaxTextLine = 64 * 1024;

    // After Read: what the file turned out to be, its uncompressed size, and why it could not be
    // read to its end (with the line, for kNotXml and kBroken).
    Kind FileKind() const { return kind; }
    std::uint64_t Bytes() const { return bytes; }
    const std::string& Error() const { return error; }
    long ErrorLine() const { return errorLine; }

private:
    struct Reading;
    Kind SniffKind(const std::string& path, Result& result);
    bool SniffText(const std::string& path, Result& result);
    Result ReadWithSchema(const std::string& path);
    Result ReadText(const std::string& path);
    bool TakeTextLine(std::string& text, long line);

    EntrySink entrySink;
    ProblemSink schemaSink;
    std::function<bool()> cancelTest;
    bool indexAllowed = true;
    Kind kind = Kind::kUnknown;
    std::uint64_t bytes = 0;
    std::string error;
    long errorLine = 0;
};

// Which file of the protocol's schemas a root element's kind needs, the texts built into the
// program: "sitemap-all.xsd" (a sitemap with alternates and images) or "siteindex-0.9.xsd".
std::string_view SchemaNameFor(SitemapReader::Kind kind);

}  // namespace sitemap
