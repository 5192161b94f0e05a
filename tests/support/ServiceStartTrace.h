#pragma once

// What the service start reported, in order, for the start tests:
//
//   tesvara::test::ServiceStartTrace trace;   // observes the start from now on
//   ... start ...
//   EXPECT_EQ(trace.services(), tesvara::test::ServiceStartTrace::fixedOrder());

#include "core/utils/ThreadQueue.h"
#include "ui/viewer/ServiceStart.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace tesvara::test {

class ServiceStartTrace {
public:
    // `onService` runs on the program's thread after each entry is recorded.
    explicit ServiceStartTrace(const std::function<void(const std::string&)>& onService = {})
        : onService_(onService)
    {
        setServiceStartObserver([this](const char* service) { record(service); });
    }
    ~ServiceStartTrace() { setServiceStartObserver(ServiceStartObserver()); }
    ServiceStartTrace(const ServiceStartTrace&) = delete;
    ServiceStartTrace& operator=(const ServiceStartTrace&) = delete;

    std::vector<std::string> services()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return services_;
    }
    size_t size()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return services_.size();
    }
    // Services that were started on another thread than the program's.
    int offQueueThread()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return offQueueThread_;
    }

    static std::vector<std::string> fixedOrder()
    {
        return {"config",       "bitmapLoader",  "effects",            "storage",
                "platform",     "welcomeUpdater", "statsUpdater",      "configUpdater",
                "statsStreamUpdater", "searchProviders"};
    }

private:
    void record(const char* service)
    {
        const bool onQueueThread = ThreadQueue::getInstance()->isQueueThread();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            services_.push_back(service);
            if (!onQueueThread)
                ++offQueueThread_;
        }
        if (onService_)
            onService_(service);
    }

    std::function<void(const std::string&)> onService_;
    std::mutex mutex_;
    std::vector<std::string> services_;
    int offQueueThread_ = 0;
};

} // namespace tesvara::test
