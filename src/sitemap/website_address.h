// The one check of a website address, for every front end: each location of a sitemap starts
// with it, so anything but an absolute web address gives a useless file.
#pragma once

#include <string>
#include <string_view>

namespace sitemap {

// True for an absolute http or https address with a host (any case of the scheme, an optional
// user part and a port of digits), without blanks or control characters.
bool IsWebsiteAddress(std::string_view address);

// "" for a website address; otherwise the one line that says what is wrong and what to type.
std::string WebsiteAddressProblem(std::string_view address);

}  // namespace sitemap
