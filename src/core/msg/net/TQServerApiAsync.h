#pragma once

#include "core/utils/AsyncWorkerT.h"

#include <boost/shared_ptr.hpp>

namespace tesvara {

class TQServerRequest;

// The server worker: finishes the replies of List requests (parsing,
// unmarshalling, storing) off the program's thread.
class TQServerApiAsync : public AsyncWorkerT<boost::shared_ptr<TQServerRequest>, TQServerApiAsync>,
                         public Singleton<TQServerApiAsync> {
public:
    ~TQServerApiAsync() override { stop(); }

protected:
    void asyncCallback(const boost::shared_ptr<TQServerRequest>& request) override;

private:
    friend class Singleton<TQServerApiAsync>;
    TQServerApiAsync() {}
};

} // namespace tesvara
