// The app tests draw with the same software stack everywhere: Mesa's OpenGL ES 3.0 without a
// display. Set before main, so before any test makes a surface; an explicit setting wins.

#include <cstdlib>

namespace
{
[[maybe_unused]] const bool ENVIRONMENT_SET = []
{
    setenv("MESA_GLES_VERSION_OVERRIDE", "3.0", 0);
    setenv("EGL_PLATFORM", "surfaceless", 0);
    return true;
}();
} // namespace
