#pragma once

#include <functional>
#include <string>

// A public operation without arguments that scene data can name (a button's click target).
struct OperationInfo
{
    // The name scene data uses.
    std::string Name;
    std::function<void(void* owner)> Invoke;
};
