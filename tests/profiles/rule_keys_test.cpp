// The keys of the per-path rules, Rule1, Rule2, ...: saved in order, read back up to the first
// missing number, and no stale higher number left behind.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "profiles/website_profile_values.h"
#include "support/temp_folder.h"

namespace {

using testing_support::ReadWholeFile;
using testing_support::TempFolder;

using Rules = std::vector<std::string>;

profiles::WebsiteProfileValues Values(std::optional<Rules> rules) {
    profiles::WebsiteProfileValues values;
    values.url = "http://www.example.org";
    values.rules = std::move(rules);
    return values;
}

TEST(RuleKeysTest, RulesRoundTripInOrderAndFewerRulesLeaveNoStaleKey) {
    TempFolder temp;
    // The key in [Other] looks like a rule too, so clearing the higher numbers has to stop at the
    // end of [Settings].
    const std::string path = temp.AddFile("a.ini", "[Settings]\r\nColour=blue\r\n[Other]\r\nRule9=x\r\n");
    const Rules rules = {"blog/**=changefreq:daily,priority:0.8", "a=b/=exclude", "/=priority:1.0"};
    ASSERT_EQ(profiles::SaveWebsiteProfileValues(path, Values(rules)), 1);
    const std::string saved = ReadWholeFile(path);
    // New keys go to the end of their section, ahead of [Other]. The second rule has an equals
    // sign of its own, so a line is split at the first one: Rule2, then a=b/=exclude.
    EXPECT_NE(saved.find("\r\nRule1=blog/**=changefreq:daily,priority:0.8\r\nRule2=a=b/=exclude\r\n"
                         "Rule3=/=priority:1.0\r\n[Other]\r\nRule9=x\r\n"),
              std::string::npos)
        << saved;
    EXPECT_EQ(profiles::LoadWebsiteProfileValues(path).rules, rules);

    ASSERT_EQ(profiles::SaveWebsiteProfileValues(path, Values(Rules{"tmp/=exclude"})), 1);
    EXPECT_EQ(profiles::LoadWebsiteProfileValues(path).rules, Rules{"tmp/=exclude"});
    const std::string fewer = ReadWholeFile(path);
    EXPECT_EQ(fewer.find("Rule2="), std::string::npos) << fewer;
    EXPECT_NE(fewer.find("[Other]\r\nRule9=x\r\n"), std::string::npos) << fewer;  // another section's key

    // A save that does not know the rules leaves them; none at all removes them.
    ASSERT_EQ(profiles::SaveWebsiteProfileValues(path, Values(std::nullopt)), 1);
    EXPECT_EQ(profiles::LoadWebsiteProfileValues(path).rules, Rules{"tmp/=exclude"});
    ASSERT_EQ(profiles::SaveWebsiteProfileValues(path, Values(Rules{})), 1);
    EXPECT_EQ(profiles::LoadWebsiteProfileValues(path).rules, Rules{});
    // The first Rule anywhere must be the start of Rule9=x. A key left in [Settings] stands
    // earlier in the file and would make the left position smaller.
    EXPECT_EQ(ReadWholeFile(path).find("Rule"), ReadWholeFile(path).find("Rule9=x"));
}

TEST(RuleKeysTest, AHandEditedGapEndsTheRulesAndTheNextSaveClearsWhatLiesBeyond) {
    TempFolder temp;
    // The number three is missing, so reading ends after two. The second key is typed in lower
    // case with blanks around the equals sign and still counts as Rule2.
    const std::string path =
        temp.AddFile("a.ini",
                     "[Settings]\r\nURL=http://www.example.org\r\nRule1=a/=exclude\r\nrule2 = b/**=priority:0.3\r\n"
                     "Rule4=c/=exclude\r\nRule12=d/=exclude\r\nRules=kept\r\n");
    // If the rules came back unset, this would give a single rule named none, so an unset result
    // cannot pass for a list that was read.
    const Rules read = profiles::LoadWebsiteProfileValues(path).rules.value_or(Rules{"none"});
    // The outer parentheses keep the comma between the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(read, (Rules{"a/=exclude", "b/**=priority:0.3"}));

    ASSERT_EQ(profiles::SaveWebsiteProfileValues(path, Values(read)), 1);
    const std::string saved = ReadWholeFile(path);
    for (const char* gone : {"Rule4=", "Rule12="}) {
        EXPECT_EQ(saved.find(gone), std::string::npos) << gone << " in " << saved;
    }
    // Rules begins with Rule but has no number after it, so the clearing must not take it for a
    // rule.
    EXPECT_NE(saved.find("\r\nRules=kept\r\n"), std::string::npos) << saved;
    // A third rule now reads back as the third, not as the old fourth.
    ASSERT_EQ(profiles::SaveWebsiteProfileValues(path, Values(Rules{"a/=exclude", "b/**=priority:0.3", "e=exclude"})),
              1);
    EXPECT_EQ(profiles::LoadWebsiteProfileValues(path).rules, (Rules{"a/=exclude", "b/**=priority:0.3", "e=exclude"}));
}

}  // namespace
