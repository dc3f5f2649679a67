// The website address check.
#include "sitemap/website_address.h"

#include <algorithm>

namespace sitemap {

namespace {

// Only `text` is folded to lower case, so `lowerStart` must already be in lower case. The length
// is tested first because std::equal is given no end for `text`.
bool StartsWithIgnoringCase(std::string_view text, std::string_view lowerStart) {
    return text.size() >= lowerStart.size() &&
           std::equal(lowerStart.begin(), lowerStart.end(), text.begin(), [](char a, char b) {
               return a == (b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : b);
           });
}

}  // namespace

bool IsWebsiteAddress(std::string_view address) {
    // The cast matters where char is signed: bytes from 0x80 up would be negative there and be
    // refused as control characters.
    if (std::any_of(address.begin(), address.end(),
                    [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; })) {
        return false;
    }
    std::string_view rest;
    if (StartsWithIgnoringCase(address, "http://")) {
        rest = address.substr(7);
    } else if (StartsWithIgnoringCase(address, "https://")) {
        rest = address.substr(8);
    } else {
        return false;
    }
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        authority.remove_prefix(at + 1);
    }
    std::string_view port;
    if (authority.starts_with('[')) {
        const std::size_t close = authority.find(']');
        // No closing bracket, or nothing between the brackets.
        if (close == std::string_view::npos || close == 1) {
            return false;
        }
        port = authority.substr(close + 1);
        if (!port.empty() && !port.starts_with(':')) {
            return false;
        }
    } else {
        // A second ":" ends up in the port and fails the digit test: "a:1:2" leaves "1:2".
        const std::size_t colon = authority.find(':');
        if (colon == 0 || authority.empty()) {
            return false;  // no host
        }
        port = colon == std::string_view::npos ? std::string_view{} : authority.substr(colon);
    }
    if (!port.empty()) {
        port.remove_prefix(1);
    }
    return std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string WebsiteAddressProblem(std::string_view address) {
    if (IsWebsiteAddress(address)) {
        return {};
    }
    return "\"" + std::string(address) +
           "\" is not a website address; use an absolute http or https address with a host, such as "
           "https://www.example.org/";
}

}  // namespace sitemap
