#pragma once

#include "Models/AWSServiceType.h"

#include <QAbstractButton>

// One resource kind in the sidebar: the swatch of its category, its label and its count. A
// click toggles the kind's highlight. Rows are kept per kind, so a row under the pointer keeps
// its hover look while its count changes.
class SidebarRow : public QAbstractButton
{
    Q_OBJECT

public:
    SidebarRow(AWSServiceType serviceType, QWidget *parent = nullptr);

    AWSServiceType serviceType() const { return m_serviceType; }
    int count() const { return m_count; }
    bool selected() const { return m_selected; }
    bool hovering() const { return m_hovering; }

    void setCount(int count);
    void setSelected(bool selected);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    AWSServiceType m_serviceType;
    int m_count = 0;
    bool m_selected = false;
    bool m_hovering = false;
};
