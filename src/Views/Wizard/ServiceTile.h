#pragma once

#include <QColor>
#include <QWidget>

// One cell of the scan step's grid: the kind's colour dot, its label and its count, in a
// hairline rounded box.
class ServiceTile : public QWidget
{
    Q_OBJECT

public:
    ServiceTile(const QString &label, int count, const QColor &color, QWidget *parent = nullptr);

    const QString &label() const { return m_label; }
    int count() const { return m_count; }
    QString countLabel() const { return QString::number(m_count); }
    const QColor &color() const { return m_color; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
    int m_count;
    QColor m_color;
};
