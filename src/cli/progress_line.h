// The live line on a terminal that shows how far a generation run has come.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

namespace cli {

class ProgressLine {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // The clock is asked only every kClockCheckInterval entries, and the line is redrawn at
    // most once per kMinimumInterval, so a fast walk is not slowed down by its own display.
    static constexpr std::size_t kClockCheckInterval = 256;
    static constexpr std::chrono::milliseconds kMinimumInterval{250};

    // `width`: the terminal's columns; the line never reaches the last one, so it never wraps.
    ProgressLine(std::ostream& out, std::size_t width, Clock clock = &std::chrono::steady_clock::now);

    // Called for every entry written. The first entry is shown at once.
    void Update(std::size_t entries, std::string_view folder);

    // Blanks the line, so that what is printed next starts on a clean line.
    void Clear();

private:
    void Draw(std::size_t entries, std::string_view folder);

    std::ostream& m_out;
    std::size_t m_width;
    Clock m_clock;
    std::chrono::steady_clock::time_point m_lastDraw;
    bool m_drawn = false;
    std::size_t m_shownLength = 0;
    std::string m_line;
};

// The text of the line for a width: the count in full, the folder cut from its start with
// "..." when the whole does not fit in width - 1 columns.
std::string ProgressText(std::size_t entries, std::string_view folder, std::size_t width);

}  // namespace cli
