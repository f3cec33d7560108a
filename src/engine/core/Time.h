#pragma once

// Frame and game time as the frame loop sets them. Main thread only.
class Time
{
public:
    // Duration of the last rendered frame in seconds of game time (scaled by TimeScale).
    static float DeltaTime() { return deltaTime; }
    // Duration of the last rendered frame in real seconds (not scaled).
    static float UnscaledDeltaTime() { return unscaledDeltaTime; }
    // Game time since the scene list's first scene started, in seconds (scaled).
    static double TimeSinceStart() { return gameTime; }
    // The factor game time runs at relative to real time; 1 by default, 0 pauses physics.
    static float TimeScale() { return timeScale; }
    // Sets the time scale; negative values count as 0.
    static void SetTimeScale(float value) { timeScale = value < 0.0f ? 0.0f : value; }
    // Length of one physics step in seconds (0.02 by default).
    static float FixedDeltaTime() { return fixedDeltaTime; }
    // Sets the physics step length; values of 0 or less are ignored.
    static void SetFixedDeltaTime(float value)
    {
        if (value > 0.0f)
            fixedDeltaTime = value;
    }
    // Number of frames begun since the engine started.
    static long FrameCount() { return frameCount; }

    // Frame loop only: records a new frame of the given real duration; a paused frame adds no
    // game time.
    static void BeginFrame(float unscaledSeconds, bool paused = false)
    {
        unscaledDeltaTime = unscaledSeconds;
        deltaTime = paused ? 0.0f : unscaledSeconds * timeScale;
        gameTime += deltaTime;
        frameCount++;
    }
    // Frame loop only: back to the start state (time 0, scale 1, step 0.02).
    static void Reset()
    {
        deltaTime = 0.0f;
        unscaledDeltaTime = 0.0f;
        gameTime = 0.0;
        timeScale = 1.0f;
        fixedDeltaTime = 0.02f;
        frameCount = 0;
    }

private:
    static inline float deltaTime = 0.0f;
    static inline float unscaledDeltaTime = 0.0f;
    static inline double gameTime = 0.0;
    static inline float timeScale = 1.0f;
    static inline float fixedDeltaTime = 0.02f;
    static inline long frameCount = 0;
};
