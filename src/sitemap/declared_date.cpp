// A page's declared modification date, read and written in the W3C datetime form.
#include "sitemap/declared_date.h"

#include <array>
#include <nlohmann/json.hpp>

#include "platform/text.h"

namespace sitemap {

namespace {

// The readers fill this with the numbers as written, whatever their range: IsRealDay and
// IsRealTime must pass before it is used in a calculation. Hour, minute and second are local to
// zoneMinutes. Without hasTime they stay 0, so the day counts from midnight UTC.
struct DateTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int zoneMinutes = 0;  // east of UTC
    bool hasTime = false;
};

// Reads `digits` decimal digits at `at`, moving past them.
bool ReadNumber(std::string_view text, std::size_t& at, std::size_t digits, int& number) {
    // On failure `at` and `number` keep what was read so far, so a caller has to give up the whole
    // form. Digits beyond the count are left: four digits of "20245" give 2024 with `at` on the 5.
    number = 0;
    for (std::size_t end = at + digits; at < end; ++at) {
        if (at >= text.size() || text[at] < '0' || text[at] > '9') {
            return false;
        }
        number = number * 10 + (text[at] - '0');
    }
    return true;
}

// Moves only on a match, so alternatives can be tried in turn with ||.
bool Take(std::string_view text, std::size_t& at, char expected) {
    if (at < text.size() && text[at] == expected) {
        ++at;
        return true;
    }
    return false;
}

// `month` must be 1 to 12, as it indexes the table. 2000 and 2024 are leap years, 1900 is not.
int DaysInMonth(int year, int month) {
    static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

// The month is checked before DaysInMonth is called, which relies on it.
bool IsRealDay(const DateTime& date) {
    return date.year >= 1 && date.month >= 1 && date.month <= 12 && date.day >= 1 &&
           date.day <= DaysInMonth(date.year, date.month);
}

// Needs no lower bounds for the clock, since ReadNumber accepts no sign. Second 60 and hour 24 are
// refused.
bool IsRealTime(const DateTime& time) {
    return time.hour <= 23 && time.minute <= 59 && time.second <= 59 && time.zoneMinutes >= -14 * 60 &&
           time.zoneMinutes <= 14 * 60;
}

// Days from 1970-01-01 to the day (proleptic Gregorian calendar).
std::int64_t DaysFromCivil(int year, int month, int day) {
    // Years are counted from March, so a leap day falls at the end of its year and the month
    // lengths follow one formula. For 2024-05-01: y 2024, era 5, yearOfEra 24, dayOfYear 61,
    // dayOfEra 8827, and 730485 + 8827 - 719468 = 19844.
    const std::int64_t y = year - (month <= 2 ? 1 : 0);
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yearOfEra = y - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// "Z", "+02:00", "+0200" or "+02"; nothing at all is UTC as well.
bool ReadZone(std::string_view text, std::size_t& at, int& zoneMinutes) {
    zoneMinutes = 0;
    // The end of the text is tested first, which keeps text[at] below in range.
    if (at == text.size() || Take(text, at, 'Z') || Take(text, at, 'z')) {
        return true;
    }
    const char sign = text[at];
    if (sign != '+' && sign != '-') {
        return false;
    }
    ++at;
    int hours = 0;
    int minutes = 0;
    if (!ReadNumber(text, at, 2, hours)) {
        return false;
    }
    if (at < text.size()) {
        // The colon is optional, so the result is ignored; whatever follows the hours must still
        // be two digits, and "+02:" fails.
        Take(text, at, ':');
        if (!ReadNumber(text, at, 2, minutes) || minutes > 59) {
            return false;
        }
    }
    // The sign covers the minutes too: "-03:30" gives -210.
    zoneMinutes = (sign == '-' ? -1 : 1) * (hours * 60 + minutes);
    return true;
}

// "hh:mm", then ":ss" and a fraction if there, then the zone; the text must end there.
bool ReadTime(std::string_view text, std::size_t at, DateTime& time) {
    if (!ReadNumber(text, at, 2, time.hour) || !Take(text, at, ':') || !ReadNumber(text, at, 2, time.minute)) {
        return false;
    }
    if (Take(text, at, ':')) {
        if (!ReadNumber(text, at, 2, time.second)) {
            return false;
        }
        // A fraction needs at least one digit; it is skipped, not rounded, so "08:00:00.9" stays
        // at second 0.
        if (Take(text, at, '.') || Take(text, at, ',')) {
            const std::size_t digits = at;
            while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
                ++at;
            }
            if (at == digits) {
                return false;
            }
        }
    }
    time.hasTime = true;
    return ReadZone(text, at, time.zoneMinutes) && at == text.size();
}

// Year, month and day are all required: "2024" or "2024-05" fails.
bool ReadIsoDate(std::string_view text, DateTime& date) {
    std::size_t at = 0;
    if (!ReadNumber(text, at, 4, date.year) || !Take(text, at, '-') || !ReadNumber(text, at, 2, date.month) ||
        !Take(text, at, '-') || !ReadNumber(text, at, 2, date.day)) {
        return false;
    }
    if (at == text.size()) {
        return true;
    }
    return (Take(text, at, 'T') || Take(text, at, 't') || Take(text, at, ' ')) && ReadTime(text, at, date);
}

// RFC 9110's preferred form: "Wed, 01 May 2024 08:00:00 GMT".
bool ReadHttpDate(std::string_view text, DateTime& date) {
    static constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The length is checked first, so the fixed positions below exist. The weekday's name is not
    // compared with the date.
    if (text.size() != 29 || text.substr(3, 2) != ", " || text[7] != ' ' || text[11] != ' ' || text[16] != ' ' ||
        text.substr(25) != " GMT") {
        return false;
    }
    date.month = 0;
    for (std::size_t i = 0; i < kMonths.size(); ++i) {
        if (platform::EqualsIgnoringAsciiCase(text.substr(8, 3), kMonths[i])) {
            date.month = static_cast<int>(i) + 1;
        }
    }
    std::size_t at = 5;
    std::size_t yearAt = 12;
    std::size_t timeAt = 17;
    // The text is cut before " GMT", so ReadZone meets its end and takes UTC.
    return date.month != 0 && ReadNumber(text, at, 2, date.day) && ReadNumber(text, yearAt, 4, date.year) &&
           ReadTime(text.substr(0, 25), timeAt, date);
}

void AppendNumber(std::string& out, int number, int digits) {
    std::string text = std::to_string(number);
    // The min keeps the unsigned subtraction from wrapping when the number is longer than
    // `digits`; such a number is written whole.
    out.append(static_cast<std::size_t>(digits) - std::min(text.size(), static_cast<std::size_t>(digits)), '0');
    out.append(text);
}

// Keeps the written local time and offset rather than converting to UTC. "Z" comes out as
// "+00:00", and missing seconds as ":00".
std::string W3cText(const DateTime& date) {
    std::string text;
    AppendNumber(text, date.year, 4);
    text += '-';
    AppendNumber(text, date.month, 2);
    text += '-';
    AppendNumber(text, date.day, 2);
    if (!date.hasTime) {
        return text;
    }
    text += 'T';
    AppendNumber(text, date.hour, 2);
    text += ':';
    AppendNumber(text, date.minute, 2);
    text += ':';
    AppendNumber(text, date.second, 2);
    text += date.zoneMinutes < 0 ? '-' : '+';
    // The sign is already written, so the parts are taken from the absolute value: -210 gives
    // "03:30".
    const int zone = date.zoneMinutes < 0 ? -date.zoneMinutes : date.zoneMinutes;
    AppendNumber(text, zone / 60, 2);
    text += ':';
    AppendNumber(text, zone % 60, 2);
    return text;
}

std::string_view TrimBlanks(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The item's dateModified, as text.
bool DateModifiedOf(const nlohmann::json& item, std::string& value) {
    if (!item.is_object()) {
        return false;
    }
    const auto found = item.find("dateModified");
    if (found == item.end() || found->is_null()) {
        return false;
    }
    // A value that is no string is passed on as its JSON text, for the date reader to judge;
    // invalid UTF-8 in it is replaced instead of throwing.
    value = found->is_string() ? found->get<std::string>()
                               : found->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return true;
}

// Looks at the list's direct items only, in order; nested lists are not searched.
bool FirstDateModifiedIn(const nlohmann::json& list, std::string& value) {
    if (!list.is_array()) {
        return false;
    }
    for (const nlohmann::json& item : list) {
        if (DateModifiedOf(item, value)) {
            return true;
        }
    }
    return false;
}

}  // namespace

// No web page was written before 1991: an earlier date is a template's placeholder, such as a
// zero time ("0001-01-01T00:00:00Z" of Go's templates, the Unix epoch of a zero timestamp).
constexpr int kFirstWebPageYear = 1991;

// On false, `lastmod` is empty and `seconds` is untouched.
bool ReadDeclaredDate(std::string_view text, std::string& lastmod, std::int64_t& seconds) {
    lastmod.clear();
    text = TrimBlanks(text);
    DateTime date;
    // An HTTP date has a comma as its fourth character, so ReadIsoDate fails within the year,
    // which ReadHttpDate then overwrites.
    if (!(ReadIsoDate(text, date) || ReadHttpDate(text, date)) || !IsRealDay(date) || !IsRealTime(date) ||
        date.year < kFirstWebPageYear) {
        return false;
    }
    // The offset is subtracted to reach UTC: 2024-05-01T08:00+02:00 is 19844 * 86400 + 28800 -
    // 7200 = 1714543200.
    seconds = DaysFromCivil(date.year, date.month, date.day) * 86400 + date.hour * 3600 + date.minute * 60 +
              date.second - static_cast<std::int64_t>(date.zoneMinutes) * 60;
    lastmod = W3cText(date);
    return true;
}

// Returns 1 with `value` set, 0 when no date is found, -1 when the text is not JSON. A 1 does not
// mean that the value reads as a date.
int JsonLdDateModified(std::string_view json, std::string& value) {
    // With exceptions off, a syntax error gives a discarded value, tested next.
    const nlohmann::json block = nlohmann::json::parse(json.begin(), json.end(), nullptr, false);
    if (block.is_discarded()) {
        return -1;
    }
    // The block's own date wins over those in "@graph".
    if (DateModifiedOf(block, value) || FirstDateModifiedIn(block, value)) {
        return 1;
    }
    if (block.is_object()) {
        const auto graph = block.find("@graph");
        if (graph != block.end() && FirstDateModifiedIn(*graph, value)) {
            return 1;
        }
    }
    return 0;
}

}  // namespace sitemap
