#pragma once

#include <QColor>
#include <QFont>
#include <QTextEdit>

// What every read-only box of plain text shares: no markup, no frame or scroll bars, long words
// broken where no space is found, a transparent background, the given font and colour, no
// margin around the document.
void setUpPlainTextEdit(QTextEdit &edit, const QFont &font, const QColor &color);

// A block of plain text of a fixed width that takes as many lines as it needs, breaking long
// words where no space is found. Text from AWS or an AI provider goes through here: it is
// never read as markup.
class DSPlainText : public QTextEdit
{
    Q_OBJECT

public:
    DSPlainText(const QString &text, const QFont &font, const QColor &color, qreal width,
        QWidget *parent = nullptr);

    // Replaces the text, keeping the line spacing and alignment.
    void setText(const QString &text);
    // The same, with the spans between backquotes in `codeFont` and the backquotes dropped:
    // how the interface's own literal texts show a command as inline code. Every span is
    // still inserted as plain text.
    void setTextWithCodeSpans(const QString &text, const QFont &codeFont);
    // Extra space between lines, in points.
    void setExtraLineSpacing(qreal points);
    // How every line is placed within the width (leading by default).
    void setTextAlignment(Qt::Alignment alignment);
    // Lets the user select the text and copy it.
    void setSelectable(bool selectable);

    QString plainText() const { return toPlainText(); }

private:
    void applyBlockFormat();
    void fitHeight();

    qreal m_width;
    qreal m_extraLineSpacing = 0;
    Qt::Alignment m_alignment = Qt::AlignLeading;
};
