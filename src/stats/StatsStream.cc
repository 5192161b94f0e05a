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

} // namespace tesvara
