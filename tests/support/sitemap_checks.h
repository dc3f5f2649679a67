// Test helpers for written sitemaps: schema validation and reading gzip files back.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace testing_support {

// Runs xmllint on the files against a schema of the fixtures ("sitemap-0.9.xsd",
// "siteindex-0.9.xsd"); on failure the result carries xmllint's messages, logged in `scratch`.
::testing::AssertionResult ValidAgainstSchema(const std::string& schema, const std::vector<std::string>& files,
                                              const TempFolder& scratch);

// The uncompressed bytes of a gzip file; "" when it cannot be opened.
std::string Gunzip(const std::string& path);

}  // namespace testing_support
