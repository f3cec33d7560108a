#pragma once

#include <stdexcept>

// Bad scene, template, scene-list, input or input-script data. The message names the file, the
// place in it (object path, component, field) and what is wrong.
class SceneError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};
