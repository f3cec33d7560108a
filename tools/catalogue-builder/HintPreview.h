#pragma once

#include <string>

class ModulePrototype;

// Draws a prototype's block with, against each face, the block its connector hint proposes,
// turned by the hint's rotation: the picture an author checks connectors with. Two views side by
// side, from the right-back-top and from the left-front-top corner. Main thread.
class HintPreview
{
public:
    // Writes a width x height PNG. Throws std::runtime_error naming the file when it cannot be
    // written, or when no EGL/GLES driver works.
    static void Write(ModulePrototype& prototype, const std::string& path, int width = 1200,
                      int height = 600);
};
