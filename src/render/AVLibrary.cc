/*
 * Opens the FFmpeg shared libraries at run time and collects their functions in one table. The
 * first load() does the work under a once flag and later calls repeat its answer, so a failure is
 * final for the process. Callers use av() only after load() has answered true.
 */
#include "render/AVLibrary.h"

#include "core/utils/PlatformServices.h"

#include <atomic>
#include <cassert>
#include <cstdio>
#include <iterator>
#include <mutex>
#include <vector>

namespace tesvara {

namespace {

struct LoadedLibrary {
    std::vector<std::string> fileNames;
    AVFunctions functions;
    std::string error;
    std::atomic<bool> loaded{false};
};

// The second macro makes the version macro expand before it is turned into text: a major of 56
// gives "libavutil.so.56".
#define TESVARA_AV_SONAME(name, major) "lib" #name ".so." TESVARA_AV_TEXT(major)
#define TESVARA_AV_TEXT(value) #value

// The file names the headers were written for: a library of another major
// version has other structures.
const char* const libraryNames[] = {
    TESVARA_AV_SONAME(avutil, LIBAVUTIL_VERSION_MAJOR),
    TESVARA_AV_SONAME(swresample, LIBSWRESAMPLE_VERSION_MAJOR),
    TESVARA_AV_SONAME(swscale, LIBSWSCALE_VERSION_MAJOR),
    TESVARA_AV_SONAME(avcodec, LIBAVCODEC_VERSION_MAJOR),
    TESVARA_AV_SONAME(avformat, LIBAVFORMAT_VERSION_MAJOR),
};

LoadedLibrary& library()
{
    // Never deleted, so the table stays usable while static objects are destroyed at exit.
    static LoadedLibrary* instance = [] {
        auto* made = new LoadedLibrary;
        made->fileNames.assign(std::begin(libraryNames), std::end(libraryNames));
        return made;
    }();
    return *instance;
}

void loadOnce(LoadedLibrary& into)
{
    std::vector<void*> handles;
    for (const std::string& name : into.fileNames) {
        std::string why;
        void* handle = loadLibrary(name, why);
        if (!handle) {
            into.error = "the video library " + name + " could not be loaded: " + why;
            return;
        }
        handles.push_back(handle);
    }
    // Filled locally and copied at the end, so a missing function leaves the shared table
    // untouched.
    AVFunctions functions;
    auto find = [&](const char* name) -> void* {
        for (void* handle : handles) {
            if (void* address = librarySymbol(handle, name))
                return address;
        }
        into.error = "the video libraries have no function " + std::string(name);
        return nullptr;
    };
// The return leaves loadOnce itself; find has already written the error.
#define TESVARA_AV_FIND(name) \
    functions.name = reinterpret_cast<decltype(functions.name)>(find(#name)); \
    if (!functions.name) \
        return;
    TESVARA_AV_FUNCTIONS(TESVARA_AV_FIND)
#undef TESVARA_AV_FIND
    functions.av_log_set_level(AV_LOG_QUIET);
    into.functions = functions;
    // Set last, so a thread that reads true also sees the finished table.
    into.loaded = true;
}

} // namespace

bool AVLibrary::load()
{
    static std::once_flag once;
    LoadedLibrary& loaded = library();
    std::call_once(once, [&] {
        loadOnce(loaded);
        // Every video then fails: say why once, where the user started us.
        if (!loaded.loaded)
            std::fprintf(stderr, "tesvara: %s\n", loaded.error.c_str());
    });
    return loaded.loaded;
}

std::string AVLibrary::error()
{
    // Loads first, because the text exists only after an attempt.
    return load() ? std::string() : library().error;
}

bool AVLibrary::isLoaded()
{
    return library().loaded;
}

void AVLibrary::setFileNamesForTesting(const std::vector<std::string>& names)
{
    // Takes effect only before the first load().
    library().fileNames = names;
}

const AVFunctions& av()
{
    // Checked in debug builds only.
    assert(AVLibrary::isLoaded());
    return library().functions;
}

} // namespace tesvara
