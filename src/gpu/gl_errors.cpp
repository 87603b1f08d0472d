#include "gpu/gl_errors.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/glcorearb.h>

namespace GlErrors {

void clearPending() {
    // Each read clears one flag; a lost context may report forever, so the
    // loop is bounded.
    for (int i = 0; i < 64 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

}  // namespace GlErrors
