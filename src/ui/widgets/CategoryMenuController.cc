#include "ui/widgets/CategoryMenuController.h"

namespace tesvara {

void CategoryMenuController::loadMenu(const std::wstring& url, const Completion& completion)
{
    url_ = url;
    completion_ = url.empty() ? Completion() : completion;
}

} // namespace tesvara
