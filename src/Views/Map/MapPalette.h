#pragma once

#include "Models/AWSServiceType.h"

#include <QColor>

// The map's own colours, opaque sRGB unless said otherwise. The map keeps a table of its own
// rather than reading the design tokens: several share a token's value (the category colours
// those of the sidebar's swatches, the subnet, routing and balancing colours those the legend
// shows), but the map's drawing must not change when a screen's token does.
struct MapPalette
{
    MapPalette() = delete;

    static constexpr QColor nodeFill {0x0F, 0x13, 0x20}; // unselected resource nodes
    static constexpr QColor fgDimmer {0x6E, 0x6E, 0x7C}; // group counts, subnet and node names
    static constexpr QColor vpcLabel {0x8F, 0xE8, 0xFF}; // VPC boxes and their texts
    static constexpr QColor publicLabel {0x7C, 0xE3, 0xB4}; // public subnet boxes and texts
    static constexpr QColor privateLabel {0xC4, 0xA3, 0xFF}; // private subnet boxes and texts

    // One colour per group of categories.
    static constexpr QColor networking {0x8F, 0xE8, 0xFF}; // also load balancing, delivery
    static constexpr QColor compute {0xFF, 0xB8, 0x6B}; // also containers
    static constexpr QColor storage {0x6E, 0xE6, 0xC2}; // storage and database, caching
    static constexpr QColor analytics {0xC4, 0xA3, 0xFF};
    static constexpr QColor integration {0xFF, 0x92, 0xC0};
    static constexpr QColor security {0xF4, 0xC5, 0x6A}; // also management

    // Edge lines, before the opacity every edge is drawn at. Containment has no line.
    static constexpr QColor routes {0xB8, 0xFF, 0x6E};
    static constexpr QColor secures {0xFF, 0x6E, 0x82};
    static constexpr QColor balances {0xFF, 0x7A, 0x1A};
    // White at 35 %, kept at 16-bit precision as the opacity arithmetic is.
    static constexpr QColor associates {
        QColor::Rgb, static_cast<ushort>(0.35 * 0xFFFF + 0.5), 0xFFFF, 0xFFFF, 0xFFFF};

    // The colour of the kind's category.
    static QColor colorForCategory(AWSServiceType type);

    // The printed map (the PDF export): a white page, drawn in the platform's named colours in
    // their forms for a light background.
    struct Page
    {
        Page() = delete;

        static constexpr QColor background {0xFF, 0xFF, 0xFF};
        static constexpr QColor blue {0x00, 0x7A, 0xFF};
        static constexpr QColor teal {0x30, 0xB0, 0xC7};
        static constexpr QColor purple {0xAF, 0x52, 0xDE};
        static constexpr QColor gray {0x8E, 0x8E, 0x93};
        static constexpr QColor green {0x34, 0xC7, 0x59};
        static constexpr QColor red {0xFF, 0x3B, 0x30};
        static constexpr QColor orange {0xFF, 0x95, 0x00};
        static constexpr QColor pink {0xFF, 0x2D, 0x55};
        static constexpr QColor cyan {0x32, 0xAD, 0xE6};
        static constexpr QColor mint {0x00, 0xC7, 0xBE};
        static constexpr QColor indigo {0x58, 0x56, 0xD6};

        // Primary text: black at 85 %; secondary text: black at 50 %.
        static QColor labelColor();
        static QColor secondaryLabelColor();
        // A kind's tint colour on the page.
        static QColor tint(SystemColor color);
    };
};
