// Cutting a separated list into its non-empty pieces.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sitemap {

// Empties `list`, then appends every non-empty piece of `text` between occurrences of
// `separator`, in text order. Pieces are not trimmed.
void SplitList(std::string_view text, std::string_view separator, std::vector<std::string>& list);

}  // namespace sitemap
