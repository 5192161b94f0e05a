/*
 * Turns registered effect definitions into GPU programs on one window and runs them pass by pass.
 * registerEffects fills a shared map that create searches by name, so it has to run first. create
 * makes the programs of the chosen technique, and the effect keeps them until its destructor
 * deletes them. Parameters reach the programs of all passes by name, while beginPass and endPass
 * bind and unbind the programs of a single pass.
 */
#include "render/Effect.h"

#include "render/Window.h"

namespace tesvara {

namespace {

std::map<std::string, EffectDefinition>& registry()
{
    // Constructed on the first call, so the order of static initialisation in other files doesn't
    // matter.
    static std::map<std::string, EffectDefinition> effects;
    return effects;
}

bool supports(Window* window, const EffectTechnique& technique)
{
    for (const EffectPassDefinition& pass : technique.passes) {
        if (pass.hasVertex && !window->supportsProgramProfile(pass.vertex))
            return false;
        if (pass.hasFragment && !window->supportsProgramProfile(pass.fragment))
            return false;
    }
    // A technique without passes counts as supported.
    return true;
}

} // namespace

void registerEffects()
{
    std::map<std::string, EffectDefinition>& effects = registry();
    if (!effects.empty())
        return;
    for (EffectDefinition& definition : builtInEffects())
        effects[definition.name] = definition;
}

const std::map<std::string, EffectDefinition>& effectRegistry()
{
    return registry();
}

Effect* Effect::create(Window* window, const std::string& name)
{
    if (!window)
        return nullptr;
    auto found = registry().find(name);
    if (found == registry().end())
        return nullptr;
    for (const EffectTechnique& technique : found->second.techniques) {
        // The whole technique is checked before its first program is made, so a rejected one
        // leaves nothing to delete.
        if (!supports(window, technique))
            continue;
        Effect* effect = new Effect;
        effect->technique_ = technique.name;
        for (const EffectPassDefinition& definition : technique.passes) {
            Pass pass;
            if (definition.hasVertex)
                pass.vertex = window->createGpuProgram(definition.vertex);
            if (definition.hasFragment)
                pass.fragment = window->createGpuProgram(definition.fragment);
            effect->passes_.push_back(pass);
        }
        return effect;
    }
    return nullptr;
}

Effect::~Effect()
{
    for (Pass& pass : passes_) {
        delete pass.vertex;
        delete pass.fragment;
    }
}

// An index out of range changes nothing. A pass still active is not unbound here, so endPass must
// come before the next beginPass.
void Effect::beginPass(int index)
{
    if (index < 0 || index >= passCount())
        return;
    const Pass& p = passes_[static_cast<size_t>(index)];
    if (p.vertex)
        p.vertex->bind();
    if (p.fragment)
        p.fragment->bind();
    currentPass_ = index;
}

void Effect::endPass()
{
    // A second endPass in a row has no effect.
    if (currentPass_ < 0)
        return;
    const Pass& p = passes_[static_cast<size_t>(currentPass_)];
    if (p.vertex)
        p.vertex->unbind();
    if (p.fragment)
        p.fragment->unbind();
    currentPass_ = -1;
}

void Effect::setFloat(const std::string& name, float x)
{
    setFloat4(name, x, 0.0f, 0.0f, 0.0f);
}

void Effect::setFloat2(const std::string& name, float x, float y)
{
    setFloat4(name, x, y, 0.0f, 0.0f);
}

void Effect::setFloat3(const std::string& name, float x, float y, float z)
{
    setFloat4(name, x, y, z, 0.0f);
}

// The shorter setters end here with zeros in the unused components: setFloat(name, 0.5) sends
// (0.5, 0, 0, 0). No pass needs to be active.
void Effect::setFloat4(const std::string& name, float x, float y, float z, float w)
{
    for (Pass& pass : passes_) {
        if (pass.vertex)
            pass.vertex->setParameter(name, x, y, z, w);
        if (pass.fragment)
            pass.fragment->setParameter(name, x, y, z, w);
    }
}

void Effect::setMatrix(const std::string& name, const Matrix4& matrix)
{
    for (Pass& pass : passes_) {
        if (pass.vertex)
            pass.vertex->setMatrixParameter(name, matrix);
        if (pass.fragment)
            pass.fragment->setMatrixParameter(name, matrix);
    }
}

} // namespace tesvara
