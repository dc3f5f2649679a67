// The system clock's local time as the Generate command reads it; tests can fix it.
#pragma once

#include <ctime>

namespace ui {

// The current local time, or the fixed time while a FixedLocalTime exists.
std::tm LocalTimeNow();

// For tests: fixes the time that LocalTimeNow gives for the life of the object.
class FixedLocalTime {
public:
    explicit FixedLocalTime(const std::tm& time);
    ~FixedLocalTime();
    FixedLocalTime(const FixedLocalTime&) = delete;
    FixedLocalTime& operator=(const FixedLocalTime&) = delete;
};

}  // namespace ui
