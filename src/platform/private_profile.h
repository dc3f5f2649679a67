// INI files with the private-profile rules that website profiles rely on.
//
// Section and key names are compared without regard to case; blanks at the start of a line,
// around "=" and at the end of a value are not part of the key or value; a missing file,
// section or key gives the caller's default; text values come back cut to 1023 characters.
// Files are written with CR LF line ends; LF-only files read the same. A write replaces the
// file atomically, so a crash or a full disk never leaves half a profile.
//
// The finer points follow the Windows functions: only the first section of a name and the first
// key of a name in it count; a UTF-8 byte-order mark at the start is skipped; lines before the
// first section, lines starting with ";" and lines without "=" are no keys; one pair of matching
// double or single quotes around a value is not part of it.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The longest text value handed back (the 1024-character buffer of the original interface).
inline constexpr std::size_t kMaxProfileValueLength = 1023;

// The value of the key in the section, or `defaultValue` without its trailing blanks when the
// file, the section or the key is missing (or cannot be read). Cut to kMaxProfileValueLength
// characters (UTF-8 sequences; a byte that is not well-formed UTF-8 counts as one).
std::string GetPrivateProfileString(std::string_view section, std::string_view key, std::string_view defaultValue,
                                    const std::string& path);

// The value of the key read as a decimal integer with an optional sign, or `defaultValue` when
// the file, the section or the key is missing or the value is empty. As on Windows the leading
// digits count ("12abc" is 12, "abc" is 0) and numbers too large for 32 bits wrap around.
int GetPrivateProfileInt(std::string_view section, std::string_view key, int defaultValue, const std::string& path);

// Sets the key in the section: replaces its value in place where the key exists, otherwise
// appends "KEY=value" at the end of the section (after its last line that is neither blank nor
// a comment), creating the section at the end of the file and the file when they are missing.
// Every other line of the file stays byte for byte; the value is written as given. True when the
// file was written; false for an empty section or key, a folder that is missing or read-only, a
// read-only or unreadable file, or a failed write, and then the old file is left as it was.
bool WritePrivateProfileString(std::string_view section, std::string_view key, std::string_view value,
                               const std::string& path);

}  // namespace platform
