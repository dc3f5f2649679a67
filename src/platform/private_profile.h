// INI files with the private-profile rules that website profiles rely on.
//
// Section and key names are compared without regard to case; blanks at the start of a line,
// around "=" and at the end of a value are not part of the key or value; a missing file,
// section or key gives the caller's default; text values come back cut to 1023 characters.
// Files are written with CR LF line ends; a line ends at CR LF, LF or CR alone, so files from
// any editor read the same. A write replaces the file atomically, so a crash or a full disk
// never leaves half a profile, and writers of one folder take turns under an advisory lock, so
// two programs saving at once never lose each other's keys.
//
// The finer points follow the Windows functions: only the first section of a name and the first
// key of a name in it count; blanks inside the brackets of a section name are not part of it; a
// UTF-8 byte-order mark at the start is skipped; a file starting with a UTF-16 byte-order mark
// (either byte order) is UTF-16 text and stays so when written; lines before the first section,
// lines starting with ";" and lines without "=" are no keys; one pair of matching double or
// single quotes around a value is not part of it.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The longest text value handed back (the 1024-character buffer of the original interface).
inline constexpr std::size_t kMaxProfileValueLength = 1023;

// One profile file: read once, any number of keys looked up and set, written back once.
//
// Keys set are kept in the text held, so later lookups see them, and are remembered for Commit,
// which applies them to the file as it is at that moment, under the folder's lock, in one
// atomic replace. Lines the keys do not touch keep their bytes, their order and their line ends.
class ProfileFile {
public:
    static constexpr std::size_t kWholeFile = SIZE_MAX;

    // How the file's text is stored on disk.
    enum class Encoding { kBytes, kUtf16LittleEndian, kUtf16BigEndian };

    explicit ProfileFile(std::string path) : m_path(std::move(path)) {}

    // Reads the file, or only its first `maxBytes` bytes (a line cut off there is left out).
    // 1 read; 0 no such file; -1 an unusable path, not a regular file, or a failed read. The
    // text held is empty unless the result is 1.
    int Read(std::size_t maxBytes = kWholeFile);

    // The value of the key in the text held, or `defaultValue` without its trailing blanks when
    // the section or the key is missing. Cut to kMaxProfileValueLength characters (UTF-8
    // sequences; a byte that is not well-formed UTF-8 counts as one).
    std::string GetString(std::string_view section, std::string_view key, std::string_view defaultValue) const;

    // The value read as a decimal integer with an optional sign, or `defaultValue` when the
    // section or the key is missing or the value is empty. As on Windows the leading digits
    // count ("12abc" is 12, "abc" is 0) and numbers too large for 32 bits wrap around.
    int GetInt(std::string_view section, std::string_view key, int defaultValue) const;

    // Sets the key: replaces its value in place where the key exists, otherwise adds "KEY=value"
    // at the end of the section (after its last line that is neither blank nor a comment),
    // creating the section at the end of the text when it is missing. The value is written as
    // given. 1 set; 0 refused and nothing changed: an empty section or key, or a CR or LF in the
    // section, the key or the value (a line break would cut the value in two on reading).
    int SetString(std::string_view section, std::string_view key, std::string_view value);

    // Removes the key's line from the text held, where the key exists; remembered for Commit like
    // a key set. 1 removed or not there; 0 refused as SetString refuses a section or key.
    int DeleteKey(std::string_view section, std::string_view key);

    // The names of the keys of the section in the text held, as written, in their order.
    std::vector<std::string> KeyNames(std::string_view section) const;

    // Writes the keys set since the last commit into the file, creating it when it is missing.
    // 1 written, or nothing to write; 0 the file could not be changed: an unusable path, a folder
    // that is missing or read-only, a read-only or unreadable file; -1 a failed write. On 0 and
    // -1 the file is left as it was and no temporary file stays behind.
    int Commit();

private:
    struct KeySetting {
        std::string section;
        std::string key;
        std::string value;
        bool remove = false;
    };

    std::string m_path;
    std::string m_text;  // UTF-8; for a UTF-16 file without its byte-order mark
    Encoding m_encoding = Encoding::kBytes;
    std::string m_trailer;  // the odd last byte of a UTF-16 file, kept as it was
    std::vector<KeySetting> m_settings;
};

// The single-key functions: each reads or changes one key of the file at `path` through a
// ProfileFile. A missing or unreadable file reads as defaults. The write gives true when the
// file was written, false when SetString refused the key or Commit did not give 1.
std::string GetPrivateProfileString(std::string_view section, std::string_view key, std::string_view defaultValue,
                                    const std::string& path);
int GetPrivateProfileInt(std::string_view section, std::string_view key, int defaultValue, const std::string& path);
bool WritePrivateProfileString(std::string_view section, std::string_view key, std::string_view value,
                               const std::string& path);

}  // namespace platform
