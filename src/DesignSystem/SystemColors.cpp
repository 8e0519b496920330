/*
 * Maps each colour name to a fixed, fully opaque RGB value, with no state or lookup at run time.
 */
#include "DesignSystem/SystemColors.h"

QColor SystemColors::color(SystemColor name)
{
    switch (name) {
    case SystemColor::blue:
        return {0x0A, 0x84, 0xFF};
    case SystemColor::orange:
        return {0xFF, 0x9F, 0x0A};
    case SystemColor::purple:
        return {0xBF, 0x5A, 0xF2};
    case SystemColor::red:
        return {0xFF, 0x45, 0x3A};
    case SystemColor::pink:
        return {0xFF, 0x37, 0x5F};
    case SystemColor::green:
        return {0x30, 0xD1, 0x58};
    case SystemColor::cyan:
        return {0x64, 0xD2, 0xFF};
    case SystemColor::mint:
        return {0x66, 0xD4, 0xCF};
    case SystemColor::indigo:
        return {0x5E, 0x5C, 0xE6};
    }
    // A value that matches no case gets the same colour as blue, so the caller still has a valid
    // colour.
    return {0x0A, 0x84, 0xFF};
}
