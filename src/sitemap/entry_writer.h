// The text of a sitemap's <url> entries. What every entry of a run shares (the opening, the
// address, the optional lines, the closing) is escaped once per run, what the entries of one
// folder share (its part of the location) once per folder; per entry only the file's name is
// escaped, straight into the room the output gives, and the rest is copied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "sitemap/xml_text.h"

namespace sitemap {

// What the entries of one run are made of.
struct EntryForm {
    std::string locationAddress;  // the website's address as every location begins with it
    bool asciiLocations = false;  // every byte beyond ASCII of a location percent-encoded
    std::string lastmod;          // every entry's lastmod, unless the entry brings its own
    std::string changefreq;       // every entry's changefreq ("" for none)
    std::string priority;         // every entry's priority ("" for none)
};

// What one entry carries beyond its location and the run's lines. An entry that carries nothing
// of its own takes the fast path: its whole end is text made once per run. Whatever an entry
// may one day carry for itself (its own changefreq or priority, more child elements after
// <priority>) belongs here, and makes the entry take the composed path (see ComposeEnd).
struct EntryTail {
    bool ownLastmod = false;       // the entry's own lastmod line stands in for the run's
    std::string_view lastmodLine;  // with ownLastmod: the whole line, or empty for none
    bool ownFields = false;        // the entry's own changefreq and priority lines stand in for the run's
    std::string_view fieldLines;   // with ownFields: both lines as FieldLines makes them
    // Child elements of the entry's own after <priority> (alternates, images): whole lines,
    // escaped; empty for none.
    std::string_view extensionLines;

    bool IsRunsOwn() const { return !ownLastmod && !ownFields && extensionLines.empty(); }
};

class EntryWriter {
public:
    // Escapes what every entry of a run shares; forgets the folder and file-time caches.
    void Prepare(const EntryForm& form);

    // An entry's text up to the name, for the folder part of its location ("", or "a/b/", with
    // "/" between the names).
    std::string StartFor(std::string_view folderPart) const;
    // The same, kept while entries of one folder follow each other.
    const std::string& CachedStartFor(std::string_view folderPart);

    // The most bytes Compose writes for these.
    std::size_t Room(std::string_view start, std::string_view name, const EntryTail& tail) const {
        return start.size() + kIriPathRoomPerByte * name.size() + kLocationEnd.size() + tail.lastmodLine.size() +
               tail.fieldLines.size() + tail.extensionLines.size() + fixedEntryEnd.size();
    }

    // Room of `room` bytes for an entry the output cannot take in place; valid until the next call.
    char* Scratch(std::size_t room) {
        if (scratch.size() < room) {
            scratch.resize(room * 2);
        }
        return scratch.data();
    }

    // Writes the entry at `to`, which has Room bytes: `start` (from StartFor), the name escaped
    // as a path, and the end of the entry. Empty when the location is longer than the protocol
    // allows: the entry is then left out, and what was written at `to` means nothing.
    std::string_view Compose(char* to, std::string_view start, std::string_view name, const EntryTail& tail) const {
        char* end = Put(to, start);
        end = asciiLocations ? WriteUriPathAsXml(end, name) : WriteIriPathAsXml(end, name);
        if (IsTooLongForALocation(
                std::string_view(to + kLocationStart, static_cast<std::size_t>(end - to) - kLocationStart))) {
            return {};
        }
        end = tail.IsRunsOwn() ? Put(end, fixedEntryEnd) : ComposeEnd(end, tail);
        return {to, static_cast<std::size_t>(end - to)};
    }

    // The lastmod line of an entry dated `seconds` after the epoch (UTC); empty for a time the
    // form cannot hold. Entries written together share their second: the line is formatted
    // again only when it changes.
    const std::string& FileTimeLine(std::int64_t seconds);

    // The changefreq and priority lines of an entry, escaped ("" for a value that is "").
    static std::string FieldLines(std::string_view changefreq, std::string_view priority);

    // The characters a location may have at most (the protocol's limit).
    static constexpr std::size_t kMostLocationCharacters = 2048;

private:
    static constexpr std::string_view kEntryOpening = " <url>\r\n";
    static constexpr std::string_view kLocationOpening = "  <loc>";
    static constexpr std::string_view kLocationEnd = "</loc>\r\n";
    static constexpr std::string_view kEntryClosing = " </url>\r\n";
    static constexpr std::size_t kLocationStart = kEntryOpening.size() + kLocationOpening.size();

    static char* Put(char* to, std::string_view text) {
        if (!text.empty()) {  // an empty view may hold no pointer at all, which memcpy may not take
            std::memcpy(to, text.data(), text.size());
        }
        return to + text.size();
    }
    // A location of more bytes than the limit may still be short enough: its XML text spends
    // several bytes on an escaped "&" or a character beyond ASCII.
    static bool IsTooLongForALocation(std::string_view xmlText) {
        return xmlText.size() > kMostLocationCharacters && CharactersOfXmlText(xmlText) > kMostLocationCharacters;
    }
    // The end of an entry that carries something of its own, from the location's end on.
    char* ComposeEnd(char* to, const EntryTail& tail) const;

    bool asciiLocations = false;
    std::string fixedEntryStart;   // an entry up to its location's path: opening, indent, tag, escaped address
    std::string fixedLastmodLine;  // the run's escaped lastmod line ("" for none)
    std::string fixedFieldLines;   // the run's escaped changefreq and priority lines
    std::string fixedEntryEnd;     // an entry from its location's end on, for the fast path
    std::string cachedFolderPart;  // the folder part of CachedStartFor's last answer, as given
    std::string cachedStart;
    std::int64_t lineTime = 0;  // the time of timeLine
    bool hasLineTime = false;
    std::string timeLine;
    std::string scratch;  // an entry's bytes when the output cannot take them in place
};

}  // namespace sitemap
