// Reading the command line with CLI11; the messages of a usage error are our own.
#include "cli/command_line.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <functional>

#include "sitemap/index_now.h"
#include "sitemap/option_lists.h"
#include "sitemap/path_rules.h"
#include "sitemap/website_address.h"

namespace cli {

namespace {

// Compares by value in a linear search, so it serves the growing m_given as well as the fixed list
// of check's options.
template <typename List>
bool IsOneOf(const List& list, std::string_view value) {
    // The comparison is of the whole text: "--image" does not match "--images".
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Puts a value from the command line between quotes for a message. Nothing inside it is escaped;
// an empty value shows as "", which keeps it visible in the message.
std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// Reads exactly `digits` decimal digits from `at` on; signs and spaces are refused. False when the
// text ends early or another character turns up, and `number` then holds only what was read so
// far, so callers use it only after true. The widest field read here has four digits, so the sum
// cannot overflow.
bool ReadNumber(std::string_view text, std::size_t at, std::size_t digits, int& number) {
    number = 0;
    for (std::size_t i = at; i < at + digits; ++i) {
        if (i >= text.size() || text[i] < '0' || text[i] > '9') {
            return false;
        }
        // For "2012" the number goes 2, 20, 201, 2012.
        number = number * 10 + (text[i] - '0');
    }
    return true;
}

// `month` must be 1 to 12, as it indexes the table. A year divisible by 4 is a leap year unless it
// is a full century not divisible by 400: February has 29 days in 2012 and 2000, but 28 in 1900.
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
    // The order of the tests matters: the length comes first, so text[4] and text[7] exist, and
    // the month's range is tested before DaysInMonth uses it as an index. "2013-02-29" has the
    // right form but fails on the last test, 29 being more than 28.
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
    // The 25 characters are 10 for the date, 1 for the T, 8 for the time and 6 for the zone. Fixed
    // positions follow from that, and the length test keeps them all inside the text. A trailing Z
    // instead of an offset is refused, and so are 24:00:00 and a 60th second. Zones go up to 14:00
    // on either side: +14:00 passes, +14:30 does not.
    return text.size() == 25 && IsDate(text.substr(0, 10)) && text[10] == 'T' && ReadNumber(text, 11, 2, hour) &&
           text[13] == ':' && ReadNumber(text, 14, 2, minute) && text[16] == ':' && ReadNumber(text, 17, 2, second) &&
           (text[19] == '+' || text[19] == '-') && ReadNumber(text, 20, 2, zoneHours) && text[22] == ':' &&
           ReadNumber(text, 23, 2, zoneMinutes) && hour <= 23 && minute <= 59 && second <= 59 && zoneMinutes <= 59 &&
           (zoneHours < 14 || (zoneHours == 14 && zoneMinutes == 0));
}

// A refused argument, in our own words. Thrown from the options' callbacks, which CLI11 runs as
// each option is read: a wrong value stops the reading where it stands. (CLI11 would put the
// option's name in front of a ValidationError's text, so this is a ParseError of its own.)
class RefusedArgument : public CLI::ParseError {
public:
    // The message becomes what(), which Parse hands to Fail unchanged. It must therefore be a
    // complete sentence part that names the option or quotes the value itself.
    explicit RefusedArgument(const std::string& message)
        : CLI::ParseError("RefusedArgument", message, CLI::ExitCodes::ValidationError) {}
};

// What CLI11 left over in one command: arguments that are neither its options nor its address.
// remaining() also lists a "--" that CLI11 kept as a mark; remaining_size() does not count those.
std::vector<std::string> Strays(const CLI::App& app) {
    std::vector<std::string> strays = app.remaining();
    // The difference of the two counts is the number of "--" marks. With "--" and "x" left over
    // and a remaining_size() of 1, one mark is erased and "x" stays. Erasing only that many keeps
    // a "--" that CLI11 counts as a real argument.
    for (std::size_t marks = strays.size() - app.remaining_size(); marks > 0; --marks) {
        strays.erase(std::find(strays.begin(), strays.end(), "--"));
    }
    return strays;
}

// --jobs says how to run, not what to write: it goes with a saved website too, and so do the
// IndexNow options that say where to send its key's submission, or to send nothing.
bool IsWebsiteOption(std::string_view name) {
    // CheckGenerate asks this for each name in m_given when an address was given; one true answer
    // refuses the command. An option added to generate counts as a website option unless it is
    // named here.
    return name != "--jobs" && name != "--indexnow-endpoint" && name != "--indexnow-dry-run";
}

// What is wrong with the IndexNow options of "generate --url ...", "" when nothing is.
std::string IndexNowUsageProblem(const GenerateOptions& options) {
    // An empty key stands for --indexnow not being given. The two options that depend on it are
    // then mistakes, and the endpoint is named first when both are there. CheckGenerate gets here
    // only without an address, so a saved website may have either option without a key on the
    // command line.
    if (options.indexNowKey.empty()) {
        return !options.indexNowEndpoint.empty() ? "option --indexnow-endpoint goes with --indexnow"
               : options.indexNowDryRun          ? "option --indexnow-dry-run goes with --indexnow"
                                                 : std::string();
    }
    // The other forms of lastmod, and none at all, keep no record of dates to compare with.
    if (options.lastmodForm != LastmodForm::kContent && options.lastmodForm != LastmodForm::kPage) {
        return "option --indexnow needs --lastmod content or page: their record of content dates knows which pages "
               "changed";
    }
    // Both would write to the same stream, and the addresses would end up mixed with the sitemap.
    if (options.indexNowDryRun && options.output == "-") {
        return "option --indexnow-dry-run prints to standard output, which --output - takes for the sitemap";
    }
    return {};
}

// The error message of --jobs is built from this number, so changing it here changes both.
// ParseJobs reads three digits at most, so a limit above 999 needs its length test changed too.
constexpr int kMaxJobs = 256;

// Digits only, 0 to kMaxJobs.
std::optional<int> ParseJobs(std::string_view value) {
    // The empty text has to be refused by itself, since all_of is true for no characters. The
    // limit of three digits also keeps the number small enough for stoi, which would throw on one
    // beyond the range of int.
    if (value.empty() || value.size() > 3 ||
        !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    // Leading zeros are fine within the three digits: "008" is 8. "256" is taken, "257" gives no
    // value, and "0256" was already refused for its length.
    const int jobs = std::stoi(std::string(value));
    return jobs <= kMaxJobs ? std::optional<int>(jobs) : std::nullopt;
}

// A lone "-" is not an option but an ordinary argument. The dash is all that is looked at, so an
// unknown "--foo" is one too; this is what lets the checks tell "unknown option" from "unexpected
// argument".
bool LooksLikeOption(std::string_view argument) {
    return argument.size() > 1 && argument.starts_with('-');
}

// The commands and options, declared to CLI11. CLI11 reads "--name value", "--name=value", "-q",
// "--" before an address that starts with a dash, and finds the command; which arguments go
// together, and the values, are checked here.
class Parser {
public:
    // Declares everything before any reading. The settings of m_app come before the first
    // add_subcommand because CLI11 copies them into a subcommand when it is made; set later, they
    // would not reach list and generate.
    Parser() {
        // No command at all passes CLI11's reading, and CheckCommand then reports it with the list
        // of commands. At most one command is taken per call.
        m_app.require_subcommand(0, 1);  // none is our own error below
        m_app.allow_extras();            // inherited: stray arguments are kept and told apart below
        // CLI11 brings a -h,--help of its own. It has to go before AddCommonOptions declares the
        // same names, as CLI11 refuses a name that is added twice.
        m_app.set_help_flag();           // our own, below: it ends the reading, like --version
        AddCommonOptions(m_app);

        m_list = m_app.add_subcommand("list");
        AddCommonOptions(*m_list);

        // explain is generate that writes nothing, check compares a sitemap with what generate
        // would write: the same options, told apart by the command's name.
        m_generate = m_app.add_subcommand("generate")->alias("explain")->alias("check");
        // Called for the main app and for both commands, which is why -q works before the
        // command's name as well as after it.
        AddCommonOptions(*m_generate);
        // The callbacks added below keep references into m_result, so m_result must stay where it
        // is as long as m_app can still read arguments.
        GenerateOptions& options = m_result.generate;
        // A name without dashes makes it positional. CLI11 stores the text directly in
        // options.address; whether it was given at all is asked through m_address->count(),
        // because an empty address can be given too.
        m_address = m_generate->add_option("ADDRESS", options.address);
        // Taken only to be refused: a second address keeps "--" and what follows it in generate.
        m_secondAddress = m_generate->add_option("SECOND_ADDRESS", m_secondAddressValue);
        // These calls only declare; the callbacks run later, inside m_app.parse, in the order of
        // the arguments on the command line.
        AddSiteOptions(options);
        AddEntryOptions(options);
        AddOutputOptions(options);
        AddSelectionFlags(options);
        AddRunOptions(options);
    }

    // The callbacks hold `this` and references into m_result. In a copy they would still write to
    // the Parser it was copied from.
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    // Works in three steps: finds which of generate's names was used, lets CLI11 read the
    // arguments while the callbacks fill m_result, then checks what goes together. A problem ends
    // up in m_result.error, and no exception derived from CLI::ParseError leaves this method.
    // Meant for one call per Parser, since m_result and m_given keep what they gathered.
    CommandLine Parse(const std::vector<std::string_view>& arguments) {
        // The common options take no value, so the first other argument names the command.
        for (const std::string_view argument : arguments) {
            if (!LooksLikeOption(argument)) {
                // generate, explain and check are one subcommand to CLI11, which does not tell
                // which name was typed. It is noted here, before the reading, because CheckCommand
                // needs it to choose between CheckGenerate and CheckCheck.
                m_result.generate.explain = argument == "explain";
                m_result.generate.check = argument == "check";
                // Used only in messages, so that "explain a b" is answered with "explain takes one
                // website address". For list or an unknown word it stays "generate", and no
                // message of theirs uses it.
                m_commandName = argument == "explain" || argument == "check" ? std::string(argument) : "generate";
                break;
            }
        }
        // CLI11 reads a flag with an empty value as the flag alone; an empty list is a mistake.
        for (const std::string_view name : {"--index-as-folder=", "--pages-only="}) {
            if (std::find(arguments.begin(), arguments.end(), name) != arguments.end()) {
                // This comes before CLI11 reads anything, so it is reported even when --help
                // stands on the same command line.
                Fail("option " + std::string(name) + " needs a list after the equals sign");
                return m_result;
            }
        }
        // The handlers go from special to general. Help, version and the mismatch are all kinds of
        // ParseError, so the general handler must stay last or it would report them as plain
        // errors.
        try {
            m_app.parse(ForCli11(arguments));
        } catch (const CLI::CallForHelp&) {
            m_result.command = Command::kHelp;
            return m_result;
        } catch (const CLI::CallForVersion&) {
            m_result.command = Command::kVersion;
            return m_result;
        } catch (const CLI::ArgumentMismatch& error) {
            // CLI11 ran out of arguments while an option still wanted its value: the last one.
            const std::string_view last = arguments.empty() ? std::string_view{} : arguments.back();
            // With "generate --url" the last argument is --url, which takes a value, so the
            // message says "option --url needs a value". For another mismatch CLI11's own text is
            // used. The test for no arguments above it is needed because back() on an empty vector
            // is undefined.
            Fail(TakesAValue(last) ? "option " + std::string(last) + " needs a value" : error.what());
            return m_result;
        } catch (const CLI::ParseError& error) {
            // A RefusedArgument from a callback arrives here with our own words, and so does any
            // remaining error of CLI11 with its words.
            Fail(error.what());
            return m_result;
        }
        // Reached only when every argument was read without an exception: single values have
        // passed their own checks, and what remains is whether they fit together.
        CheckCommand();
        return m_result;
    }

    // Every option name that some command takes, sorted.
    std::vector<std::string> OptionNames() const {
        std::vector<std::string> names;
        // Goes through the same declarations that Parse uses, so the list follows each option
        // added to the constructor. ADDRESS and SECOND_ADDRESS are positional, have neither a
        // short nor a long name, and so do not appear.
        for (const CLI::App* app : std::array<const CLI::App*, 3>{&m_app, m_list, m_generate}) {
            for (const CLI::Option* option : app->get_options()) {
                for (const std::string& name : option->get_snames()) {
                    names.push_back("-" + name);
                }
                for (const std::string& name : option->get_lnames()) {
                    names.push_back("--" + name);
                }
            }
        }
        // The common options come up three times, once per app. unique drops only equal
        // neighbours, hence the sort before it. In byte order the long names come before "-h" and
        // "-q", as "-" sorts before letters.
        std::sort(names.begin(), names.end());
        names.erase(std::unique(names.begin(), names.end()), names.end());
        return names;
    }

private:
    // Keeps the first error and ignores later ones, so the message is about the problem found
    // first. An empty m_result.error means that nothing was wrong; the error passed in must
    // therefore not be empty.
    void Fail(std::string error) {
        if (m_result.error.empty()) {
            m_result.error = std::move(error);
        }
    }

    // The options that every command takes, before or after its name.
    void AddCommonOptions(CLI::App& app) {
        // trigger_on_parse makes the callback run while the arguments are still being read. The
        // exception thrown then ends the reading, so --help wins over mistakes that come after it,
        // while a wrong value before it is reported instead.
        app.add_flag_callback("-h,--help", [] { throw CLI::CallForHelp(); })->trigger_on_parse();
        app.add_flag_callback("--version", [] { throw CLI::CallForVersion(); })->trigger_on_parse();
        // Does not go through GivenOnce, so it can be repeated, and it is not in m_given, so no
        // check of combinations sees it.
        app.add_flag_callback("-q,--quiet", [this] { m_result.quiet = true; });
    }

    // Where the website and its local folder are, and what of the folder to leave out.
    void AddSiteOptions(GenerateOptions& options) {
        // url and folder are optional values: CheckGenerate and CheckCheck ask whether they were
        // given, not what they hold. The form of the address is not checked here.
        AddValueOption("--url", [&options](const std::string& value) { options.url = value; });
        AddValueOption("--folder", [&options](const std::string& value) {
            // An empty folder would make the run walk the whole file system from its root.
            if (value.empty()) {
                throw RefusedArgument("option --folder needs a folder, not an empty text");
            }
            // Only the empty text is refused here; whether the folder exists is not looked at
            // while the command line is read.
            options.folder = value;
        });
        // outputGiven records that the option was there, which the path alone cannot tell when it
        // equals the default. "-" is stored like any path; the checks afterwards compare with it
        // to recognise standard output.
        AddValueOption("--output", [&options](const std::string& value) {
            options.output = value;
            options.outputGiven = true;
        });
        // Both lists are kept as the text given, commas and all; they are not split here.
        AddValueOption("--exclude-folders", [&options](const std::string& value) { options.excludeFolders = value; });
        AddValueOption("--exclude-files", [&options](const std::string& value) { options.excludeFiles = value; });
    }

    // What every entry says of its page.
    void AddEntryOptions(GenerateOptions& options) {
        AddValueOption("--changefreq", [&options](const std::string& value) {
            // The check returns its complaint as text, empty when the value is fine. The value is
            // stored only after that, so options never hold a refused one.
            if (const std::string problem = sitemap::ChangefreqProblem(value); !problem.empty()) {
                throw RefusedArgument(problem);
            }
            options.changefreq = value;
        });
        AddValueOption("--priority", [&options](const std::string& value) {
            if (const std::string problem = sitemap::PriorityProblem(value); !problem.empty()) {
                throw RefusedArgument(problem);
            }
            options.priority = value;
        });
        // Given as often as there are rules; each is read as it comes, named by its number.
        m_generate->add_option("--rule")->trigger_on_parse()->each([this, &options](const std::string& value) {
            // The rules taken so far give the position of this one: 0 for the first, 1 for the
            // second. A refused rule ends the reading, so none is skipped and the number matches
            // the order on the command line.
            if (std::string problem = sitemap::NumberedRuleProblem(options.rules.size(), value); !problem.empty()) {
                throw RefusedArgument(problem);
            }
            options.rules.push_back(value);
            // --rule may repeat, so GivenOnce would be wrong here. The name is still recorded,
            // once, because the checks refuse --rule beside a saved website's address by looking
            // in m_given.
            if (!IsOneOf(m_given, "--rule")) {
                m_given.push_back("--rule");
            }
        });
        AddValueOption("--lastmod", [&options](const std::string& value) {
            // The form says how to take the text: as a word (mtime, content, page) or as a fixed
            // date. Later checks look at the form only, while the text is kept beside it.
            options.lastmodForm = ClassifyLastmod(value);
            if (options.lastmodForm == LastmodForm::kNone) {
                throw RefusedArgument(Quoted(value) +
                                      " is not a lastmod value; use a date (2012-05-17), a date and time with its "
                                      "zone (2012-05-17T14:03:09+05:30), mtime, content or page");
            }
            options.lastmod = value;
        });
    }

    // What is written besides the sitemap, and how.
    void AddOutputOptions(GenerateOptions& options) {
        AddValueOption("--sitemap-address", [&options](const std::string& value) {
            // The address is only checked for being an absolute one; that it leads to this sitemap
            // is not looked at here.
            if (!sitemap::IsWebsiteAddress(value)) {
                throw RefusedArgument(Quoted(value) +
                                      " is not a sitemap address; use an absolute http or https address, such as "
                                      "https://www.example.org/sitemap.xml");
            }
            options.sitemapAddress = value;
        });
        AddValueOption("--dates-file", [&options](const std::string& value) {
            // CheckGenerate takes an empty datesFile to mean that the option was not given, so an
            // empty value would slip past its check of --lastmod.
            if (value.empty()) {
                throw RefusedArgument("option --dates-file needs a file, not an empty text");
            }
            options.datesFile = value;
        });
        AddValueOption("--format", [&options](const std::string& value) {
            // The words must match exactly: "XML" is refused. Only txt sets plainText, so xml has
            // the same effect as leaving the option out.
            if (value != "xml" && value != "txt") {
                throw RefusedArgument(Quoted(value) + " is not a sitemap format; use xml or txt");
            }
            options.plainText = value == "txt";
        });
        AddFlag("--gzip", options.gzip);
        AddFlag("--robots-sitemap-line", options.robotsSitemapLine);
        AddIndexNowOptions(options);
    }

    // Telling the search engines what changed, after the run.
    void AddIndexNowOptions(GenerateOptions& options) {
        AddValueOption("--indexnow", [&options](const std::string& value) {
            // Only whether there is a problem counts here. The text of IndexNowKeyProblem is
            // dropped for a message that quotes the value and spells out what a key may hold.
            if (!sitemap::IndexNowKeyProblem(value).empty()) {
                throw RefusedArgument(Quoted(value) +
                                      " is not an IndexNow key; use 8 to 128 of the letters a-z and A-Z, the digits "
                                      "0-9 and \"-\"");
            }
            options.indexNowKey = value;
        });
        AddValueOption("--indexnow-endpoint", [&options](const std::string& value) {
            // Unlike for the key, the checker's own text is shown, so it has to make sense to the
            // user as it stands.
            if (const std::string problem = sitemap::IndexNowEndpointProblem(value); !problem.empty()) {
                throw RefusedArgument(problem);
            }
            options.indexNowEndpoint = value;
        });
        AddFlag("--indexnow-dry-run", options.indexNowDryRun);
    }

    // How the run goes: its threads, and whether folders get entries of their own.
    void AddRunOptions(GenerateOptions& options) {
        AddValueOption("--jobs", [&options](const std::string& value) {
            // An optional tells "no number" from 0, which is a valid value meaning one thread per
            // core. The test below asks whether there is a value, so 0 passes it.
            options.jobs = ParseJobs(value);
            if (!options.jobs) {
                throw RefusedArgument(Quoted(value) + " is not a number of jobs; use 0 (one per core) or 1 to " +
                                      std::to_string(kMaxJobs));
            }
        });
        // A flag's value is "true" when none is given; "--include-folders=VALUE" hands over VALUE.
        m_generate->add_flag("--include-folders")->trigger_on_parse()->each([this, &options](const std::string& value) {
            // Recorded before the value is looked at, so a second use is reported as given twice
            // even if its value is wrong as well.
            GivenOnce("--include-folders");
            if (value != "true") {
                throw RefusedArgument("option --include-folders takes no value");
            }
            options.includeFolders = true;
        });
    }

    // An option of generate without a value.
    void AddFlag(std::string_view name, bool& on) {
        // The callback keeps `name` and a reference to `on`. The name must therefore be a string
        // literal or otherwise outlive the Parser, and `on` must be a member of m_result.
        m_generate->add_flag(std::string(name))->trigger_on_parse()->each([this, name, &on](const std::string& value) {
            GivenOnce(name);
            // "--gzip=yes" is refused here. "--gzip=true" looks the same as a bare "--gzip" and is
            // taken.
            if (value != "true") {
                throw RefusedArgument("option " + std::string(name) + " takes no value");
            }
            on = true;
        });
    }

    // The options that pick what is listed. "--pages-only" alone takes the default list,
    // "--pages-only=.html,.htm" the list given; a list never comes as the next argument, which
    // may be an address.
    void AddSelectionFlags(GenerateOptions& options) {
        sitemap::SelectionOptions& selection = options.selection;
        // A null pointer means that no list came with the flag: indexNames then keeps the default
        // it has. With "--index-as-folder=home.html" the pointer leads to "home.html", which
        // replaces the default.
        AddSelectionFlag("--index-as-folder", [&selection](const std::string* names) {
            selection.indexAsFolder = true;
            if (names != nullptr) {
                selection.indexNames = *names;
            }
        });
        AddSelectionFlag("--pages-only", [&selection](const std::string* types) {
            selection.pagesOnly = true;
            if (types != nullptr) {
                selection.pageTypes = *types;
            }
        });
        // The final false says that the flag takes no list. The callback can ignore its pointer,
        // as it is then null whenever it is called.
        AddSelectionFlag(
            "--skip-hidden", [&selection](const std::string*) { selection.skipHidden = true; }, false);
        AddSelectionFlag(
            "--robots-txt", [&selection](const std::string*) { selection.honourRobots = true; }, false);
        AddSelectionFlag(
            "--skip-noindex", [&selection](const std::string*) { selection.skipNoindex = true; }, false);
        AddSelectionFlag(
            "--sorted", [&selection](const std::string*) { selection.sorted = true; }, false);
        AddSelectionFlag(
            "--skip-error-pages", [&selection](const std::string*) { selection.skipErrorPages = true; }, false);
        AddSelectionFlag(
            "--ascii-locations", [&selection](const std::string*) { selection.asciiLocations = true; }, false);
        AddSelectionFlag(
            "--clean-urls", [&selection](const std::string*) { selection.cleanUrls = true; }, false);
        AddSelectionFlag(
            "--alternates", [&selection](const std::string*) { selection.alternates = true; }, false);
        AddSelectionFlag(
            "--images", [&selection](const std::string*) { selection.images = true; }, false);
        // The lists stay as given by their own flags, whichever comes first.
        AddSelectionFlag(
            "--recommended",
            [&selection](const std::string*) {
                // Only switches on, never off, so it combines with the single flags in any order.
                // cleanUrls and images are left alone. m_given records just "--recommended", which
                // is how CheckGenerate can tell alternates asked for by name from those selected
                // here.
                selection.indexAsFolder = selection.pagesOnly = selection.skipHidden = true;
                selection.honourRobots = selection.skipNoindex = selection.sorted = true;
                selection.skipErrorPages = selection.asciiLocations = selection.alternates = true;
            },
            false);
        // Declared here with the other flags, but it belongs to check: CheckGenerate refuses it
        // for generate and explain.
        AddSelectionFlag(
            "--verbose", [&options](const std::string*) { options.verbose = true; }, false);
        // Does not use GivenOnce on purpose of the checks: a name in m_given would count as a
        // website option, and "explain --only in ADDRESS" would be refused. A second use shows in
        // options.only no longer being empty, which works because an empty value is refused first.
        m_generate->add_option("--only")->trigger_on_parse()->each([&options](const std::string& value) {
            if (value != "in" && value != "out") {
                throw RefusedArgument(Quoted(value) + " is not a choice of --only; use in or out");
            }
            if (!options.only.empty()) {
                throw RefusedArgument("option --only given twice");
            }
            options.only = value;
        });
    }

    // A flag of generate, given once; with `takesList`, "--name=LIST" hands over a list that must
    // not be empty.
    void AddSelectionFlag(std::string_view name, std::function<void(const std::string*)> read, bool takesList = true) {
        // Every flag made here ends in one of four ways: the default list, a refused value, an
        // empty list or a list given. `name` is kept as a view, so it must outlive the Parser; the
        // string literals passed here do.
        m_generate->add_flag(std::string(name))
            ->trigger_on_parse()
            ->each([this, name, read = std::move(read), takesList](const std::string& value) {
                GivenOnce(name);
                // "true" is what CLI11 hands over for the bare flag, so a list that consists of
                // just "true" cannot be told from no list.
                if (value == "true") {
                    read(nullptr);
                } else if (!takesList) {
                    throw RefusedArgument("option " + std::string(name) + " takes no value");
                } else if (value.empty()) {
                    throw RefusedArgument("option " + std::string(name) + "= needs a list after the equals sign");
                } else {
                    // The pointer leads to CLI11's own string and is good only during this call;
                    // the callbacks copy the text rather than keep the pointer.
                    read(&value);
                }
            });
    }

    // An option of generate with one value, read (checked, then kept) as soon as it is seen. The
    // value is the next argument, whatever it starts with.
    void AddValueOption(std::string_view name, std::function<void(const std::string&)> read) {
        m_generate->add_option(std::string(name))
            ->trigger_on_parse()
            ->each([this, name, read = std::move(read)](const std::string& value) {
                // Comes before read(), so the second of two --url options is refused before it can
                // overwrite the first value.
                GivenOnce(name);
                read(value);
            });
    }

    // True for the name of an option of generate that takes a value, such as "--url".
    bool TakesAValue(std::string_view name) const {
        // Looks among generate's options only. An unknown name gives a null pointer rather than an
        // exception, and thus false. Flags such as --gzip expect no value at least, so they give
        // false as well.
        const CLI::Option* option =
            name.starts_with("--") ? m_generate->get_option_no_throw(std::string(name)) : nullptr;
        return option != nullptr && option->get_expected_min() > 0;
    }

    // The arguments as CLI11 takes them: last first. CLI11 2.1 reads "--name=" like "--name" and
    // takes the next argument as the value; an empty value after the equals sign is a value, so it
    // is handed over as an argument of its own.
    std::vector<std::string> ForCli11(const std::vector<std::string_view>& arguments) const {
        std::vector<std::string> reversed;
        for (auto argument = arguments.rbegin(); argument != arguments.rend(); ++argument) {
            if (argument->ends_with('=') && TakesAValue(argument->substr(0, argument->size() - 1))) {
                // The value goes in before the name because the list is back to front. "generate",
                // "--url=", "--gzip" becomes "--gzip", "", "--url", "generate", and CLI11, reading
                // from the end, meets --url and then its empty value.
                reversed.emplace_back();
                reversed.emplace_back(argument->substr(0, argument->size() - 1));
            } else {
                reversed.emplace_back(*argument);
            }
        }
        return reversed;
    }

    // Called from within the callbacks, where the exception ends the reading at the second use. It
    // also fills m_given, so an option declared without it, or without adding its name in another
    // way, is unseen by the checks of combinations.
    void GivenOnce(std::string_view name) {
        if (IsOneOf(m_given, name)) {
            throw RefusedArgument("option " + std::string(name) + " given twice");
        }
        m_given.push_back(name);
    }

    // Sets the command and finds the first problem of the arguments as a whole. What the main app
    // left over is looked at first: after an unknown word no subcommand has been parsed, and the
    // last branch would wrongly say that no command was given.
    void CheckCommand() {
        const std::vector<std::string> strays = Strays(m_app);
        if (!strays.empty()) {
            if (LooksLikeOption(strays.front())) {
                Fail("unknown option " + Quoted(strays.front()));
            } else {
                Fail("unknown command " + Quoted(strays.front()) +
                     " (the commands are list, generate, explain and check)");
            }
        } else if (m_list->parsed()) {
            // The command is set even when an error follows, so a caller has to look at the error
            // before it acts on the command.
            m_result.command = Command::kList;
            if (const std::vector<std::string> extra = Strays(*m_list); !extra.empty()) {
                Fail("list takes no arguments, got " + Quoted(extra.front()));
            }
        } else if (m_generate->parsed() && m_result.generate.check) {
            CheckCheck();
        } else if (m_generate->parsed()) {
            CheckGenerate();
        } else {
            Fail("no command given (the commands are list, generate, explain and check)");
        }
    }

    // Serves generate and explain. The branches form one chain, so a single problem is reported
    // and each branch can rely on the earlier ones not applying. The order therefore decides which
    // message the user sees when several things are wrong.
    void CheckGenerate() {
        GenerateOptions& options = m_result.generate;
        m_result.command = Command::kGenerateWithFlags;
        const std::vector<std::string> strays = Strays(*m_generate);
        // Counts uses instead of testing the text: "generate" with an empty address is then
        // answered with "the website address is empty", not with a request for --url.
        const bool addressGiven = m_address->count() > 0;
        const std::string& command = m_commandName;
        // An unknown option comes before the second address because its would-be value is often
        // read as one. For "generate --foo bar baz", --foo is left over while bar and baz fill the
        // two addresses; the useful message is the one about --foo.
        if (!strays.empty() && LooksLikeOption(strays.front())) {
            Fail("unknown option " + Quoted(strays.front()));
        } else if (m_secondAddress->count() > 0) {
            Fail(command + " takes one website address, got " + Quoted(options.address) + " and " +
                 Quoted(m_secondAddressValue));
        } else if (!strays.empty()) {
            Fail("unexpected argument " + Quoted(strays.front()));
        } else if (!options.explain && !options.only.empty()) {
            Fail("option --only belongs to explain");
        } else if (options.verbose) {
            Fail("option --verbose belongs to check");
        } else if (addressGiven && std::any_of(m_given.begin(), m_given.end(), IsWebsiteOption)) {
            // Options like --jobs pass, as IsWebsiteOption is false for them. A mixture is refused
            // rather than letting one side win.
            Fail("a saved website's address cannot be combined with the options of " + command + "; use either \"" +
                 command + " ADDRESS\" or \"" + command + " --url URL --folder DIR ...\"");
        } else if (addressGiven && options.address.empty()) {
            Fail("the website address is empty");
        } else if (addressGiven) {
            // The chain ends here for a saved website, so the checks below, of formats, IndexNow
            // and the dates file, are only for --url and --folder.
            m_result.command = Command::kGenerateSaved;
        } else if (!options.url || !options.folder) {
            // From here on both values are there, and the remaining branches look only at how the
            // other options go together.
            Fail(command + " needs a saved website's address, or both --url and --folder");
        } else if (options.plainText && (IsOneOf(m_given, "--alternates") || IsOneOf(m_given, "--images"))) {
            // --recommended's alternates are only dropped: what it selects holds for any format.
            Fail(std::string("option ") + (IsOneOf(m_given, "--alternates") ? "--alternates" : "--images") +
                 " needs an XML sitemap: a plain-text sitemap holds locations only");
        } else if (const std::string problem = IndexNowUsageProblem(options); !problem.empty()) {
            // The problem was worked out in the condition, so the IndexNow rules are asked only
            // once and the empty text moves on to the next branch.
            Fail(problem);
        } else if (!options.datesFile.empty() && options.lastmodForm != LastmodForm::kContent &&
                   options.lastmodForm != LastmodForm::kPage) {
            Fail("option --dates-file goes with --lastmod content or page");
        } else if (options.robotsSitemapLine && options.output == "-") {
            // robots.txt would name a file that was never written.
            Fail("option --robots-sitemap-line needs a sitemap file, not standard output");
        }
    }

    // check SITEMAP --url URL --folder DIR: the options that say which pages the folder gives.
    void CheckCheck() {
        // A list of what is allowed, so a new option of generate is refused by check until its
        // name is added. The size must grow with it. --output, --lastmod and the other options
        // about writing are missing from it, as check writes no sitemap. --only is not in m_given
        // and has a branch of its own below.
        static constexpr std::array<std::string_view, 18> kCheckOptions = {"--url",
                                                                           "--folder",
                                                                           "--exclude-folders",
                                                                           "--exclude-files",
                                                                           "--rule",
                                                                           "--include-folders",
                                                                           "--index-as-folder",
                                                                           "--pages-only",
                                                                           "--skip-hidden",
                                                                           "--robots-txt",
                                                                           "--skip-noindex",
                                                                           "--sorted",
                                                                           "--skip-error-pages",
                                                                           "--ascii-locations",
                                                                           "--clean-urls",
                                                                           "--recommended",
                                                                           "--verbose",
                                                                           "--jobs"};
        GenerateOptions& options = m_result.generate;
        m_result.command = Command::kCheck;
        const std::vector<std::string> strays = Strays(*m_generate);
        // m_given follows the order of the command line, so the option named is the first
        // unsuitable one the user typed. It is compared with end() before it is used.
        const auto refused = std::find_if(m_given.begin(), m_given.end(),
                                          [](std::string_view name) { return !IsOneOf(kCheckOptions, name); });
        if (!strays.empty()) {
            Fail(LooksLikeOption(strays.front()) ? "unknown option " + Quoted(strays.front())
                                                 : "unexpected argument " + Quoted(strays.front()));
        } else if (m_secondAddress->count() > 0) {
            // For check, options.address holds the sitemap's path, not a website's address.
            Fail("check takes one sitemap, got " + Quoted(options.address) + " and " + Quoted(m_secondAddressValue));
        } else if (refused != m_given.end()) {
            Fail("option " + std::string(*refused) + " does not go with check");
        } else if (!options.only.empty()) {
            Fail("option --only belongs to explain");
        } else if (m_address->count() == 0 || options.address.empty()) {
            // Here a missing and an empty sitemap get the same message, which shows the whole form
            // of the command.
            Fail("check needs the sitemap to check: check SITEMAP --url URL --folder DIR");
        } else if (!options.url || !options.folder) {
            // Unlike with generate, the address does not replace these two: the sitemap is
            // compared with a website, which has to be named too.
            Fail("check needs both --url and --folder: the website the sitemap is for");
        }
    }

    // Filled by the callbacks while CLI11 reads and completed by the checks; Parse returns a copy
    // of it.
    CommandLine m_result;
    CLI::App m_app{"", "vorlane-cli"};
    // This pointer and the three after it lead to objects that m_app owns; they are good as long
    // as m_app lives and are never deleted here.
    CLI::App* m_list = nullptr;
    CLI::App* m_generate = nullptr;
    CLI::Option* m_address = nullptr;
    CLI::Option* m_secondAddress = nullptr;
    std::string m_secondAddressValue;
    std::string m_commandName = "generate";
    // Holds views, not copies: each is a string literal passed in at the declaration, so it stays
    // good after the arguments are gone. --only and the common options are not in it.
    std::vector<std::string_view> m_given;  // the options of generate seen so far
};

}  // namespace

// A new Parser for each call, so nothing from an earlier command line is left in the result.
CommandLine ParseCommandLine(const std::vector<std::string_view>& arguments) {
    return Parser().Parse(arguments);
}

// Builds the whole parser but reads nothing with it.
std::vector<std::string> OptionNames() {
    return Parser().OptionNames();
}

// Used by the --lastmod option to check its value. The words must match exactly, in lower case.
// "2012-05-17" is a date; "2012-05-17T14:03:09+05:30" is a date and time; "2012-05-17T14:03:09Z",
// with no numeric zone, and "2013-02-29", no real day, are neither.
LastmodForm ClassifyLastmod(std::string_view value) {
    if (value == "mtime") {
        return LastmodForm::kFileTimes;
    }
    if (value == "content") {
        return LastmodForm::kContent;
    }
    if (value == "page") {
        return LastmodForm::kPage;
    }
    if (IsDate(value)) {
        return LastmodForm::kDate;
    }
    // A text cannot be both: a date has 10 characters and this form has 25, so the order of these
    // two tests is free.
    if (IsDateTime(value)) {
        return LastmodForm::kDateTime;
    }
    // The option's callback turns this into a usage error, so an accepted command line has it only
    // when --lastmod was not given, provided that it is the default.
    return LastmodForm::kNone;
}

// Written by hand, not made from the declarations in Parser: a new option, a changed default or
// another limit has to be entered here as well.
std::string UsageText() {
    // A raw string: line breaks, quotes and backslashes are printed as they stand, and the columns
    // are the ones seen here. A closing parenthesis directly followed by a double quote would end
    // it, so the text must not contain that pair.
    return R"(Usage: vorlane-cli [-q] list
       vorlane-cli [-q] generate ADDRESS
       vorlane-cli [-q] generate --url URL --folder DIR [OPTIONS]
       vorlane-cli explain [--only in|out] ADDRESS
       vorlane-cli explain [--only in|out] --url URL --folder DIR [OPTIONS]
       vorlane-cli [-q] check SITEMAP --url URL --folder DIR [--verbose] [OPTIONS]

Writes sitemap.xml files (Sitemaps protocol 0.9) for the websites saved in Vorlane, or for a
local folder and website address given on the command line.

Commands:
  list                      Print the addresses of the saved websites, one per line.
  generate ADDRESS          Generate the sitemap of a saved website (an address as list prints
                            it) with its saved settings, as the Vorlane window does with the
                            date left at today and "Use System Time".
  generate --url URL --folder DIR [OPTIONS]
                            Generate a sitemap without a saved website.
  explain ADDRESS, explain --url URL --folder DIR [OPTIONS]
                            Write nothing, but print one line for every file the run meets
                            and every folder it lists or leaves: in or out, the rule that
                            decided, and the location, separated by tabs. The same
                            decisions as generate.
  check SITEMAP --url URL --folder DIR [OPTIONS]
                            Check a sitemap or sitemap index (plain or gzip, written by any
                            program; an index's files are read from beside it), XML or plain
                            text (one location a line), against the website: one line per
                            problem, where (file:line), what and the location, separated by
                            tabs. Problems: schema errors, the limits
                            (50,000 locations, 52,428,800 bytes, 2,048 characters, 1,000
                            images), locations outside the website address, duplicates (also
                            in another spelling of the same page), locations without a file in
                            the folder, locations robots.txt disallows, pages that say
                            noindex, redirect or name another canonical address, a lastmod in
                            the future or not a W3C datetime, and the pages of the folder the
                            sitemap leaves out that generate with the same OPTIONS would list
                            (counted; the first 5 named). Exit status: 0 no problem, 1
                            problems, 2 the sitemap cannot be read (or a usage error).

Options of generate --url:
  --url URL                 The website's address, such as http://www.example.org/ (an
                            absolute http or https address with a host).
  --folder DIR              The local folder that mirrors the website.
  --output PATH             The sitemap file to write (default: sitemap.xml in the Vorlane
                            folder, $XDG_DATA_HOME/Tessaly/Vorlane/); - for standard output.
                            An existing file is replaced only once the new one is complete.
  --exclude-folders LIST    Folder names to leave out, separated by commas: admin,images
  --exclude-files LIST      Files to leave out, separated by commas, * as a wildcard:
                            robots.txt,*.php
  --changefreq WORD         always, hourly, daily, weekly, monthly, yearly or never.
  --priority P              0.1, 0.2, ... 0.9 or 1.0.
  --rule PATTERN=SETTINGS   A per-path rule; give it once per rule. The first rule that
                            matches an entry decides it. PATTERN is a glob on the location's
                            path below the website address: * within one segment, ** across
                            segments, a final / for a folder's entry and everything below it,
                            / alone for the root. SETTINGS: changefreq:WORD, priority:P and/or
                            exclude, separated by commas; what a rule does not set is
                            --changefreq's and --priority's. explain names the rule:
                            --rule 'blog/**=changefreq:daily,priority:0.8' --rule 'tmp/=exclude'
 (2012-05-17), a date and time with its zone
                            (2012-05-17T14:03:09+05:30), mtime: every entry gets its own
                            file's or folder's modification time, in UTC (the root: its
                            index page's), or content: every
                            file gets the date its content last changed, kept in a record
                            (see --dates-file); a file whose time moved but whose content did
                            not keeps its date; or page: every HTML page gets the modification
                            date it declares, the first of article:modified_time,
                            og:updated_time, itemprop dateModified, JSON-LD dateModified and a
                            last-modified meta (a time without a zone read as UTC); other files,
                            and pages that declare none, get content's date (the root and a
                            folder: their index page's).
  --dates-file PATH         The record of --lastmod content or page (default: the website's own,
                            NAME.dates.sqlite in the Vorlane folder, NAME as a saved
                            website's profile is named).
  --include-folders         Give every folder an entry of its own.
  --format xml|txt          xml (default), or txt: one location a line (UTF-8, LF line ends),
                            nothing else: no lastmod, changefreq or priority, no alternates
                            or images. A split text sitemap's index is XML, at NAME_index.xml
                            beside it (sitemap.txt: sitemap_index.xml).
  --gzip                    Compress every file written with gzip; its name gets .gz.
  --robots-sitemap-line     After the run, give the local folder's robots.txt exactly one
                            "Sitemap:" line with the sitemap's address (created if missing);
                            other sitemaps' lines stay. Never written through a link.
  --sitemap-address URL     Where search engines find the sitemap (or its folder), when it
                            lies outside the local folder.
  --indexnow KEY            After the run, tell the search engines through IndexNow which
                            addresses changed: new, content changed, gone from the sitemap, or
                            not accepted on an earlier run (kept in the record of --lastmod
                            content or page, one of which this needs). KEY: 8 to 128 of a-z, A-Z, 0-9 and -;
                            KEY.txt is written into the local folder's root when missing (deploy
                            it with the site). 429, 5xx and lost connections are tried again;
                            what is still not accepted goes with the next run. A refusal (400,
                            403, 422) says why and exits with 1, the sitemap written.

A sitemap with more than 50,000 entries or 52,428,800 bytes is written as numbered files beside
the output, tagged per run (sitemap-k3f9-1.xml, sitemap-k3f9-2.xml, ...), and an index at the
output path, renamed into place last. A second run on the same output waits up to 30 s for the
first. Standard output gets one file, never split (compressed with --gzip).

Options that make a sitemap search engines take as it is (a saved website keeps them too):
  --index-as-folder[=NAMES] List an index page as its folder's address: /about/index.html as
                            /about/ (NAMES default: index.html,index.htm); with
                            --include-folders a folder without an index page gets no entry.
  --pages-only[=EXTS]       List only files of these types, in any case (default:
                            .html,.htm,.xhtml,.shtml,.pdf).
  --skip-hidden             Leave out files and folders whose name begins with a dot.
  --robots-txt              Leave out what robots.txt at the local folder's root disallows
                            for every crawler (User-agent: *).
  --skip-noindex            Leave out HTML pages marked noindex, redirect pages and pages whose
                            canonical address is another page (the first 64 KiB are read); a
                            page whose canonical is itself in another spelling (its folder's
                            address, or its own without .html) is listed at that address.
  --sorted                  Write each folder's entries in byte order of their names.
  --skip-error-pages        Leave out error pages (404.html, 404/index.html, 50x.html,
                            error-500.html, not-found.html ...: HTML pages named for an HTTP
                            4xx or 5xx error) and the verification files of search engines
                            (google<hex>.html holding a google-site-verification line,
                            BingSiteAuth.xml, yandex_<hex>.html, naver<hex>.html,
                            pinterest-<hex>.html, baidu_verify_<code>.html).
  --ascii-locations         Percent-encode every byte beyond ASCII of a location (UTF-8), so
                            every location is plain ASCII: /%C3%BCber/ rather than /über/.
  --alternates              Give each listed page's entry the language alternates its head
                            names (<link rel="alternate" hreflang>) as xhtml:link elements,
                            in the page's order; an alternate whose page the folder lacks or
                            this sitemap leaves out is dropped, one on another host kept, and a
                            value that is no language tag (de, de-AT, zh-Hant-TW, x-default)
                            dropped.
  --recommended             All of the above, with the default lists.
  --clean-urls              List every .html, .htm and .xhtml page without its extension
                            (/post for post.html), for hosts that serve pages so; a page beside
                            a file or folder of that name keeps it. Not part of --recommended.
  --images                  Give each listed page's entry the images it shows (<img src>, the
                            first srcset candidate of an img without src, og:image) whose file
                            is in the folder, on the website's host, at most 1,000 per page.
                            The first 1 MiB of each page is read. Not part of --recommended.

Option of explain:
  --only in|out             Print only the entries that are in, or only those that are out.

Options of check: --url, --folder, the exclusions, --include-folders and the options above that
pick what is listed (what generate with them would list is what the sitemap is compared with), and
  --verbose                 Name every page the sitemap leaves out, not just the first 5.

Options of generate, also with ADDRESS:
  --jobs N                  Threads to use: more than one read folders ahead of the walk (the
                            sitemap is the same); 0 means one per core. Default: 2 where
                            there are two cores or more, else 1.
  --indexnow-endpoint URL   Where IndexNow sends (default https://api.indexnow.org/indexnow):
                            https, or http on 127.0.0.1, ::1 or localhost only.
  --indexnow-dry-run        Print what IndexNow would send, one address a line; send nothing.

Other options:
  -q, --quiet               No progress line and no success message; warnings and errors
                            are still shown.
  -h, --help                Show this help and exit.
      --version             Show the version and exit.

Messages go to standard error. Exit status: 0 the sitemap was written, 1 it could not be
written (or a step asked for failed: the robots.txt line, IndexNow refused), 2 a usage error or
an unknown website.
)";
}

}  // namespace cli
