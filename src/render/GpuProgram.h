#pragma once

#include "render/Matrix4.h"

#include <map>
#include <string>

namespace tesvara {

// Where a program reads one named parameter: the two register indices a
// value is loaded into, -1 where the program has no such register.
struct GpuParameterRegisters {
    int first = -1;
    int second = -1;
};

// One program of an effect pass as the registry describes it.
struct GpuProgramDefinition {
    // "arbvp1", "arbfp1", "vp40", "fp40", "vs_2_0", ...
    std::string profile;
    std::string text;
    std::map<std::string, GpuParameterRegisters> parameters;
};

// One vertex or fragment program made on a window (Window::createGpuProgram)
// with named parameters. Made, used and deleted with the window's drawing
// context current.
class GpuProgram {
public:
    virtual ~GpuProgram() {}
    // A name the program does not list changes nothing.
    virtual void setParameter(const std::string& name, float x, float y, float z, float w) = 0;
    void setParameter(const std::string& name, float x, float y, float z) { setParameter(name, x, y, z, 0.0f); }
    void setParameter(const std::string& name, float x, float y) { setParameter(name, x, y, 0.0f, 0.0f); }
    void setParameter(const std::string& name, float x) { setParameter(name, x, 0.0f, 0.0f, 0.0f); }
    // Four consecutive registers, register i holding column i.
    virtual void setMatrixParameter(const std::string& name, const Matrix4& matrix) = 0;
    // The program replaces the fixed pipeline's stage until unbind.
    virtual void bind() = 0;
    virtual void unbind() = 0;
};

} // namespace tesvara
