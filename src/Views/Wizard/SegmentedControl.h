#pragma once

#include <QStringList>
#include <QWidget>

// A row of mutually exclusive segments, one of them selected. One stop in the tab order: the
// arrow keys move the selection, a click selects a segment.
class SegmentedControl : public QWidget
{
    Q_OBJECT

public:
    explicit SegmentedControl(QStringList labels, QWidget *parent = nullptr);

    int selectedIndex() const { return m_selected; }
    // Selects without telling: for following the model.
    void setSelectedIndex(int index);
    const QStringList &labels() const { return m_labels; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    // The user chose another segment.
    void selectionChosen(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QRectF segmentRect(int index) const;
    void choose(int index);

    QStringList m_labels;
    int m_selected = 0;
    bool m_showsFocus = false;
};
