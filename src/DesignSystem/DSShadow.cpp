/*
 * Draws the blurred shadow of a rounded rectangle from an image that is made once and reused. The
 * shape is painted into a mask with blank space around it, box blurs spread its alpha, and the
 * shadow colour is then laid through that alpha. Calls with the same size, radius, colour and blur
 * share the image through a static map, and just its position is worked out each time.
 */
#include "DesignSystem/DSShadow.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

namespace {

// One pass of a box blur of the given half-width over the alpha channel, along rows or
// columns. Three passes approximate a Gaussian closely enough for a shadow.
void boxBlurAlpha(QImage &image, int halfWidth, bool vertical)
{
    if (halfWidth <= 0)
        return;
    const int w = image.width();
    const int h = image.height();
    const int lines = vertical ? w : h;
    const int length = vertical ? h : w;
    // Each line is copied first, because the loop overwrites pixels whose old values the running
    // sum still has to subtract.
    std::vector<int> source(static_cast<size_t>(length));
    const int window = 2 * halfWidth + 1;
    for (int line = 0; line < lines; ++line) {
        for (int i = 0; i < length; ++i) {
            const int x = vertical ? line : i;
            const int y = vertical ? i : line;
            source[static_cast<size_t>(i)]
                = qAlpha(reinterpret_cast<const QRgb *>(image.constScanLine(y))[x]);
        }
        int sum = 0;
        // Positions beyond the ends count as transparent, so the alpha fades out towards the
        // image's edges.
        for (int i = -halfWidth; i <= halfWidth; ++i)
            sum += (i >= 0 && i < length) ? source[static_cast<size_t>(i)] : 0;
        for (int i = 0; i < length; ++i) {
            const int x = vertical ? line : i;
            const int y = vertical ? i : line;
            // With a half-width of 1, alphas 0, 0, 255, 0, 0 become 0, 85, 85, 85, 0. Black will
            // do here, since the colour is laid on later.
            reinterpret_cast<QRgb *>(image.scanLine(y))[x] = qRgba(0, 0, 0, sum / window);
            // Sliding the window by one pixel drops one value and adds one, so the cost does not
            // grow with the blur.
            const int leaving = i - halfWidth;
            const int entering = i + halfWidth + 1;
            if (leaving >= 0)
                sum -= source[static_cast<size_t>(leaving)];
            if (entering < length)
                sum += source[static_cast<size_t>(entering)];
        }
    }
}

QImage blurredShape(
    QSizeF shapeSize, qreal cornerRadius, const QColor &color, qreal blurRadius, int &margin)
{
    // A blur radius of 20 gives a deviation of 10, a half-width of 10 and a margin of 32. Zero
    // gives a half-width of 0, which skips the blur.
    const qreal sigma = blurRadius / 2.0;
    // Box widths for three passes that add up to a Gaussian of that deviation.
    const int half = std::max(
        0, static_cast<int>(std::lround(std::sqrt(4.0 * sigma * sigma + 1.0) / 2.0 - 0.5)));
    // Each of the three passes spreads the shape by the half-width, and two more pixels are spare.
    // The caller needs this value to place the image.
    margin = 3 * half + 2;

    const QSize size(static_cast<int>(std::ceil(shapeSize.width())) + 2 * margin,
        static_cast<int>(std::ceil(shapeSize.height())) + 2 * margin);
    QImage mask(size, QImage::Format_ARGB32);
    mask.fill(Qt::transparent);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        const qreal radius
            = std::min(cornerRadius, std::min(shapeSize.width(), shapeSize.height()) / 2);
        p.drawRoundedRect(QRectF(QPointF(margin, margin), shapeSize), radius, radius);
    }
    for (int pass = 0; pass < 3; ++pass) {
        boxBlurAlpha(mask, half, false);
        boxBlurAlpha(mask, half, true);
    }
    {
        QPainter p(&mask);
        // Keeps the mask's alpha and multiplies it by the colour's own, so a half-transparent
        // colour halves the shadow throughout.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(mask.rect(), color);
    }
    return mask;
}

} // namespace

void DSShadow::paint(QPainter &painter, const QRectF &shape, qreal cornerRadius,
    const QColor &color, qreal blurRadius, QPointF offset)
{
    // Blurring is the costly part and a widget repaints often at one size, so the last
    // shadows are kept (drawing happens on the main thread only).
    using Key = std::tuple<qreal, qreal, qreal, QRgb, qreal>;
    static std::map<Key, std::pair<QImage, int>> cache;
    // The offset is left out, since it moves the finished image without changing it.
    const Key key {shape.width(), shape.height(), cornerRadius, color.rgba(), blurRadius};
    auto it = cache.find(key);
    if (it == cache.end()) {
        // The map is emptied as a whole at 32 entries, which bounds its memory; shadows still in
        // use are blurred again when next drawn.
        if (cache.size() >= 32)
            cache.clear();
        int margin = 0;
        QImage image = blurredShape(shape.size(), cornerRadius, color, blurRadius, margin);
        it = cache.emplace(key, std::make_pair(std::move(image), margin)).first;
    }
    const auto &[image, margin] = it->second;
    // Subtracting the margin puts the shape inside the image, not the image's blank corner, at the
    // offset position.
    painter.drawImage(shape.topLeft() + offset - QPointF(margin, margin), image);
}
