#pragma once

#include "feeds/DomLoader.h"
#include "platform/win/ReleaseSignal.h"

namespace tesvara {

// The platform's DomLoader: a GET through HttpRequest on the program's
// thread, the parse on a thread of its own (stage 1 is delivered there), and
// stage 2 on the program's thread. For HTML the parse thread stays, pumping
// its messages as the document's home, until the document has been released;
// XML documents do not keep it.
//
// The loader deletes itself on the program's thread once its owner has
// released it and its work has ended: at once when it never started, after
// its stage-0 delivery for a failed request, or after its parse thread has
// ended. Each loader has its own release signal, so releasing one document
// wakes only the parse thread of the loader that parsed it.
class DomLoaderWin : public DomLoader {
public:
    DomLoaderWin(const std::wstring& url, bool parseAsHtml, const Callback& callback, void* payload,
                 const boost::shared_ptr<DomLoaderOwner>& owner);
    ~DomLoaderWin() override;

    void stateChanged(HttpRequest* request) override;
    bool start() override;
    void release() override;

protected:
    void requestNotStarted() override;

private:
    // Where the loader's work stands; read and written on the program's
    // thread only.
    enum Phase {
        NotStarted,
        Requesting,
        Parsing,
        Ended,
    };

    static void parseThread(DomLoaderData_* record);
    void pumpUntilDocumentReleased();
    void parseFinished(const boost::shared_ptr<DomLoaderData_>& record);
    // A body that did not parse (or was empty), on the program's thread.
    void parseFailed(const boost::shared_ptr<DomLoaderData_>& record);
    void parseThreadEnded();
    void deleteWhenDone();
    static void deleteLoader(DomLoaderWin* loader);

    // Set when the parsed HTML document is destroyed; ends the parse
    // thread's pumping.
    boost::shared_ptr<ReleaseSignal> releaseSignal_;
    Phase phase_ = NotStarted;
    // The status the server answered with, before the request ended.
    int32_t answeredStatus_ = 0;
    bool deletionPosted_ = false;
};

} // namespace tesvara
