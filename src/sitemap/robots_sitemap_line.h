// Keeping this sitemap's one "Sitemap:" line in a website's robots.txt, and every other line as
// it is.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>

namespace sitemap {

// The largest robots.txt rewritten: what crawlers read of one (the rules are read as far, see
// RobotsRules::kParseLimit). A line added beyond it would never be seen.
inline constexpr std::size_t kRobotsRewriteLimit = 512 * 1024;

// True when the value of a Sitemap line (what follows "Sitemap:") names the sitemap at
// `address`, or the address an earlier run of the same website wrote for it. That is the same
// file on the same site: the same path and query, or the path with ".gz" added or dropped (the
// other gzip form); compared without regard to the scheme (http or https), the case of the host,
// a leading "www.", a default port (80, 443) and percent-encoding. A value that is a path alone
// ("/sitemap.xml") is compared by its path. Blanks around the value and a "#" comment after it
// do not count.
bool NamesSitemap(std::string_view value, std::string_view address);

// The robots.txt text `oldText` with one Sitemap line for this sitemap, "Sitemap: " + `address`:
// - a Sitemap line is one whose field name (after any blanks, and after a byte-order mark on the
//   first line) is "sitemap" in any case, followed by optional blanks and ":";
// - of the Sitemap lines that name this sitemap (NamesSitemap), the first is replaced in place,
//   keeping its own line end (and the mark), and every later one is removed with its line end;
//   where removing one would join a CR before it and an LF after it into one CR LF line end (and
//   so lose a line), the CR before it becomes a CR LF;
// - without one, the line is appended, ended with the file's own line end (the first CR LF, LF
//   or CR in it; LF when it has none), after ending an unfinished last line with it;
// - every other line, the Sitemap lines of other sitemaps included, keeps its bytes, in order.
// Text that starts with a UTF-16 byte-order mark (either byte order) is UTF-16 and stays so: its
// lines are found and written in UTF-16 code units, a last odd byte is kept at the end.
std::string MakeRobotsText(std::string_view oldText, std::string_view address);

// Rewrites the robots.txt at `robotsPath` (created when missing) by MakeRobotsText. The new text
// goes to a temporary file in the same folder, is flushed to the disk, and replaces the old file
// by a rename, so a reader sees the old file or the new one, never a mix; the new file keeps the
// old one's permissions (and owner, where allowed). A file that already holds the right text is
// not touched.
// Only a regular file of at most kRobotsRewriteLimit bytes that the runner may write is
// rewritten: a symbolic link (whatever it points to, or nothing), a folder, pipe or device, a
// larger file, or one without write permission for the runner is left as it is, and nothing is
// written through it. It is opened without following a link and without waiting (a pipe never
// blocks the run); a raised `cancel` stops the step before anything is written.
//  1  the file holds the line;
//  0  the file was refused (see above), could not be read, or no file could be created in its
//     folder;
// -1  empty path, an empty address or one holding a line break, or a failed write, flush or
//     rename (the old file is left as it was, the temporary file removed), or cancelled.
// `reason`, when given, gets the reason of a result other than 1, for a message after the path
// ("is a symbolic link", "Permission denied", ...).
int UpdateRobotsSitemapLine(const std::string& robotsPath, std::string_view address, std::string* reason = nullptr,
                            const std::atomic<bool>* cancel = nullptr);

}  // namespace sitemap
