#pragma once

#include "platform/win/OpenGLContext.h"
#include "render/GpuProgram.h"

namespace tesvara {

// An ARB assembly program, loaded as text; program 0 when the driver lacks
// the program extension of its target or rejects the text, and then every
// operation does nothing. Made and used with its window's context current;
// deleted in that context (made current for the call when needed), or
// emptied when the context goes first.
class GpuProgramGL : public GpuProgram, public OpenGLResource {
public:
    static constexpr unsigned vertexTarget = 0x8620;   // GL_VERTEX_PROGRAM_ARB
    static constexpr unsigned fragmentTarget = 0x8804; // GL_FRAGMENT_PROGRAM_ARB

    GpuProgramGL(OpenGLContext* owner, unsigned target, const std::string& text,
                 const std::map<std::string, GpuParameterRegisters>& parameters);
    ~GpuProgramGL() override;

    using GpuProgram::setParameter;
    void setParameter(const std::string& name, float x, float y, float z, float w) override;
    void setMatrixParameter(const std::string& name, const Matrix4& matrix) override;
    void bind() override;
    void unbind() override;

    unsigned target() const { return target_; }
    unsigned program() const { return program_; }
    const std::map<std::string, GpuParameterRegisters>& parameters() const { return parameters_; }

protected:
    void releaseGL() override;

private:
    unsigned target_;
    unsigned program_ = 0;
    std::map<std::string, GpuParameterRegisters> parameters_;
};

} // namespace tesvara
