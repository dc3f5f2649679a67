// The local clock seam.
#include "ui/local_clock.h"

#include <optional>

#include "sitemap/generate_command.h"

namespace ui {

namespace {

// Holds one optional fixed time for the whole program: LocalTimeNow gives it while set, otherwise
// the system's, and destroying any FixedLocalTime clears it.
std::optional<std::tm>& FixedTime() {
    static std::optional<std::tm> time;
    return time;
}

}  // namespace

std::tm LocalTimeNow() {
    return FixedTime() ? *FixedTime() : sitemap::CurrentLocalTime();
}

FixedLocalTime::FixedLocalTime(const std::tm& time) {
    FixedTime() = time;
}

FixedLocalTime::~FixedLocalTime() {
    FixedTime().reset();
}

}  // namespace ui
