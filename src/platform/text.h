// Text helpers for the UTF-8 strings that the program holds.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The length of the well-formed UTF-8 sequence that starts at text[position]: 1 to 4, or 0 when
// the bytes there are not well-formed UTF-8 (stray continuation bytes, overlong forms, surrogates,
// code points above U+10FFFF, a sequence cut short).
std::size_t Utf8SequenceLength(std::string_view text, std::size_t position);

// Appends the UTF-8 form of a code point; a lone surrogate gets the three bytes of its value.
void AppendUtf8(std::string& out, char32_t code);

// A to Z lowered, every other byte kept: the rule for the names that file formats and protocols
// compare without regard to case (INI keys, robots.txt fields, HTML attribute values).
constexpr char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// True when the two texts are equal but for the case of A to Z.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

// Replaces every non-overlapping occurrence of `from` in `text` by `to`, scanning left to right;
// an empty `from` replaces nothing.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to);

// Appends `text` to `out` with every occurrence of `from` replaced by `to` (same rules).
void AppendReplacingAll(std::string& out, std::string_view text, std::string_view from, std::string_view to);

// A copy of UTF-8 text with its letters lowered. A to Z always follow the ASCII rule, so that
// plain addresses never depend on the locale; other letters follow the case mapping of the
// current locale when its character set is UTF-8, else that of "C.UTF-8" (a program that never
// called setlocale still lowers "É"). Bytes that are not well-formed UTF-8 are kept as they are.
std::string ToLowerUtf8(std::string_view text);

}  // namespace platform
