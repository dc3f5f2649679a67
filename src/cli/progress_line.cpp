// Drawing the progress line with a carriage return and blanks, no terminal control codes.
#include "cli/progress_line.h"

namespace cli {

namespace {

// Keeps one terminal line current by overwriting it in place. Update thins the calls by entry
// count and then by time, ProgressText fits the count and the folder into the width, and Draw
// blanks what a longer earlier text left behind. The length last shown is what Clear uses to wipe
// the line.
bool IsUtf8Continuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

}  // namespace

std::string ProgressText(std::size_t entries, std::string_view folder, std::size_t width) {
    std::string text = "Entries written: " + std::to_string(entries) + "  Walking: ";
    const std::size_t room = width > 1 ? width - 1 : 0;
    if (text.size() + folder.size() <= room) {
        return text.append(folder);
    }
    constexpr std::string_view kCut = "...";
    // With no room for even one byte of the folder after the dots, only the count stays.
    // Otherwise, at width 80 and 256 entries the text takes 31 of 79 bytes, so a 60-byte folder is
    // kept from byte 15 on.
    if (text.size() + kCut.size() >= room) {
        text.resize(std::min(text.size(), room));
        return text;
    }
    // Keep the end of the folder, which names where the walk is; never cut a character in two.
    std::size_t start = folder.size() - (room - text.size() - kCut.size());
    while (start < folder.size() && IsUtf8Continuation(folder[start])) {
        ++start;
    }
    return text.append(kCut).append(folder.substr(start));
}

ProgressLine::ProgressLine(std::ostream& out, std::size_t width, Clock clock)
    : m_out(out), m_width(width), m_clock(std::move(clock)) {}

void ProgressLine::Update(std::size_t entries, std::string_view folder) {
    // Entries 1, 256, 512 and so on get as far as the clock.
    if (entries != 1 && entries % kClockCheckInterval != 0) {
        return;
    }
    const auto now = m_clock();
    if (m_drawn && now - m_lastDraw < kMinimumInterval) {
        return;
    }
    m_lastDraw = now;
    Draw(entries, folder);
}

void ProgressLine::Draw(std::size_t entries, std::string_view folder) {
    const std::string text = ProgressText(entries, folder, m_width);
    m_line.assign("\r").append(text);
    if (text.size() < m_shownLength) {
        m_line.append(m_shownLength - text.size(), ' ');
    }
    m_out << m_line << std::flush;
    m_shownLength = text.size();
    m_drawn = true;
}

void ProgressLine::Clear() {
    if (!m_drawn) {
        return;
    }
    m_out << '\r' << std::string(m_shownLength, ' ') << '\r' << std::flush;
    m_drawn = false;
    m_shownLength = 0;
}

}  // namespace cli
