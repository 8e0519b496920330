#include "NimbrelApp.h"

#include "Services/Update/UpdateService.h"

#include <QApplication>
#include <QColor>
#include <QMainWindow>
#include <QPalette>
#include <QStyleFactory>
#include <QWidget>

namespace {

constexpr int defaultWindowWidth = 1200;
constexpr int defaultWindowHeight = 800;

QPalette darkPalette()
{
    const QColor window(0x1e, 0x1e, 0x1e);
    const QColor base(0x16, 0x16, 0x16);
    const QColor alternateBase(0x24, 0x24, 0x24);
    const QColor text(0xe6, 0xe6, 0xe6);
    const QColor disabledText(0x7a, 0x7a, 0x7a);
    const QColor button(0x2a, 0x2a, 0x2a);
    const QColor highlight(0x3d, 0x7e, 0xf0);

    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, alternateBase);
    p.setColor(QPalette::ToolTipBase, alternateBase);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, disabledText);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, QColor(0xff, 0x6b, 0x6b));
    p.setColor(QPalette::Light, QColor(0x3a, 0x3a, 0x3a));
    p.setColor(QPalette::Midlight, QColor(0x30, 0x30, 0x30));
    p.setColor(QPalette::Mid, QColor(0x26, 0x26, 0x26));
    p.setColor(QPalette::Dark, QColor(0x12, 0x12, 0x12));
    p.setColor(QPalette::Shadow, QColor(0x00, 0x00, 0x00));
    p.setColor(QPalette::Highlight, highlight);
    p.setColor(QPalette::HighlightedText, QColor(0xff, 0xff, 0xff));
    p.setColor(QPalette::Link, highlight.lighter(120));
    p.setColor(QPalette::LinkVisited, highlight.darker(110));

    for (const auto role :
        {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText}) {
        p.setColor(QPalette::Disabled, role, disabledText);
    }
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x44, 0x44, 0x44));
    return p;
}

} // namespace

void NimbrelApp::applyDarkAppearance(QApplication &app)
{
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    app.setPalette(darkPalette());
}

QMainWindow *NimbrelApp::makeMainWindow()
{
    auto *window = new QMainWindow;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QStringLiteral("Nimbrel"));
    window->setCentralWidget(new QWidget(window));
    window->resize(defaultWindowWidth, defaultWindowHeight);
    return window;
}

int NimbrelApp::main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Nimbrel"));
    QApplication::setOrganizationName(QStringLiteral("Nimbrel"));
    QApplication::setApplicationVersion(
        QString::fromStdString(UpdateService::currentVersion().value_or(std::string())));
    applyDarkAppearance(app);

    makeMainWindow()->show();
    return QApplication::exec();
}
