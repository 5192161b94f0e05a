#pragma once

namespace tesvara {

// The one-time start of the platform services on the program's thread: the
// render-mode probe. Later calls do nothing.
void initProcessServices();

} // namespace tesvara
