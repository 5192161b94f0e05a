#include "core/msg/login/LoginManager.h"

namespace tesvara {

LoginManager* LoginManager::getInstance()
{
    static LoginManager* manager = new LoginManager;
    return manager;
}

} // namespace tesvara
