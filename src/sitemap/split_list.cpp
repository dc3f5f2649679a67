// Cutting a separated list into its non-empty pieces.
#include "sitemap/split_list.h"

namespace sitemap {

// Walks the text from one separator to the next and refills the list with the non-empty pieces, in
// order and untrimmed.
void SplitList(std::string_view text, std::string_view separator, std::vector<std::string>& list) {
    list.clear();
    if (text.empty()) {
        return;
    }
    if (separator.empty()) {
        list.emplace_back(text);
        return;
    }
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t hit = text.find(separator, start);
        const std::size_t end = hit == std::string_view::npos ? text.size() : hit;
        // For "a,,b" the second search starts and hits at 2, so `end` equals `start` and nothing
        // is added.
        if (end > start) {
            list.emplace_back(text.substr(start, end - start));
        }
        if (hit == std::string_view::npos) {
            break;
        }
        start = hit + separator.size();
    }
}

}  // namespace sitemap
