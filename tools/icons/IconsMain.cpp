// nimbrel-icons FOLDER: writes the map PDF's resource icons into FOLDER, one PNG per icon image
// name of the resource kinds: the kind's symbol glyph, as the screens draw it, in the kind's tint
// for a white page, on a transparent square. Where kinds share an image name, the first kind
// in declaration order draws it. Run by the build.

#include "DesignSystem/DSSymbol.h"
#include "DesignSystem/ToQString.h"
#include "Models/AWSServiceType.h"
#include "Views/Map/MapPalette.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <iostream>
#include <set>
#include <string_view>

namespace {

// Four pixels for each point of the 28-point square the PDF draws an icon in.
constexpr int side = 112;

QImage iconImage(AWSServiceType kind)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // The symbol's box fills the square.
    const qreal size = side / DSSymbol::boxSize(1);
    DSSymbol::draw(painter, QRectF(0, 0, side, side), iconSystemName(kind), size,
        MapPalette::Page::tint(tintColor(kind)));
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::cerr << "usage: nimbrel-icons FOLDER\n";
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(folder.path())) {
        std::cerr << "nimbrel-icons: cannot make " << argv[1] << "\n";
        return 1;
    }
    std::set<std::string_view> written;
    for (const AWSServiceType kind : allCases<AWSServiceType>()) {
        const std::string_view name = iconImageName(kind);
        if (!written.insert(name).second)
            continue;
        if (!DSSymbol::hasGlyph(iconSystemName(kind))) {
            std::cerr << "nimbrel-icons: the icon font has no glyph for " << iconSystemName(kind)
                      << "\n";
            return 1;
        }
        const QString file = folder.filePath(toQString(name) + QStringLiteral(".png"));
        if (!iconImage(kind).save(file)) {
            std::cerr << "nimbrel-icons: cannot write " << file.toStdString() << "\n";
            return 1;
        }
    }
    return 0;
}
