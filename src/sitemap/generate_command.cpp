// The rules that turn the values of the form into the settings of one run.
#include "sitemap/generate_command.h"

#include <cstdio>

#include "platform/file_system.h"
#include "platform/text.h"
#include "sitemap/option_lists.h"

namespace sitemap {

namespace {

std::string WithTrailing(std::string text, char last) {
    if (!text.empty() && text.back() != last) {
        text.push_back(last);
    }
    return text;
}

std::string ClockTime(const std::tm& now) {
    char text[16];
    std::snprintf(text, sizeof text, "%.2d:%.2d:%.2d", now.tm_hour, now.tm_min, now.tm_sec);
    return text;
}

// The date box governs the rest: without it the result is empty, whatever the time fields hold.
// Date alone gives "2024-05-01"; with a time, "T", the clock or picker time and an offset follow.
std::string ComposeLastmod(const GenerateInput& input, const std::tm& now) {
    if (!input.dateChecked) {
        return {};
    }
    if (!input.timeChecked) {
        return input.date;
    }
    if (!input.timePickerEnabled) {
        // The system's time goes with the system's offset, daylight saving included.
        return input.date + "T" + ClockTime(now) + UtcOffsetText(now.tm_gmtoff);
    }
    std::string zone = input.timeZone;
    // "UTC+05:30" leaves "+05:30", the form a lastmod takes. With no zone selected the time is
    // written without an offset.
    platform::ReplaceAll(zone, "UTC", "");
    return input.date + "T" + input.pickerTime + zone;
}

}  // namespace

std::string WithoutHint(std::string text, std::string_view hint) {
    platform::ReplaceAll(text, hint, "");
    return text;
}

std::string WithLineBreaksAsCommas(std::string_view list) {
    std::string text;
    text.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i] == '\r' || list[i] == '\n') {
            text.push_back(',');
            // CR LF is one break: "a\r\nb" gives "a,b", where counting both characters would give
            // "a,,b". Blank lines still leave commas side by side.
            if (list[i] == '\r' && i + 1 < list.size() && list[i + 1] == '\n') {
                ++i;
            }
        } else {
            text.push_back(list[i]);
        }
    }
    return text;
}

// A missing folder or address only adds a warning; the remaining settings are filled in all the
// same, so the caller has to look at the warnings.
ComposedSettings ComposeSitemapSettings(const GenerateInput& input, const std::tm& now) {
    ComposedSettings composed;
    SitemapSettings& settings = composed.settings;
    settings.localFolder = input.localFolder;
    settings.sitemapPath = input.sitemapPath;
    settings.websiteUrl = input.websiteUrl;

    if (settings.localFolder.empty()) {
        composed.warnings.push_back(kMessageSelectLocalFolder);
    }
    settings.localFolder = WithTrailing(settings.localFolder, platform::kSeparator);
    if (settings.websiteUrl.empty()) {
        composed.warnings.push_back(kMessageEnterWebsiteAddress);
    }
    settings.websiteUrl = WithTrailing(settings.websiteUrl, '/');

    // Unchecked, the setting keeps the default it was constructed with, even if the form holds a
    // selected entry.
    if (input.priorityChecked) {
        settings.priority = input.priority;
    }
    if (input.changefreqChecked) {
        settings.changefreq = input.changefreq;
    }
    settings.includeFolderNames = input.includeFolderNames ? 1 : 0;
    settings.jobs = input.jobs;
    settings.lastmod = ComposeLastmod(input, now);
    // The hints hold a line break of their own, so they go first.
    settings.excludeFiles = WithLineBreaksAsCommas(WithoutHint(input.excludeFiles, kFilesHint));
    settings.excludeFolders = WithLineBreaksAsCommas(WithoutHint(input.excludeFolders, kFoldersHint));
    settings.selection = input.selection;
    settings.output = input.output;
    settings.rules = input.rules;
    return composed;
}

std::tm CurrentLocalTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    return local;
}

std::string UtcOffsetText(long seconds) {
    // The sign is taken off first because / and % both keep it: -12600 gives 210 minutes and
    // "-03:30", not "-03:-30". Seconds short of a full minute are dropped.
    const long minutes = (seconds < 0 ? -seconds : seconds) / 60;
    char text[48];
    std::snprintf(text, sizeof text, "%c%.2ld:%.2ld", seconds < 0 ? '-' : '+', minutes / 60, minutes % 60);
    return text;
}

int SystemTimeZoneIndex() {
    // Matched by the offset in force now, so the result can change with daylight saving.
    return TimeZoneIndexOf(UtcOffsetText(CurrentLocalTime().tm_gmtoff));
}

}  // namespace sitemap
