#pragma once

#include <QWidget>

#include <string>

// The 52-point rounded square at the top of a step: an accent tint, an accent border and a
// symbol in the accent colour.
class WizardBadge : public QWidget
{
    Q_OBJECT

public:
    WizardBadge(std::string symbol, qreal fillOpacity, QWidget *parent = nullptr);

    QSize sizeHint() const override { return {52, 52}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::string m_symbol;
    qreal m_fillOpacity;
};
