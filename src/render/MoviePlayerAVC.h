#pragma once

#include "render/MoviePlayer.h"

#include <string>

namespace tesvara {

// The player over the video libraries, in its least form: there is none yet,
// so `create` answers no player and callers go without video.
class MoviePlayerAVC {
public:
    static MoviePlayer* create(const std::wstring& url);
};

} // namespace tesvara
