// Keeping exactly one "Sitemap:" line, with the sitemap's address, in a website's robots.txt.
#pragma once

#include <string>
#include <string_view>

namespace sitemap {

// The robots.txt text `oldText` with exactly one Sitemap line, "Sitemap: " + `address`:
// - a Sitemap line is one whose field name (after any blanks, and after a UTF-8 byte-order mark
//   on the first line) is "sitemap" in any case, followed by optional blanks and ":";
// - the first such line is replaced in place, keeping its own line end (and the mark);
//   every later one is removed with its line end;
// - without one, the line is appended, ended with the file's own line end (the first CR LF, LF
//   or CR in it; LF when it has none), after ending an unfinished last line with it;
// - every other byte stays as it was, in its order.
std::string MakeRobotsText(std::string_view oldText, std::string_view address);

// Rewrites the robots.txt at `robotsPath` (created when missing) by MakeRobotsText. The new text
// goes to a temporary file in the same folder, is flushed to the disk, and replaces the old file
// by a rename, so a reader sees the old file or the new one, never a mix; the new file keeps the
// old one's permissions (and owner, where allowed). A link is followed: its target is rewritten.
// A file that already holds the right text is not touched.
//  1  the file holds the line;
//  0  the old file could not be read, or no file could be created in its folder;
// -1  empty path, an empty address or one holding a line break, or a failed write, flush or
//     rename (the old file is left as it was, the temporary file removed).
int UpdateRobotsSitemapLine(const std::string& robotsPath, std::string_view address);

}  // namespace sitemap
