#pragma once

#include "generator/album/album_settings.h"
#include "generator/run/run_machinery.h"

#include <optional>
#include <string>
#include <vector>

namespace headless {

// The command line of a run without a window, as typed.
struct HeadlessOptions {
    bool help = false;
    bool version = false;
    std::string photos;
    std::string web;
    std::string title;
    generator::PageFormat format = generator::PageFormat::frames;
    std::string perFrame = "16";
    bool oneFrame = false;
    generator::BackgroundMode background = generator::BackgroundMode::image;
    std::string colour = generator::kStartBackgroundColour;
    bool backgroundChosen = false; // --background or --colour given
    generator::SoundChoice sound = generator::SoundChoice::none;
    bool indexLink = false;
    bool noAuthorLinks = false;
    bool lowerName = false;
    bool lowerExtension = false;
    std::optional<std::string> originalUrl;
    std::optional<std::string> highResUrl;
    std::optional<generator::PhotoOrder> order; // none: the format's own
    generator::Downloads downloads = generator::Downloads::largestCopy;
    std::string address; // the album's web address; empty: unknown
    generator::Pacing pace = generator::Pacing::jobs;
    int jobs = 0; // 0: one per processor
    bool force = false;
    bool flat = false;    // modern: the photo folder alone, not its tree
    bool verbose = false; // name each file left out
};

struct ParsedOptions {
    HeadlessOptions options;
    std::string error; // one line naming the option; empty when the line is good
};

// GNU style: "--name value" or "--name=value", a name may be shortened while it stays
// unambiguous. --photos and --web are required unless --help or --version is given.
ParsedOptions parseHeadlessOptions(const std::vector<std::string>& arguments);

// The settings a run starts from: the window's start-up defaults changed by the options.
// The photo list and the program's folder are the caller's.
generator::AlbumSettings settingsFromOptions(const HeadlessOptions& options);

std::string headlessHelpText();

} // namespace headless
