#pragma once

namespace tesvara {

// The process-wide set-up of the video libraries, once at the service start
// on the program's thread: nothing of the libraries' own logging reaches the
// output. The libraries register their codecs and formats themselves.
void initAvLibraries();

} // namespace tesvara
