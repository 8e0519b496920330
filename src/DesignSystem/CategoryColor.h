#pragma once

#include "Models/ServiceCategory.h"

#include <QColor>

// The colour the screens give a category's resource kinds: the sidebar's swatches and the
// wizard's tiles.
QColor categoryColor(ServiceCategory category);
