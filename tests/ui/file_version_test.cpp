// Reading the file version back from executables, and the About box's version label.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/file_version.h"
#include "support/temp_folder.h"
#include "ui/about_dlg.h"

namespace {

using testing_support::ReadWholeFile;
using testing_support::TempFolder;
using testing_support::WriteWholeFile;
using Version = std::array<std::uint16_t, 4>;

// Path of the running test program, which itself carries a version. It needs the application
// object to exist already.
std::string SelfPath() {
    return QCoreApplication::applicationFilePath().toStdString();
}

// 1 or 0 from ReadFileVersion, with outputs that start as 7.7.7.7 so that a stray write shows.
std::pair<int, Version> Read(const std::string& path) {
    Version version = {7, 7, 7, 7};
    // The four elements are passed as outputs, so the array goes into the pair only after the call
    // has had its chance to change them.
    const int result = platform::ReadFileVersion(path, version[0], version[1], version[2], version[3]);
    return {result, version};
}

// The expected numbers are written out here, so they must be changed together with the versions
// built into the test program and the probe.
TEST(ReadFileVersion, ReadsWhatTheBuildEmbedded) {
    EXPECT_EQ(Read(SelfPath()), std::make_pair(1, Version{1, 1, 0, 1}));
    EXPECT_EQ(Read(VERSION_PROBE), std::make_pair(1, Version{2, 10, 3, 4}));
}

TEST(FormatVersionLabel, ShowsMajorAndMinorOrZeros) {
    EXPECT_EQ(FormatVersionLabel(SelfPath()).toStdString(), "1.1");
    EXPECT_EQ(FormatVersionLabel(VERSION_PROBE).toStdString(), "2.10");
    EXPECT_EQ(FormatVersionLabel(PLAIN_PROBE).toStdString(), "0.0");
    EXPECT_EQ(FormatVersionLabel("/nonexistent/vorlane").toStdString(), "0.0");
}

// --- Files that carry no (readable) version -----------------------------------------------------

// The note as the build lays it out in a little-endian file: sizes, type, owner.
std::string NoteHeader() {
    // The explicit length keeps the embedded zeros; without it the string would end after the
    // first byte. The three little-endian numbers are 8, 8 and 1.
    const std::string sizes("\x08\0\0\0\x08\0\0\0\x01\0\0\0", 12);
    // Seven letters and the closing zero make the 8 bytes that the first size announces.
    return sizes + std::string("Vorlane\0", 8);
}

std::string ProbeBytes() {
    return ReadWholeFile(VERSION_PROBE);
}

// Offsets count from the start of the note: 0 is the owner's size, 4 the size of the version data,
// 8 the type and 12 the owner. Writing 0x7F at offset 7 hits the top byte of the second size,
// turning 8 into 0x7F000008. If the header isn't found the bytes come back unchanged, and the case
// then fails because the version is still readable.
std::string WithNoteChanged(std::size_t offsetInNote, char byte) {
    std::string bytes = ProbeBytes();
    const std::size_t note = bytes.find(NoteHeader());
    if (note != std::string::npos) {
        bytes[note + offsetInNote] = byte;
    }
    return bytes;
}

// Fills the whole field with one byte value, so the result is the same in either byte order: two
// bytes of 0xFF read as 65535. The field must lie inside the probe, as nothing here checks the
// range.
std::string WithHeaderField(std::size_t at, std::size_t width, char byte) {
    std::string bytes = ProbeBytes();
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), width, byte);
    return bytes;
}

struct UnversionedCase {
    const char* name;
    // A function rather than a finished path, because the temporary folder exists only while the
    // test itself runs.
    std::function<std::string(TempFolder&)> makePath;
};

// GoogleTest finds this by argument type and prints the name in place of the raw bytes of the
// struct.
void PrintTo(const UnversionedCase& c, std::ostream* os) {
    *os << c.name;
}

std::string FileHolding(TempFolder& folder, const std::string& bytes) {
    return folder.AddFile("file", bytes);
}

class UnversionedFile : public ::testing::TestWithParam<UnversionedCase> {};

TEST_P(UnversionedFile, ReadsAsNotFoundAndLeavesTheOutputs) {
    // Must stay alive until Read returns, since most cases put their file into it.
    TempFolder folder;
    EXPECT_EQ(Read(GetParam().makePath(folder)), std::make_pair(0, Version{7, 7, 7, 7}));
}

// The last argument turns each name into part of the test's name, so names must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnversionedFile,
    ::testing::Values(UnversionedCase{"executable_without_version",
                                      [](TempFolder&) { return std::string(PLAIN_PROBE); }},
                      UnversionedCase{"missing_file", [](TempFolder& f) { return f / "missing"; }},
                      UnversionedCase{"folder", [](TempFolder& f) { return f.Path(); }},
                      UnversionedCase{"empty_file", [](TempFolder& f) { return FileHolding(f, ""); }},
                      UnversionedCase{"text_file", [](TempFolder& f) { return FileHolding(f, "VORLANE 1.1.0.1\n"); }},
                      UnversionedCase{"elf_cut_after_ident",
                                      [](TempFolder& f) { return FileHolding(f, ProbeBytes().substr(0, 16)); }},
                      UnversionedCase{"elf_without_its_section_table",
                                      [](TempFolder& f) {
                                          // Linkers usually put the section table near the end, so
                                          // the first half keeps a header whose table offset
                                          // points past the cut.
                                          const std::string bytes = ProbeBytes();
                                          return FileHolding(f, bytes.substr(0, bytes.size() / 2));
                                      }},
                      UnversionedCase{"note_of_another_owner",
                                      [](TempFolder& f) { return FileHolding(f, WithNoteChanged(12, 'W')); }},
                      UnversionedCase{"note_of_another_type",
                                      [](TempFolder& f) { return FileHolding(f, WithNoteChanged(8, '\x02')); }},
                      UnversionedCase{"note_of_another_size",
                                      [](TempFolder& f) { return FileHolding(f, WithNoteChanged(4, '\x04')); }},
                      UnversionedCase{"note_running_past_its_section",
                                      [](TempFolder& f) { return FileHolding(f, WithNoteChanged(7, '\x7F')); }},
                      UnversionedCase{"section_table_beyond_the_end",  // e_shoff of a 64-bit file
                                      [](TempFolder& f) { return FileHolding(f, WithHeaderField(0x28, 8, '\x7F')); }},
                      UnversionedCase{"impossible_section_count",  // e_shnum of a 64-bit file
                                      [](TempFolder& f) { return FileHolding(f, WithHeaderField(0x3C, 2, '\xFF')); }}),
    [](const auto& info) { return std::string(info.param.name); });

// --- The other kinds of ELF file: 32-bit, big-endian ---------------------------------------------

struct ElfKind {
    bool is64;
    bool bigEndian;
};

// A minimal ELF file with one note section that holds the version note.
std::string CraftElf(ElfKind kind, Version version) {
    std::string bytes;
    // Writes a number of the given width in the chosen byte order and lengthens the file with
    // zeros where needed, so gaps between fields read as zero.
    auto put = [&](std::size_t at, std::uint64_t value, std::size_t width) {
        if (bytes.size() < at + width) {
            bytes.resize(at + width, '\0');
        }
        for (std::size_t i = 0; i < width; ++i) {
            // For 258 (0x0102) in two bytes, big-endian shifts by 8 and then 0, giving 01 02;
            // little-endian shifts by 0 and then 8, giving 02 01.
            const std::size_t shift = 8 * (kind.bigEndian ? width - 1 - i : i);
            bytes[at + i] = static_cast<char>((value >> shift) & 0xFF);
        }
    };
    // The ELF header, the address-sized fields and the section entries all differ in size between
    // the two classes, and so do the field offsets below.
    const std::size_t headerSize = kind.is64 ? 64 : 52;
    const std::size_t word = kind.is64 ? 8 : 4;
    const std::size_t entrySize = kind.is64 ? 64 : 40;
    const std::size_t note = headerSize;
    // The note takes 28 bytes; 32 leaves four bytes of padding. The table thus starts at 96 in a
    // 64-bit file and at 84 in a 32-bit one.
    const std::size_t table = note + 32;

    bytes.assign(headerSize, '\0');
    // The literal is split because a hex escape takes in every hex digit that follows, and the E
    // would be read as part of it.
    bytes.replace(0, 4,
                  "\x7F"
                  "ELF");
    // Byte 4 gives the class, byte 5 the byte order and byte 6 the ELF version. A reader needs the
    // first two before it can decode any wider field.
    bytes[4] = kind.is64 ? 2 : 1;
    bytes[5] = kind.bigEndian ? 2 : 1;
    bytes[6] = 1;
    put(kind.is64 ? 0x28 : 0x20, table, word);   // e_shoff
    put(kind.is64 ? 0x3A : 0x2E, entrySize, 2);  // e_shentsize
    put(kind.is64 ? 0x3C : 0x30, 2, 2);          // e_shnum: the null section and ours

    put(note, 8, 4);
    put(note + 4, 8, 4);
    put(note + 8, 1, 4);
    // The owner is text and has no byte order, so it is copied directly. It ends at offset 20,
    // where the four two-byte version parts begin.
    bytes.replace(note + 12, 8, std::string("Vorlane\0", 8));
    for (std::size_t part = 0; part < 4; ++part) {
        put(note + 20 + 2 * part, version[part], 2);
    }

    // The first entry stays all zero, as ELF requires of section 0; the note is described by the
    // second.
    const std::size_t section = table + entrySize;
    // Writing the last byte stretches the file to its full length, 224 bytes for 64-bit and 164
    // for 32-bit.
    put(section + entrySize - 1, 0, 1);  // room for both entries
    put(section + 4, 7, 4);              // SHT_NOTE
    // Offset, size and alignment of the section. The size is 12 for the three numbers, 8 for the
    // owner and 8 for the version.
    put(section + (kind.is64 ? 24 : 16), note, word);
    put(section + (kind.is64 ? 32 : 20), 28, word);
    put(section + (kind.is64 ? 48 : 32), 4, word);
    return bytes;
}

void PrintTo(const ElfKind& kind, std::ostream* os) {
    *os << (kind.is64 ? "64-bit " : "32-bit ") << (kind.bigEndian ? "big-endian" : "little-endian");
}

class OtherElfKinds : public ::testing::TestWithParam<ElfKind> {};

TEST_P(OtherElfKinds, ReadInTheFilesOwnByteOrder) {
    TempFolder folder;
    // 65535 is the largest value a part can hold. A reader using the wrong byte order would turn
    // 258 into 513 and 1 into 256, while 65535 and 0 look the same either way.
    const Version version = {65535, 0, 258, 1};
    const std::string path = folder.AddFile("crafted", CraftElf(GetParam(), version));
    EXPECT_EQ(Read(path), std::make_pair(1, version));
}

INSTANTIATE_TEST_SUITE_P(Kinds, OtherElfKinds,
                         ::testing::Values(ElfKind{false, false}, ElfKind{false, true}, ElfKind{true, true},
                                           ElfKind{true, false}));

}  // namespace
