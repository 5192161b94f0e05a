#include "platform/shim/d3d9/Direct3D9Testing.h"

namespace tesvara::shim {

namespace {

struct TestState {
    bool installed = false;
    Direct3D9TestSettings settings;
    std::vector<std::string> log;
    HRESULT cooperativeLevel = D3D_OK;
    boost::shared_ptr<FrameBuffer> presented;
    int devices = 0;
    int textures = 0;
    int vertexBuffers = 0;
};

TestState& state()
{
    // Created on first use and not freed, so objects released late in the program's exit can still
    // log and count.
    static TestState* instance = new TestState;
    return *instance;
}

} // namespace

void Direct3D9Testing::install(const Direct3D9TestSettings& settings)
{
    TestState& s = state();
    s.installed = true;
    s.settings = settings;
    // The live counts are not reset: objects from an earlier test may still exist and will count
    // down when released.
    s.log.clear();
    s.cooperativeLevel = D3D_OK;
    s.presented.reset();
}

void Direct3D9Testing::remove()
{
    // Settings, log and frame stay readable after removal.
    state().installed = false;
}

bool Direct3D9Testing::installed()
{
    return state().installed;
}

Direct3D9TestSettings& Direct3D9Testing::settings()
{
    return state().settings;
}

std::vector<std::string>& Direct3D9Testing::log()
{
    return state().log;
}

std::vector<std::string> Direct3D9Testing::calls(const std::string& prefix)
{
    std::vector<std::string> found;
    for (const std::string& line : state().log)
        if (line.compare(0, prefix.size(), prefix) == 0)
            found.push_back(line);
    return found;
}

void Direct3D9Testing::setCooperativeLevel(HRESULT answer)
{
    state().cooperativeLevel = answer;
}

HRESULT Direct3D9Testing::cooperativeLevel()
{
    return state().cooperativeLevel;
}

boost::shared_ptr<FrameBuffer> Direct3D9Testing::presentedFrame()
{
    return state().presented;
}

void Direct3D9Testing::setPresentedFrame(const boost::shared_ptr<FrameBuffer>& frame)
{
    state().presented = frame;
}

int Direct3D9Testing::liveDevices()
{
    return state().devices;
}

int Direct3D9Testing::liveTextures()
{
    return state().textures;
}

int Direct3D9Testing::liveVertexBuffers()
{
    return state().vertexBuffers;
}

void Direct3D9Testing::countDevice(int delta)
{
    state().devices += delta;
}

void Direct3D9Testing::countTexture(int delta)
{
    state().textures += delta;
}

void Direct3D9Testing::countVertexBuffer(int delta)
{
    state().vertexBuffers += delta;
}

} // namespace tesvara::shim
