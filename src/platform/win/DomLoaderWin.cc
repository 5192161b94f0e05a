#include "platform/win/DomLoaderWin.h"

#include "core/utils/PlatformServices.h"
#include "core/utils/ThreadQueue.h"
#include "core/utils/Utf8Text.h"
#include "platform/ie/CXmlDomDocument.h"
#include "platform/shim/msg/IdleWait.h"
#include "platform/shim/msg/Messages.h"
#include "platform/win/DomDocumentWin.h"
#include "platform/win/MarshalledDomDocumentWin.h"

#include <boost/bind/bind.hpp>

#include <malloc.h>

#include <memory>
#include <new>

namespace tesvara {

namespace {

// A failed parse of a body this large may have built hundreds of megabytes
// before it was refused (the parse budgets allow about a hundred bytes for
// each byte), and took far longer than the tens of milliseconds a trim of
// the heap holds up every thread's allocations; a smaller body's failed
// parse nearly always ends early (not well-formed), and the C library reuses
// what it let go of for what comes next.
const size_t kTrimAfterBodyBytes = size_t(4) << 20;

} // namespace

DomLoader* DomLoader::create(const std::wstring& url, bool parseAsHtml, const Callback& callback,
                             void* payload, const boost::shared_ptr<DomLoaderOwner>& owner)
{
    return new (std::nothrow) DomLoaderWin(url, parseAsHtml, callback, payload, owner);
}

DomLoaderWin::DomLoaderWin(const std::wstring& url, bool parseAsHtml, const Callback& callback,
                           void* payload, const boost::shared_ptr<DomLoaderOwner>& owner)
    : DomLoader(url, parseAsHtml, callback, payload, owner), releaseSignal_(ReleaseSignal::create())
{
}

DomLoaderWin::~DomLoaderWin()
{
    releaseSignal_.reset();
}

bool DomLoaderWin::start()
{
    if (phase_ != NotStarted)
        return false;
    // A request that cannot begin still ends with the posted stage-0 job.
    phase_ = Requesting;
    return DomLoader::start();
}

void DomLoaderWin::requestNotStarted()
{
    DomLoader::requestNotStarted();
    phase_ = Ended;
    deleteWhenDone();
}

void DomLoaderWin::stateChanged(HttpRequest* request)
{
    if (request != request_)
        return;
    if (request->state() == HttpRequest::HeadersReceived) {
        // A failed request ends as "not found" whatever the server said; its
        // own answer is the cause worth naming.
        answeredStatus_ = 0;
        request->statusCode(answeredStatus_);
        return;
    }
    if (request->state() != HttpRequest::Complete)
        return;
    int32_t status = 0;
    request->statusCode(status);
    if (status == 200 || status == 0) {
        std::unique_ptr<DomLoaderData_> record(new DomLoaderData_);
        record->loader = this;
        request->url(record->url);
        // Taken, not copied: the request is let go of below. The body's text
        // is made once the parse is over, not held beside it.
        record->body.swap(request->responseBody());
        request->responseHeader(L"Content-Type", record->contentType);
        record->parseAsHtml = parseAsHtml_;
        phase_ = Parsing;
        DomLoaderData_* handed = record.get();
        // The thread owns the record from its first instruction; nothing else
        // may hold the document it parses. The parse counts as outside work
        // until its result is posted, so waits for an idle process see it.
        shim::beginOutsideWork();
        if (startThread(boost::bind(&DomLoaderWin::parseThread, handed))) {
            record.release();
            stop();
        } else {
            shim::endOutsideWork();
            record.reset();
            phase_ = Ended;
            stop();
            setFailure(L"no thread could be started to read the document");
            deliver(DomLoaderStateFailed, std::wstring(), std::wstring(), boost::shared_ptr<DomDocument>());
        }
    } else {
        phase_ = Ended;
        const bool answered = answeredStatus_ != 0 && answeredStatus_ != 200;
        setFailure(HttpRequest::failureCause(answeredStatus_, request->failureReason()), answered ? answeredStatus_ : 0);
        deliver(DomLoaderStateFailed, std::wstring(), std::wstring(), boost::shared_ptr<DomDocument>());
        stop();
    }
    deleteWhenDone();
}

void DomLoaderWin::parseThread(DomLoaderData_* handed)
{
    boost::shared_ptr<DomLoaderData_> record(handed);
    DomLoaderWin* loader = static_cast<DomLoaderWin*>(record->loader);
    ThreadQueue* queue = ThreadQueue::getInstance();

    // A page's wide text, made below beside its tree, is counted in the
    // parse's memory: at most a character for each byte.
    record->document = record->parseAsHtml
        ? DomDocumentWin::parse(record->body, record->contentType, nullptr,
                                (record->body.size() + 1) * sizeof(wchar_t))
        : CXmlDomDocument::parse(record->body, record->contentType, &record->refusal);
    // The text goes with an HTML page (a second pass reads it) and with a
    // body that did not parse. An XML document is read through its tree
    // alone: its wide text, four times the body, would lie beside the tree
    // unread.
    // A refused parse of a large body may have built up to the memory
    // ceiling: what it let go goes back to the system before the text takes
    // more.
    if (!record->document && record->body.size() >= kTrimAfterBodyBytes)
        malloc_trim(0);
    if (!record->document || record->parseAsHtml)
        record->text = fromUtf8(record->body.data(), record->body.size());
    record->body = std::vector<char>();
    if (record->document) {
        MarshalledDomDocumentWin* marshalled = record->parseAsHtml
            ? dynamic_cast<MarshalledDomDocumentWin*>(record->document.get())
            : nullptr;
        if (marshalled)
            marshalled->setReleaseSignal(loader->releaseSignal_);
        loader->deliverLent(DomLoaderStateParsed, record->text, record->url, record->document);
        if (marshalled)
            marshalled->marshal();
        const bool html = record->parseAsHtml;
        queue->post(boost::bind(&DomLoaderWin::parseFinished, loader, record));
        shim::endOutsideWork();
        // The document now belongs to the program's thread.
        record.reset();
        if (html)
            loader->pumpUntilDocumentReleased();
    } else {
        queue->post(boost::bind(&DomLoaderWin::parseFailed, loader, record));
        shim::endOutsideWork();
        record.reset();
    }
    // Last: the loader may be deleted as soon as this job has run.
    queue->post(boost::bind(&DomLoaderWin::parseThreadEnded, loader));
}

void DomLoaderWin::pumpUntilDocumentReleased()
{
    // The loader's own release does not end the wait: the thread stays the
    // document's home for as long as the document lives, and the last holder
    // to let it go (the stage-2 job at the latest) sets the signal.
    shim::HANDLE signal = releaseSignal_ ? releaseSignal_->handle() : nullptr;
    bool released = false;
    while (!released) {
        const shim::DWORD woken = signal
            ? shim::MsgWaitForMultipleObjectsEx(1, &signal, shim::INFINITE, shim::QS_ALLINPUT,
                                                shim::MWMO_INPUTAVAILABLE)
            : shim::WAIT_FAILED;
        released = woken == shim::WAIT_OBJECT_0 || woken == shim::WAIT_FAILED;
        shim::MSG message;
        while (shim::PeekMessageW(&message, nullptr, 0, 0, shim::PM_REMOVE)) {
            shim::TranslateMessage(&message);
            shim::DispatchMessageW(&message);
        }
    }
}

void DomLoaderWin::parseFinished(const boost::shared_ptr<DomLoaderData_>& record)
{
    if (record->parseAsHtml)
        if (MarshalledDomDocumentWin* marshalled = dynamic_cast<MarshalledDomDocumentWin*>(record->document.get()))
            marshalled->takeOver();
    deliverLent(DomLoaderStateReady, record->text, record->url, record->document);
    // Unless the callback kept it, the document goes here, which ends the
    // parse thread's wait.
    record->document.reset();
    record->text.clear();
}

void DomLoaderWin::parseFailed(const boost::shared_ptr<DomLoaderData_>& record)
{
    const bool empty = record->text.empty();
    setFailure(empty ? L"the document is empty" : L"the document could not be read as " +
                                                     std::wstring(parseAsHtml_ ? L"HTML" : L"XML"),
               0, empty ? std::wstring() : record->refusal);
    deliverLent(DomLoaderStateFailed, record->text, record->url, boost::shared_ptr<DomDocument>());
}

void DomLoaderWin::parseThreadEnded()
{
    phase_ = Ended;
    deleteWhenDone();
}

void DomLoaderWin::release()
{
    cancelled_.store(true);
    // What a transfer still under way would bring reaches nobody now: it
    // ends here rather than when its server answers or gives up.
    if (phase_ == Requesting && request_) {
        phase_ = Ended;
        stop();
    }
    deleteWhenDone();
}

void DomLoaderWin::deleteWhenDone()
{
    if (deletionPosted_ || !cancelled_.load() || phase_ == Requesting || phase_ == Parsing)
        return;
    deletionPosted_ = true;
    ThreadQueue::getInstance()->post(boost::bind(&DomLoaderWin::deleteLoader, this));
}

void DomLoaderWin::deleteLoader(DomLoaderWin* loader)
{
    delete loader;
}

} // namespace tesvara
