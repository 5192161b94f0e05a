#include "ui/widgets/StatusPanel.h"

namespace tesvara {

StatusPanel::StatusPanel()
{
    flags |= hidden;
}

void StatusPanel::show(Message message)
{
    message_ = message;
    flags &= ~hidden;
}

void StatusPanel::showLoading()
{
    show(Loading);
}

void StatusPanel::showSearching(const std::wstring&, const std::wstring&)
{
    show(Searching);
}

void StatusPanel::showNoResults()
{
    show(NoResults);
}

void StatusPanel::showLoadFailed(const std::wstring&)
{
    show(LoadFailed);
}

void StatusPanel::hide()
{
    message_ = None;
    flags |= hidden;
}

} // namespace tesvara
