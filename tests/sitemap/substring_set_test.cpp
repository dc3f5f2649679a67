// The prepared pattern set answers exactly as searching for each pattern in turn does.
#include <gtest/gtest.h>

#include <random>

#include "sitemap/substring_set.h"

namespace {

bool AnyOccurs(const std::vector<std::string>& texts, std::string_view path) {
    for (const std::string& text : texts) {
        if (path.find(text) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

std::string RandomText(std::mt19937& random, std::size_t maxLength, std::string_view alphabet) {
    std::string text(random() % (maxLength + 1), ' ');
    for (char& c : text) {
        c = alphabet[random() % alphabet.size()];
    }
    return text;
}

// A small alphabet makes near misses common: texts that share a first byte or a first pair with
// the path, texts that run past its end, one-byte texts, texts longer than the path.
TEST(SubstringSet, AgreesWithOneSearchPerText) {
    std::mt19937 random(17);
    for (const std::string_view alphabet : {std::string_view("ab./"), std::string_view("ab.\xC3\xA9")}) {
        for (int round = 0; round < 4000; ++round) {
            std::vector<std::string> texts;
            const std::size_t count = random() % 6;
            // Every text starting with the same byte takes the memchr path; others the table.
            const bool sameFirst = round % 2 == 0;
            for (std::size_t i = 0; i < count; ++i) {
                std::string text = RandomText(random, 4, alphabet);
                if (sameFirst && !text.empty()) {
                    text[0] = '.';
                } else if (text.empty() && round % 7 != 0) {
                    text = "b";
                }
                texts.push_back(text);
            }
            sitemap::SubstringSet set;
            set.Assign(texts);
            for (int probe = 0; probe < 8; ++probe) {
                const std::string path = RandomText(random, 26, alphabet);  // across blocks of eight
                ASSERT_EQ(set.OccursIn(path), AnyOccurs(texts, path))
                    << "path \"" << path << "\", " << texts.size() << " texts, first \""
                    << (texts.empty() ? "" : texts[0]) << "\"";
            }
        }
    }
}

TEST(SubstringSet, CanBeAssignedAgain) {
    sitemap::SubstringSet set;
    set.Assign({"", "x"});
    EXPECT_TRUE(set.OccursIn("abc"));
    set.Assign({".php", "/admin/"});
    EXPECT_FALSE(set.OccursIn("abc"));
    EXPECT_TRUE(set.OccursIn("news/a.php5"));
    EXPECT_TRUE(set.OccursIn("/x/admin/"));
    EXPECT_FALSE(set.OccursIn("/x/administration/"));
    set.Assign({});
    EXPECT_FALSE(set.OccursIn("news/a.php"));
}

TEST(FilePatternText, IsThePartTheRuleLooksFor) {
    EXPECT_EQ(sitemap::FilePatternText("robots.txt"), "robots.txt");
    EXPECT_EQ(sitemap::FilePatternText("*.php"), ".php");
    EXPECT_EQ(sitemap::FilePatternText("index*"), "index");
    EXPECT_EQ(sitemap::FilePatternText("a*b*c"), "a");
    EXPECT_EQ(sitemap::FilePatternText("**x"), "*x");
    EXPECT_EQ(sitemap::FilePatternText("*"), "");
}

}  // namespace
