#include "render/MoviePlayerAVC.h"

namespace tesvara {

MoviePlayer* MoviePlayerAVC::create(const std::wstring&)
{
    return nullptr;
}

} // namespace tesvara
