// Lower-casing of UTF-8 text: letters beyond A to Z, malformed bytes, and the locale it runs under.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "platform/text.h"

namespace {

// Sets the character-type locale for one test and puts the old one back.
class CharacterLocale {
public:
    explicit CharacterLocale(const char* name) : m_old(std::setlocale(LC_CTYPE, nullptr)) {
        m_ok = std::setlocale(LC_CTYPE, name) != nullptr;
    }
    CharacterLocale(const CharacterLocale&) = delete;
    CharacterLocale& operator=(const CharacterLocale&) = delete;
    ~CharacterLocale() { std::setlocale(LC_CTYPE, m_old.c_str()); }
    bool ok() const { return m_ok; }

private:
    std::string m_old;
    bool m_ok = false;
};

struct LowerCase {
    const char* text;
    const char* expected;
};

constexpr LowerCase kCases[] = {
    {"HTTP://WWW.Example.ORG/Path?Q=A", "http://www.example.org/path?q=a"},
    {"\xC3\x89"
     "COLE",
     "\xC3\xA9"
     "cole"},                                                                                  // ÉCOLE
    {"\xCE\x91\xCE\x98\xCE\x97\xCE\x9D\xCE\x91", "\xCE\xB1\xCE\xB8\xCE\xB7\xCE\xBD\xCE\xB1"},  // ΑΘΗΝΑ
    {"\xD0\x9C\xD0\x98\xD0\xA0", "\xD0\xBC\xD0\xB8\xD1\x80"},                                  // МИР
    {"\xE1\xBA\x9E", "\xC3\x9F"},              // capital sharp s becomes two bytes shorter
    {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},  // a letter outside the basic plane
    {"\xC3\xA9\xC3\x9F"
     "1-_/",
     "\xC3\xA9\xC3\x9F"
     "1-_/"},                // nothing to lower
    {"A\xC3(B", "a\xC3(b"},  // a sequence cut short
    {"A\xFF\xC0\xAF"
     "B",
     "a\xFF\xC0\xAF"
     "b"},               // bytes that are never UTF-8, an overlong "/"
    {"A\xC3", "a\xC3"},  // cut short at the end
};

TEST(ToLowerUtf8, SameResultUnderAnyLocale) {
    for (const char* locale : {"C", "C.UTF-8"}) {
        CharacterLocale scope(locale);
        ASSERT_TRUE(scope.ok()) << locale;
        for (const LowerCase& c : kCases) {
            EXPECT_EQ(platform::ToLowerUtf8(c.text), c.expected) << "locale " << locale << ", text " << c.text;
        }
    }
}

}  // namespace
