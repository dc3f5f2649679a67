// Test helpers for written sitemaps.
#include "support/sitemap_checks.h"

#include <zlib.h>

#include <cstdlib>

namespace testing_support {

::testing::AssertionResult ValidAgainstSchema(const std::string& schema, const std::vector<std::string>& files,
                                              const TempFolder& scratch) {
    std::string command = "xmllint --noout --schema '" + std::string(VORLANE_FIXTURE_DIR) + "/" + schema + "'";
    for (const std::string& file : files) {
        command += " '" + file + "'";
    }
    command += " 2>'" + (scratch / "xmllint.log") + "'";
    // One xmllint run covers the whole list, so a single invalid file gives a non-zero status. A
    // missing xmllint does too, so the check cannot pass unrun.
    if (std::system(command.c_str()) == 0) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << ReadWholeFile(scratch / "xmllint.log");
}

std::string Gunzip(const std::string& path) {
    gzFile file = ::gzopen(path.c_str(), "rb");
    std::string text;
    if (file == nullptr) {
        return text;
    }
    char buffer[4096];
    // gzread gives the number of bytes unpacked, 0 at the end and -1 on an error; both of the
    // latter end the loop, and what was read before is returned.
    for (int read = 0; (read = ::gzread(file, buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(read));
    }
    ::gzclose(file);
    return text;
}

}  // namespace testing_support
