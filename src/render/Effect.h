#pragma once

#include "render/GpuProgram.h"

#include <map>
#include <string>
#include <vector>

namespace tesvara {

class Window;

// One pass of a technique: its vertex and fragment program, either absent.
struct EffectPassDefinition {
    bool hasVertex = false;
    bool hasFragment = false;
    GpuProgramDefinition vertex;
    GpuProgramDefinition fragment;
};

// One way to draw an effect, for one kind of renderer ("Direct3D",
// "OpenGL_Nvidia", "OpenGL").
struct EffectTechnique {
    std::string name;
    std::vector<EffectPassDefinition> passes;
};

struct EffectDefinition {
    std::string name;
    // In registration order: the first one a window supports is used.
    std::vector<EffectTechnique> techniques;
};

// The four built-in effects with their program texts, in registration
// order.
std::vector<EffectDefinition> builtInEffects();

// Fills the registry of named GPU effects once, from the start-up job:
// "VerticalGradient", "WallBg", "WallMotionBlur" and "WallSelection". Running
// it again changes nothing.
void registerEffects();
// The registry; empty before registerEffects.
const std::map<std::string, EffectDefinition>& effectRegistry();

// A registered effect made on one window: the programs of the first
// technique whose profiles the window supports. Owned by the view that made
// it; deletes its programs, so it goes before the window's context.
class Effect {
public:
    struct Pass {
        GpuProgram* vertex = nullptr;
        GpuProgram* fragment = nullptr;
    };

    // Null for a name not registered or when no technique is supported; the
    // caller then draws without the effect.
    static Effect* create(Window* window, const std::string& name);
    ~Effect();
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;

    // The pass's programs replace the fixed pipeline until endPass.
    void beginPass(int index);
    void endPass();
    // Set on both programs of every pass; a program without the name
    // ignores it.
    void setFloat(const std::string& name, float x);
    void setFloat2(const std::string& name, float x, float y);
    void setFloat3(const std::string& name, float x, float y, float z);
    void setFloat4(const std::string& name, float x, float y, float z, float w);
    void setMatrix(const std::string& name, const Matrix4& matrix);

    const std::string& techniqueName() const { return technique_; }
    int passCount() const { return static_cast<int>(passes_.size()); }
    const Pass& pass(int index) const { return passes_[static_cast<size_t>(index)]; }
    // -1 when no pass is active.
    int currentPass() const { return currentPass_; }

private:
    Effect() {}

    std::string technique_;
    std::vector<Pass> passes_;
    int currentPass_ = -1;
};

} // namespace tesvara
