// Loading and saving a website's settings: one read of the file, one atomic replace of it.
#include "profiles/website_profile_values.h"

#include <utility>

#include "platform/private_profile.h"
#include "platform/text.h"
#include "profiles/website_profile.h"
#include "sitemap/generate_command.h"

namespace profiles {

namespace {

// Stands for a missing key: no value read from a profile holds a control character.
constexpr std::string_view kMissing = "\x01";

// The keys of the selection options in [Settings], each flag with its list where it has one.
struct SelectionKey {
    const char* flagKey;
    bool sitemap::SelectionOptions::*flag;
    const char* listKey;
    std::string sitemap::SelectionOptions::*list;
    std::string_view defaultList;
};

const SelectionKey kSelectionKeys[] = {
    {"IndexAsFolder", &sitemap::SelectionOptions::indexAsFolder, "IndexNames", &sitemap::SelectionOptions::indexNames,
     sitemap::kDefaultIndexNames},
    {"PagesOnly", &sitemap::SelectionOptions::pagesOnly, "PageTypes", &sitemap::SelectionOptions::pageTypes,
     sitemap::kDefaultPageTypes},
    {"SkipHidden", &sitemap::SelectionOptions::skipHidden, nullptr, nullptr, {}},
    {"HonourRobots", &sitemap::SelectionOptions::honourRobots, nullptr, nullptr, {}},
    {"SkipNoindex", &sitemap::SelectionOptions::skipNoindex, nullptr, nullptr, {}},
    {"Sorted", &sitemap::SelectionOptions::sorted, nullptr, nullptr, {}},
    {"SkipErrorPages", &sitemap::SelectionOptions::skipErrorPages, nullptr, nullptr, {}},
    {"AsciiLocations", &sitemap::SelectionOptions::asciiLocations, nullptr, nullptr, {}},
    {"CleanUrls", &sitemap::SelectionOptions::cleanUrls, nullptr, nullptr, {}},
    {"Alternates", &sitemap::SelectionOptions::alternates, nullptr, nullptr, {}},
    {"Images", &sitemap::SelectionOptions::images, nullptr, nullptr, {}},
};

// Only set options are written: a profile that never had them keeps its bytes. A key that is
// there is kept up to date, so turning an option off is saved too.
int SetSelectionKeys(platform::ProfileFile& file, const std::string& profilePath,
                     const sitemap::SelectionOptions& selection) {
    platform::ProfileFile current(profilePath);
    current.Read();
    const auto present = [&](const char* key) { return current.GetString(kProfileSection, key, kMissing) != kMissing; };
    for (const SelectionKey& key : kSelectionKeys) {
        const bool on = selection.*key.flag;
        const bool flagWritten = on || present(key.flagKey);
        if (flagWritten && file.SetString(kProfileSection, key.flagKey, on ? "1" : "0") != 1) {
            return 0;
        }
        if (key.listKey == nullptr) {
            continue;
        }
        const std::string& list = selection.*key.list;
        if ((flagWritten || present(key.listKey) || list != key.defaultList) &&
            file.SetString(kProfileSection, key.listKey, list) != 1) {
            return 0;
        }
    }
    return 1;
}

// On saving a flag holds the check state, and any state but unchecked counts as checked.
std::string FlagText(int checkState) {
    return checkState != 0 ? "1" : "0";
}

// The output options' keys are written only once set, so that a profile saved without them keeps
// its bytes; one that has them follows the values.
int SetOutputOptionKeys(platform::ProfileFile& file, const std::string& profilePath,
                        const WebsiteProfileValues& values) {
    platform::ProfileFile current(profilePath);
    current.Read();
    const auto exists = [&](const char* key) { return current.GetString(kProfileSection, key, kMissing) != kMissing; };
    const std::pair<const char*, int> flags[] = {
        {"Gzip", values.gzip},
        {"RobotsSitemapLine", values.robotsSitemapLine},
        {"LastmodFromFiles", values.lastmodFromFiles},
        {"LastmodFromContent", values.lastmodFromContent},
    };
    for (const auto& [key, flag] : flags) {
        const bool write = flag == 1 || (flag == 0 && exists(key));
        if (write && file.SetString(kProfileSection, key, flag == 1 ? "1" : "0") != 1) {
            return 0;
        }
    }
    // One key names where dates come from beyond the two flags: "page", or empty once turned off.
    const bool writeFrom = values.lastmodFromPage == 1 || (values.lastmodFromPage == 0 && exists("LastmodFrom"));
    if (writeFrom && file.SetString(kProfileSection, "LastmodFrom", values.lastmodFromPage == 1 ? "page" : "") != 1) {
        return 0;
    }
    const bool writeFormat = values.plainText == 1 || (values.plainText == 0 && exists("Format"));
    if (writeFormat && file.SetString(kProfileSection, "Format", values.plainText == 1 ? "txt" : "xml") != 1) {
        return 0;
    }
    const std::pair<const char*, const std::optional<std::string>*> texts[] = {
        {"SitemapAddress", &values.sitemapAddress},
        {"IndexNowKey", &values.indexNowKey},
    };
    for (const auto& [key, value] : texts) {
        const bool write = value->has_value() && (!(*value)->empty() || exists(key));
        if (write && file.SetString(kProfileSection, key, **value) != 1) {
            return 0;
        }
    }
    return 1;
}

constexpr std::string_view kRuleKey = "Rule";

std::string RuleKey(std::size_t number) {
    return std::string(kRuleKey) + std::to_string(number);
}

std::vector<std::string> ReadRules(const platform::ProfileFile& file) {
    std::vector<std::string> rules;
    for (std::size_t number = 1;; ++number) {
        std::string rule = file.GetString(kProfileSection, RuleKey(number), kMissing);
        if (rule == kMissing) {
            return rules;
        }
        rules.push_back(std::move(rule));
    }
}

// The number of a key "Rule<digits>" (any case, as keys are compared), else 0.
std::size_t RuleNumberOf(std::string_view key) {
    if (key.size() <= kRuleKey.size() || !platform::EqualsIgnoringAsciiCase(key.substr(0, kRuleKey.size()), kRuleKey)) {
        return 0;
    }
    std::size_t number = 0;
    for (const char c : key.substr(kRuleKey.size())) {
        if (c < '0' || c > '9' || number > 100000000) {
            return 0;
        }
        number = number * 10 + static_cast<std::size_t>(c - '0');
    }
    return number;
}

// Rule1 to RuleN in order; every higher number the file holds goes, so that the rules read back
// are these, whatever gaps a hand-edited file had.
int SetRuleKeys(platform::ProfileFile& file, const std::string& profilePath, const std::vector<std::string>& rules) {
    for (std::size_t i = 0; i < rules.size(); ++i) {
        if (file.SetString(kProfileSection, RuleKey(i + 1), rules[i]) != 1) {
            return 0;
        }
    }
    platform::ProfileFile current(profilePath);
    current.Read();
    for (const std::string& key : current.KeyNames(kProfileSection)) {
        if (RuleNumberOf(key) > rules.size() && file.DeleteKey(kProfileSection, key) != 1) {
            return 0;
        }
    }
    return 1;
}

}  // namespace

sitemap::OutputOptions OutputOptionsFromProfile(const WebsiteProfileValues& values) {
    sitemap::OutputOptions options;
    options.gzip = IsFlagSet(values.gzip);
    options.robotsSitemapLine = IsFlagSet(values.robotsSitemapLine);
    options.lastmodFromFiles = IsFlagSet(values.lastmodFromFiles);
    options.lastmodFromContent = IsFlagSet(values.lastmodFromContent);
    options.lastmodFromPage = IsFlagSet(values.lastmodFromPage);
    options.plainText = IsFlagSet(values.plainText);
    options.sitemapAddress = values.sitemapAddress.value_or("");
    options.indexNowKey = values.indexNowKey.value_or("");
    return options;
}

WebsiteProfileValues LoadWebsiteProfileValues(const std::string& profilePath) {
    // One read of the file serves every key.
    platform::ProfileFile file(profilePath);
    file.Read();
    const auto text = [&](const char* key) { return file.GetString(kProfileSection, key, ""); };
    const auto number = [&](const char* key) { return file.GetInt(kProfileSection, key, -1); };

    WebsiteProfileValues values;
    values.url = text("URL");
    values.folder = text("FOLDER");
    values.excludeFolders = text("EXCLUDEFOLDER");
    values.excludeFiles = text("EXCLUDEFILES");
    values.sitemapPath = text("sitemap");
    values.changefreqIndex = number("CHNGFREQ");
    values.priorityIndex = number("PRIORITY");
    values.enableChangefreq = number("EnableCHNGFREQ");
    values.enableLastmodified = number("EnableLastmodified");
    values.enableLastmodifiedTime = number("EnableLastmodifiedTime");
    values.enablePriority = number("EnablePriority");
    values.timeZoneIndex = number("TimeZone");
    values.enableFolderName = number("EnableFolderName");
    values.gzip = number("Gzip");
    values.robotsSitemapLine = number("RobotsSitemapLine");
    values.lastmodFromFiles = number("LastmodFromFiles");
    values.lastmodFromContent = number("LastmodFromContent");
    if (const std::string from = file.GetString(kProfileSection, "LastmodFrom", kMissing); from != kMissing) {
        values.lastmodFromPage = from == "page" ? 1 : 0;
    }
    if (const std::string format = file.GetString(kProfileSection, "Format", kMissing); format != kMissing) {
        values.plainText = format == "txt" ? 1 : 0;
    }
    if (file.GetString(kProfileSection, "SitemapAddress", kMissing) != kMissing) {
        values.sitemapAddress = text("SitemapAddress");
    }
    if (file.GetString(kProfileSection, "IndexNowKey", kMissing) != kMissing) {
        values.indexNowKey = text("IndexNowKey");
    }

    sitemap::SelectionOptions& selection = values.selection.emplace();
    for (const SelectionKey& key : kSelectionKeys) {
        selection.*key.flag = IsFlagSet(number(key.flagKey));
        if (key.listKey != nullptr) {
            const std::string list = text(key.listKey);
            if (!list.empty()) {
                selection.*key.list = list;
            }
        }
    }
    values.jobs = number("Jobs");
    values.rules = ReadRules(file);
    return values;
}

int SaveWebsiteProfileValues(const std::string& profilePath, const WebsiteProfileValues& values) {
    const std::pair<const char*, std::string> keys[] = {
        {"FOLDER", values.folder},
        {"URL", values.url},
        {"PRIORITY", std::to_string(values.priorityIndex)},
        {"CHNGFREQ", std::to_string(values.changefreqIndex)},
        {"TimeZone", std::to_string(values.timeZoneIndex)},
        // A pasted list keeps its line breaks; saved, they are the commas they mean.
        {"EXCLUDEFILES", sitemap::WithLineBreaksAsCommas(values.excludeFiles)},
        {"EXCLUDEFOLDER", sitemap::WithLineBreaksAsCommas(values.excludeFolders)},
        {"Sitemap", values.sitemapPath},
        {"EnableCHNGFREQ", FlagText(values.enableChangefreq)},
        {"EnableLastmodified", FlagText(values.enableLastmodified)},
        {"EnableLastmodifiedTime", FlagText(values.enableLastmodifiedTime)},
        {"EnablePriority", FlagText(values.enablePriority)},
        {"EnableFolderName", FlagText(values.enableFolderName)},
    };
    // All keys or none: a value the file cannot hold stops the whole save.
    platform::ProfileFile file(profilePath);
    for (const auto& [key, value] : keys) {
        if (file.SetString(kProfileSection, key, value) != 1) {
            return 0;
        }
    }
    if (SetOutputOptionKeys(file, profilePath, values) != 1) {
        return 0;
    }
    if (values.selection && SetSelectionKeys(file, profilePath, *values.selection) != 1) {
        return 0;
    }
    if (values.rules && SetRuleKeys(file, profilePath, *values.rules) != 1) {
        return 0;
    }
    // Written only when set, so a profile saved without it keeps its bytes.
    if (values.jobs >= 0 && file.SetString(kProfileSection, "Jobs", std::to_string(values.jobs)) != 1) {
        return 0;
    }
    return file.Commit();
}

}  // namespace profiles
