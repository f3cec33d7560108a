#pragma once

#include "engine/Component.h"

class Collider : public Component
{
};
