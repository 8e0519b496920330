/*
 * Shows text in a QTextEdit stripped down to a label, whose height is fixed to what the wrapped
 * text needs. The constructor sets the font and wrap width before the text goes in, then measures.
 * Later changes to text, spacing or alignment all end in applyBlockFormat(), which formats the
 * whole document and calls fitHeight(), so the widget's size keeps up with its content.
 */
#include "DesignSystem/DSPlainText.h"

#include <QAbstractTextDocumentLayout>
#include <QPalette>
#include <QStringList>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>

void setUpPlainTextEdit(QTextEdit &edit, const QFont &font, const QColor &color)
{
    edit.setReadOnly(true);
    edit.setAcceptRichText(false);
    edit.setFrameShape(QFrame::NoFrame);
    edit.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit.setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    edit.viewport()->setAutoFillBackground(false);
    QPalette p = edit.palette();
    // The base colour is what a text edit paints behind its text, so it has to be transparent as
    // well.
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Text, color);
    edit.setPalette(p);
    edit.document()->setDocumentMargin(0);
    edit.document()->setDefaultFont(font);
    edit.setFont(font);
}

DSPlainText::DSPlainText(
    const QString &text, const QFont &font, const QColor &color, qreal width, QWidget *parent)
    : QTextEdit(parent)
    , m_width(width)
{
    setUpPlainTextEdit(*this, font, color);
    // Wrapped at the given width, whatever size the viewport has at the moment.
    setLineWrapMode(QTextEdit::FixedPixelWidth);
    // The wrap width is rounded down and the widget's width up: 300.5 wraps at 300 inside a widget
    // 301 wide, so lines do not overrun it.
    setLineWrapColumnOrWidth(static_cast<int>(width));
    setContextMenuPolicy(Qt::NoContextMenu);
    setAttribute(Qt::WA_TranslucentBackground);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    setPalette(p);
    setPlainText(text);
    setSelectable(false);
    fitHeight();
}

void DSPlainText::setText(const QString &text)
{
    setPlainText(text);
    applyBlockFormat();
}

void DSPlainText::setTextWithCodeSpans(const QString &text, const QFont &codeFont)
{
    clear();
    QTextCursor cursor(document());
    QTextCharFormat plain;
    plain.setFont(document()->defaultFont());
    QTextCharFormat code = plain;
    code.setFont(codeFont);
    const QStringList parts = text.split(QLatin1Char('`'));
    // Splitting at backquotes puts code at the odd positions: "Run `ls` now" gives "Run ", "ls", "
    // now". A leading backquote yields an empty first part, which keeps the count right. After an
    // unpaired backquote the rest is shown as code.
    for (qsizetype i = 0; i < parts.size(); ++i)
        cursor.insertText(parts[i], i % 2 == 1 ? code : plain);
    applyBlockFormat();
}

void DSPlainText::setExtraLineSpacing(qreal points)
{
    m_extraLineSpacing = points;
    applyBlockFormat();
}

void DSPlainText::setTextAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    applyBlockFormat();
}

// Spacing and alignment belong to the document's blocks, not to the widget, so they are applied
// again whenever the text is replaced.
void DSPlainText::applyBlockFormat()
{
    QTextCursor cursor(document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setLineHeight(m_extraLineSpacing, QTextBlockFormat::LineDistanceHeight);
    format.setAlignment(m_alignment);
    // Merging changes just the two properties set here and leaves the character formats, such as
    // code spans, alone.
    cursor.mergeBlockFormat(format);
    fitHeight();
}

void DSPlainText::setSelectable(bool selectable)
{
    setTextInteractionFlags(selectable ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                       : Qt::NoTextInteraction);
    setFocusPolicy(selectable ? Qt::ClickFocus : Qt::NoFocus);
    // The mouse is over the viewport, not the outer widget, so the cursor shape is set there.
    viewport()->setCursor(selectable ? Qt::IBeamCursor : Qt::ArrowCursor);
}

void DSPlainText::fitHeight()
{
    const qreal height = document()->documentLayout()->documentSize().height();
    // Rounded up so that a fractional height does not clip the last line.
    setFixedSize(static_cast<int>(std::ceil(m_width)), static_cast<int>(std::ceil(height)));
}
