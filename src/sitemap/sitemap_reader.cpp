// The sitemap reader: libxml2's streaming reader over zlib's gzread (which passes a plain file
// through as it is), validating against the schemas built into the program; a plain-text sitemap
// is split into its lines over gzread alike.
#include "sitemap/sitemap_reader.h"

#include <fcntl.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlreader.h>
#include <libxml/xmlschemas.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "embedded_schemas.h"

namespace sitemap {

namespace {

// Read decides from a file's content whether it is taken as XML or as plain text, opening it anew
// for each stage: SniffText looks at the first bytes, SniffKind at the root element, and
// ReadWithSchema or ReadText then makes the full pass. In the XML pass, Step pulls one node at a
// time and gathers loc, lastmod and an image count into one ReadEntry, which goes to the entry
// sink when its element ends. Errors arrive separately through OnError, which keeps the first
// fatal one and hands the others to the schema sink. The sniffing and reading methods share the
// reader's kind, bytes and error fields, so one SitemapReader handles one file at a time.
constexpr std::string_view kSitemapNamespace = "http://www.sitemaps.org/schemas/sitemap/0.9";
constexpr std::string_view kImageNamespace = "http://www.google.com/schemas/sitemap-image/1.1";

std::string_view View(const xmlChar* text) {
    return text != nullptr ? std::string_view(reinterpret_cast<const char*>(text)) : std::string_view();
}

// The schemas import each other by file name; only the texts built in are ever loaded, and every
// other external entity a document names (a DTD, a file, a network address) is refused.
xmlParserInputPtr LoadEmbeddedSchema(const char* url, const char* /*id*/, xmlParserCtxtPtr context) {
    std::string_view name = url != nullptr ? std::string_view(url) : std::string_view();
    // Only the part after the last "/" is compared. Without a "/" rfind gives npos, and npos + 1
    // wraps to 0, so the whole name is kept.
    name = name.substr(name.rfind('/') + 1);
    for (const EmbeddedSchema& schema : kEmbeddedSchemas) {
        if (schema.name == name) {
            // This libxml2 call takes no length, so each embedded text has to end with a NUL.
            return xmlNewStringInputStream(context, reinterpret_cast<const xmlChar*>(schema.text.data()));
        }
    }
    return nullptr;
}

// Keeps libxml2 quiet while the schemas compile. A failure shows only as a null schema, and
// ReadWithSchema then reads without validating.
void IgnoreError(void* /*context*/, xmlErrorPtr /*error*/) {}

xmlSchemaPtr CompileSchema(std::string_view name) {
    for (const EmbeddedSchema& schema : kEmbeddedSchemas) {
        if (schema.name == name) {
            xmlSchemaParserCtxtPtr parser =
                xmlSchemaNewMemParserCtxt(schema.text.data(), static_cast<int>(schema.text.size()));
            xmlSchemaSetParserStructuredErrors(parser, IgnoreError, nullptr);
            xmlSchemaPtr compiled = xmlSchemaParse(parser);
            xmlSchemaFreeParserCtxt(parser);
            return compiled;
        }
    }
    return nullptr;
}

// Compiled once per process and kept for its life.
xmlSchemaPtr SchemaFor(SitemapReader::Kind kind) {
    static std::once_flag once;
    static xmlSchemaPtr sitemapSchema = nullptr;
    static xmlSchemaPtr indexSchema = nullptr;
    // libxml2's setup and both compilations happen under call_once, so threads that arrive
    // together wait and then share the same two schemas.
    std::call_once(once, [] {
        xmlInitParser();
        // Must come before CompileSchema, because the schemas' imports are fetched through this
        // loader. The setting is global to the process, so other libxml2 parsing in it gets the
        // same loader.
        xmlSetExternalEntityLoader(LoadEmbeddedSchema);
        sitemapSchema = CompileSchema(SchemaNameFor(SitemapReader::Kind::kSitemap));
        indexSchema = CompileSchema(SchemaNameFor(SitemapReader::Kind::kIndex));
    });
    // Anything but kIndex gets the sitemap schema, including the kUnknown that Read passes merely
    // to trigger the setup.
    return kind == SitemapReader::Kind::kIndex ? indexSchema : sitemapSchema;
}

// A file opened for gzread: a regular file only (a FIFO or device would hang or never end).
gzFile OpenInput(const std::string& path, std::string& error) {
    // O_NONBLOCK lets the open return at once even on a FIFO without a writer, so that fstat can
    // then look at the type. The flag is cleared again once the file is known to be regular.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        error = S_ISDIR(status.st_mode) ? "it is a folder" : "it is not a regular file";
        ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // On success the gzFile owns the descriptor and gzclose closes both; on failure the descriptor
    // is still ours to close.
    gzFile file = ::gzdopen(fd, "rb");
    if (file == nullptr) {
        ::close(fd);
        error = "it could not be opened";
        return nullptr;
    }
    ::gzbuffer(file, 128 * 1024);
    return file;
}

// What the two libxml2 callbacks work on. `bytes` points at the owner's counter, so both the owner
// and this struct must outlive the XML reader.
struct Input {
    gzFile file = nullptr;
    std::uint64_t* bytes = nullptr;
};

// gzread's results already mean what libxml2 expects: a count, 0 at the end, -1 on failure. The
// bytes counted are the uncompressed ones.
int ReadInput(void* context, char* buffer, int length) {
    auto* input = static_cast<Input*>(context);
    const int read = ::gzread(input->file, buffer, static_cast<unsigned>(length));
    if (read > 0) {
        *input->bytes += static_cast<std::uint64_t>(read);
    }
    return read;
}

// Clearing the handle makes a second call harmless, which matters because both libxml2 and the
// Reading constructor may call this.
int CloseInput(void* context) {
    auto* input = static_cast<Input*>(context);
    if (input->file != nullptr) {
        ::gzclose(input->file);
        input->file = nullptr;
    }
    return 0;
}

// True when `text` is UTF-8 without a NUL byte; a sequence its end cuts off counts as whole.
bool LooksLikeText(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        std::size_t length = 0;
        // The lead byte gives the sequence length. NUL, stray continuation bytes (80 to BF), C0,
        // C1 and anything above F4 fit no branch and fail the text.
        if (lead >= 0x01 && lead < 0x80) {
            length = 1;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
        } else {
            return false;
        }
        // SniffText passes a fixed-size head that may end inside a character. If E2 82 are the
        // last two bytes of a three-byte sequence, only 82 is checked, then `at` moves past the
        // end and the loop stops.
        for (std::size_t i = 1; i < length && at + i < text.size(); ++i) {
            if ((static_cast<unsigned char>(text[at + i]) & 0xC0U) != 0x80U) {
                return false;
            }
        }
        at += length;
    }
    return true;
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string Trimmed(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\r\n";
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    // A first non-blank exists here, so the last one does too. For "  a b\n" they are at 2 and 4,
    // which gives the 3 characters "a b".
    return std::string(text.substr(first, text.find_last_not_of(kBlanks) - first + 1));
}

// A schema's message without the namespace that every element of a sitemap carries, and without
// its line break.
std::string ShortMessage(std::string_view message) {
    std::string text = Trimmed(message);
    const std::string prefix = "{" + std::string(kSitemapNamespace) + "}";
    // The search resumes at the same position, since erasing moves the rest of the text there.
    for (std::size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at)) {
        text.erase(at, prefix.size());
    }
    return text;
}

}  // namespace

std::string_view SchemaNameFor(SitemapReader::Kind kind) {
    return kind == SitemapReader::Kind::kIndex ? "siteindex-0.9.xsd" : "sitemap-all.xsd";
}

// One pass over a file: the libxml2 reader and the entry being gathered.
struct SitemapReader::Reading {
    // Which text of the current entry the next text nodes belong to; kNone means they are dropped.
    enum class Field { kNone, kLoc, kLastmod };

    SitemapReader& owner;
    Input input;
    xmlTextReaderPtr reader = nullptr;
    std::string fatal;  // the parser's first fatal error
    long fatalLine = 0;
    ReadEntry entry;
    Field field = Field::kNone;
    bool inEntry = false;

    Reading(SitemapReader& reader, const std::string& path, gzFile file) : owner(reader) {
        input.file = file;
        input.bytes = &owner.bytes;
        // libxml2 keeps the address of `input` for its callbacks, which is why a Reading cannot be
        // copied. NONET forbids network access, and BIG_LINES keeps line numbers beyond 65535
        // usable.
        this->reader =
            xmlReaderForIO(ReadInput, CloseInput, &input, path.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_BIG_LINES);
        if (this->reader != nullptr) {
            xmlTextReaderSetStructuredErrorHandler(this->reader, OnError, this);
        } else {
            // Without a reader nobody else would close the file.
            CloseInput(&input);
        }
    }
    Reading(const Reading&) = delete;
    Reading& operator=(const Reading&) = delete;
    ~Reading() {
        // Freeing the reader also closes the file through CloseInput, so it has to happen while
        // `input` still exists, as it does in the destructor's body.
        if (reader != nullptr) {
            xmlFreeTextReader(reader);
        }
    }

    static void OnError(void* context, xmlErrorPtr error) {
        auto* self = static_cast<Reading*>(context);
        // Warnings are dropped. The message passed to the sink below is a temporary, so a sink
        // that keeps it must copy it.
        if (error == nullptr || error->level < XML_ERR_ERROR) {
            return;
        }
        const std::string_view message = error->message != nullptr ? error->message : "";
        if (error->level == XML_ERR_FATAL) {
            if (self->fatal.empty()) {
                self->fatal = Trimmed(message);
                self->fatalLine = error->line;
            }
        } else if (self->owner.schemaSink) {
            // The schema's complaints, and the parser's about what it could read past.
            self->owner.schemaSink(error->line, ShortMessage(message));
        }
    }

    // With a schema in place the parser's own errors may bypass the reader's handler; libxml2
    // keeps the last one of the thread.
    void TakeLastError() {
        // The record belongs to the thread, not to this reader; ReadWithSchema resets it
        // beforehand so that an earlier file's error is not picked up here.
        const xmlError* last = xmlGetLastError();
        if (last != nullptr && last->level == XML_ERR_FATAL && last->message != nullptr) {
            fatal = Trimmed(last->message);
            fatalLine = last->line;
        }
    }

    // The first element, or null at an error or the end.
    const xmlChar* RootName() {
        // Skips whatever precedes the root, such as comments. The name returned belongs to the
        // reader and is valid only while that lives.
        while (xmlTextReaderRead(reader) == 1) {
            if (xmlTextReaderNodeType(reader) == XML_READER_TYPE_ELEMENT) {
                return xmlTextReaderConstLocalName(reader);
            }
        }
        return nullptr;
    }

    // The root has depth 0, entries depth 1 and their children depth 2. Deeper elements are
    // ignored, so the loc inside an image:image is not mistaken for the page's own.
    void StartElement(int depth) {
        const std::string_view name = View(xmlTextReaderConstLocalName(reader));
        const bool empty = xmlTextReaderIsEmptyElement(reader) == 1;
        if (depth == 1 && name == (owner.kind == Kind::kIndex ? "sitemap" : "url")) {
            entry = ReadEntry();
            entry.line = xmlGetLineNo(xmlTextReaderCurrentNode(reader));
            inEntry = true;
            // libxml2 reports no end element for a form like <url/>, so the entry is finished
            // here.
            if (empty) {
                EndEntry();
            }
        } else if (depth == 2 && inEntry) {
            const std::string_view space = View(xmlTextReaderConstNamespaceUri(reader));
            if (space == kImageNamespace && name == "image") {
                ++entry.images;
            } else if (name == "loc" && !empty) {
                field = Field::kLoc;
            } else if (name == "lastmod") {
                // Set even for an empty element, so that the sink can tell an empty lastmod from
                // an absent one.
                entry.hasLastmod = true;
                // An empty element has no end node to reset the field, and later text would
                // otherwise be added to lastmod.
                field = empty ? Field::kNone : Field::kLastmod;
            }
        }
    }

    // Trimming waits until the end because the text may come in several pieces, and blanks between
    // two pieces belong to it.
    void EndEntry() {
        entry.loc = Trimmed(entry.loc);
        entry.lastmod = Trimmed(entry.lastmod);
        inEntry = false;
        field = Field::kNone;
        if (owner.entrySink) {
            owner.entrySink(entry);
        }
    }

    // Appends rather than assigns, since text and CDATA are separate nodes: a<![CDATA[b]]> gives
    // "ab". The line breaks between elements arrive with kNone and are skipped.
    void Text() {
        if (field == Field::kNone) {
            return;
        }
        (field == Field::kLoc ? entry.loc : entry.lastmod).append(View(xmlTextReaderConstValue(reader)));
    }

    // 1 read on, 0 at the end, -1 broken, -2 cancelled.
    int Step() {
        const int read = xmlTextReaderRead(reader);
        if (read != 1) {
            if (read != 0 && fatal.empty()) {
                TakeLastError();
            }
            // An end of input counts as a clean end only if no fatal error was recorded on the
            // way.
            return read == 0 && fatal.empty() ? 0 : -1;
        }
        const int depth = xmlTextReaderDepth(reader);
        switch (xmlTextReaderNodeType(reader)) {
            case XML_READER_TYPE_ELEMENT:
                StartElement(depth);
                break;
            case XML_READER_TYPE_TEXT:
            case XML_READER_TYPE_CDATA:
            case XML_READER_TYPE_SIGNIFICANT_WHITESPACE:
                Text();
                break;
            case XML_READER_TYPE_END_ELEMENT:
                // The end of loc, lastmod or any other child stops the gathering; the end of the
                // entry itself sends it off.
                if (depth == 2) {
                    field = Field::kNone;
                } else if (depth == 1 && inEntry) {
                    EndEntry();
                    // Asked after the entry has been delivered, so cancelling never hands over
                    // half an entry.
                    if (owner.cancelTest && owner.cancelTest()) {
                        return -2;
                    }
                }
                break;
            default:
                break;
        }
        return 1;
    }
};

SitemapReader::SitemapReader() = default;
SitemapReader::~SitemapReader() = default;

SitemapReader::Kind SitemapReader::SniffKind(const std::string& path, Result& result) {
    gzFile file = OpenInput(path, error);
    if (file == nullptr) {
        result = Result::kCannotOpen;
        return Kind::kUnknown;
    }
    // This Reading has no schema and serves only to find the root. Its destructor closes the file,
    // and ReadWithSchema opens it again from the start.
    Reading reading(*this, path, file);
    const xmlChar* root = reading.reader != nullptr ? reading.RootName() : nullptr;
    if (root == nullptr) {
        result = Result::kNotXml;
        // ReadInput has counted into `bytes` since Read set it to 0, so 0 means that no content
        // came out of the file.
        if (bytes == 0) {
            error = "the file is empty";
        } else {
            error = "no element could be read";
            if (!reading.fatal.empty()) {
                error += " (" + reading.fatal + ", line " + std::to_string(reading.fatalLine) + ")";
            }
        }
        return Kind::kUnknown;
    }
    const std::string_view name = View(root);
    // Only the local name is compared, so a prefixed root passes as well; its namespace is not
    // looked at here.
    if (name != "urlset" && name != "sitemapindex") {
        result = Result::kNotASitemap;
        error = "its root element is <" + std::string(name) + ">, not <urlset> or <sitemapindex>";
        return Kind::kUnknown;
    }
    result = Result::kDone;
    return name == "urlset" ? Kind::kSitemap : Kind::kIndex;
}

// True when the file's content (a gzip file's, uncompressed) is no XML: its first non-blank byte is
// not "<". Empty or unreadable content is left to the XML reading, which says what it is.
bool SitemapReader::SniffText(const std::string& path, Result& result) {
    result = Result::kDone;
    gzFile file = OpenInput(path, error);
    if (file == nullptr) {
        result = Result::kCannotOpen;
        return false;
    }
    constexpr unsigned kSniffBytes = 4096;
    std::string head(kSniffBytes, '\0');
    const int read = ::gzread(file, head.data(), kSniffBytes);
    ::gzclose(file);
    // A failed read leaves the head empty, which returns false below, and the XML reading then
    // reports the problem.
    head.resize(read > 0 ? static_cast<std::size_t>(read) : 0);
    std::string_view content = head;
    if (content.starts_with(kByteOrderMark)) {
        content.remove_prefix(kByteOrderMark.size());
    }
    const std::size_t first = content.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos || content[first] == '<') {
        return false;
    }
    if (!LooksLikeText(head)) {
        // Binary content returns true together with this result, so the caller has to look at
        // `result` whichever value comes back.
        result = Result::kNotASitemap;
        error = "it holds binary data, neither XML nor text";
    }
    return true;
}

// One line of a plain-text sitemap, gathered in `text`, to the entry sink unless it is blank.
// False when the cancel test says to stop.
bool SitemapReader::TakeTextLine(std::string& text, long line) {
    std::string_view content = text;
    if (line == 1 && content.starts_with(kByteOrderMark)) {
        content.remove_prefix(kByteOrderMark.size());
    }
    // Blank lines produce no entry but still count, so `line` matches the file. Trimming also
    // removes the CR of a CR LF line end.
    ReadEntry entry;
    entry.line = line;
    entry.loc = Trimmed(content);
    // Cleared only after loc is copied out, because `content` points into this string.
    text.clear();
    if (!entry.loc.empty() && entrySink) {
        entrySink(entry);
    }
    return !cancelTest || !cancelTest();
}

SitemapReader::Result SitemapReader::ReadText(const std::string& path) {
    gzFile file = OpenInput(path, error);
    if (file == nullptr) {
        return Result::kCannotOpen;
    }
    std::string buffer(128 * 1024, '\0');
    std::string text;  // the line being gathered, at most kMaxTextLine of it
    const auto gather = [&text](std::string_view part) {
        // Takes only what still fits: with 65000 bytes gathered, at most 536 more. The min keeps
        // the unsigned subtraction from wrapping.
        text.append(part.substr(0, kMaxTextLine - std::min(text.size(), kMaxTextLine)));
    };
    long line = 1;
    int read = 0;
    while ((read = ::gzread(file, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0) {
        bytes += static_cast<std::uint64_t>(read);
        std::string_view chunk(buffer.data(), static_cast<std::size_t>(read));
        // A line may span several chunks: "a\nb" followed by "c\n" gives "a" and "bc", as the tail
        // after the last line break stays in `text`.
        for (std::size_t end = chunk.find('\n'); end != std::string_view::npos; end = chunk.find('\n')) {
            gather(chunk.substr(0, end));
            chunk.remove_prefix(end + 1);
            if (!TakeTextLine(text, line++)) {
                ::gzclose(file);
                return Result::kCancelled;
            }
        }
        gather(chunk);
    }
    if (read < 0) {
        int code = 0;
        // gzerror's text belongs to the file, so it is copied before gzclose. The line being
        // gathered at that point is not delivered.
        error = ::gzerror(file, &code);
        errorLine = line;
        ::gzclose(file);
        return Result::kBroken;
    }
    ::gzclose(file);
    // Delivers a last line that has no line break. After a final line break `text` is empty and no
    // entry results, though the cancel test is asked once more.
    return TakeTextLine(text, line) ? Result::kDone : Result::kCancelled;
}

SitemapReader::Result SitemapReader::ReadWithSchema(const std::string& path) {
    gzFile file = OpenInput(path, error);
    if (file == nullptr) {
        return Result::kCannotOpen;
    }
    // SniffKind has already counted the bytes it read; without this reset they would be counted
    // twice.
    bytes = 0;
    xmlResetLastError();
    Reading reading(*this, path, file);
    if (reading.reader == nullptr) {
        error = "it could not be read";
        return Result::kCannotOpen;
    }
    // libxml2 accepts a schema only before the first read, so this must precede the first Step.
    if (xmlSchemaPtr schema = SchemaFor(kind); schema != nullptr) {
        xmlTextReaderSetSchema(reading.reader, schema);
    }
    int step = 1;
    while ((step = reading.Step()) == 1) {
    }
    if (step == -2) {
        return Result::kCancelled;
    }
    if (step == -1) {
        // Only a fatal error or a failed read leads here. A file that merely breaks the schema's
        // rules still ends as kDone, its complaints having gone to the sink.
        error = reading.fatal.empty() ? "the file could not be read to its end" : reading.fatal;
        errorLine = reading.fatalLine;
        return Result::kBroken;
    }
    return Result::kDone;
}

SitemapReader::Result SitemapReader::Read(const std::string& path) {
    kind = Kind::kUnknown;
    bytes = 0;
    error.clear();
    errorLine = 0;
    // Has to precede SniffKind, whose parser may already meet a DTD ahead of the root element.
    SchemaFor(kind);  // also puts the loader in place that refuses every external entity
    Result result = Result::kDone;
    if (SniffText(path, result)) {
        if (result != Result::kDone) {
            return result;
        }
        kind = Kind::kText;
        return ReadText(path);
    }
    if (result != Result::kDone) {
        return result;
    }
    kind = SniffKind(path, result);
    if (result != Result::kDone) {
        return result;
    }
    // `kind` is already set, so FileKind still reports an index after a refusal, while Error stays
    // empty.
    if (kind == Kind::kIndex && !indexAllowed) {
        return Result::kIndexRefused;
    }
    return ReadWithSchema(path);
}

}  // namespace sitemap
