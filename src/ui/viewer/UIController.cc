#include "ui/viewer/UIController.h"

namespace tesvara {

UIController* UIController::instance()
{
    static UIController* controller = new UIController;
    return controller;
}

void UIController::close()
{
    ++closeCount_;
}

} // namespace tesvara
