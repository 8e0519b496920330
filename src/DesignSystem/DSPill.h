#pragma once

#include <QColor>
#include <QWidget>

// A small capsule tag of monospaced text in one of six kinds. The text is shown exactly as
// given (plain text, never a translation key), at its natural size.
class DSPill : public QWidget
{
    Q_OBJECT

public:
    enum class Kind { neutral, good, warn, crit, info, accent };

    struct Colors
    {
        QColor fill;
        QColor border;
        QColor text;
    };

    DSPill(const QString &text, Kind kind, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    Kind kind() const { return m_kind; }
    void setText(const QString &text);
    void setKind(Kind kind);

    static Colors colors(Kind kind);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    Kind m_kind;
};
