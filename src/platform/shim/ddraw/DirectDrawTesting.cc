#include "platform/shim/ddraw/DirectDrawTesting.h"

namespace tesvara::shim {

namespace {

struct TestState {
    bool recording = false;
    bool refuseRestore = false;
    std::vector<std::string> log;
    int objects = 0;
    int surfaces = 0;
};

// Made on first use and never deleted, so objects released during program exit can still lower
// their counts.
TestState& state()
{
    static TestState* instance = new TestState;
    return *instance;
}

} // namespace

void DirectDrawTesting::startRecording()
{
    state().log.clear();
    state().recording = true;
}

// The live counts are left alone, since they follow objects that may outlast a recording.
void DirectDrawTesting::stopRecording()
{
    state().recording = false;
    state().refuseRestore = false;
    state().log.clear();
}

bool DirectDrawTesting::recording()
{
    return state().recording;
}

std::vector<std::string>& DirectDrawTesting::log()
{
    return state().log;
}

int DirectDrawTesting::liveObjects()
{
    return state().objects;
}

int DirectDrawTesting::liveSurfaces()
{
    return state().surfaces;
}

void DirectDrawTesting::countObject(int delta)
{
    state().objects += delta;
}

void DirectDrawTesting::countSurface(int delta)
{
    state().surfaces += delta;
}

void DirectDrawTesting::setRefuseRestore(bool refuse)
{
    state().refuseRestore = refuse;
}

bool DirectDrawTesting::refuseRestore()
{
    return state().refuseRestore;
}

} // namespace tesvara::shim
