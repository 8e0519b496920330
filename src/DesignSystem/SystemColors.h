#pragma once

#include "Models/SystemColor.h"

#include <QColor>

// The values of the named system colours in the dark appearance, the only one the application
// has: what a resource kind's tint (AWSServiceType's tintColor) looks like on screen.
struct SystemColors
{
    SystemColors() = delete;

    static QColor color(SystemColor name);
};
