#pragma once

// Registers every component type a scene file may name: the engine's, the renderer's and each game
// layer's. Main thread; the game program and the tests that load shipped scenes call it once.
void RegisterGameComponents();
