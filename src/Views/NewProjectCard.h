#pragma once

#include <QAbstractButton>

// The last cell of the project list: a dashed card that starts a new project.
class NewProjectCard : public QAbstractButton
{
    Q_OBJECT

public:
    // As tall as the project cards.
    NewProjectCard(int height, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    int m_height;
    QFont m_titleFont;
    QFont m_captionFont;
};
