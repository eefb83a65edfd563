#pragma once
// The system sound library's own error printer.

namespace eng {

/// Sends the messages the system sound library (ALSA on Linux) prints to stderr by itself to the log
/// file instead: a machine with no sound card otherwise gets several lines on the terminal each
/// time audio starts. Call before audio starts; harmless where there is no such library.
void RouteSoundLibraryErrorsToLog();

} // namespace eng
