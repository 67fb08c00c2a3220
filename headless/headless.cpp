#include "headless/headless.h"

#include "common/program_names.h"
#include "generator/album/album_format.h"
#include "generator/album/album_tree.h"
#include "generator/album/clip_facts.h"
#include "generator/album/generation_error.h"
#include "generator/album/photo_list.h"
#include "generator/jobs/stop_signals.h"
#include "generator/run/program_folder.h"
#include "generator/run/run_machinery.h"
#include "headless/console_host.h"
#include "headless/headless_options.h"

#include <csignal>
#include <cstdio>
#include <vector>

#include <unistd.h>

#ifndef VARNOOK_VERSION
#define VARNOOK_VERSION "0"
#endif

namespace headless {

int headlessMain(int argc, char** argv)
{
    // A file-size limit then fails the write (EFBIG), which the run reports naming the file,
    // instead of killing the program in the middle of one; a closed pipe on the console
    // (varnook ... | head) must not end the run either.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    const ParsedOptions parsed = parseHeadlessOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) {
        printError(parsed.error);
        return 2;
    }
    const HeadlessOptions& options = parsed.options;
    if (options.help) {
        std::fputs(headlessHelpText().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("%s %s\n", common::kAlbumProgram, VARNOOK_VERSION);
        return 0;
    }

    generator::AlbumSettings settings = settingsFromOptions(options);
    const generator::AlbumFormat& format = generator::albumFormat(settings.pageFormat);
    const generator::AlbumFormat& modern = generator::albumFormat(generator::PageFormat::modern);
    std::string leftOut;
    std::string notEntered;
    try {
        // A tree is walked by the run itself; a flat album is the folder's list.
        if (!settings.albumTree) {
            settings.photoFiles = generator::listAlbumPhotos(settings.photoFolder, format.takes);
            if (&format != &modern)
                leftOut =
                    generator::leftOutOfClassicText(generator::listAlbumPhotos(settings.photoFolder, modern.takes));
            notEntered = generator::subFoldersNotEntered(settings.photoFolder, settings.webFolder);
        }
    } catch (const generator::GenerationError& error) {
        printError(error.what());
        return 2;
    }
    if (!settings.albumTree && &format == &modern && !generator::clipToolsPresent())
        leftOut = generator::withoutClips(settings.photoFiles);
    if (!settings.albumTree && settings.photoFiles.empty()) {
        printError((&format == &modern ? "aucune photo ni vidéo dans « " + options.photos + " »"
                                       : "aucune photo JPEG (*.jpg) dans « " + options.photos + " »")
                   + (notEntered.empty() ? std::string() : " ; " + notEntered));
        return 2;
    }
    for (const std::string& line : {leftOut, notEntered}) {
        if (!line.empty())
            std::printf("%s\n", line.c_str());
    }
    settings.programFolder = generator::programFolder();
    const generator::PageFragments fragments = generator::buildPageFragments();

    generator::catchStopSignals();
    ConsoleHost host(options.title, stdout, ::isatty(STDOUT_FILENO) == 1);
    host.nameLeftOut(options.verbose);
    generator::RunSetup setup;
    setup.pacing = options.pace;
    setup.maxJobs = options.jobs;
    setup.remakeAll = options.force;
    generator::makeAlbum(settings, host, fragments, setup);
    // Every job has ended: a stop signal now ends us as it would have at once.
    std::fflush(stdout);
    generator::endByStopSignal();
    return host.exitStatus();
}

} // namespace headless
