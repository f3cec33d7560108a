#pragma once

// Registers the engine's own component types (cameras, interface elements, the animator, physics
// bodies and colliders, the capsule mover) with the component registry. Safe to call again.
void RegisterEngineComponents();
