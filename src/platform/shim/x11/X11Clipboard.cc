/*
 * Speaks both sides of the X selection protocol for the clipboard through one unmapped window. As
 * owner, take() stores the text, and handle() answers each SelectionRequest from it, queueing a
 * Transfer when the text is too large for one property. As requester, request() starts a
 * conversion, and handle() gathers the answer into replyBytes_ while the caller polls reply().
 * Neither side blocks waiting for the other client, so progress depends on the display's events
 * being passed to handle().
 */
#include "platform/shim/x11/X11Clipboard.h"

#include "platform/shim/base/Utf8.h"

#include <X11/Xatom.h>

#include <algorithm>

namespace tesvara::shim {

namespace {

// Transfers whose requestor stops reading are given up after this long.
const std::chrono::seconds kTransferLifetime(30);

// STRING is Latin-1: other characters become '?'.
std::string latin1Of(const std::string& utf8)
{
    // U+00E9 becomes the single byte 0xE9, while U+20AC is above 0xFF and becomes '?'.
    std::string out;
    for (wchar_t c : wideFromUtf8(utf8.data(), utf8.size()))
        out += static_cast<char>(static_cast<uint32_t>(c) <= 0xFF ? c : L'?');
    return out;
}

} // namespace

// The window is never mapped; it exists to own the selection and to hold the property that answers
// arrive in.
X11Clipboard::X11Clipboard(Display* display, Window root) : display_(display)
{
    XSetWindowAttributes attributes{};
    // Without this mask the server would not report new pieces on the window's property, and an
    // incoming INCR transfer would stall after its first step.
    attributes.event_mask = PropertyChangeMask;
    attributes.override_redirect = True;
    window_ = XCreateWindow(display_, root, -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent,
                            CWEventMask | CWOverrideRedirect, &attributes);
    clipboard_ = XInternAtom(display_, "CLIPBOARD", False);
    targets_ = XInternAtom(display_, "TARGETS", False);
    utf8String_ = XInternAtom(display_, "UTF8_STRING", False);
    textAtom_ = XInternAtom(display_, "TEXT", False);
    textPlainUtf8_ = XInternAtom(display_, "text/plain;charset=utf-8", False);
    incr_ = XInternAtom(display_, "INCR", False);
    timestamp_ = XInternAtom(display_, "TIMESTAMP", False);
    property_ = XInternAtom(display_, "TESVARA_SELECTION", False);
}

X11Clipboard::~X11Clipboard()
{
    // The display must still be open here, which is why X11Display resets the clipboard before it
    // closes the connection.
    XDestroyWindow(display_, window_);
}

bool X11Clipboard::take(const std::string* utf8, Time time)
{
    // The server ignores this request without an error if the time is older than the last
    // ownership change, so the next line asks who the owner really is.
    XSetSelectionOwner(display_, clipboard_, window_, time);
    owned_ = XGetSelectionOwner(display_, clipboard_) == window_;
    // A null text still takes ownership but leaves hasText_ false, which makes answer() refuse
    // every request.
    hasText_ = owned_ && utf8;
    text_ = hasText_ ? *utf8 : std::string();
    ownedSince_ = time;
    return owned_;
}

bool X11Clipboard::otherOwnerExists()
{
    Window owner = XGetSelectionOwner(display_, clipboard_);
    return owner != None && owner != window_;
}

// There is one property and one set of reply fields, so only one request can be under way; a new
// one discards what the previous one gathered.
void X11Clipboard::request(bool utf8, Time time)
{
    // Removes any leftover value, so that an old answer cannot be read as the new one.
    XDeleteProperty(display_, window_, property_);
    XConvertSelection(display_, clipboard_, utf8 ? utf8String_ : XA_STRING, property_, window_, time);
    XFlush(display_);
    asking_ = true;
    receivingIncrements_ = false;
    reply_ = Reply::waiting;
    replyBytes_.clear();
}

void X11Clipboard::abandonRequest()
{
    // With asking_ false, handle() swallows an answer that comes late instead of storing it.
    asking_ = false;
    receivingIncrements_ = false;
    // A reply that has already been received stays valid; only a waiting one turns into a refusal.
    if (reply_ == Reply::waiting)
        reply_ = Reply::refused;
}

// The type is returned rather than demanded, so the caller can recognise INCR.
bool X11Clipboard::readProperty(Atom property, Atom* type, std::string& bytes)
{
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // First only the size, so that nothing over the limit is fetched.
    if (XGetWindowProperty(display_, window_, property, 0, 0, False, AnyPropertyType, type, &format, &count,
                           &after, &data) != Success)
        return false;
    if (data)
        XFree(data);
    // A type of None means that the window has no such property.
    if (*type == None)
        return false;
    if (after > kMaxTextBytes) {
        XDeleteProperty(display_, window_, property);
        return false;
    }
    data = nullptr;
    // Lengths count 4-byte units, rounded up: 5 bytes need (5 + 3) / 4 = 2 units. Deleting on read
    // matters beyond tidiness, since in an INCR transfer it asks the owner for the next piece.
    if (XGetWindowProperty(display_, window_, property, 0, static_cast<long>((after + 3) / 4), True,
                           AnyPropertyType, type, &format, &count, &after, &data) != Success)
        return false;
    // Xlib hands 16- and 32-bit items over as shorts and longs.
    size_t unit = format == 8 ? 1 : format == 16 ? sizeof(short) : sizeof(long);
    // An empty property gives an empty string and still succeeds; handle() takes that as the end
    // of an INCR transfer.
    bytes.assign(reinterpret_cast<const char*>(data), data ? count * unit : 0);
    if (data)
        XFree(data);
    return true;
}

void X11Clipboard::send(Window requestor, Atom property, Atom type, const std::string& data)
{
    // A text of exactly kChunkBytes still goes out whole.
    if (data.size() <= kChunkBytes) {
        XChangeProperty(display_, requestor, property, type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
        return;
    }
    // Increments: the requestor deletes the property to ask for each next one.
    XSelectInput(display_, requestor, PropertyChangeMask);
    // Format 32 data is passed to Xlib as an array of long, whatever the width of long.
    long size = static_cast<long>(data.size());
    XChangeProperty(display_, requestor, property, incr_, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&size), 1);
    // The transfer keeps its own copy of the data, so it can finish after text_ is replaced or
    // cleared. No piece is sent yet; the first follows when the requestor deletes the INCR
    // property.
    transfers_.push_back(Transfer{requestor, property, type, data, 0, false, std::chrono::steady_clock::now()});
}

// Each deletion by the requestor moves the transfer one step. For 150000 bytes the pieces are
// 65536, 65536 and 18928, the fourth deletion brings the empty piece, and the fifth removes the
// entry.
void X11Clipboard::continueTransfer(Window requestor, Atom property)
{
    for (auto it = transfers_.begin(); it != transfers_.end(); ++it) {
        if (it->requestor != requestor || it->property != property)
            continue;
        if (it->offset < it->data.size()) {
            size_t n = std::min(kChunkBytes, it->data.size() - it->offset);
            XChangeProperty(display_, requestor, property, it->type, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(it->data.data() + it->offset),
                            static_cast<int>(n));
            it->offset += n;
        } else if (!it->lastSent) {
            // An empty piece ends the transfer.
            XChangeProperty(display_, requestor, property, it->type, 8, PropModeReplace, nullptr, 0);
            it->lastSent = true;
        } else {
            XSelectInput(display_, requestor, NoEventMask);
            transfers_.erase(it);
        }
        // The erase above invalidates the iterator, so the loop must not go on.
        return;
    }
}

void X11Clipboard::dropStaleTransfers()
{
    auto now = std::chrono::steady_clock::now();
    for (auto it = transfers_.begin(); it != transfers_.end();) {
        // Age counts from the start of the transfer and is not renewed by a piece; the steady
        // clock keeps it independent of the test clock.
        if (now - it->started > kTransferLifetime) {
            XSelectInput(display_, it->requestor, NoEventMask);
            it = transfers_.erase(it);
        } else {
            ++it;
        }
    }
}

void X11Clipboard::answer(const XSelectionRequestEvent& request)
{
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = display_;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    // None means refusal, and it stands unless a branch below has written the data, so unknown
    // targets and missing text need no code of their own.
    reply.property = None;
    // Old clients name no property: the target's name serves.
    Atom property = request.property != None ? request.property : request.target;
    // A request stamped before this ownership began was meant for an earlier owner: with
    // ownedSince_ at 5000, time 4000 is refused and 5000 is served. CurrentTime on either side
    // skips the comparison.
    bool current = request.time == CurrentTime || ownedSince_ == CurrentTime || request.time >= ownedSince_;
    if (request.selection == clipboard_ && hasOwnText() && current) {
        if (request.target == targets_) {
            // The count of 6 passed below must follow this list, and each target listed needs a
            // branch here.
            Atom list[] = {targets_, timestamp_, utf8String_, textPlainUtf8_, textAtom_, XA_STRING};
            XChangeProperty(display_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(list), 6);
            reply.property = property;
        } else if (request.target == timestamp_) {
            long since = static_cast<long>(ownedSince_);
            XChangeProperty(display_, request.requestor, property, XA_INTEGER, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&since), 1);
            reply.property = property;
        } else if (request.target == utf8String_ || request.target == textAtom_) {
            // TEXT leaves the encoding to the owner, so the reply's type names the one used,
            // UTF8_STRING.
            send(request.requestor, property, utf8String_, text_);
            reply.property = property;
        } else if (request.target == textPlainUtf8_) {
            send(request.requestor, property, textPlainUtf8_, text_);
            reply.property = property;
        } else if (request.target == XA_STRING) {
            send(request.requestor, property, XA_STRING, latin1Of(text_));
            reply.property = property;
        }
    }
    // Sent after the property is written, because the requestor may read it as soon as this
    // arrives.
    XSendEvent(display_, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
}

// Returning true ends the event's processing in X11Display, while false lets it go on to the
// ordinary window handling.
bool X11Clipboard::handle(const XEvent& event)
{
    switch (event.type) {
    case SelectionRequest:
        if (event.xselectionrequest.owner != window_)
            return false;
        dropStaleTransfers();
        answer(event.xselectionrequest);
        return true;
    case SelectionClear:
        if (event.xselectionclear.window != window_)
            return false;
        if (event.xselectionclear.selection == clipboard_) {
            // Another client has taken the selection, so the text is dropped; transfers already
            // started go on from their copies.
            owned_ = false;
            hasText_ = false;
            text_.clear();
        }
        return true;
    case SelectionNotify: {
        const XSelectionEvent& notify = event.xselection;
        if (notify.requestor != window_)
            return false;
        if (!asking_ || notify.selection != clipboard_)
            return true;
        Atom type = None;
        // An owner's refusal and a failed read end the same way, as refused, after which
        // clipboardGetText may ask again for STRING.
        if (notify.property == None || !readProperty(property_, &type, replyBytes_)) {
            replyBytes_.clear();
            abandonRequest();
            return true;
        }
        if (type == incr_) {
            // Reading deleted the property, which asks for the first piece.
            receivingIncrements_ = true;
            replyBytes_.clear();
            return true;
        }
        reply_ = Reply::received;
        asking_ = false;
        return true;
    }
    case PropertyNotify: {
        const XPropertyEvent& change = event.xproperty;
        if (change.window == window_) {
            // Only new values count, since the window's own deletions are reported here too. The
            // INCR announcement itself is not taken for a piece, because receivingIncrements_ is
            // set only once SelectionNotify has been handled.
            if (change.atom == property_ && change.state == PropertyNewValue && asking_ && receivingIncrements_) {
                Atom type = None;
                std::string piece;
                // The limit applies to the sum of the pieces and is checked before the new one is
                // appended.
                if (!readProperty(property_, &type, piece) || replyBytes_.size() + piece.size() > kMaxTextBytes) {
                    replyBytes_.clear();
                    abandonRequest();
                } else if (piece.empty()) {
                    reply_ = Reply::received;
                    asking_ = false;
                    receivingIncrements_ = false;
                } else {
                    replyBytes_ += piece;
                }
            }
            return true;
        }
        if (change.state == PropertyDelete) {
            for (const Transfer& transfer : transfers_) {
                if (transfer.requestor == change.window && transfer.property == change.atom) {
                    // continueTransfer may erase the entry this loop is looking at, so the loop is
                    // left at once.
                    continueTransfer(change.window, change.atom);
                    return true;
                }
            }
        }
        return false;
    }
    default:
        return false;
    }
}

} // namespace tesvara::shim
