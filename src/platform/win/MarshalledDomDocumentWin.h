#pragma once

// The forms of a parsed page and of one of its nodes that can be handed from
// the thread that parsed them to the program's thread. The tree itself is
// plain data that either thread can read, but only one at a time: the parsing
// thread marshals the wrapper, which then holds nothing, so that every
// operation answers empty until the receiving thread takes it over.
//
//   parse thread:    use it, then marshal()
//   program thread:  takeOver(), use it, destroy it
//
// Destroying a wrapper sets the release signal it was given, which tells the
// loader that parsed it that the page is no longer needed.

#include "platform/shim/base/WinTypes.h"
#include "platform/win/DomDocumentWin.h"
#include "platform/win/DomNodeWin.h"
#include "platform/win/ReleaseSignal.h"

namespace tesvara {

class MarshalledDomDocumentWin : public DomDocumentWin {
public:
    explicit MarshalledDomDocumentWin(const boost::shared_ptr<shim::HtmlDocument>& document);
    // Sets the release signal, when there is one.
    ~MarshalledDomDocumentWin() override;

    void setReleaseSignal(const boost::shared_ptr<ReleaseSignal>& signal) { releaseSignal_ = signal; }

    // Puts the document aside for the receiving thread; the wrapper holds no
    // document afterwards. E_FAIL when it held none.
    shim::HRESULT marshal();
    // Takes the document put aside by marshal; E_INVALIDARG when there is
    // none (the wrapper then stays without a document).
    shim::HRESULT takeOver();

private:
    boost::shared_ptr<shim::HtmlDocument> stream_;
    boost::shared_ptr<ReleaseSignal> releaseSignal_;
};

class MarshalledDomNodeWin : public DomNodeWin {
public:
    explicit MarshalledDomNodeWin(const shim::HtmlNode& node);
    ~MarshalledDomNodeWin() override;

    void setReleaseSignal(const boost::shared_ptr<ReleaseSignal>& signal) { releaseSignal_ = signal; }

    shim::HRESULT marshal();
    shim::HRESULT takeOver();

private:
    shim::HtmlNode stream_;
    boost::shared_ptr<ReleaseSignal> releaseSignal_;
};

} // namespace tesvara
