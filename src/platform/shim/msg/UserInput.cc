/*
 * Keeps a per-thread flag that nested scopes raise and restore; each scope saves the value it
 * found, so scopes must end in reverse order of their creation.
 */
#include "platform/shim/msg/UserInput.h"

namespace tesvara::shim {

namespace {

thread_local bool answering = false;

} // namespace

bool isAnsweringUserInput()
{
    return answering;
}

bool isUserInputMessage(UINT message)
{
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
           (message >= WM_LBUTTONDOWN && message <= WM_MBUTTONDBLCLK);
}

UserInputScope::UserInputScope(bool answeringInput) : saved_(answering)
{
    answering = saved_ || answeringInput;
}

UserInputScope::~UserInputScope()
{
    answering = saved_;
}

} // namespace tesvara::shim
