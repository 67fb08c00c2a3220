#pragma once

namespace generator {

// SIGINT, SIGTERM and SIGHUP ask the run to stop instead of ending the program at once:
// the run ends its resizer jobs and waits for them, so none is left behind as an orphan,
// and the program then ends as the signal would have ended it (endByStopSignal).
void catchStopSignals();

// The signal that came, or 0.
int stopSignal();

// Readable once a stop signal came (-1 before catchStopSignals): a sleep on it wakes.
int stopSignalDescriptor();
// Empties it again, so a sleep that follows does not wake at once.
void drainStopSignalDescriptor();

// When a stop signal came: restores its default action and raises it again.
void endByStopSignal();

} // namespace generator
