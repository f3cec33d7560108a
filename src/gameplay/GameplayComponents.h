#pragma once

// Registers the component types of this layer with the scene loader, under their scene-data names.
// Main thread; call once before loading scenes (calling again replaces the same entries).
void RegisterGameplayComponents();
