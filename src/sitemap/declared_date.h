// The modification date a page declares about itself, in the forms pages write it, made the
// W3C datetime a sitemap's lastmod carries.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sitemap {

// Reads a declared date and writes it in the form of a lastmod: "2024-05-01" for a date alone,
// "2024-05-01T10:00:00+02:00" for a date and time. Read are, blanks around them ignored:
// - a date, "2024-05-01";
// - a date and time, "T" or one space between them, seconds and their fraction optional (the
//   fraction is dropped), the zone as "Z", "+02:00", "+0200" or "+02"; a time without a zone is
//   taken as UTC and written with "+00:00", and so is "Z";
// - an HTTP date, "Wed, 01 May 2024 08:00:00 GMT", as a "last-modified" meta may carry it.
// Years 1991 (the first web page's) to 9999, real calendar days, zones up to 14 hours: an
// earlier date is a template's placeholder for "no date" (the zero time 0001-01-01, the Unix
// epoch), not a page's. True when read: `lastmod` holds the
// form above and `seconds` the moment it names (a date alone: its start in UTC). False for
// anything else (a year alone, a week, a text), and `lastmod` is left empty.
bool ReadDeclaredDate(std::string_view text, std::string& lastmod, std::int64_t& seconds);

// What a JSON-LD block says of its page's modification date: its "dateModified", or that of the
// first item of its "@graph" (or of a list at the top) that has one. 1 when found (`value` holds
// it as written; a value that is no text is given as its JSON), 0 when the block names none, -1
// when it is not JSON. Nothing is thrown, and nesting costs no stack.
int JsonLdDateModified(std::string_view json, std::string& value);

}  // namespace sitemap
