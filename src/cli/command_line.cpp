// Reading the command line by hand: a few commands and long options, "--name value" or
// "--name=value", and "--" to end the options.
#include "cli/command_line.h"

#include <algorithm>

#include "sitemap/option_lists.h"

namespace cli {

namespace {

// The words as users know them from the protocol, in its order; the check itself uses the list
// that profiles store.
constexpr std::string_view kChangefreqChoices = "always, hourly, daily, weekly, monthly, yearly or never";
constexpr std::string_view kPriorityChoices = "0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9 or 1.0";

template <std::size_t N>
bool IsOneOf(const std::array<std::string_view, N>& list, std::string_view value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

bool ReadNumber(std::string_view text, std::size_t at, std::size_t digits, int& number) {
    number = 0;
    for (std::size_t i = at; i < at + digits; ++i) {
        if (i >= text.size() || text[i] < '0' || text[i] > '9') {
            return false;
        }
        number = number * 10 + (text[i] - '0');
    }
    return true;
}

int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// YYYY-MM-DD, a real day of the years 1 to 9999.
bool IsDate(std::string_view text) {
    int year = 0;
    int month = 0;
    int day = 0;
    return text.size() == 10 && ReadNumber(text, 0, 4, year) && text[4] == '-' && ReadNumber(text, 5, 2, month) &&
           text[7] == '-' && ReadNumber(text, 8, 2, day) && year >= 1 && month >= 1 && month <= 12 && day >= 1 &&
           day <= DaysInMonth(year, month);
}

// YYYY-MM-DDThh:mm:ss±hh:mm.
bool IsDateTime(std::string_view text) {
    int hour = 0;
    int minute = 0;
    int second = 0;
    int zoneHours = 0;
    int zoneMinutes = 0;
    return text.size() == 25 && IsDate(text.substr(0, 10)) && text[10] == 'T' && ReadNumber(text, 11, 2, hour) &&
           text[13] == ':' && ReadNumber(text, 14, 2, minute) && text[16] == ':' && ReadNumber(text, 17, 2, second) &&
           (text[19] == '+' || text[19] == '-') && ReadNumber(text, 20, 2, zoneHours) && text[22] == ':' &&
           ReadNumber(text, 23, 2, zoneMinutes) && hour <= 23 && minute <= 59 && second <= 59 && zoneMinutes <= 59 &&
           (zoneHours < 14 || (zoneHours == 14 && zoneMinutes == 0));
}

class Parser {
  public:
    explicit Parser(const std::vector<std::string_view>& arguments) : m_arguments(arguments) {}

    CommandLine Parse() {
        ReadUntilCommand();
        if (Done()) {
            return m_result;
        }
        if (m_result.command == Command::kList) {
            ReadListArguments();
        } else {
            ReadGenerateArguments();
        }
        return m_result;
    }

  private:
    bool Done() const { return !m_result.error.empty() || m_stop; }

    void Fail(std::string error) {
        if (m_result.error.empty()) {
            m_result.error = std::move(error);
        }
    }

    // Options that stand anywhere; true when `name` was one of them.
    bool ReadCommonOption(std::string_view name) {
        if (name == "--help" || name == "-h") {
            m_result.command = Command::kHelp;
            m_stop = true;
            return true;
        }
        if (name == "--version") {
            m_result.command = Command::kVersion;
            m_stop = true;
            return true;
        }
        if (name == "--quiet" || name == "-q") {
            m_result.quiet = true;
            return true;
        }
        return false;
    }

    void ReadUntilCommand() {
        while (m_next < m_arguments.size() && !Done()) {
            const std::string_view argument = m_arguments[m_next++];
            if (ReadCommonOption(argument)) {
                continue;
            }
            if (argument == "list") {
                m_result.command = Command::kList;
                return;
            }
            if (argument == "generate") {
                m_result.command = Command::kGenerateWithFlags;
                return;
            }
            if (argument.starts_with("-")) {
                Fail("unknown option " + Quoted(argument));
            } else {
                Fail("unknown command " + Quoted(argument) + " (the commands are list and generate)");
            }
            return;
        }
        if (!Done()) {
            Fail("no command given (the commands are list and generate)");
        }
    }

    void ReadListArguments() {
        while (m_next < m_arguments.size() && !Done()) {
            const std::string_view argument = m_arguments[m_next++];
            if (!ReadCommonOption(argument)) {
                Fail("list takes no arguments, got " + Quoted(argument));
            }
        }
    }

    void ReadGenerateArguments() {
        GenerateOptions& options = m_result.generate;
        std::vector<std::string_view> addresses;
        bool flagGiven = false;
        bool optionsEnded = false;
        while (m_next < m_arguments.size() && !Done()) {
            const std::string_view argument = m_arguments[m_next++];
            if (optionsEnded || argument == "-" || !argument.starts_with("-")) {
                addresses.push_back(argument);
                continue;
            }
            if (argument == "--") {
                optionsEnded = true;
                continue;
            }
            if (ReadCommonOption(argument)) {
                continue;
            }
            flagGiven = true;
            ReadGenerateOption(argument, options);
        }
        if (Done()) {
            return;
        }

        if (addresses.size() > 1) {
            Fail("generate takes one website address, got " + Quoted(addresses[0]) + " and " + Quoted(addresses[1]));
        } else if (addresses.size() == 1 && flagGiven) {
            Fail(
                "a saved website's address cannot be combined with the options of generate; use either "
                "\"generate ADDRESS\" or \"generate --url URL --folder DIR ...\"");
        } else if (addresses.size() == 1 && addresses[0].empty()) {
            Fail("the website address is empty");
        } else if (addresses.size() == 1) {
            m_result.command = Command::kGenerateSaved;
            options.address = addresses[0];
        } else if (!options.url || !options.folder) {
            Fail("generate needs a saved website's address, or both --url and --folder");
        }
    }

    void ReadGenerateOption(std::string_view argument, GenerateOptions& options) {
        const std::size_t equals = argument.find('=');
        const std::string_view name = argument.substr(0, equals);
        std::optional<std::string_view> inlineValue;
        if (equals != std::string_view::npos) {
            inlineValue = argument.substr(equals + 1);
        }

        if (name == "--include-folders") {
            if (inlineValue) {
                Fail("option --include-folders takes no value");
            } else if (!Once(name)) {
                options.includeFolders = true;
            }
            return;
        }

        std::string* target = nullptr;
        if (name == "--url") {
            target = &options.url.emplace();
        } else if (name == "--folder") {
            target = &options.folder.emplace();
        } else if (name == "--output") {
            target = &options.output;
        } else if (name == "--exclude-folders") {
            target = &options.excludeFolders;
        } else if (name == "--exclude-files") {
            target = &options.excludeFiles;
        } else if (name == "--changefreq") {
            target = &options.changefreq;
        } else if (name == "--priority") {
            target = &options.priority;
        } else if (name == "--lastmod") {
            target = &options.lastmod;
        } else {
            Fail("unknown option " + Quoted(name));
            return;
        }
        if (Once(name)) {
            return;
        }

        // Like getopt: the next argument is the value, whatever it starts with.
        if (!inlineValue) {
            if (m_next >= m_arguments.size()) {
                Fail("option " + std::string(name) + " needs a value");
                return;
            }
            inlineValue = m_arguments[m_next++];
        }
        target->assign(*inlineValue);
        CheckValue(name, options);
    }

    // True (and a usage error) when the option was given before.
    bool Once(std::string_view name) {
        if (std::find(m_seen.begin(), m_seen.end(), name) != m_seen.end()) {
            Fail("option " + std::string(name) + " given twice");
            return true;
        }
        m_seen.push_back(name);
        return false;
    }

    void CheckValue(std::string_view name, GenerateOptions& options) {
        if (name == "--changefreq" && !IsOneOf(sitemap::kChangefreqWords, options.changefreq)) {
            Fail(Quoted(options.changefreq) + " is not a change frequency; use " + std::string(kChangefreqChoices));
        } else if (name == "--priority" && !IsOneOf(sitemap::kPriorities, options.priority)) {
            Fail(Quoted(options.priority) + " is not a priority; use " + std::string(kPriorityChoices));
        } else if (name == "--lastmod") {
            options.lastmodForm = ClassifyLastmod(options.lastmod);
            if (options.lastmodForm == LastmodForm::kNone) {
                Fail(Quoted(options.lastmod) +
                     " is not a lastmod value; use a date (2012-05-17), a date and time with its zone "
                     "(2012-05-17T14:03:09+05:30) or mtime");
            }
        }
    }

    const std::vector<std::string_view>& m_arguments;
    std::size_t m_next = 0;
    CommandLine m_result;
    bool m_stop = false;  // --help or --version: the rest does not matter
    std::vector<std::string_view> m_seen;
};

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string_view>& arguments) {
    return Parser(arguments).Parse();
}

LastmodForm ClassifyLastmod(std::string_view value) {
    if (value == "mtime") {
        return LastmodForm::kFileTimes;
    }
    if (IsDate(value)) {
        return LastmodForm::kDate;
    }
    if (IsDateTime(value)) {
        return LastmodForm::kDateTime;
    }
    return LastmodForm::kNone;
}

std::string UsageText() {
    return R"(Usage: vorlane-cli [-q] list
       vorlane-cli [-q] generate ADDRESS
       vorlane-cli [-q] generate --url URL --folder DIR [OPTIONS]

Writes sitemap.xml files (Sitemaps protocol 0.9) for the websites saved in Vorlane, or for a
local folder and website address given on the command line.

Commands:
  list                      Print the addresses of the saved websites, one per line.
  generate ADDRESS          Generate the sitemap of a saved website (an address as list prints
                            it) with its saved settings, as the Vorlane window does with the
                            date left at today and "Use System Time".
  generate --url URL --folder DIR [OPTIONS]
                            Generate a sitemap without a saved website.

Options of generate --url:
  --url URL                 The website's address, such as http://www.example.org/
  --folder DIR              The local folder that mirrors the website.
  --output PATH             The sitemap file to write (default: sitemap.xml in the Vorlane
                            folder, $XDG_DATA_HOME/Tessaly/Vorlane/).
  --exclude-folders LIST    Folder names to leave out, separated by commas: admin,images
  --exclude-files LIST      Files to leave out, separated by commas, * as a wildcard:
                            robots.txt,*.php
  --changefreq WORD         always, hourly, daily, weekly, monthly, yearly or never.
  --priority P              0.1, 0.2, ... 0.9 or 1.0.
  --lastmod VALUE           A date (2012-05-17), a date and time with its zone
                            (2012-05-17T14:03:09+05:30), or mtime: every entry gets its own
                            file's or folder's modification time, in UTC.
  --include-folders         Give every folder an entry of its own.

Other options:
  -q, --quiet               No progress line and no success message; warnings and errors
                            are still shown.
  -h, --help                Show this help and exit.
      --version             Show the version and exit.

Messages go to standard error. Exit status: 0 the sitemap was written, 1 it could not be
written, 2 a usage error or an unknown website.
)";
}

}  // namespace cli
