#pragma once

class Engine;
class SceneView;

// Runs the engine's frames the way the platform wants them run: natively in a loop until the game
// quits or maxFrames frames ran (negative: no limit), returning the number run; in the browser
// from the page's animation callback, so that the browser's main thread is never blocked: the
// call then never returns, and engine and view must outlive it (they do: main's stack is kept).
// Also follows the app's life: in the background (a hidden page, an app sent away) game time and
// the city's generator stand still until it comes back, and a lost GL context is rebuilt when the
// browser gives it back. Main thread.
long RunMainLoop(Engine& engine, SceneView& view, long maxFrames);

// Marks the objects of main that the frame loop uses. In the browser main returns while the loop
// goes on, and its return unwinds its frame, so they are kept beyond it there (static); natively
// they are ordinary locals, ended in order when main returns.
#ifdef __EMSCRIPTEN__
#define KEPT_FOR_MAIN_LOOP static
#else
#define KEPT_FOR_MAIN_LOOP
#endif
