/*
 * Lays out a centred column of logo, texts and button over a background it paints itself. The
 * light around the logo is split between two widgets: the tile draws only its own square, and the
 * screen, which Qt paints before its children, draws the glow that reaches beyond it. A click on
 * the button is passed on as newProjectRequested; nothing is created here.
 */
#include "Views/WelcomeView.h"

#include "DesignSystem/Color.h"
#include "DesignSystem/DSButton.h"
#include "DesignSystem/DSFont.h"
#include "DesignSystem/DSPlainText.h"
#include "DesignSystem/DSPrimaryButtonStyle.h"
#include "DesignSystem/DSShadow.h"
#include "DesignSystem/DSShape.h"
#include "DesignSystem/DSSymbol.h"
#include "Views/Map/PlainLabel.h"

#include <QLabel>
#include <QPainter>
#include <QRadialGradient>
#include <QVBoxLayout>

namespace {

constexpr qreal tileSize = 72;
constexpr qreal tileRadius = 20;
constexpr qreal glowRadius = 24;

// The cloud on its accent tile; the screen paints the tile's glow beneath it.
class LogoTile : public QWidget
{
public:
    explicit LogoTile(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(static_cast<int>(tileSize), static_cast<int>(tileSize));
        // The tile is only a picture, so mouse events pass through it to the screen.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF tile = rect();
        // The opaque fill comes first and covers the glow under the tile, so the thin accent
        // layers above it have an even ground.
        DSShape::fill(painter, tile, tileRadius, Color::dsBg1);
        DSShape::fill(painter, tile, tileRadius, Color::withOpacity(Color::dsAccent, 0.12));
        DSShape::strokeInside(painter, tile, tileRadius, Color::withOpacity(Color::dsAccent, 0.30));
        DSSymbol::draw(painter, tile.center(), "cloud", 36, Color::dsAccent);
    }
};

} // namespace

WelcomeView::WelcomeView(QWidget *parent)
    : QWidget(parent)
{
    m_tile = new LogoTile(this);

    auto *title = plainLabel(
        QStringLiteral("Nimbrel"), DSFont::inter(22, FontWeight::bold), Color::dsFg, this);

    auto *text = new DSPlainText(QStringLiteral("Visualize your AWS infrastructure.\nCreate a "
                                                "project to get started \u2014 credentials stay "
                                                "in your keyring."),
        DSFont::inter(13.5, FontWeight::regular), Color::dsFgDim, 360, this);
    text->setTextAlignment(Qt::AlignHCenter);
    text->setExtraLineSpacing(3);

    m_newProject = new DSButton(
        QStringLiteral("New project"), DSPrimaryButtonStyle(DSPrimaryButtonStyle::Size::lg), this);
    m_newProject->setSymbol("plus", 12, 8);
    m_newProject->setFocusPolicy(Qt::StrongFocus);
    connect(m_newProject, &QAbstractButton::clicked, this, &WelcomeView::newProjectRequested);

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    // Equal stretches here and at the end keep the column in the middle of the height. With the
    // layout's spacing at 0, the gaps are exactly the ones added between the items.
    layout->addStretch(1);
    layout->addWidget(m_tile, 0, Qt::AlignHCenter);
    layout->addSpacing(20);
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addSpacing(8);
    layout->addWidget(text, 0, Qt::AlignHCenter);
    layout->addSpacing(24);
    layout->addWidget(m_newProject, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

void WelcomeView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Color::dsBg1);
    // Centred horizontally and at 35 percent of the height: (500, 280) in a screen of 1000 by 800.
    // The radius stays 420 at every size, and beyond it the last colour, transparent, continues.
    QRadialGradient glow(QPointF(width() * 0.5, height() * 0.35), 420);
    glow.setColorAt(0, Color::withOpacity(Color::dsAccent, 0.08));
    glow.setColorAt(1, Qt::transparent);
    painter.fillRect(rect(), glow);
    painter.setRenderHint(QPainter::Antialiasing);
    // The tile's geometry is in this widget's coordinates, so the glow follows wherever the layout
    // puts the tile. It uses the tile's corner radius and no offset, which spreads it evenly to
    // all sides.
    DSShadow::paint(painter, QRectF(m_tile->geometry()), tileRadius,
        Color::withOpacity(Color::dsAccent, 0.35), glowRadius, QPointF());
}
