// The three lists of choices whose positions profiles store: change frequencies, priorities and
// time zones.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace sitemap {

// The change frequencies in the order the window's list holds them: sorted, so a stored index
// refers to this order (1 is "daily").
inline constexpr std::array<std::string_view, 7> kChangefreqWords = {"always", "daily",  "hourly", "monthly",
                                                                     "never",  "weekly", "yearly"};

// Index n is the priority (n + 1) / 10.
inline constexpr std::array<std::string_view, 10> kPriorities = {"0.1", "0.2", "0.3", "0.4", "0.5",
                                                                 "0.6", "0.7", "0.8", "0.9", "1.0"};
inline constexpr int kDefaultPriorityIndex = 4;

inline constexpr std::array<std::string_view, 40> kTimeZones = {
    "UTC-12:00", "UTC-11:00", "UTC-10:00", "UTC-09:30", "UTC-09:00", "UTC-08:00", "UTC-07:00", "UTC-06:00",
    "UTC-05:00", "UTC-04:30", "UTC-04:00", "UTC-03:30", "UTC-03:00", "UTC-02:00", "UTC-01:00", "UTC+00:00",
    "UTC+01:00", "UTC+02:00", "UTC+03:00", "UTC+03:30", "UTC+04:00", "UTC+04:30", "UTC+05:00", "UTC+05:30",
    "UTC+05:45", "UTC+06:00", "UTC+06:30", "UTC+07:00", "UTC+08:00", "UTC+08:45", "UTC+09:00", "UTC+09:30",
    "UTC+10:00", "UTC+10:30", "UTC+11:00", "UTC+11:30", "UTC+12:00", "UTC+12:45", "UTC+13:00", "UTC+14:00"};
// "UTC+00:00".
inline constexpr int kDefaultTimeZoneIndex = 15;

// The words and values as users know them from the protocol, in its order, for messages; the
// checks below use the lists that profiles store.
inline constexpr std::string_view kChangefreqChoices = "always, hourly, daily, weekly, monthly, yearly or never";
inline constexpr std::string_view kPriorityChoices = "0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9 or 1.0";

template <std::size_t N>
constexpr bool IsListEntry(const std::array<std::string_view, N>& list, std::string_view value) {
    for (const std::string_view entry : list) {
        if (entry == value) {
            return true;
        }
    }
    return false;
}

// "" when `value` is a change frequency (exactly as the list spells it); else why not, in the words
// the command line and the window show: "\"often\" is not a change frequency; use always, ...".
inline std::string ChangefreqProblem(std::string_view value) {
    if (IsListEntry(kChangefreqWords, value)) {
        return {};
    }
    return "\"" + std::string(value) + "\" is not a change frequency; use " + std::string(kChangefreqChoices);
}

// The same for a priority ("0.1" to "1.0", one decimal).
inline std::string PriorityProblem(std::string_view value) {
    if (IsListEntry(kPriorities, value)) {
        return {};
    }
    return "\"" + std::string(value) + "\" is not a priority; use " + std::string(kPriorityChoices);
}

// The entry at a stored index, or "" when the index lies outside the list (-1 included).
template <std::size_t N>
constexpr std::string_view EntryAt(const std::array<std::string_view, N>& list, int index) {
    return index >= 0 && static_cast<std::size_t>(index) < N ? list[static_cast<std::size_t>(index)]
                                                             : std::string_view{};
}

// The index of the time zone "UTC" + `offset` ("+05:30"), -1 when the list has none.
constexpr int TimeZoneIndexOf(std::string_view offset) {
    for (std::size_t i = 0; i < kTimeZones.size(); ++i) {
        if (kTimeZones[i].substr(3) == offset) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

}  // namespace sitemap
