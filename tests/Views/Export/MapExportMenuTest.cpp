#include "Views/Export/MapExportMenu.h"

#include "DesignSystem/Color.h"
#include "DesignSystem/DSAlertModifier.h"
#include "DesignSystem/DSAlertView.h"
#include "Views/Map/InfrastructureMapModel.h"
#include "Views/Map/InfrastructureMapView.h"
#include "Views/Map/MapPanels.h"

#include "support/Gate.h"
#include "support/SampleRecords.h"
#include "support/WidgetTestHelpers.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Qt::StringLiterals;
using nimbrel::test::Gate;
using nimbrel::test::waitUntil;

std::shared_ptr<InfrastructureViewModel> openProject(const std::string &name)
{
    const auto project = Project::create(name, "us-east-1", "kc");
    project->saveGraph(nimbrel::test::sampleGraph());
    return InfrastructureViewModel::make(project);
}

// The menu in a window of its own, over a laid-out map.
class MapExportMenuTest : public testing::Test
{
protected:
    void open(const std::string &name = "prod",
        MapExportModel::Services services = MapExportModel::Services::standard())
    {
        map = std::make_unique<InfrastructureMapModel>(openProject(name));
        map->appeared();
        window = std::make_unique<QWidget>();
        window->resize(900, 600);
        menu = new MapExportMenu(*map, std::move(services), window.get());
        menu->move(400, 500);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    void trigger(const QString &title)
    {
        for (QAction *action : menu->menu()->actions()) {
            if (action->text() == title)
                action->trigger();
        }
    }

    QFileDialog *dialogShown()
    {
        waitUntil([&] { return menu->saveDialog() != nullptr; });
        return menu->saveDialog();
    }

    // Chooses the menu's entry with that title and waits for the save dialog.
    QFileDialog *choose(const QString &title)
    {
        trigger(title);
        return dialogShown();
    }

    // The standard services, whose maker waits at the gate.
    static MapExportModel::Services heldAt(Gate &gate)
    {
        MapExportModel::Services services = MapExportModel::Services::standard();
        services.contents = [&gate, contents = services.contents](
                                MapExportFormat format, const MapExport::Source &source) {
            gate.pass();
            return contents(format, source);
        };
        return services;
    }

    // The standard services, whose writer waits at the gate.
    static MapExportModel::Services writerHeldAt(Gate &gate)
    {
        MapExportModel::Services services = MapExportModel::Services::standard();
        services.write
            = [&gate, write = services.write](const std::string &path, const QByteArray &bytes) {
                  gate.pass();
                  write(path, bytes);
              };
        return services;
    }

    // Every worker has finished before the gates and the folder go.
    void TearDown() override { QThreadPool::globalInstance()->waitForDone(); }

    QString path(const QString &name) const { return QDir(folder.path()).filePath(name); }

    QTemporaryDir folder;
    Gate gate;
    // The map outlives the window, as the screen's model outlives its children.
    std::unique_ptr<InfrastructureMapModel> map;
    std::unique_ptr<QWidget> window;
    MapExportMenu *menu = nullptr;
};

TEST_F(MapExportMenuTest, TheMenuListsThePDFASeparatorThenTheTwoTemplates)
{
    open();
    EXPECT_EQ(menu->text(), u"Export"_s);
    std::vector<QString> entries;
    for (const QAction *action : menu->menu()->actions()) {
        entries.push_back(action->isSeparator() ? QStringLiteral("---") : action->text());
        EXPECT_TRUE(action->isSeparator() || !action->icon().isNull())
            << action->text().toStdString();
    }
    EXPECT_EQ(entries,
        (std::vector<QString> {u"Export to PDF"_s, u"---"_s, u"Export to Terraform"_s,
            u"Export to CloudFormation"_s}));

    // The keyboard reaches the button, which shows it with the accent ring, and opens the menu.
    const auto accentPixels = [&] {
        const QImage image = nimbrel::test::renderWidget(*menu);
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += QColor(image.pixel(x, y)).rgb() == Color::dsAccent.rgb() ? 1 : 0;
        return count;
    };
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    menu->clearFocus();
    menu->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(accentPixels(), 0) << "a click leaves no ring";
    menu->clearFocus();
    menu->setFocus(Qt::TabFocusReason);
    EXPECT_GT(accentPixels(), 20);
    QTest::keyClick(menu, Qt::Key_Space);
    EXPECT_TRUE(waitUntil([&] { return menu->menu()->isVisible(); }));
    menu->menu()->close();

    // The map screen holds the menu in its bottom bar's place for it.
    InfrastructureMapView view(openProject("prod"));
    EXPECT_NE(qobject_cast<MapExportMenu *>(view.bottomBar()->exportControl()), nullptr);
}

TEST_F(MapExportMenuTest, AnEntryShowsItIsBusyThenOffersItsFileAndSavesWhereChosen)
{
    open("prod", heldAt(gate));

    trigger(u"Export to Terraform"_s);
    EXPECT_EQ(menu->text(), u"Exporting…"_s);
    EXPECT_TRUE(menu->isSpinning());
    EXPECT_FALSE(menu->isEnabled());
    gate.release();

    QFileDialog *dialog = dialogShown();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->nameFilters(), QStringList {u"Terraform configuration (*.tf)"_s});
    EXPECT_EQ(dialog->defaultSuffix(), u"tf"_s);
    EXPECT_TRUE(dialog->selectedFiles().value(0).endsWith(u"/prod.tf"_s));
    EXPECT_EQ(menu->text(), u"Export"_s) << "the dialog is on show, nothing runs";
    EXPECT_FALSE(menu->isEnabled());

    dialog->selectFile(path(u"prod.tf"_s));
    QTest::keyClick(dialog, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return menu->isEnabled(); }));
    EXPECT_TRUE(QFile::exists(path(u"prod.tf"_s)));
    EXPECT_EQ(menu->text(), u"Export"_s);

    // Escape cancels: nothing is written and the menu is free again.
    dialog = choose(u"Export to CloudFormation"_s);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->directory().absolutePath(), QDir(folder.path()).absolutePath())
        << "the dialog opens where the last export went";
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_TRUE(menu->isEnabled());
    EXPECT_FALSE(QFile::exists(path(u"prod-cloudformation.yaml"_s)));
}

TEST_F(MapExportMenuTest, TheKeyboardsFocusComesBackToTheButtonWhenTheExportEnds)
{
    // The bottom bar's other button takes the focus while the export menu is disabled.
    open("prod", heldAt(gate));
    auto *neighbour = new QPushButton(u"AI assess"_s, window.get());
    neighbour->move(520, 500);
    neighbour->show();
    auto *elsewhere = new QLineEdit(window.get());
    elsewhere->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const auto focusByKeyboard = [&] {
        menu->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(menu->hasFocus());
    };
    // The window's focus: what has it once the window is active again after the dialog.
    const auto holdsFocus = [&](const QWidget *widget) {
        return waitUntil([&] { return window->focusWidget() == widget; });
    };

    focusByKeyboard();
    trigger(u"Export to Terraform"_s);
    EXPECT_FALSE(menu->hasFocus());
    gate.release();
    QFileDialog *dialog = dialogShown();
    ASSERT_NE(dialog, nullptr);
    dialog->selectFile(path(u"prod.tf"_s));
    QTest::keyClick(dialog, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return menu->isEnabled(); }));
    EXPECT_TRUE(holdsFocus(menu)) << "after a save";
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    EXPECT_TRUE(menu->hasFocus());
    EXPECT_TRUE(menu->showsFocusRing());

    dialog = choose(u"Export to PDF"_s);
    ASSERT_NE(dialog, nullptr);
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_TRUE(holdsFocus(menu)) << "after a cancel";

    // Focus the user moved while the file was made stays where they put it.
    Gate second;
    window.reset();
    open("prod", heldAt(second));
    (new QPushButton(u"AI assess"_s, window.get()))->show();
    elsewhere = new QLineEdit(window.get());
    elsewhere->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    focusByKeyboard();
    trigger(u"Export to Terraform"_s);
    elsewhere->setFocus(Qt::MouseFocusReason);
    second.release();
    dialog = dialogShown();
    ASSERT_NE(dialog, nullptr);
    QTest::keyClick(dialog, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return menu->isEnabled(); }));
    EXPECT_TRUE(holdsFocus(elsewhere));
}

TEST_F(MapExportMenuTest, AFailedWriteShowsItsTextInTheErrorCard)
{
    // The folder chosen in the dialog is gone by the time the file is written.
    open("network-hub", writerHeldAt(gate));
    ASSERT_TRUE(QDir(folder.path()).mkdir(u"chosen"_s));
    QFileDialog *dialog = choose(u"Export to PDF"_s);
    ASSERT_NE(dialog, nullptr);
    dialog->selectFile(path(u"chosen/network-hub.pdf"_s));
    QTest::keyClick(dialog, Qt::Key_Return);
    ASSERT_TRUE(QDir(path(u"chosen"_s)).removeRecursively());
    gate.release();

    ASSERT_TRUE(waitUntil([&] { return menu->alert()->card() != nullptr; }));
    const DSAlertContent &card = menu->alert()->card()->content();
    // Told as what it is, not read by the rules for AWS texts ("network" is no unreachable AWS).
    EXPECT_EQ(card.title, "Export failed");
    EXPECT_EQ(card.body, "“network-hub.pdf” couldn’t be saved: No such file or directory.");
    EXPECT_FALSE(card.primary);
    EXPECT_TRUE(menu->isEnabled());
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

TEST_F(MapExportMenuTest, ClosingTheWindowMidExportIsSafe)
{
    open("prod", heldAt(gate));
    trigger(u"Export to PDF"_s);
    window.reset();
    gate.release();
    QTest::qWait(200);

    // And with the save dialog open.
    open();
    ASSERT_NE(choose(u"Export to Terraform"_s), nullptr);
    window.reset();
    QTest::qWait(50);
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

} // namespace
