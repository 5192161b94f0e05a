#include "stats/StatsStream.h"

namespace tesvara {

StatsStream* StatsStream::instance()
{
    static StatsStream* stream = new StatsStream;
    return stream;
}

void StatsStream::logStartWall(const std::wstring& feedUri)
{
    events_.push_back(L"startWall " + feedUri);
}

void StatsStream::logEndWall()
{
    events_.push_back(L"endWall");
}

void StatsStream::logSelect(const std::wstring& id, const std::wstring& mode)
{
    events_.push_back(L"select " + id + L" " + mode);
}

void StatsStream::logDeselect(const std::wstring& id)
{
    events_.push_back(L"deselect " + id);
}

void StatsStream::logFollowLink(const std::wstring& id)
{
    events_.push_back(L"followLink " + id);
}

void StatsStream::logFullScreen(const std::wstring& id)
{
    events_.push_back(L"fullScreen " + id);
}

void StatsStream::logReturnToWall(const std::wstring& id)
{
    events_.push_back(L"returnToWall " + id);
}

void StatsStream::logShow(const std::wstring& id, int row, int column, const std::wstring&,
                          const std::wstring&, bool)
{
    events_.push_back(L"show " + id + L" " + std::to_wstring(row) + L" " + std::to_wstring(column));
}

void StatsStream::logHide(const std::wstring& id)
{
    events_.push_back(L"hide " + id);
}

void StatsStream::logMouseIn(const std::wstring& id)
{
    events_.push_back(L"mouseIn " + id);
}

void StatsStream::logMouseOut(const std::wstring& id)
{
    events_.push_back(L"mouseOut " + id);
}

} // namespace tesvara
