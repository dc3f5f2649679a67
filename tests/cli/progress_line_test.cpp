// The progress line: what it shows, how it fits the terminal, and how rarely it asks the clock.
#include "cli/progress_line.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using cli::ProgressLine;
using cli::ProgressText;
using namespace std::chrono_literals;

TEST(ProgressTextTest, FitsTheTerminalByCuttingTheFolderFromItsStart) {
    EXPECT_EQ(ProgressText(12345, "/var/www/site/news", 80), "Entries written: 12345  Walking: /var/www/site/news");
    // 40 columns leave 39: the count stays whole, the folder keeps its end.
    EXPECT_EQ(ProgressText(7, "/var/www/site/news/2012/archive", 40), "Entries written: 7  Walking: ...archive");
    EXPECT_EQ(ProgressText(7, "/x", 10), "Entries w");
    // A cut never splits a character: the "é" (two bytes) goes whole.
    EXPECT_EQ(ProgressText(7, "/caf\xC3\xA9s", 35), "Entries written: 7  Walking: ...s");
}

class ProgressLineTest : public ::testing::Test {
protected:
    ProgressLine MakeLine(std::size_t width = 80) {
        return ProgressLine(out, width, [this] {
            ++clockReads;
            return now;
        });
    }

    std::ostringstream out;
    std::chrono::steady_clock::time_point now{};
    int clockReads = 0;
};

TEST_F(ProgressLineTest, ShowsTheFirstEntryAtOnceThenAtMostFourTimesASecond) {
    ProgressLine line = MakeLine();
    line.Update(1, "/site/");
    EXPECT_EQ(out.str(), "\rEntries written: 1  Walking: /site/");

    // The clock is read once per 256 entries only; with no time passed nothing is drawn.
    for (std::size_t entries = 2; entries <= 1024; ++entries) {
        line.Update(entries, "/site/news");
    }
    EXPECT_EQ(clockReads, 1 + 4);
    EXPECT_EQ(out.str(), "\rEntries written: 1  Walking: /site/");

    now += 249ms;
    line.Update(1280, "/site/news");
    EXPECT_EQ(out.str(), "\rEntries written: 1  Walking: /site/");

    now += 1ms;
    line.Update(1536, "/site/a");
    line.Update(1537, "/site/b");  // between clock reads: not even looked at
    // The shorter text is followed by blanks that wipe the end of the longer one before it.
    EXPECT_EQ(out.str(), "\rEntries written: 1  Walking: /site/\rEntries written: 1536  Walking: /site/a");

    line.Clear();
    EXPECT_EQ(out.str().substr(out.str().rfind("/site/a") + 7),
              "\r" + std::string(std::string("Entries written: 1536  Walking: /site/a").size(), ' ') + "\r");
}

TEST_F(ProgressLineTest, ShorterTextBlanksWhatTheLongerOneLeft) {
    ProgressLine line = MakeLine();
    line.Update(1, "/site/very/long/folder");
    now += 1s;
    line.Update(256, "/site/a");
    const std::string second = out.str().substr(out.str().rfind('\r'));
    EXPECT_EQ(second, "\rEntries written: 256  Walking: /site/a" + std::string(13, ' '));
}

TEST_F(ProgressLineTest, ClearDoesNothingWhenNothingWasShown) {
    ProgressLine line = MakeLine();
    line.Clear();
    EXPECT_EQ(out.str(), "");
}

}  // namespace
