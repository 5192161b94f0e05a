#include "render/Effect.h"

namespace tesvara {

void registerEffects() {}

} // namespace tesvara
