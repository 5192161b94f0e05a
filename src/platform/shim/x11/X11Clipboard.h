#pragma once

// The CLIPBOARD selection, owned by a hidden window that lives as long as the
// process (the viewer's own windows come and go). Text travels as UTF-8
// (UTF8_STRING, with STRING as Latin-1 for old clients); large texts go in
// increments (INCR) both ways. Used under the display's lock only.

#include <X11/Xlib.h>

#include <chrono>
#include <string>
#include <vector>

namespace tesvara::shim {

class X11Clipboard {
public:
    X11Clipboard(Display* display, Window root);
    ~X11Clipboard();
    X11Clipboard(const X11Clipboard&) = delete;
    X11Clipboard& operator=(const X11Clipboard&) = delete;

    Window window() const { return window_; }

    // --- Owner side --------------------------------------------------------------
    // Owns the selection with this UTF-8 text, or with none (answering every
    // request with a refusal), which empties the clipboard for everyone.
    bool take(const std::string* utf8, Time time);
    bool owned() const { return owned_; }
    bool hasOwnText() const { return owned_ && hasText_; }
    const std::string& ownText() const { return text_; }
    // Another client owns the selection.
    bool otherOwnerExists();

    // --- Requester side ----------------------------------------------------------
    enum class Reply { waiting, received, refused };
    // Asks the owner for UTF8_STRING (utf8) or STRING (Latin-1).
    void request(bool utf8, Time time);
    Reply reply() const { return reply_; }
    const std::string& replyBytes() const { return replyBytes_; }
    void abandonRequest();

    // Handles the selection and property events of the protocol; false for
    // events that are not the clipboard's.
    bool handle(const XEvent& event);

    // Larger texts are sent in increments of this size.
    static constexpr size_t kChunkBytes = 64 * 1024;
    // Largest text accepted from another client.
    static constexpr size_t kMaxTextBytes = 64 * 1024 * 1024;

private:
    struct Transfer {
        Window requestor;
        Atom property;
        Atom type;
        std::string data;
        size_t offset;
        bool lastSent;
        std::chrono::steady_clock::time_point started;
    };

    void answer(const XSelectionRequestEvent& request);
    // Puts the data on the requestor's property, in increments when large.
    void send(Window requestor, Atom property, Atom type, const std::string& data);
    void continueTransfer(Window requestor, Atom property);
    // Reads and deletes a property; false when missing or over the size limit.
    bool readProperty(Atom property, Atom* type, std::string& bytes);
    void dropStaleTransfers();

    Display* display_;
    Window window_;
    Atom clipboard_, targets_, utf8String_, textAtom_, textPlainUtf8_, incr_, timestamp_, property_;

    bool owned_ = false;
    bool hasText_ = false;
    std::string text_;
    Time ownedSince_ = CurrentTime;

    Reply reply_ = Reply::refused;
    bool receivingIncrements_ = false;
    bool asking_ = false;
    std::string replyBytes_;

    std::vector<Transfer> transfers_;
};

} // namespace tesvara::shim
