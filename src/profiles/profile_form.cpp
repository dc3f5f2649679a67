// The loading rule of a profile.
#include "profiles/profile_form.h"

#include <cerrno>
#include <cstring>

#include "platform/private_profile.h"
#include "profiles/website_profile.h"
#include "sitemap/option_lists.h"

namespace profiles {

namespace {

// The keys whose values are numbers, in the order problems are reported.
constexpr const char* kNumberKeys[] = {"PRIORITY",
                                       "CHNGFREQ",
                                       "TimeZone",
                                       "EnableCHNGFREQ",
                                       "EnablePriority",
                                       "EnableLastmodified",
                                       "EnableLastmodifiedTime",
                                       "EnableFolderName"};

// Returns a pointer into keyTexts, valid while that object is unchanged. Null means the key was
// absent or no texts were supplied, which callers treat differently from a present but empty text.
const std::string* TextOf(const NumberKeyTexts& keyTexts, std::string_view key) {
    for (const auto& [name, text] : keyTexts.texts) {
        if (name == key) {
            return &text;
        }
    }
    return nullptr;
}

// True when the text is the decimal number itself, as a save writes it ("4", "-1").
bool IsPlainNumber(const std::string& text, int number) {
    // The text must match exactly, so "04" and "+4" do not count as 4.
    return text == std::to_string(number);
}

// The index a stored value selects in a list of `size` entries; `startIndex` (the list at
// start-up, described by `startText`) for a missing key, an empty value or -1 (saved without a
// selection); anything else outside the list is reported.
int ListIndex(std::size_t size, int stored, std::string_view key, std::string_view what, int startIndex,
              std::string_view startText, const NumberKeyTexts& keyTexts, std::vector<std::string>& problems) {
    const std::string* text = TextOf(keyTexts, key);
    // With a text, what was written decides; stored is consulted here just when there is none. A
    // missing key therefore relies on stored being -1 to reach the start-up choice.
    if (text != nullptr ? text->empty() || IsPlainNumber(*text, -1) : stored == -1) {
        return startIndex;
    }
    const bool inList = stored >= 0 && static_cast<std::size_t>(stored) < size;
    // The number alone is not enough: if "abc" was read as 0, stored is a valid index, but "abc"
    // differs from "0" and is reported.
    if (inList && (text == nullptr || IsPlainNumber(*text, stored))) {
        return stored;
    }
    problems.push_back(std::string(key) + "=" + (text != nullptr ? *text : std::to_string(stored)) + " is not " +
                       std::string(what) + "; " + std::string(startText) + " used");
    return startIndex;
}

// Without a text, -1 is accepted along with 0 and 1, but a written "-1" is reported, unlike in
// ListIndex.
bool Flag(int stored, std::string_view key, const NumberKeyTexts& keyTexts, std::vector<std::string>& problems) {
    const std::string* text = TextOf(keyTexts, key);
    const bool known = text == nullptr ? stored == -1 || stored == 0 || stored == 1
                                       : text->empty() || IsPlainNumber(*text, 0) || IsPlainNumber(*text, 1);
    if (!known) {
        problems.push_back(std::string(key) + "=" + (text != nullptr ? *text : std::to_string(stored)) +
                           " is not 0 or 1; 0 (off) used");
        return false;
    }
    return IsFlagSet(stored);
}

}  // namespace

// The checks below append to form.problems in call order, so moving a call changes the order of
// the messages.
ProfileForm FormFromProfile(const WebsiteProfileValues& values, const NumberKeyTexts& keyTexts,
                            std::string_view address, int systemZoneIndex) {
    ProfileForm form;
    // The address as saved, not as typed: the profile's name ignores case, a location does not.
    form.websiteUrl = values.url.empty() ? std::string(address) : values.url;
    form.folder = values.folder;
    form.sitemapPath = values.sitemapPath;
    form.excludeFiles = values.excludeFiles;
    form.excludeFolders = values.excludeFolders;

    // systemZoneIndex must be negative or a valid position in kTimeZones, since it indexes that
    // list directly.
    const std::string systemZone =
        systemZoneIndex >= 0
            ? "the system's " + std::string(sitemap::kTimeZones[static_cast<std::size_t>(systemZoneIndex)])
            : std::string("no time zone");
    form.priorityIndex = ListIndex(sitemap::kPriorities.size(), values.priorityIndex, "PRIORITY", "a priority",
                                   sitemap::kDefaultPriorityIndex, sitemap::kPriorities[sitemap::kDefaultPriorityIndex],
                                   keyTexts, form.problems);
    // Here -1 is the start-up index, so a missing CHNGFREQ leaves the list without a selection and
    // reports nothing.
    form.changefreqIndex = ListIndex(sitemap::kChangefreqWords.size(), values.changefreqIndex, "CHNGFREQ",
                                     "a change frequency", -1, "no change frequency", keyTexts, form.problems);
    form.timeZoneIndex = ListIndex(sitemap::kTimeZones.size(), values.timeZoneIndex, "TimeZone", "a time zone",
                                   systemZoneIndex, systemZone, keyTexts, form.problems);

    form.changefreqOn = Flag(values.enableChangefreq, "EnableCHNGFREQ", keyTexts, form.problems);
    form.priorityOn = Flag(values.enablePriority, "EnablePriority", keyTexts, form.problems);
    form.dateOn = Flag(values.enableLastmodified, "EnableLastmodified", keyTexts, form.problems);
    form.timeOn = Flag(values.enableLastmodifiedTime, "EnableLastmodifiedTime", keyTexts, form.problems);
    form.includeFolderNames = Flag(values.enableFolderName, "EnableFolderName", keyTexts, form.problems);

    // An absent selection becomes a default-built one, as absent rules become an empty list
    // further down.
    form.selection = values.selection.value_or(sitemap::SelectionOptions());
    form.output = OutputOptionsFromProfile(values);
    form.jobs = values.jobs;
    form.rules = values.rules.value_or(std::vector<std::string>());
    return form;
}

NumberKeyTexts ReadNumberKeyTexts(const std::string& profilePath) {
    platform::ProfileFile file(profilePath);
    file.Read();
    // An empty default would make a missing key look like one written without a value, and only
    // present keys may enter the result.
    constexpr std::string_view kMissing = "\x01";  // no value read from a profile holds it
    NumberKeyTexts keyTexts;
    // A number key that FormFromProfile checks has to be listed in kNumberKeys under the same
    // spelling. Otherwise TextOf finds no text, and the stored number is judged without comparing
    // it to what was written.
    for (const char* key : kNumberKeys) {
        std::string text = file.GetString(kProfileSection, key, kMissing);
        if (text != kMissing) {
            keyTexts.texts.emplace_back(key, std::move(text));
        }
    }
    return keyTexts;
}

std::string ProfileProblem(const std::string& profilePath) {
    platform::ProfileFile file(profilePath);
    // Cleared first so that the test after Read does not pick up an error left by an earlier call.
    errno = 0;
    const int read = file.Read();
    if (read == 0) {
        return "it does not exist";
    }
    if (read != 1) {
        // The fixed sentence covers a failure that left no error code.
        return errno != 0 ? std::strerror(errno) : "it is not a readable file";
    }
    // A missing URL and an empty one end alike, because the default is empty too.
    if (file.GetString(kProfileSection, "URL", "").empty()) {
        return "it holds no website address (URL= in [Settings])";
    }
    return {};
}

}  // namespace profiles
