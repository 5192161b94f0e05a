#pragma once

#include "platform/shim/msg/Messages.h"

namespace tesvara::shim {

// Whether the calling thread is answering the user's own input: a key or
// mouse-button message is being dispatched to one of its windows. What a
// program does then (a link opened in answer to a click) is the user's
// doing; what it does at any other time (a page opened at its start) is its
// own, which a browser treats with less trust.
bool isAnsweringUserInput();

// Whether the message is a key or a mouse button (not a move or a wheel).
bool isUserInputMessage(UINT message);

// Marks the calling thread as answering the user's input for the scope's
// life when `answering` is set; within a scope that is, the thread stays so
// whatever the inner scope says. Work the program defers (a retry) carries
// the mark it was asked under this way.
class UserInputScope {
public:
    explicit UserInputScope(bool answering);
    ~UserInputScope();
    UserInputScope(const UserInputScope&) = delete;
    UserInputScope& operator=(const UserInputScope&) = delete;

private:
    bool saved_;
};

} // namespace tesvara::shim
