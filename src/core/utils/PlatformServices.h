#pragma once

// Services of the platform that the portable code calls: the clock, thread
// start, folders, file URLs, shared libraries, the OpenGL probe, the
// clipboard, the module's folder, the mail views' dates and debug output.
// The platform provides them.

#include "core/utils/ThreadQueue.h"

#include <boost/shared_ptr.hpp>

#include <array>
#include <string>
#include <vector>

namespace tesvara {

class DomDocument;

// Wall-clock seconds since 1970-01-01 UTC. Every clock read of the system goes
// through here, so a test clock replaces them all.
double currentTimeSeconds();
void sleepMilliseconds(unsigned milliseconds);

// Starts a thread that runs the function and ends with it; nobody waits for
// it. False, reported on standard error, when no thread can be started.
bool startThread(const Job& function);
bool startThread(void (*function)(void*), void* argument);
// Work handed to such a thread that ends in a job for the program's thread
// (a decode): counted from the hand-over until that job is posted, so that
// whoever waits for the process to go idle waits for it too.
void beginHandedWork();
void endHandedWork();

// Creates the folder with every missing parent. True also when the folder, or
// a file of that name, already exists; false for an empty or relative path.
bool createDirectory(const std::wstring& path);
// The same for a folder of the user's alone: the folders it makes are
// private to the user (0700), and the folder itself is made so when it
// exists already. False when it cannot be made private.
bool createPrivateDirectory(const std::wstring& path);
// Creates the file when it is missing, readable and writable by the user
// alone (0600), and makes an existing one so; never follows a symbolic
// link. False for an empty or relative path or when it cannot.
bool createPrivateFile(const std::wstring& path);
// The path of a "file:" URL on this machine (host empty or "localhost"),
// percent-decoded; empty for anything else.
std::wstring urlToPath(const std::wstring& url);
// The absolute folder of the module, without a trailing separator; installed
// files lie there. Empty when unknown.
std::wstring getModuleFolder();
// Appends folder + "/" + name for every entry, "." and ".." included, in name
// order (no second "/" after a folder that ends with one). False when the
// folder cannot be listed or its path is too long; the entries found before
// an error stay.
bool listDirectory(const std::wstring& folder, std::vector<std::wstring>& paths);
// The "file:" URL of an absolute path; empty when the path is not absolute or
// the URL would exceed 2084 characters.
std::wstring pathToUrl(const std::wstring& path);
// Reads a local XML document of the program's own, there and then: a
// regular file at an absolute path, parsed as downloaded XML is. Empty when
// it cannot be read or does not parse.
boost::shared_ptr<DomDocument> readXmlFile(const std::wstring& path);

// The 16 bytes of a new random GUID, in its in-memory order.
std::array<unsigned char, 16> createGuid();

// Loads a shared library of the system's dependencies by its file name,
// from where the system's loader looks, and answers its handle; null, with
// the loader's words in `error`, when it cannot. It stays loaded.
void* loadLibrary(const std::string& name, std::string& error);
// The address of a function of such a library; null when it has none.
void* librarySymbol(void* library, const char* name);
// Runs the machine's OpenGL probe and answers its extension list; empty when
// OpenGL cannot be used here. Program's thread.
std::string openGLExtensionList();

// Replaces the clipboard's text; an empty text empties the clipboard and
// answers false. False also when the clipboard is held elsewhere.
bool setClipboardText(const std::wstring& text);
// False when the clipboard holds no text or cannot be opened.
bool getClipboardText(std::wstring& text);

// Tells whoever drives the program from outside (a stand-in browser telling
// its user what became of a feed) how a try of a feed's first page ended:
// the feed's address, and why it failed in the words the viewer shows, or an
// empty cause when the page was read. Program's thread.
void noteFeedPageTry(const std::wstring& feedUrl, const std::wstring& cause);
// Tells the same whoever that the viewer told its user the feed holds no
// pictures it can show. Program's thread.
void noteFeedShownEmpty(const std::wstring& feedUrl);

// A server's answer of an error status as the user is told it: "the server
// answered 404 (Not Found)", with the reason phrase of a common status; the
// words every fetch of the platform uses, the stand-in browser's included.
std::wstring httpStatusCause(int status);

// The one-time start of the platform services on the program's thread: the
// render-mode probe. Later calls do nothing.
void initProcessServices();

// The date text of the mail views in local time: "Aug 04  9:05pm", or
// "  9:05pm" for a time of today.
std::wstring formatMessageDate(double seconds);

// The debugger output channel; each call writes the text as given, at once.
void outputDebugString(const std::string& text);

} // namespace tesvara
