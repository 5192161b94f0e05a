#pragma once

#include "core/utils/AsyncWorkerT.h"

namespace tesvara {

// The retrieval worker: loads the local object cache into the managers off
// the program's thread, then has the poller ask for changes. The item is
// always true and means nothing.
class DsObjectRetrieveAsync : public AsyncWorkerT<bool, DsObjectRetrieveAsync>,
                              public Singleton<DsObjectRetrieveAsync> {
public:
    ~DsObjectRetrieveAsync() override { stop(); }

protected:
    void asyncCallback(const bool& flag) override;

private:
    friend class Singleton<DsObjectRetrieveAsync>;
    DsObjectRetrieveAsync() {}
};

} // namespace tesvara
