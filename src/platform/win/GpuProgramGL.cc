/*
 * Loads an ARB assembly program from text into the current GL context and sets its local
 * parameters by name. A non-zero program_ is the sign that loading worked: the constructor sets
 * it, and the setters, bind and unbind return early while it is 0. Each parameter name maps to two
 * register numbers, where -1 means no register. Deletion goes through the base class's release,
 * which calls releaseGL with the owner's context current.
 */
#include "platform/win/GpuProgramGL.h"

#include "platform/win/OpenGLProbe.h"

#include <GL/glew.h>

namespace tesvara {

namespace {

// Each program target has its own extension.
const char* extensionOf(unsigned target)
{
    return target == GpuProgramGL::vertexTarget ? "GL_ARB_vertex_program" : "GL_ARB_fragment_program";
}

} // namespace

GpuProgramGL::GpuProgramGL(OpenGLContext* owner, unsigned target, const std::string& text,
                           const std::map<std::string, GpuParameterRegisters>& parameters)
    : OpenGLResource(owner), target_(target), parameters_(parameters)
{
    if (!glHasExtension(extensionOf(target)) || !loadGLEntryPoints())
        return;
    // An error left by earlier calls must not be taken for this text's.
    while (glGetError() != GL_NO_ERROR) {
    }
    glEnable(target_);
    glGenProgramsARB(1, &program_);
    glBindProgramARB(target_, program_);
    glProgramStringARB(target_, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(text.size()), text.data());
    // The driver reports a text it cannot load as GL_INVALID_OPERATION; the object is then deleted
    // and the names dropped, so later calls do nothing.
    if (glGetError() == GL_INVALID_OPERATION) {
        glDeleteProgramsARB(1, &program_);
        program_ = 0;
        parameters_.clear();
    }
    glBindProgramARB(target_, 0);
    glDisable(target_);
}

GpuProgramGL::~GpuProgramGL()
{
    // This call belongs here because the base destructor could no longer reach this class's
    // releaseGL.
    release();
}

void GpuProgramGL::releaseGL()
{
    if (program_)
        glDeleteProgramsARB(1, &program_);
    program_ = 0;
    parameters_.clear();
}

void GpuProgramGL::setParameter(const std::string& name, float x, float y, float z, float w)
{
    if (!program_)
        return;
    auto found = parameters_.find(name);
    if (found == parameters_.end())
        return;
    // The parameter call acts on whatever program is bound to the target, so this one is bound
    // first, and it stays bound afterwards.
    glBindProgramARB(target_, program_);
    for (int index : {found->second.first, found->second.second}) {
        if (index != -1)
            glProgramLocalParameter4fARB(target_, static_cast<GLuint>(index), x, y, z, w);
    }
}

void GpuProgramGL::setMatrixParameter(const std::string& name, const Matrix4& matrix)
{
    if (!program_)
        return;
    auto found = parameters_.find(name);
    if (found == parameters_.end())
        return;
    glBindProgramARB(target_, program_);
    for (int index : {found->second.first, found->second.second}) {
        if (index == -1)
            continue;
        // A matrix takes four registers in a row: with index 8, column 2 goes to register 10 from
        // m[8] to m[11].
        for (int column = 0; column < 4; ++column)
            glProgramLocalParameter4fvARB(target_, static_cast<GLuint>(index + column), matrix.m + 4 * column);
    }
}

void GpuProgramGL::bind()
{
    if (!program_)
        return;
    glEnable(target_);
    glBindProgramARB(target_, program_);
}

void GpuProgramGL::unbind()
{
    if (!program_)
        return;
    glBindProgramARB(target_, 0);
    glDisable(target_);
}

} // namespace tesvara
