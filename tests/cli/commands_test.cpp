// The limits check after a run.
#include "cli/commands.h"

#include <gtest/gtest.h>

namespace {

TEST(SitemapLimitsTest, WarnsOnlyBeyondFiftyThousandUrlsOrFiftyMebibytes) {
    struct Case {
        std::uint64_t urls;
        std::uint64_t bytes;
        std::vector<std::string> warnings;
    };
    const std::string urls =
        "vorlane-cli: warning: /s.xml holds 50,001 URLs, more than the 50,000 a sitemap may "
        "hold; search engines ignore the URLs beyond that";
    const std::string bytes =
        "vorlane-cli: warning: /s.xml is 52,428,801 bytes, more than the 52,428,800 bytes "
        "(50 MiB) a sitemap may have; search engines ignore what lies beyond";
    const std::vector<Case> cases = {
        {1, 100, {}},
        {50000, 52428800, {}},
        {50001, 100, {urls}},
        {2, 52428801, {bytes}},
        {50001, 52428801, {urls, bytes}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cli::SitemapLimitWarnings("/s.xml", c.urls, c.bytes), c.warnings) << c.urls << " " << c.bytes;
    }
}

}  // namespace
