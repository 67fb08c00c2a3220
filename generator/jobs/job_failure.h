#pragma once

#include "generator/jobs/process_launcher.h"

#include <string>

namespace generator {

// What brunsk said of its failure, from the start of its error output that the launcher
// kept: its lines "brunsk: <reason>", each reason once, in order, joined by " ; ". Empty
// when it said nothing (an older brunsk, or one ended early).
std::string resizerReasons(const std::string& errorText);

// Why a job failed, in French: brunsk's own reason when it gave one, else what the run saw
// (too long, a signal, an exit status).
std::string jobFailure(const SpawnLauncher::Job& job);

} // namespace generator
