#pragma once

#include <QPushButton>
#include <QWidget>

#include <string>

class DSPlainText;
class QMenu;

// The region drop-down: a menu of every AWS region, bound to a region code, with a hint under
// it while the chosen region is one an account must enable first.
class DSRegionPicker : public QWidget
{
    Q_OBJECT

public:
    explicit DSRegionPicker(QWidget *parent = nullptr);

    const std::string &selection() const { return m_selection; }
    // Shows any text it is given; the menu itself only ever chooses region codes.
    void setSelection(const std::string &code);

    QPushButton *button() const { return m_button; }
    QMenu *menu() const { return m_menu; }
    // The hint under the picker; absent for a standard region or an unknown code.
    DSPlainText *hint() const { return m_hint; }

Q_SIGNALS:
    // A menu item was chosen.
    void selectionChosen(const std::string &code);

private:
    void refresh();

    std::string m_selection;
    QPushButton *m_button;
    QMenu *m_menu;
    DSPlainText *m_hint = nullptr;
};
