// lumetta-studio: publishes episodes into the content directory that lumetta-server serves.
#include <iostream>

#include <unistd.h>

#include "CheckContent.h"
#include "Interrupt.h"
#include "ListCatalogue.h"
#include "Publish.h"
#include "StudioCommandLine.h"
#include "Unpublish.h"

using namespace lumetta::studio;

int main(int argc, char** argv)
{
    auto parsed = parseStudioCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.command) {
        std::cerr << "lumetta-studio: " << parsed.error << "\n\n" << studioUsage();
        return kExitRefused;
    }
    const Command& command = *parsed.command;
    // Before any command starts, so that commit's check of interrupted() can see an interrupt from
    // the beginning of the work.
    watchForInterrupts();
    // Descriptor 2 is standard error: the bar is drawn only on a terminal, and a log file or pipe
    // gets lines instead. --quiet style wins over both.
    StudioOutput output{std::cout, std::cerr,
                        command.quiet ? Progress::Style::Quiet : ::isatty(2) ? Progress::Style::Bar : Progress::Style::Lines};
    switch (command.name) {
    case CommandName::Publish:
        return publishEpisode(command, output);
    case CommandName::Unpublish:
        return unpublishEpisode(command, output);
    case CommandName::List:
        return listCatalogue(command, output);
    case CommandName::Check:
        return checkContent(command, output);
    // Help asked for goes to standard output and counts as success, unlike the usage text after a
    // bad command line above.
    case CommandName::Help:
        break;
    }
    std::cout << studioUsage();
    return kExitDone;
}
