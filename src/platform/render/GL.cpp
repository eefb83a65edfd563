/*
 * Fills the OpenGL function pointers through SDL and picks the shader version line by the kind of
 * context. Load needs a current context and must return true before the pointers are used.
 */
#include "platform/render/GL.h"

#include <SDL.h>

namespace eng::gl {

bool Load(std::string& error) {
// Stops at the first missing name, so the pointers after it in the list keep their earlier values.
#define ENG_GL_LOAD(type, fname)                                                                             \
    fname = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #fname));                                      \
    if (!fname) {                                                                                            \
        error = "missing OpenGL function gl" #fname;                                                         \
        return false;                                                                                        \
    }
    ENG_GL_FUNCTIONS(ENG_GL_LOAD)
#undef ENG_GL_LOAD
    return true;
}

bool IsES() {
    // Starts at 0, so a failed query counts as not ES.
    int mask = 0;
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, &mask);
    return mask == SDL_GL_CONTEXT_PROFILE_ES;
}

const char* VersionLine() {
    // The shader bodies keep to the GLSL both accept; only this line differs.
    return IsES() ? "#version 300 es\n" : "#version 330 core\n";
}

} // namespace eng::gl
