// The commands of vorlane-cli: the same core, the same profiles and the same messages as the
// window, on standard error instead of in message boxes.
#include "cli/commands.h"

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <iterator>

#include "cli/progress_line.h"
#include "platform/output_lock.h"
#include "platform/text.h"
#include "profiles/profile_form.h"
#include "profiles/program_folders.h"
#include "profiles/run_paths.h"
#include "profiles/website_profile.h"
#include "sitemap/option_lists.h"
#include "sitemap/run_report.h"
#include "sitemap/sitemap_check.h"
#include "sitemap/sitemap_generator.h"
#include "sitemap/website_address.h"

#ifndef VORLANE_VERSION_TEXT
#define VORLANE_VERSION_TEXT "unknown"
#endif

namespace cli {

namespace {

constexpr std::string_view kProgramName = "vorlane-cli";

int UsageError(Console& console, std::string_view error) {
    console.err << kProgramName << ": " << error << "\nTry '" << kProgramName << " --help' for more information.\n";
    return kExitUsage;
}

using sitemap::Plural;

std::string FormatDate(const std::tm& day) {
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d", &day);
    return text;
}

int RunList(Console& console) {
    for (const std::string& address : SavedWebsiteAddresses()) {
        console.out << address << '\n';
    }
    console.out.flush();
    if (!console.out) {
        console.err << kProgramName << ": the list could not be written to standard output\n";
        return kExitRunFailed;
    }
    return kExitSuccess;
}

// While a run is on, an interrupt or a stop from the system cancels it: the run ends at the next
// entry, so that the old sitemap stays and no temporary file is left behind.
std::atomic<bool> g_interrupted{false};

extern "C" void NoteInterrupt(int) {
    g_interrupted.store(true);
}

class InterruptsCancelTheRun {
public:
    InterruptsCancelTheRun() {
        g_interrupted.store(false);
        struct sigaction action {};
        action.sa_handler = NoteInterrupt;
        ::sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < std::size(kSignals); ++i) {
            ::sigaction(kSignals[i], &action, &m_old[i]);
        }
    }
    InterruptsCancelTheRun(const InterruptsCancelTheRun&) = delete;
    InterruptsCancelTheRun& operator=(const InterruptsCancelTheRun&) = delete;
    ~InterruptsCancelTheRun() {
        for (std::size_t i = 0; i < std::size(kSignals); ++i) {
            ::sigaction(kSignals[i], &m_old[i], nullptr);
        }
    }

private:
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction m_old[std::size(kSignals)]{};
};

// The one line that says why a run wrote nothing. `website` names a saved website, if any.
std::string FailureLine(const sitemap::RunResult& result, const sitemap::SitemapSettings& settings,
                        std::string_view website) {
    const std::string prefix = std::string(kProgramName) + ": ";
    if (result.failure == sitemap::RunFailure::kCancelled) {
        return prefix + "interrupted; " + result.outputPath + " was left as it was";
    }
    return prefix + sitemap::RunFailureReason(result, settings, website);
}

// What the command line adds to a note: the option that would have helped.
std::string_view HintFor(sitemap::RunNote::Topic topic) {
    switch (topic) {
        case sitemap::RunNote::Topic::kSitemapAddressGuessed:
            return " (give --sitemap-address)";
        case sitemap::RunNote::Topic::kTooLongLocations:
            return " (explain --only out lists them)";
        default:
            return {};
    }
}

// A note on standard error. Warnings show with --quiet too: the sitemap is written, but it
// misses something or a detail went wrong.
void PrintNote(const sitemap::RunNote& note, bool quiet, Console& console) {
    switch (note.kind) {
        case sitemap::RunNote::Kind::kInformation:
            if (!quiet) {
                console.err << kProgramName << ": " << note.text << '\n';
            }
            break;
        case sitemap::RunNote::Kind::kWarning:
            console.err << kProgramName << ": warning: " << note.text << HintFor(note.topic) << '\n';
            break;
        case sitemap::RunNote::Kind::kStepFailed:
            console.err << kProgramName << ": " << note.text << '\n';
            break;
    }
}

// Shown with --quiet too: the run went on as if the site had no robots.txt.
void WarnAboutRobotsTxt(const sitemap::RunResult& result, Console& console) {
    for (const sitemap::RunNote& note : sitemap::RunNotes(result)) {
        if (note.topic == sitemap::RunNote::Topic::kRobotsTxtUnreadable) {
            PrintNote(note, true, console);
        }
    }
}

// explain: the run of generate with every decision printed and no file opened. One line per
// entry the walk meets: in or out, the rule, the location.
int RunExplanation(const sitemap::SitemapSettings& settings, const GenerateOptions& options, std::string_view website,
                   Console& console) {
    sitemap::SitemapGenerator generator;
    generator.SetDecideOnly(true);
    generator.SetCancelFlag(&g_interrupted);
    std::string line;
    generator.SetDecisionObserver([&](const sitemap::Decision& decision, std::string_view location) {
        if (options.only.empty() || decision.Word() == options.only) {
            line = sitemap::ExplainLine(decision, location);
            line.push_back('\n');
            console.out << line;
        }
    });
    // What a listed page declared, under its line, indented by a tab.
    generator.SetPageFactObserver([&](std::string_view fact) {
        if (options.only.empty() || options.only == "in") {
            console.out << '\t' << fact << '\n';
        }
    });
    int result = 0;
    {
        InterruptsCancelTheRun interrupts;
        result = generator.Generate(settings);
    }
    console.out.flush();
    WarnAboutRobotsTxt(generator.Result(), console);
    if (result != 1) {
        if (generator.Result().failure == sitemap::RunFailure::kCancelled) {
            console.err << kProgramName << ": interrupted\n";
        } else {
            console.err << FailureLine(generator.Result(), settings, website) << '\n';
        }
        return kExitRunFailed;
    }
    if (!console.out) {
        console.err << kProgramName << ": the explanation could not be written to standard output\n";
        return kExitRunFailed;
    }
    return kExitSuccess;
}

int RunGeneration(const sitemap::GenerateInput& input, const std::tm& now, const GenerateOptions& options, bool quiet,
                  std::string_view website, Console& console) {
    sitemap::ComposedSettings composed = profiles::ComposeRunSettings(input, now, options.output == "-");
    composed.settings.jobs = options.jobs.value_or(composed.settings.jobs);  // the command line over the profile
    // Where IndexNow sends, or that it sends nothing: also for a saved website's key.
    composed.settings.output.indexNowEndpoint = options.indexNowEndpoint;
    composed.settings.output.indexNowDryRun = options.indexNowDryRun;
    for (const std::string_view warning : composed.warnings) {
        console.err << warning << '\n';
    }
    // A saved website without a folder: after the window's warning the command stops here.
    if (composed.settings.localFolder.empty() && !website.empty()) {
        console.err << kProgramName << ": the saved website \"" << website
                    << "\" has no local folder; nothing was written\n";
        return kExitRunFailed;
    }
    if (options.explain) {
        return RunExplanation(composed.settings, options, website, console);
    }

    sitemap::SitemapGenerator generator;
    generator.SetLastmodFromFileTimes(options.lastmodForm == LastmodForm::kFileTimes);
    const bool toStandardOutput = options.output == "-";
    generator.SetWriteToStandardOutput(toStandardOutput);
    generator.SetCancelFlag(&g_interrupted);
    generator.SetIndexNowDryRunSink([&console](const std::string& line) { console.out << line << '\n'; });
    ProgressLine progress(console.err, console.terminalWidth);
    if (console.errIsTerminal && !quiet) {
        generator.SetEntryObserver(
            [&progress](std::size_t entries, std::string_view folder) { progress.Update(entries, folder); });
    }
    int result = 0;
    {
        InterruptsCancelTheRun interrupts;
        result = generator.Generate(composed.settings);
    }
    progress.Clear();
    console.out.flush();  // the lines of an IndexNow dry run

    if (result != 1) {
        console.err << sitemap::kMessageGenerationFailed << '\n'
                    << FailureLine(generator.Result(), composed.settings, website) << '\n';
        return kExitRunFailed;
    }
    if (!quiet) {
        console.err << sitemap::kMessageGenerated << '\n';
    }
    // The sitemap is written, but a step that was asked for failed: a script must see it.
    int exitCode = kExitSuccess;
    for (const sitemap::RunNote& note : sitemap::RunNotes(generator.Result())) {
        PrintNote(note, quiet, console);
        if (note.kind == sitemap::RunNote::Kind::kStepFailed) {
            exitCode = kExitRunFailed;
        }
    }
    return exitCode;
}

// check: the problems on standard output, one per line; the summary on standard error.
int RunCheck(const GenerateOptions& options, bool quiet, Console& console) {
    if (const std::string problem = sitemap::WebsiteAddressProblem(options.url.value_or("")); !problem.empty()) {
        return UsageError(console, problem);
    }
    std::error_code error;
    if (!std::filesystem::is_directory(options.folder.value_or(""), error)) {
        return UsageError(console, "the local folder " + options.folder.value_or("") + " is not a folder");
    }
    sitemap::SitemapSettings settings =
        sitemap::ComposeSitemapSettings(InputFromOptions(options), sitemap::CurrentLocalTime()).settings;
    settings.jobs = options.jobs.value_or(settings.jobs);
    sitemap::SitemapCheck check;
    check.SetVerbose(options.verbose);
    check.SetCancelFlag(&g_interrupted);
    int result = 0;
    {
        InterruptsCancelTheRun interrupts;
        result =
            check.Run(options.address, settings, [&console](std::string_view line) { console.out << line << '\n'; });
    }
    console.out.flush();
    if (result == sitemap::SitemapCheck::kUnreadable) {
        console.err << kProgramName << ": " << check.UnreadableLine() << '\n';
        return kExitUsage;
    }
    if (check.Cancelled()) {
        console.err << kProgramName << ": interrupted; the check is not complete\n";
        return kExitRunFailed;
    }
    if (!quiet) {
        console.err << kProgramName << ": " << Plural(check.ProblemCount(), "problem", "problems") << " in "
                    << Plural(check.EntryCount(), "location", "locations") << " of "
                    << Plural(check.FileCount(), "sitemap file", "sitemap files") << '\n';
    }
    return result;
}

int RunGenerateSaved(const GenerateOptions& options, bool quiet, Console& console) {
    const std::string profilePath = profiles::GetSettingsFolderPath() + profiles::MakeProfileFileName(options.address);
    std::error_code error;
    if (!std::filesystem::is_regular_file(profilePath, error)) {
        console.err << kProgramName << ": no saved website \"" << options.address << "\" (there is no profile "
                    << profilePath << ")\nTry '" << kProgramName << " list' for the saved websites.\n";
        return kExitUsage;
    }
    const std::tm now = sitemap::CurrentLocalTime();
    const profiles::ProfileForm form = profiles::FormFromProfile(
        profiles::LoadWebsiteProfileValues(profilePath), profiles::ReadNumberKeyTexts(profilePath), options.address,
        sitemap::TimeZoneIndexOf(sitemap::UtcOffsetText(now.tm_gmtoff)));
    for (const std::string& problem : form.problems) {
        console.err << kProgramName << ": warning: " << profilePath << ": " << problem << '\n';
    }
    // The window refuses to write with such an address, and so does this.
    if (const std::string problem = sitemap::WebsiteAddressProblem(form.websiteUrl); !problem.empty()) {
        console.err << kProgramName << ": the saved website \"" << options.address << "\": " << problem
                    << "; nothing was written\n";
        return kExitRunFailed;
    }
    if ((options.indexNowDryRun || !options.indexNowEndpoint.empty()) && form.output.indexNowKey.empty()) {
        return UsageError(console, "the saved website \"" + options.address +
                                       "\" has no IndexNow key, which --indexnow-endpoint and --indexnow-dry-run "
                                       "go with (set it in Website Options)");
    }
    const sitemap::GenerateInput input = InputFromForm(form, now);
    return RunGeneration(input, now, options, quiet, input.websiteUrl, console);
}

int RunGenerateWithFlags(const GenerateOptions& options, bool quiet, Console& console) {
    // Every location starts with the address, so anything but a web address gives a useless
    // sitemap; and leaving --output out means the default place, so an empty one is a mistake.
    if (const std::string problem = sitemap::WebsiteAddressProblem(options.url.value_or("")); !problem.empty()) {
        return UsageError(console, problem);
    }
    if (options.output.empty() && options.outputGiven) {
        return UsageError(console, "option --output needs a file (or - for standard output), not an empty text");
    }
    return RunGeneration(InputFromOptions(options), sitemap::CurrentLocalTime(), options, quiet, "", console);
}

}  // namespace

int RunVorlaneCli(const std::vector<std::string_view>& arguments, Console& console) {
    const CommandLine commandLine = ParseCommandLine(arguments);
    if (!commandLine.error.empty()) {
        return UsageError(console, commandLine.error);
    }
    switch (commandLine.command) {
        case Command::kHelp:
            console.out << UsageText() << std::flush;
            return kExitSuccess;
        case Command::kVersion:
            console.out << kProgramName << ' ' << VORLANE_VERSION_TEXT << '\n' << std::flush;
            return kExitSuccess;
        case Command::kList:
            return RunList(console);
        case Command::kGenerateSaved:
            return RunGenerateSaved(commandLine.generate, commandLine.quiet, console);
        case Command::kGenerateWithFlags:
            return RunGenerateWithFlags(commandLine.generate, commandLine.quiet, console);
        case Command::kCheck:
            return RunCheck(commandLine.generate, commandLine.quiet, console);
    }
    return kExitUsage;
}

std::vector<std::string> SavedWebsiteAddresses() {
    std::vector<std::string> found;
    profiles::CollectFolderTree(profiles::GetSettingsFolderPath(), found);
    // Sorted as the window's list sorts: compared without regard to case, and an entry that
    // compares equal goes after those that came before it.
    std::vector<std::pair<std::string, std::string>> keyed;  // lowered address, address
    for (const std::string& path : found) {
        std::string address = profiles::ReadProfileUrl(path);
        if (!address.empty()) {
            keyed.emplace_back(platform::ToLowerUtf8(address), std::move(address));
        }
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> addresses;
    addresses.reserve(keyed.size());
    for (auto& entry : keyed) {
        addresses.push_back(std::move(entry.second));
    }
    return addresses;
}

sitemap::GenerateInput InputFromForm(const profiles::ProfileForm& form, const std::tm& now) {
    using sitemap::EntryAt;
    sitemap::GenerateInput input;
    input.localFolder = form.folder;
    input.sitemapPath = form.sitemapPath;
    input.websiteUrl = form.websiteUrl;
    input.priorityChecked = form.priorityOn;
    input.priority = EntryAt(sitemap::kPriorities, form.priorityIndex);
    input.changefreqChecked = form.changefreqOn;
    input.changefreq = EntryAt(sitemap::kChangefreqWords, form.changefreqIndex);
    input.includeFolderNames = form.includeFolderNames;
    input.jobs = form.jobs >= 0 ? form.jobs : sitemap::kDefaultJobs;

    // Loading leaves the time section at "Use System Time": the time comes from the clock, with
    // the system's offset. The time check box only counts inside the date branch.
    input.dateChecked = form.dateOn;
    input.date = FormatDate(now);
    input.timeChecked = form.timeOn;
    input.timePickerEnabled = false;
    input.timeZone = EntryAt(sitemap::kTimeZones, form.timeZoneIndex);

    input.excludeFiles = form.excludeFiles;
    input.excludeFolders = form.excludeFolders;
    input.selection = form.selection;
    input.output = form.output;
    input.rules = form.rules;
    return input;
}

sitemap::GenerateInput InputFromProfile(const profiles::WebsiteProfileValues& values, std::string_view address,
                                        const std::tm& now) {
    const int zone = sitemap::TimeZoneIndexOf(sitemap::UtcOffsetText(now.tm_gmtoff));
    return InputFromForm(profiles::FormFromProfile(values, {}, address, zone), now);
}

sitemap::GenerateInput InputFromOptions(const GenerateOptions& options) {
    sitemap::GenerateInput input;
    input.localFolder = options.folder.value_or("");
    input.sitemapPath = options.output == "-" ? std::string() : options.output;
    input.websiteUrl = options.url.value_or("");
    input.priorityChecked = !options.priority.empty();
    input.priority = options.priority;
    input.changefreqChecked = !options.changefreq.empty();
    input.changefreq = options.changefreq;
    input.includeFolderNames = options.includeFolders;
    input.excludeFiles = options.excludeFiles;
    input.excludeFolders = options.excludeFolders;
    input.rules = options.rules;
    input.selection = options.selection;
    input.output.gzip = options.gzip;
    input.output.robotsSitemapLine = options.robotsSitemapLine;
    input.output.sitemapAddress = options.sitemapAddress;
    input.output.lastmodFromContent = options.lastmodForm == LastmodForm::kContent;
    input.output.lastmodFromPage = options.lastmodForm == LastmodForm::kPage;
    input.output.contentDatesPath = options.datesFile;
    input.output.indexNowKey = options.indexNowKey;
    input.output.plainText = options.plainText;

    if (options.lastmodForm == LastmodForm::kDate || options.lastmodForm == LastmodForm::kDateTime) {
        input.dateChecked = true;
        input.date = options.lastmod.substr(0, 10);
    }
    if (options.lastmodForm == LastmodForm::kDateTime) {
        // As if typed into the time picker, with the zone chosen from the list.
        input.timeChecked = true;
        input.timePickerEnabled = true;
        input.pickerTime = options.lastmod.substr(11, 8);
        input.timeZone = "UTC" + options.lastmod.substr(19);
    }
    return input;
}

}  // namespace cli
