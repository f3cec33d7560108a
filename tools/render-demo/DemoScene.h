#pragma once

#include "engine/scene/SceneObject.h"

#include <memory>

class CameraHandle;

// A small scene made in code for the render demo and the reference images: a ground, a row of
// coloured cubes (two share one material), a textured block, a shadows-only cube whose shadow
// alone shows, and a camera looking at them.
class DemoScene
{
public:
    // Builds the scene; the camera's object is a child of the returned root.
    static std::shared_ptr<SceneObject> Build(CameraHandle*& camera);
};
