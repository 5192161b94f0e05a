#pragma once

// Services of the platform that the portable code calls: the clock, thread
// start, folders, file URLs, the OpenGL probe and the clipboard. The platform
// provides them.

#include "core/utils/ThreadQueue.h"

#include <array>
#include <string>

namespace tesvara {

// Wall-clock seconds since 1970-01-01 UTC. Every clock read of the system goes
// through here, so a test clock replaces them all.
double currentTimeSeconds();
void sleepMilliseconds(unsigned milliseconds);

// Starts a thread that runs the function and ends with it; nobody waits for
// it. False, reported on standard error, when no thread can be started.
bool startThread(const Job& function);
bool startThread(void (*function)(void*), void* argument);

// Creates the folder with every missing parent. True also when the folder, or
// a file of that name, already exists; false for an empty or relative path.
bool createDirectory(const std::wstring& path);
// The "file:" URL of an absolute path; empty when the path is not absolute or
// the URL would exceed 2084 characters.
std::wstring pathToUrl(const std::wstring& path);

// The 16 bytes of a new random GUID, in its in-memory order.
std::array<unsigned char, 16> createGuid();

// Runs the machine's OpenGL probe and answers its extension list; empty when
// OpenGL cannot be used here. Program's thread.
std::string openGLExtensionList();

// Replaces the clipboard's text; an empty text empties the clipboard and
// answers false. False also when the clipboard is held elsewhere.
bool setClipboardText(const std::wstring& text);
// False when the clipboard holds no text or cannot be opened.
bool getClipboardText(std::wstring& text);

} // namespace tesvara
