// UTF-16 text, as Notepad's "Unicode" files hold it, to and from UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The UTF-8 form of UTF-16 units (without a byte-order mark; an odd last byte is left out). A lone
// surrogate keeps its three-byte form, so it is written back unchanged.
std::string DecodeUtf16(std::string_view bytes, bool bigEndian);

// The UTF-16 units of UTF-8 text: a lone surrogate's three-byte form gives its unit again, a byte
// that is no UTF-8 U+FFFD.
std::string EncodeUtf16(std::string_view text, bool bigEndian);

}  // namespace platform
