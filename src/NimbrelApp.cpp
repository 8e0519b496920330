/*
 * Brings the application up: identity and dark look first, then the single-instance lock, the
 * project store and the window registry, and finally the event loop. Each early step can end the
 * process before a window exists. The rest of the launch runs from a zero timer once events are
 * handled, and window requests from other launches are counted until then. After the launch a
 * worker thread checks the store, and damage found there closes the application.
 */
#include "NimbrelApp.h"

#include "App/ShellContext.h"
#include "App/SingleInstance.h"
#include "App/WindowRegistry.h"
#include "AppDelegate.h"
#include "DesignSystem/DSFontRegistrar.h"
#include "DesignSystem/ToQString.h"
#include "Platform/Defaults.h"
#include "Platform/Diagnostics.h"
#include "Platform/ProjectStore.h"
#include "Platform/ProjectStoreError.h"
#include "Services/AI/AIAPIKeyStore.h"
#include "Services/KeychainService.h"
#include "Services/Update/UpdateService.h"
#include "ViewModels/UpdateController.h"
#include "ViewModels/WhenFinished.h"
#include "Views/SoftwareUpdateView.h"

#include <QApplication>
#include <QColor>
#include <QMessageBox>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <QtConcurrent>

#include <memory>

namespace {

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

    // The calls above set a colour for every colour group at once, so the disabled overrides have
    // to come after them.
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
    // Style and palette are replaced only when they differ, so the further call handed to
    // AppDelegate below changes nothing if the look is already in place. The application takes
    // ownership of the new style.
    if (QApplication::style()->name().compare(QStringLiteral("fusion"), Qt::CaseInsensitive) != 0)
        app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    const QPalette palette = darkPalette();
    if (QApplication::palette() != palette)
        app.setPalette(palette);
}

// The path is copied into the worker, which may outlive the caller's string. `context` decides
// where and whether the result is delivered, and onDamage runs only when the check reported an
// error.
void NimbrelApp::checkStoreInBackground(const std::string &storePath, QObject *context,
    std::function<void(const std::string &damage)> onDamage)
{
    // The worker hands back the error's text: an exception would cross the thread wrapped.
    const QFuture<std::optional<std::string>> check
        = QtConcurrent::run([storePath]() -> std::optional<std::string> {
              try {
                  ProjectStore::verifyIntegrity(storePath);
                  return std::nullopt;
              } catch (const ProjectStoreError &error) {
                  return std::string(error.what());
              }
          });
    // Never inside this call, even for a check that is over already: a caller may let go of
    // `context` before the events are handled.
    whenFinished(
        check, context, [onDamage = std::move(onDamage)](QFuture<std::optional<std::string>> done) {
            // An intact store yields an empty optional and is passed over in silence.
            if (const std::optional<std::string> damage = done.result())
                onDamage(*damage);
        });
}

namespace {

void showStoreError(const QString &reason)
{
    QMessageBox alert(QMessageBox::Critical, QStringLiteral("Nimbrel"), QString(), QMessageBox::Ok);
    // The reason names the file, which is the user's own text.
    alert.setTextFormat(Qt::PlainText);
    alert.setText(QStringLiteral("Nimbrel cannot open its project store.\n\n") + reason);
    // Runs an event loop of its own until dismissed, so it also works before QApplication::exec
    // has started.
    alert.exec();
}

} // namespace

void NimbrelApp::setApplicationIdentity()
{
    // Qt builds its standard per-application locations from these names, so main sets them before
    // it asks for any path.
    QCoreApplication::setApplicationName(QStringLiteral("Nimbrel"));
    QCoreApplication::setOrganizationName(QStringLiteral("Nimbrel"));
}

int NimbrelApp::main(int argc, char **argv)
{
    QApplication app(argc, argv);
    setApplicationIdentity();
    // An unknown version becomes an empty string.
    QApplication::setApplicationVersion(
        toQString(UpdateService::currentVersion().value_or(std::string())));
    applyDarkAppearance(app);

    const std::string storePath = ProjectStore::defaultPath();

    // A second launch hands over to the running process, which opens a window.
    std::unique_ptr<SingleInstance> instance;
    if (const auto folder = SingleInstance::privateRuntimeFolder()) {
        // The name is made from both the store path and the settings file, so the lock concerns
        // processes that share these two.
        instance = std::make_unique<SingleInstance>(*folder,
            SingleInstance::nameFor(toQString(storePath), toQString(Defaults::fileName())));
        // Only `primary` and `failed` carry on. A launch that was handed over has done its work
        // and reports success; one that gets no answer exits with 1 before it opens the store the
        // other process is using.
        switch (instance->start()) {
        case SingleInstance::Outcome::primary:
            break;
        case SingleInstance::Outcome::handedOver:
            return 0;
        case SingleInstance::Outcome::noAnswer:
            Diagnostics::printLine("[App] Nimbrel is running already but does not answer");
            return 1;
        case SingleInstance::Outcome::failed:
            Diagnostics::printLine("[App] no single-instance lock in " + folder->toStdString());
            // Leaves the same state as having no runtime folder: the application runs without a
            // lock, and the connection below is skipped.
            instance.reset();
            break;
        }
    } else {
        Diagnostics::printLine("[App] no private runtime folder for the single-instance lock");
    }

    // A store that cannot be opened is never recreated or written: say why, then quit.
    std::unique_ptr<ProjectStore> store;
    try {
        // Declared before the registry, and so destroyed after it, because the context hands on a
        // raw pointer to the store.
        store = std::make_unique<ProjectStore>(storePath);
    } catch (const ProjectStoreError &error) {
        showStoreError(QString::fromUtf8(error.what()));
        return 1;
    }

    UpdateController &updates = UpdateController::shared();
    ShellContext context;
    context.store = store.get();
    context.removeCredentials = &KeychainService::remove;
    context.updates = &updates;
    WindowRegistry registry(context);
    // The last update's replacement failed: the update window comes up to say so.
    QObject::connect(&updates, &UpdateController::windowRequested, &registry,
        &WindowRegistry::showSoftwareUpdate);

    // A request from another launch can arrive before the first window is up. Until `launched` is
    // set such requests are only counted, and `activate` opens their windows later.
    bool launched = false;
    int requestedWindows = 0;
    if (instance) {
        // The lambda uses main's locals by reference, which holds because main stays in exec while
        // requests are delivered.
        QObject::connect(instance.get(), &SingleInstance::newWindowRequested, &registry, [&] {
            if (launched)
                registry.openMainWindow();
            else
                ++requestedWindows;
        });
    }

    // Fires on the first pass of the event loop, so the launch steps run with events being
    // handled.
    QTimer::singleShot(0, &registry, [&] {
        AppDelegate::applicationDidFinishLaunching({
            .registerFonts = [] { DSFontRegistrar::registerBundledFonts(); },
            .removeLegacyOAuthTokens = [] { AIAPIKeyStore::removeLegacyOAuthTokens(); },
            .activate =
                [&] {
                    // This launch's own window comes first, then one for each counted request: two
                    // early requests give three windows in all.
                    registry.openMainWindow();
                    for (; requestedWindows > 0; --requestedWindows)
                        registry.openMainWindow();
                },
            .applyDarkAppearance = [&] { applyDarkAppearance(app); },
            .checkOnLaunchIfDue = [&] { updates.checkOnLaunchIfDue(); },
        });
        // From here on a request opens its window directly.
        launched = true;

        // The check of every page reads the whole file: off the main thread, once the
        // window is up. A damaged store is reported as at opening, and nothing more is written.
        checkStoreInBackground(storePath, &registry, [](const std::string &damage) {
            // The alert blocks until the user dismisses it; only then do the windows close. The
            // explicit exit makes the process end with status 1, like a store that fails to open,
            // where closing the last window alone would normally give 0.
            showStoreError(QString::fromStdString(damage));
            QApplication::closeAllWindows();
            QCoreApplication::exit(1);
        });
    });
    return QApplication::exec();
}
