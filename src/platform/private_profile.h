// INI files with the private-profile rules that website profiles rely on.
//
// Section and key names are compared without regard to case; blanks at the start of a line,
// around "=" and at the end of a value are not part of the key or value; a missing file,
// section or key gives the caller's default; text values come back cut to 1023 characters.
// Files are written with CR LF line ends; LF-only files read the same. A write replaces the
// file atomically, so a crash or a full disk never leaves half a profile.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The longest text value handed back (the 1024-character buffer of the original interface).
inline constexpr std::size_t kMaxProfileValueLength = 1023;

// The value of the key in the section, or `defaultValue` when the file, the section or the key
// is missing. Cut to kMaxProfileValueLength characters.
std::string GetPrivateProfileString(std::string_view section, std::string_view key, std::string_view defaultValue,
                                    const std::string& path);

// The value of the key read as a decimal integer with an optional minus sign, or `defaultValue`
// when the file, the section or the key is missing.
int GetPrivateProfileInt(std::string_view section, std::string_view key, int defaultValue, const std::string& path);

// Sets the key in the section: replaces its value in place where the key exists, otherwise
// appends "KEY=value" at the end of the section, creating the section and the file when they
// are missing. Every other line of the file stays byte for byte. True when the file was written;
// on failure the old file is left as it was.
bool WritePrivateProfileString(std::string_view section, std::string_view key, std::string_view value,
                               const std::string& path);

}  // namespace platform
