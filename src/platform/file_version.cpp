// Finds the version note in an ELF file by walking its section headers.
#include "platform/file_version.h"

#include <cstring>
#include <fstream>
#include <optional>
#include <vector>

namespace platform {

namespace {

using Bytes = std::vector<unsigned char>;

// Extracts a four-part version number from a note section of an ELF file. ReadFileVersion takes
// the word size and byte order from the first 16 bytes, picks the matching Layout and Decoder,
// loads the whole section table, then passes the note sections one by one to FindVersionNote until
// one matches. Offsets and sizes come from the file itself, so FileReader checks them against the
// real length and two limits cap what is allocated. The caller's four numbers are written only on
// success, when 1 is returned; every other outcome is 0.
constexpr std::uint32_t kSectionTypeNote = 7;  // SHT_NOTE

// No note section of ours comes near this; a larger one is damage, not a reason to allocate.
constexpr std::uint64_t kMaxNoteSectionSize = 1 << 20;
constexpr std::uint64_t kMaxSectionHeaderBytes = 1 << 24;

// Reads byte ranges of one file; every range is checked against the file's size first.
class FileReader {
public:
    // A file that cannot be opened keeps size 0, so the first read of the identification bytes
    // fails and needs no separate check.
    explicit FileReader(const std::string& path) : m_stream(path, std::ios::binary) {
        if (m_stream) {
            m_stream.seekg(0, std::ios::end);
            const std::streamoff end = m_stream.tellg();
            m_size = end > 0 ? static_cast<std::uint64_t>(end) : 0;
        }
    }

    std::optional<Bytes> Read(std::uint64_t offset, std::uint64_t length) {
        // Comparing with the remainder avoids the sum offset + length, which could wrap for values
        // taken from a damaged file. In a 100-byte file, offset 90 with length 20 fails because 20
        // > 10; testing the offset first keeps the subtraction from wrapping.
        if (!m_stream || offset > m_size || length > m_size - offset) {
            return std::nullopt;
        }
        Bytes bytes(static_cast<std::size_t>(length));
        m_stream.seekg(static_cast<std::streamoff>(offset));
        m_stream.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(length));
        if (!m_stream) {
            return std::nullopt;
        }
        return bytes;
    }

private:
    std::ifstream m_stream;
    std::uint64_t m_size = 0;
};

// Numbers in the byte order that the file's header declares.
class Decoder {
public:
    explicit Decoder(bool bigEndian) : m_bigEndian(bigEndian) {}

    // Takes the most significant byte first in either order: bytes 34 12 (hex) give 0x1234 from a
    // little-endian file and 0x3412 from a big-endian one. There is no bounds check, so callers
    // must ensure that at + width lies within the bytes; width may be at most 8.
    std::uint64_t Number(const Bytes& bytes, std::size_t at, std::size_t width) const {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < width; ++i) {
            const std::size_t index = m_bigEndian ? at + i : at + width - 1 - i;
            value = (value << 8) | bytes[index];
        }
        return value;
    }

private:
    bool m_bigEndian;
};

struct Section {
    std::uint32_t type;
    std::uint64_t offset;
    std::uint64_t size;
    std::uint64_t alignment;
};

// The field positions that differ between 32-bit and 64-bit files.
struct Layout {
    std::size_t headerSize;
    std::size_t sectionTableOffsetAt, sectionTableOffsetWidth;
    std::size_t sectionEntrySizeAt, sectionCountAt;
    std::size_t minSectionEntrySize;
    std::size_t wordWidth;  // sh_flags, sh_addr, sh_offset, sh_size, sh_addralign
    std::size_t sectionOffsetAt, sectionSizeAt, sectionAlignmentAt;
};

// The values are assigned by position, so their order must follow Layout's fields. Each header
// size covers the last header field read: 0x30 + 2 = 50 of 52 bytes, and 0x3C + 2 = 62 of 64.
constexpr Layout kElf32 = {52, 0x20, 4, 0x2E, 0x30, 40, 4, 16, 20, 32};
constexpr Layout kElf64 = {64, 0x28, 8, 0x3A, 0x3C, 64, 8, 24, 32, 48};

// The alignment must not be zero. With 4, a value of 5 becomes 8, while 0 and 8 stay as they are.
std::uint64_t RoundUp(std::uint64_t value, std::uint64_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

// Looks through the notes of one note section for ours.
bool FindVersionNote(const Bytes& notes, const Decoder& decoder, std::uint64_t alignment, std::uint16_t (&version)[4]) {
    // Notes are padded to four bytes, or to eight in sections aligned so (as some 64-bit notes
    // are).
    const std::uint64_t padding = alignment == 8 ? 8 : 4;
    std::uint64_t at = 0;
    // The size test comes first because size() - 12 would wrap for a shorter section. Each pass
    // moves on by at least the 12-byte note header, so the loop ends even when both sizes are
    // zero.
    while (notes.size() >= 12 && at <= notes.size() - 12) {
        const std::uint64_t nameSize = decoder.Number(notes, at, 4);
        const std::uint64_t descriptionSize = decoder.Number(notes, at + 4, 4);
        const std::uint64_t type = decoder.Number(notes, at + 8, 4);
        const std::uint64_t nameAt = at + 12;
        // For example, with padding 4, a 5-byte name and an 8-byte description at offset 0, the
        // description starts at 12 + 8 = 20 and the next note at 28.
        const std::uint64_t descriptionAt = nameAt + RoundUp(nameSize, padding);
        const std::uint64_t next = descriptionAt + RoundUp(descriptionSize, padding);
        // This also proves that the name is inside the section, since it ends at or before the
        // description; the memcmp below relies on it. The description's padding isn't counted, so
        // a last note without it is still accepted.
        if (descriptionAt + descriptionSize > notes.size()) {
            return false;
        }
        if (type == kFileVersionNoteType && nameSize == sizeof(kFileVersionNoteOwner) &&
            std::memcmp(&notes[nameAt], kFileVersionNoteOwner, sizeof(kFileVersionNoteOwner)) == 0 &&
            descriptionSize == 8) {
            for (std::size_t part = 0; part < 4; ++part) {
                version[part] = static_cast<std::uint16_t>(decoder.Number(notes, descriptionAt + 2 * part, 2));
            }
            return true;
        }
        at = next;
    }
    return false;
}

// The type sits at byte 4 in both layouts; the other fields move with the word width. The caller's
// minimum entry size keeps these reads inside the table: the furthest ends at 36 of 40 bytes, or
// 56 of 64.
Section ReadSection(const Bytes& table, std::size_t at, const Layout& layout, const Decoder& decoder) {
    Section section;
    section.type = static_cast<std::uint32_t>(decoder.Number(table, at + 4, 4));
    section.offset = decoder.Number(table, at + layout.sectionOffsetAt, layout.wordWidth);
    section.size = decoder.Number(table, at + layout.sectionSizeAt, layout.wordWidth);
    section.alignment = decoder.Number(table, at + layout.sectionAlignmentAt, layout.wordWidth);
    return section;
}

}  // namespace

int ReadFileVersion(const std::string& path, std::uint16_t& major, std::uint16_t& minor, std::uint16_t& third,
                    std::uint16_t& fourth) {
    FileReader file(path);
    const std::optional<Bytes> ident = file.Read(0, 16);
    if (!ident || std::memcmp(ident->data(),
                              "\x7F"
                              "ELF",
                              4) != 0) {
        return 0;
    }
    const unsigned char fileClass = (*ident)[4];
    const unsigned char dataOrder = (*ident)[5];
    if ((fileClass != 1 && fileClass != 2) || (dataOrder != 1 && dataOrder != 2)) {
        return 0;
    }
    const Layout& layout = fileClass == 1 ? kElf32 : kElf64;
    const Decoder decoder(dataOrder == 2);

    const std::optional<Bytes> header = file.Read(0, layout.headerSize);
    if (!header) {
        return 0;
    }
    const std::uint64_t tableOffset =
        decoder.Number(*header, layout.sectionTableOffsetAt, layout.sectionTableOffsetWidth);
    const std::uint64_t entrySize = decoder.Number(*header, layout.sectionEntrySizeAt, 2);
    const std::uint64_t sectionCount = decoder.Number(*header, layout.sectionCountAt, 2);
    // Both factors are 16-bit values, so their product can't overflow 64 bits, but it could
    // approach 4 GiB; the cap stops that before the table is allocated.
    if (tableOffset == 0 || entrySize < layout.minSectionEntrySize ||
        entrySize * sectionCount > kMaxSectionHeaderBytes) {
        return 0;
    }
    const std::optional<Bytes> table = file.Read(tableOffset, entrySize * sectionCount);
    if (!table) {
        return 0;
    }

    for (std::uint64_t index = 0; index < sectionCount; ++index) {
        // Steps by the entry size the file declares, which may exceed the minimum, so longer
        // entries still line up.
        const Section section = ReadSection(*table, static_cast<std::size_t>(index * entrySize), layout, decoder);
        if (section.type != kSectionTypeNote || section.size > kMaxNoteSectionSize) {
            continue;
        }
        const std::optional<Bytes> notes = file.Read(section.offset, section.size);
        std::uint16_t version[4];
        // A note section that can't be read or holds no matching note doesn't end the search; a
        // later one may still have the version.
        if (notes && FindVersionNote(*notes, decoder, section.alignment, version)) {
            major = version[0];
            minor = version[1];
            third = version[2];
            fourth = version[3];
            return 1;
        }
    }
    return 0;
}

}  // namespace platform
