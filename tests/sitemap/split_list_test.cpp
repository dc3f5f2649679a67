// Cutting the exclusion lists into pieces.
#include <gtest/gtest.h>

#include "sitemap/split_list.h"

namespace {

struct SplitCase {
    std::string text;
    std::vector<std::string> pieces;
};

void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.text);
}

class SplitListTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitListTest, CutsAtCommasAndDropsEmptyPieces) {
    std::vector<std::string> list = {"left over from an earlier call"};
    sitemap::SplitList(GetParam().text, ",", list);
    EXPECT_EQ(list, GetParam().pieces);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitListTest,
    ::testing::Values(SplitCase{"images,admin,.svn,css,js", {"images", "admin", ".svn", "css", "js"}},
                      SplitCase{"a, b", {"a", " b"}},                   // blanks are kept
                      SplitCase{"a,,b", {"a", "b"}},                    // no empty piece between
                      SplitCase{",a,", {"a"}},                          // nor at either end
                      SplitCase{",", {}}, SplitCase{"", {}},            //
                      SplitCase{"admin", {"admin"}},                    // one piece without a comma
                      SplitCase{"admin,\r\netc", {"admin", "\r\netc"}}  // a line break stays in its piece
                      ));

TEST(SplitList, HonoursASeparatorLongerThanOneCharacter) {
    std::vector<std::string> list;
    sitemap::SplitList("a::b:c::", "::", list);
    EXPECT_EQ(list, (std::vector<std::string>{"a", "b:c"}));
}

}  // namespace
