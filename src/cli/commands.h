// The commands of vorlane-cli over the core: listing the saved websites and generating sitemaps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "profiles/profile_form.h"
#include "profiles/website_profile_values.h"
#include "sitemap/generate_command.h"

namespace cli {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitRunFailed = 1;
inline constexpr int kExitUsage = 2;  // also for an unknown website

// Where messages go and how the progress line may be drawn.
struct Console {
    std::ostream& out;  // the list
    std::ostream& err;  // every message, the progress line
    bool errIsTerminal = false;
    std::size_t terminalWidth = 80;
};

// Runs the program on the arguments that follow its name; the result is the exit status.
int RunVorlaneCli(const std::vector<std::string_view>& arguments, Console& console);

// The addresses of the window's website list: the URL value of every file and folder in the
// settings folder, empty ones left out, sorted without regard to case.
std::vector<std::string> SavedWebsiteAddresses();

// The form as the window holds it after `address` was chosen from its website list: the
// profile's values applied by the loading rules, the date picker at today's date (from `now`),
// the time section at "Use System Time". The website address is the profile's URL as saved;
// `address` (as typed) stands in only when the profile holds none.
sitemap::GenerateInput InputFromProfile(const profiles::WebsiteProfileValues& values, std::string_view address,
                                        const std::tm& now);

// The same from the loading rule's result (profiles::FormFromProfile), which the saved-website
// run uses so that the profile's problems are reported.
sitemap::GenerateInput InputFromForm(const profiles::ProfileForm& form, const std::tm& now);

// The form filled from the options of "generate --url URL --folder DIR ...". A lastmod of
// "mtime" leaves the date unchecked: the generator then takes the files' own times.
sitemap::GenerateInput InputFromOptions(const GenerateOptions& options);

}  // namespace cli
