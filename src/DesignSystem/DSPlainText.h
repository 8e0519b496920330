#pragma once

#include <QColor>
#include <QFont>
#include <QTextEdit>

// A block of plain text of a fixed width that takes as many lines as it needs, breaking long
// words where no space is found. Text from AWS or an AI provider goes through here: it is
// never read as markup.
class DSPlainText : public QTextEdit
{
    Q_OBJECT

public:
    DSPlainText(const QString &text, const QFont &font, const QColor &color, qreal width,
        QWidget *parent = nullptr);

    // Extra space between lines, in points.
    void setExtraLineSpacing(qreal points);
    // Lets the user select the text and copy it.
    void setSelectable(bool selectable);

    QString plainText() const { return toPlainText(); }

private:
    void fitHeight();

    qreal m_width;
};
