#pragma once

// The one place that includes the OpenGL ES 3.0 headers, so every file sees the same API level.
#include <GLES3/gl3.h>
