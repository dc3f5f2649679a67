// The file version an executable carries inside itself, and reading it back from the file.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The build stores the version as one ELF note (see vorlane_embed_version in
// cmake/VorlaneVersion.cmake): owner "Vorlane", this type, and four 16-bit numbers as its
// description, major first, in the byte order of the file.
inline constexpr char kFileVersionNoteOwner[] = "Vorlane";
inline constexpr std::uint32_t kFileVersionNoteType = 1;

// The note exactly as it lies in the file: the ELF note header, the owner padded to four bytes,
// the four numbers.
struct FileVersionNote {
    std::uint32_t nameSize;
    std::uint32_t descriptionSize;
    std::uint32_t type;
    char name[sizeof(kFileVersionNoteOwner)];
    std::uint16_t version[4];
};
static_assert(sizeof(kFileVersionNoteOwner) % 4 == 0, "the owner must fill whole words");
static_assert(sizeof(FileVersionNote) == 12 + sizeof(kFileVersionNoteOwner) + 8, "no padding");

// Reads the four parts of the file version of the executable at `path`.
// 1 when all four were read; 0 when the file cannot be read, is not an ELF file, is damaged or
// carries no version note. The outputs are written only on success.
int ReadFileVersion(const std::string& path, std::uint16_t& major, std::uint16_t& minor, std::uint16_t& third,
                    std::uint16_t& fourth);

}  // namespace platform
