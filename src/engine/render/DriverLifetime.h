#pragma once

// Whether surfaces leave the GL driver loaded when the last one closes. Sanitizer builds keep it
// until the process exits: Mesa frees a few allocations only when it is unloaded, and once it is
// unloaded the leak checker can no longer tell whose they were, so it would report them as ours.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool KEEP_GL_DRIVER_LOADED = true;
#else
inline constexpr bool KEEP_GL_DRIVER_LOADED = false;
#endif
