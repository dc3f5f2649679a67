// vorlane-cli: the saved websites' sitemaps, generated without the window.
#include <sys/ioctl.h>
#include <unistd.h>

#include <iostream>
#include <string_view>
#include <vector>

#include "cli/commands.h"

// Hands the arguments after the program's name to RunVorlaneCli, whose result becomes the exit
// status. The terminal width is asked of standard error, where the progress line goes, and stays
// at 80 when unknown.
int main(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    cli::Console console{std::cout, std::cerr};
    console.errIsTerminal = ::isatty(STDERR_FILENO) == 1;
    winsize size{};
    if (console.errIsTerminal && ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        console.terminalWidth = size.ws_col;
    }
    return cli::RunVorlaneCli(arguments, console);
}
