/*
 * Shows the chosen region on a self-painted button whose menu lists the known regions, with a hint
 * below for the regions that have one. The selection is a region code; both ways of changing it, a
 * menu item and setSelection, end in refresh, which derives label and hint from that code. Only a
 * menu choice emits selectionChosen, so an owner can set the selection without hearing it back.
 */
#include "Views/Wizard/DSRegionPicker.h"

#include "DesignSystem/Color.h"
#include "DesignSystem/DSFont.h"
#include "DesignSystem/DSPlainText.h"
#include "DesignSystem/DSShape.h"
#include "DesignSystem/DSSymbol.h"
#include "DesignSystem/ToQString.h"
#include "Models/AWSRegion.h"
#include "ViewModels/WizardPresentation.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Menu texts keep an "&" as an "&" instead of reading it as a shortcut marker.
QString menuText(const std::string &text)
{
    // Qt shows a doubled ampersand as one: "A & B" goes in as "A && B" and is displayed as
    // written.
    return toQString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// The closed picker: the region's name and code, a chevron at the far end, on an input-field
// fill. A ring shows keyboard focus; a click leaves none.
class RegionButton : public QPushButton
{
public:
    explicit RegionButton(QWidget *parent)
        : QPushButton(parent)
    {
        setAutoDefault(false);
        setFlat(true);
        setFont(DSFont::inter(13.5, FontWeight::regular));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
    }

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        // The 24 matches the insets of 12 that paintEvent keeps at both sides, and the 20 leaves
        // room for the chevron and its gap. Change these together with paintEvent.
        return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(text()) + 24 + 20)),
            static_cast<int>(std::ceil(metrics.height() + 20)));
    }
    // Lets a narrow form shrink the button below its text, which paintEvent then shortens with an
    // ellipsis.
    QSize minimumSizeHint() const override { return {120, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF shape(rect());
        DSShape::fill(painter, shape, 10, Color::dsBg2);
        DSShape::strokeInside(
            painter, shape, 10, m_keyboardFocus ? Color::dsAccent : Color::dsLine2);
        const qreal chevron = DSSymbol::boxSize(11);
        const QRectF textRect = shape.adjusted(12, 0, -12 - chevron - 6, 0);
        painter.setFont(font());
        painter.setPen(Color::dsFg);
        painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeading,
            QFontMetricsF(font()).elidedText(text(), Qt::ElideRight, textRect.width()));
        DSSymbol::draw(painter,
            QRectF(
                shape.right() - 12 - chevron, shape.center().y() - chevron / 2, chevron, chevron),
            "chevron.down", 11, Color::dsFgDimmer);
    }

    void focusInEvent(QFocusEvent *event) override
    {
        // Coming back from the menu keeps whatever the focus came by before it.
        if (event->reason() != Qt::PopupFocusReason)
            m_keyboardFocus = event->reason() != Qt::MouseFocusReason;
        QPushButton::focusInEvent(event);
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        // Opening the menu takes the focus away for the popup reason. Keeping the flag then lets
        // the ring survive until the menu closes.
        if (event->reason() != Qt::PopupFocusReason)
            m_keyboardFocus = false;
        QPushButton::focusOutEvent(event);
    }

private:
    bool m_keyboardFocus = false;
};

} // namespace

DSRegionPicker::DSRegionPicker(QWidget *parent)
    : QWidget(parent)
    , m_button(new RegionButton(this))
    , m_menu(new QMenu(this))
{
    for (const auto region : allCases<AWSRegion>()) {
        QAction *item = m_menu->addAction(menuText(WizardPresentation::regionMenuTitle(region)));
        const std::string code(rawValue(region));
        item->setData(toQString(code));
        // The code is captured by value because the loop's copy ends with each pass.
        connect(item, &QAction::triggered, this, [this, code] {
            // The selection is stored before the signal goes out, so a listener that asks the
            // picker already finds the new one.
            setSelection(code);
            Q_EMIT selectionChosen(code);
        });
    }
    m_menu->setFont(DSFont::inter(13, FontWeight::regular));
    // The button doesn't take ownership of the menu; the picker, its parent, deletes it.
    m_button->setMenu(m_menu);
    // The menu opens as wide as the picker.
    connect(
        m_menu, &QMenu::aboutToShow, this, [this] { m_menu->setMinimumWidth(m_button->width()); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(m_button);
    refresh();
}

void DSRegionPicker::setSelection(const std::string &code)
{
    m_selection = code;
    refresh();
}

void DSRegionPicker::refresh()
{
    m_button->setText(toQString(WizardPresentation::regionLabel(m_selection)));
    // The button's size hint is measured from its text, so the layout has to ask again.
    m_button->updateGeometry();
    const auto hint = WizardPresentation::optInHint(m_selection);
    if (!hint) {
        // Deleting the hint also takes it out of the layout. Deleting null does nothing, and the
        // pointer is reset so that a later region with a hint builds a new label.
        delete m_hint;
        m_hint = nullptr;
        return;
    }
    // Going from one region with a hint to another reuses the label and only changes its text.
    if (m_hint == nullptr) {
        // Wraps within the form's width.
        m_hint = new DSPlainText(
            QString(), DSFont::inter(11.5, FontWeight::regular), Color::dsFgDim, 480, this);
        layout()->addWidget(m_hint);
    }
    m_hint->setText(toQString(*hint));
}
