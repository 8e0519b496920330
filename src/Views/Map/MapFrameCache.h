#pragma once

#include "Models/AWSServiceType.h"
#include "Views/Map/LayoutEngine.h"

#include <QImage>
#include <QSize>
#include <QSizeF>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

// Keeps the last drawing of the map as an image in device pixels, so that a frame need not be
// drawn afresh while the view moves. A pan by whole device pixels moves the kept image and
// draws only the bands it uncovers; any other change of the view shows the kept image scaled
// and moved. Both are previews, close to the real picture but not always equal to it (dashes
// and curves are laid out against the area being drawn): once the view settles, the caller
// asks for the exact frame, which is always a fresh drawing.
class MapFrameCache
{
public:
    // What is drawn: the layout (identified by its generation), the highlight and the selection.
    struct Scene
    {
        const LayoutEngine::Result *layout = nullptr;
        std::uint64_t generation = 0;
        std::optional<AWSServiceType> highlighted;
        std::optional<std::string> selected;
    };

    // The viewport's transform: a map point m lies at m × scale + offset.
    struct Transform
    {
        double scale = 1;
        QSizeF offset;

        bool operator==(const Transform &other) const
        {
            return scale == other.scale && offset.width() == other.offset.width()
                && offset.height() == other.offset.height();
        }
    };

    enum class Result {
        drawn, // drawn afresh: exact
        reused, // the last frame, unchanged: exact when that one was
        moved, // a preview: the last frame moved by whole pixels, the uncovered bands drawn
        scaled, // a preview: the last exact frame scaled and moved
    };

    // Makes the frame for the scene at the transform on a canvas of `size` points at
    // `devicePixelRatio`: a preview when `allowPreview` and the scene and canvas are the same
    // as last time, otherwise the exact frame.
    Result update(const Scene &scene, Transform transform, QSize size, qreal devicePixelRatio,
        bool allowPreview);

    // Whether the last frame was drawn afresh for the scene and transform it shows.
    bool isExact() const { return m_exact; }
    // The transform the last frame shows.
    Transform transform() const { return m_transform; }

    // The frame that update() made, `size` points at the device pixel ratio.
    const QImage &frame() const;

    // Forgets the kept drawing; the next update draws afresh.
    void clear();

    // Draws the scene afresh into `image` (already sized) at the transform, over the map's
    // background; what a fresh frame is.
    static void draw(QImage &image, const Scene &scene, Transform transform);

private:
    // Draws the scene over the given pixels of `image`, close to a fresh frame's.
    static void drawBands(
        QImage &image, const Scene &scene, Transform transform, std::span<const QRect> bands);
    bool holds(const Scene &scene, QSize size, qreal devicePixelRatio) const;
    void drawAfresh(const Scene &scene, Transform transform, QSize size, qreal devicePixelRatio);
    bool moveByWholePixels(const Scene &scene, Transform transform);
    void scalePreview(Transform transform);

    // The last frame shown, and the transform it shows.
    QImage m_frame;
    Transform m_transform;
    bool m_exact = false;
    // The last exact frame, which scaled previews are made from, and its transform.
    QImage m_base;
    Transform m_baseTransform;
    // The scene of both.
    std::uint64_t m_generation = 0;
    const LayoutEngine::Result *m_layout = nullptr;
    std::optional<AWSServiceType> m_highlighted;
    std::optional<std::string> m_selected;
};
