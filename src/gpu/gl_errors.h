// OpenGL keeps an error flag until someone reads it, so a call that checks
// glGetError after its own work would be blamed for an error left earlier by
// anyone else (the UI renderer binding a texture deleted during the frame,
// for one). Calls that judge themselves by the flag clear it first.
// User-interface thread only, with the window's context current.
#pragma once

namespace GlErrors {

// Reads and drops every error flag the context holds.
void clearPending();

}  // namespace GlErrors
