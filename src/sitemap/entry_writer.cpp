// The text of a sitemap's entries: the parts made once per run and once per folder.
#include "sitemap/entry_writer.h"

#include "sitemap/sitemap_index.h"

namespace sitemap {

namespace {

// Only the value is escaped; indent and tag go in as given, so they must already be valid XML.
void AppendElementLine(std::string& out, std::string_view indent, std::string_view tag, std::string_view value) {
    out.append(indent).append("<").append(tag).append(">");
    AppendXmlText(out, value);
    out.append("</").append(tag).append(">\r\n");
}

}  // namespace

void EntryWriter::Prepare(const EntryForm& form) {
    asciiLocations = form.asciiLocations;
    fixedEntryStart.assign(kEntryOpening).append(kLocationOpening);
    AppendXmlText(fixedEntryStart, form.locationAddress);
    fixedLastmodLine.clear();
    if (!form.lastmod.empty()) {
        AppendElementLine(fixedLastmodLine, "  ", "lastmod", form.lastmod);
    }
    fixedFieldLines = FieldLines(form.changefreq, form.priority);
    // Joins lines made just above, so it must come after them. Compose copies this text whole for
    // an entry whose tail is the run's own.
    fixedEntryEnd.assign(kLocationEnd).append(fixedLastmodLine).append(fixedFieldLines).append(kEntryClosing);
    // The empty folder part and the bare start are set as a pair: a start kept from an earlier
    // Prepare would carry that run's address.
    cachedFolderPart.clear();  // the local folder's own entries: no folder part
    cachedStart = fixedEntryStart;
    hasLineTime = false;
}

std::string EntryWriter::FieldLines(std::string_view changefreq, std::string_view priority) {
    std::string lines;
    if (!changefreq.empty()) {
        AppendElementLine(lines, "  ", "changefreq", changefreq);
    }
    if (!priority.empty()) {
        AppendElementLine(lines, "   ", "priority", priority);
    }
    return lines;
}

std::string EntryWriter::StartFor(std::string_view folderPart) const {
    std::string start;
    // Room for the longest escaping of the folder part, so that appending it need not reallocate.
    start.reserve(fixedEntryStart.size() + kIriPathRoomPerByte * folderPart.size());
    start.assign(fixedEntryStart);
    if (asciiLocations) {
        AppendUriPathAsXml(start, folderPart);
    } else {
        AppendIriPathAsXml(start, folderPart);
    }
    return start;
}

// The reference holds its text until a call with another folder part, or Prepare, replaces it.
const std::string& EntryWriter::CachedStartFor(std::string_view folderPart) {
    if (folderPart != cachedFolderPart) {
        cachedFolderPart.assign(folderPart);
        cachedStart = StartFor(folderPart);
    }
    return cachedStart;
}

// Nothing here checks bounds: Room counts the tail's lines and the run's whole end together, which
// covers whichever of them is chosen.
char* EntryWriter::ComposeEnd(char* to, const EntryTail& tail) const {
    to = Put(to, kLocationEnd);
    // An own lastmod that is empty still replaces the run's, so the entry gets no lastmod line.
    to = Put(to, tail.ownLastmod ? tail.lastmodLine : std::string_view(fixedLastmodLine));
    to = Put(to, tail.ownFields ? tail.fieldLines : std::string_view(fixedFieldLines));
    to = Put(to, tail.extensionLines);
    return Put(to, kEntryClosing);
}

const std::string& EntryWriter::FileTimeLine(std::int64_t seconds) {
    // The flag is needed because lineTime starts at 0, itself a valid time: without it a first
    // file dated 0 would get an empty line.
    if (!hasLineTime || seconds != lineTime) {
        timeLine.clear();
        const std::string lastmod = UtcDateTime(seconds);
        if (!lastmod.empty()) {
            AppendElementLine(timeLine, "  ", "lastmod", lastmod);
        }
        // Kept for an unwritable time too, so its empty line is reused for the next entry of that
        // second.
        lineTime = seconds;
        hasLineTime = true;
    }
    return timeLine;
}

}  // namespace sitemap
