// Turning texts from the file system and the user into safe XML character data.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sitemap {

// Appends `text` to `out` as XML character data:
// - the five reserved characters become the predefined entities (&amp; &lt; &gt; &quot; &apos;);
// - well-formed UTF-8 is kept as it is;
// - a byte that is not part of well-formed UTF-8 (a file name in a legacy encoding), a control
//   character (U+0000 to U+001F, U+007F) and the non-characters U+FFFE and U+FFFF are written
//   percent-encoded ("%E9"), byte by byte. A URL may not hold them raw, XML 1.0 cannot carry most
//   of them, and the percent-encoded bytes are exactly what a web server maps back to the name.
// So the result is always well-formed UTF-8 XML whatever bytes come in.
void AppendXmlText(std::string& out, std::string_view text);

// Appends a path (relative to the local folder, "/" between its names) as the path of an IRI
// (RFC 3987), so that a crawler asks for exactly that file: every byte is percent-encoded
// ("%20", "%25") except the unreserved characters (A-Z a-z 0-9 - . _ ~), the sub-delimiters
// (! $ & ' ( ) * + , ; =), ":", "@", "/", and well-formed UTF-8 characters that an IRI path may
// hold (U+00A0 and up, less surrogates, private-use characters and non-characters), which stay
// as they are. The result still needs AppendXmlText for "&" and "'".
void AppendIriPath(std::string& out, std::string_view path);

// The same as AppendIriPath followed by AppendXmlText on what it appended, in one pass: what
// the entry writer uses for every location.
void AppendIriPathAsXml(std::string& out, std::string_view path);

// The room WriteIriPathAsXml needs for each byte of a path: a byte becomes at most 6 ("'" as
// "&apos;"), and it writes whole rows of 8.
inline constexpr std::size_t kIriPathRoomPerByte = 8;

// AppendIriPathAsXml into a buffer with room for kIriPathRoomPerByte bytes per byte of `path`;
// returns the end of what it wrote. The entry writer's form: no string grows on the way.
char* WriteIriPathAsXml(char* to, std::string_view path);

// The same three for a URI path: every byte beyond ASCII is percent-encoded as well ("é" as
// "%C3%A9"), so that the location is plain ASCII.
void AppendUriPath(std::string& out, std::string_view path);
void AppendUriPathAsXml(std::string& out, std::string_view path);
char* WriteUriPathAsXml(char* to, std::string_view path);

// The number of characters the XML text `xml` stands for: an entity ("&amp;") is one, and so is
// each UTF-8 sequence.
std::size_t CharactersOfXmlText(std::string_view xml);

}  // namespace sitemap
