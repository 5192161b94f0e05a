// The exports other programs call to open the viewer on a feed and to set
// the render-mode preference. Both belong to the program's thread, so a call
// from a browser thread posts its work there.

#include "platform/ie/ComServer.h"

#include "core/utils/Storage.h"
#include "core/utils/TextUtils.h"
#include "core/utils/ThreadQueue.h"
#include "platform/ie/PluginIE.h"

#include <boost/bind/bind.hpp>
#include <boost/make_shared.hpp>

#include <future>

using namespace tesvara;

namespace {

std::string textOrEmpty(const char* text)
{
    return text ? std::string(text) : std::string();
}

bool storeEffectsMode(const std::wstring& mode)
{
    return Storage::getInstance()->setValue(L"Prefs", L"LocalConfig", L"EffectsMode", mode);
}

void storeEffectsModeFor(const boost::shared_ptr<std::promise<bool>>& result, const std::wstring& mode)
{
    bool stored = false;
    try {
        stored = storeEffectsMode(mode);
    } catch (...) {
        // The waiting caller gets a failure rather than no answer.
    }
    result->set_value(stored);
}

} // namespace

void HalvoranLaunchFromFeed(const char* feedUrl, const char* itemKey, const char* itemValue)
{
    PluginIE* plugin = PluginIE::instance();
    if (!plugin)
        return;
    ThreadQueue::getInstance()->post(boost::bind(&Plugin::launchFromFeed, plugin,
                                                 fromUtf8(textOrEmpty(feedUrl)),
                                                 fromUtf8(textOrEmpty(itemKey)),
                                                 fromUtf8(textOrEmpty(itemValue))));
}

bool HalvoranSetEffectsMode(const char* mode)
{
    std::wstring wide;
    if (!mode)
        return false;
    utf8ToWide(mode, wide);
    // The preference store opens with the services.
    if (!PluginIE::instance())
        return false;
    ThreadQueue* queue = ThreadQueue::getInstance();
    if (queue->isQueueThread())
        return storeEffectsMode(wide);
    const auto result = boost::make_shared<std::promise<bool>>();
    std::future<bool> answer = result->get_future();
    queue->post(boost::bind(&storeEffectsModeFor, result, wide));
    return answer.get();
}
