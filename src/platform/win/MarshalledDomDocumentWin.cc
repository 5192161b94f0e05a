/*
 * Hands a parsed document or node between threads by moving it from the base class's field into
 * stream_ and back. While it sits in stream_ the inherited operations have nothing to work on.
 * There is no lock here, so the caller must see to it that marshal() has finished before
 * takeOver() starts.
 */
#include "platform/win/MarshalledDomDocumentWin.h"

namespace tesvara {

MarshalledDomDocumentWin::MarshalledDomDocumentWin(const boost::shared_ptr<shim::HtmlDocument>& document)
    : DomDocumentWin(document)
{
}

MarshalledDomDocumentWin::~MarshalledDomDocumentWin()
{
    if (releaseSignal_)
        releaseSignal_->set();
}

shim::HRESULT MarshalledDomDocumentWin::marshal()
{
    // A second marshal() before takeOver() fails here and leaves the document already put aside
    // untouched.
    if (!document_)
        return shim::E_FAIL;
    stream_ = document_;
    document_.reset();
    return shim::S_OK;
}

shim::HRESULT MarshalledDomDocumentWin::takeOver()
{
    if (!stream_)
        return shim::E_INVALIDARG;
    document_ = stream_;
    stream_.reset();
    return shim::S_OK;
}

MarshalledDomNodeWin::MarshalledDomNodeWin(const shim::HtmlNode& node) : DomNodeWin(node) {}

MarshalledDomNodeWin::~MarshalledDomNodeWin()
{
    if (releaseSignal_)
        releaseSignal_->set();
}

shim::HRESULT MarshalledDomNodeWin::marshal()
{
    if (node_.isNull())
        return shim::E_FAIL;
    stream_ = node_;
    node_ = shim::HtmlNode();
    return shim::S_OK;
}

shim::HRESULT MarshalledDomNodeWin::takeOver()
{
    if (stream_.isNull())
        return shim::E_INVALIDARG;
    node_ = stream_;
    // Emptying stream_ makes a repeated takeOver() fail and leave node_ as it is.
    stream_ = shim::HtmlNode();
    return shim::S_OK;
}

} // namespace tesvara
