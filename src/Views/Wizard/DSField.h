#pragma once

#include <QWidget>

class QLabel;

// One labelled form field: the caption, 6 points above the field itself, both at the leading
// edge of the full width offered.
class DSField : public QWidget
{
    Q_OBJECT

public:
    DSField(const QString &label, QWidget *content, QWidget *parent = nullptr);

    QLabel *label() const { return m_label; }
    QWidget *content() const { return m_content; }

private:
    QLabel *m_label;
    QWidget *m_content;
};
