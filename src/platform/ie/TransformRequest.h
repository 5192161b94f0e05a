#pragma once

// The request that carries an element's corner points from the program's
// thread to its tab's thread, which alone can move them from the element's
// frame into the top page's coordinates. It travels by address in lParam of
// kTransformPointsMessage, sent synchronously to the tab's worker window.

#include "platform/shim/com/InterfaceStream.h"
#include "platform/shim/msg/Messages.h"

#include <cstdint>

namespace tesvara {

constexpr shim::UINT kTransformPointsMessage = 0x8001;

struct TransformRequest {
    shim::POINT* points;
    int32_t count;
    // The page document (IHTMLDocument2) and the element (IHTMLElement),
    // each marshalled into a stream; serve() consumes both.
    shim::IStream* documentStream;
    shim::IStream* elementStream;

    // On the tab's thread: takes the document and the element out of their
    // streams and moves every point in place from the element's frame to the
    // top page. The result of the last step; the points are left as they
    // were on any failure before the transformation.
    shim::HRESULT serve();
};

} // namespace tesvara
