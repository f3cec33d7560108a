#pragma once

// Ending the application.
class Application
{
public:
    // Ends the frame loop after the current frame; does nothing without a running engine.
    static void Quit();
};
