#pragma once

namespace tesvara {

// Fills the registry of named GPU effects, once, from the start-up job. In
// its least form there are no effects yet: every effect a window asks for is
// missing, and drawing takes the path for a missing effect.
void registerEffects();

} // namespace tesvara
