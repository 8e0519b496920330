/*
 * Tests the map as a real widget: what is visible for each kind of content, how clicks and wheel
 * events reach the model, where the panels lie, and whether the canvas ends up with the right
 * pixels. Each fixture test opens an InfrastructureMapView on a stored graph and waits until its
 * window is exposed, since events and painting depend on that. Input goes to the canvas as Qt
 * events and the result is read from the view's model and signals. The last test covers the detail
 * view alone, with account text that contains markup.
 */
#include "Views/Map/InfrastructureMapView.h"

#include "Views/Map/MapCanvas.h"
#include "Views/Map/MapPanels.h"
#include "Views/Map/ResourceDetailView.h"

#include "support/WidgetTestHelpers.h"

#include <QAbstractTextDocumentLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextEdit>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Kind = AWSServiceType;
using nimbrel::test::waitUntil;

// The unnamed namespace keeps this helper apart from the one with the same name and signature in
// the model's tests. Properties and parent swap places between the parameters and the record.
AWSResource record(std::string id, Kind kind, std::string name,
    std::optional<std::string> parent = std::nullopt,
    std::map<std::string, std::string> properties = {})
{
    return {std::move(id), kind, std::move(name), std::move(properties), std::move(parent), {}};
}

// Nests three levels deep, VPC, subnet and instance, with one bucket outside. The fixture's node()
// searches just these three levels.
InfrastructureGraph smallAccount()
{
    InfrastructureGraph graph;
    graph.resources.insert(
        record("vpc-1", Kind::vpc, "prod", std::nullopt, {{"cidrBlock", "10.0.0.0/16"}}));
    graph.resources.insert(record("subnet-1", Kind::subnet, "pub-a", "vpc-1",
        {{"mapPublicIpOnLaunch", "true"}, {"availabilityZone", "eu-west-1a"}}));
    graph.resources.insert(record("i-1", Kind::ec2, "web-1", "subnet-1"));
    graph.resources.insert(record("bucket-1", Kind::s3, "logs"));
    return graph;
}

// The graph is stored before the view model is made. Without a graph the project stays unscanned,
// which shows another placeholder than an empty graph does.
std::shared_ptr<InfrastructureViewModel> modelWith(std::optional<InfrastructureGraph> graph)
{
    const auto project = Project::create("Prod", "us-east-1", "kc");
    if (graph)
        project->saveGraph(*graph);
    return InfrastructureViewModel::make(project);
}

std::vector<QString> texts(const QWidget &root)
{
    std::vector<QString> found;
    for (const QLabel *label : root.findChildren<QLabel *>()) {
        // Visibility is judged relative to the root, so a label hidden by a parent below the root
        // is left out, while the root's own state does not matter.
        if (label->isVisibleTo(&root))
            found.push_back(label->text());
    }
    return found;
}

// Compares whole strings; a part of a label's text is no match.
bool contains(const std::vector<QString> &list, const QString &text)
{
    return std::find(list.begin(), list.end(), text) != list.end();
}

class MapViewTest : public testing::Test
{
protected:
    void open(std::optional<InfrastructureGraph> graph)
    {
        view = std::make_unique<InfrastructureMapView>(modelWith(std::move(graph)));
        view->resize(1200, 800);
        view->show();
        // A failed assertion ends only this helper, not the test that called it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }

    // Mouse events take whole pixels, so the result is rounded and may lie half a pixel off. Tests
    // therefore aim well inside a node and not at its edge.
    QPoint canvasPointOf(QPointF map)
    {
        const MapViewport &v = view->model().viewport();
        return QPointF(
            map.x() * v.scale() + v.offset().width(), map.y() * v.scale() + v.offset().height())
            .toPoint();
    }

    // Returns a reference into the model's own layout, so it holds only until the map is laid out
    // again.
    const LayoutNode &node(const std::string &id)
    {
        for (const LayoutNode &top : view->model().layout().nodes) {
            if (top.id == id)
                return top;
            for (const LayoutNode &child : top.children) {
                if (child.id == id)
                    return child;
                for (const LayoutNode &grandchild : child.children) {
                    if (grandchild.id == id)
                        return grandchild;
                }
            }
        }
        throw std::runtime_error("no node " + id);
    }

    // One notch is 120, Qt's unit for a usual wheel step. The pixel delta is left empty, as with a
    // plain mouse wheel, and sendEvent has handled the event by the time it returns.
    void wheel(int notches, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget *canvas = view->canvas();
        const QPointF at(canvas->width() / 2.0, canvas->height() / 2.0);
        QWheelEvent event(at, canvas->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches),
            Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(canvas, &event);
    }

    std::unique_ptr<InfrastructureMapView> view;
};

TEST_F(MapViewTest, AProjectWithoutAGraphShowsTheCloudPlaceholderAndNoPanels)
{
    open(std::nullopt);
    // Only the content on display is searched, so texts of the other contents or of the panels
    // cannot satisfy the checks.
    const auto shown = texts(*view->currentContent());
    EXPECT_TRUE(contains(shown, QStringLiteral("No infrastructure data")));
    EXPECT_TRUE(contains(shown, QStringLiteral("Scan this project to populate the map.")));
    EXPECT_FALSE(view->zoomControls()->isVisibleTo(view.get()));
    EXPECT_FALSE(view->legend()->isVisibleTo(view.get()));
    EXPECT_FALSE(view->canvas()->isVisibleTo(view.get()));

    QSignalSpy written(view.get(), &InfrastructureMapView::selectedResourceIDWritten);
    nimbrel::test::click(*view);
    // The click goes to the whole view, because the canvas is hidden in this state.
    EXPECT_EQ(written.count(), 0) << "a click changes nothing";
}

TEST_F(MapViewTest, AGraphWithoutResourcesShowsNoResourcesFound)
{
    open(InfrastructureGraph {});
    const auto shown = texts(*view->currentContent());
    EXPECT_TRUE(contains(shown, QStringLiteral("No Resources Found")));
    EXPECT_TRUE(contains(
        shown, QStringLiteral("The scan completed but no resources were found in this region.")));
    EXPECT_FALSE(view->canvas()->isVisibleTo(view.get()));
}

TEST_F(MapViewTest, AClickSelectsAResourceAndAClickOnASubnetStripClears)
{
    open(smallAccount());
    ASSERT_TRUE(view->canvas()->isVisible());
    QSignalSpy written(view.get(), &InfrastructureMapView::selectedResourceIDWritten);

    QTest::mouseClick(view->canvas(), Qt::LeftButton, {}, canvasPointOf(node("i-1").rect.center()));
    ASSERT_EQ(written.count(), 1);
    EXPECT_EQ(written.last().at(0).value<std::optional<std::string>>(), "i-1");
    EXPECT_EQ(view->selectedResourceID(), "i-1");

    const QRectF subnet = node("subnet-1").rect;
    // Aims 14 points below the subnet's top edge at half its width, which is in its label strip
    // and above the instance. The click is still reported, with an empty selection.
    QTest::mouseClick(view->canvas(), Qt::LeftButton, {},
        canvasPointOf(subnet.topLeft() + QPointF(subnet.width() / 2, 14)));
    ASSERT_EQ(written.count(), 2);
    EXPECT_EQ(view->selectedResourceID(), std::nullopt);
}

TEST_F(MapViewTest, ShowHideShowLeavesOneScrollMonitor)
{
    open(smallAccount());
    view->hide();
    EXPECT_FALSE(view->scrollMonitor().isInstalled()) << "no monitor while out of view";
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    EXPECT_TRUE(view->scrollMonitor().isInstalled());

    const QSizeF before = view->model().viewport().offset();
    // Two monitors left over from hiding and showing would each handle the event and move the map
    // by 20 points instead of 10.
    wheel(1);
    EXPECT_EQ(view->model().viewport().offset(), QSizeF(before.width(), before.height() + 10))
        << "one line down moves the map 10 points, once";

    const double scale = view->model().viewport().scale();
    wheel(1, Qt::ControlModifier);
    // With Ctrl the same notch zooms instead of panning, by a factor of e^0.1, about 1.105.
    EXPECT_NEAR(view->model().viewport().scale(), scale * std::exp(0.1), 1e-9);

    view->hide();
    const QSizeF hidden = view->model().viewport().offset();
    // The event is sent straight to the canvas, so it arrives although the view is hidden. The map
    // must stay put because the monitor is gone.
    wheel(1);
    EXPECT_EQ(view->model().viewport().offset(), hidden);
}

TEST_F(MapViewTest, PanelsLieOverTheCanvasInTheirOrderAndCorners)
{
    open(smallAccount());
    auto *exportMenu = new QPushButton(QStringLiteral("Export"));
    auto *ai = new QPushButton(QStringLiteral("AI assess"));
    // Set in the reverse of the order on screen, so the check at the end shows that the place
    // depends on the slot and not on the order of these calls.
    view->bottomBar()->setAIControl(ai);
    view->bottomBar()->setExportControl(exportMenu);
    // Lets the pending layout run, since geometry read before it would be out of date.
    QCoreApplication::processEvents();

    const QWidget *host = view->canvas()->parentWidget();
    const QObjectList order = host->children();
    const auto position = [&](const QObject *child) { return order.indexOf(child); };
    // Qt stacks siblings in the order of the child list, with later ones on top, so comparing
    // positions here compares what covers what.
    EXPECT_LT(position(view->canvas()), position(view->zoomControls()));
    EXPECT_LT(position(view->zoomControls()), position(view->legend()));
    EXPECT_LT(position(view->legend()), position(view->bottomBar())) << "later panels on top";

    const QRect area = host->rect();
    EXPECT_EQ(view->canvas()->geometry(), area);
    EXPECT_EQ(view->zoomControls()->geometry().bottomRight(), area.bottomRight());
    EXPECT_EQ(view->legend()->geometry().topRight(), area.topRight());
    const QRect bar = view->bottomBar()->geometry();
    EXPECT_EQ(bar.bottom(), area.bottom());
    // Centres are whole pixels, so an even and an odd width may differ by one.
    EXPECT_LE(std::abs(bar.center().x() - area.center().x()), 1);
    EXPECT_TRUE(view->bottomBar()->isVisible());
    EXPECT_LT(exportMenu->geometry().x(), ai->geometry().x()) << "Export, then the AI button";
}

// Enough buckets that a fresh frame takes more than a few milliseconds, so that the canvas
// previews a drag and a zoom and settles afterwards.
InfrastructureGraph manyBuckets()
{
    InfrastructureGraph graph = smallAccount();
    // Ids run from bucket-1000 to bucket-1999. Starting at 1000 keeps them all the same length, so
    // they sort alike as text and as numbers, and none repeats the bucket-1 already there.
    for (int i = 0; i < 1000; ++i)
        graph.resources.insert(record("bucket-" + std::to_string(1000 + i), Kind::s3,
            "bucket-with-a-long-name-" + std::to_string(i)));
    return graph;
}

TEST_F(MapViewTest, TheSettledCanvasShowsExactlyAFreshFrame)
{
    open(manyBuckets());
    MapCanvas *canvas = view->canvas();
    ASSERT_TRUE(waitUntil([&] { return canvas->showsSettledFrame(); }));
    // Guards the premise: on a map that draws quickly the canvas would have no need to preview,
    // and the test would pass without covering it.
    ASSERT_GT(canvas->lastDrawMilliseconds(), 8) << "the map must be slow enough to preview";

    QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(600, 400));
    for (int step = 1; step <= 6; ++step) {
        // Six steps of (-9, +5) lead from (600, 400) to (546, 430), where the button is released.
        // The short wait after each lets the canvas paint between the moves.
        QTest::mouseMove(canvas, QPoint(600 - 9 * step, 400 + 5 * step));
        QTest::qWait(15);
    }
    // Checked before the release, while the drag is still being previewed from an earlier frame.
    EXPECT_EQ(canvas->lastFrameResult(), MapFrameCache::Result::moved);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(546, 430));
    wheel(1, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return canvas->showsSettledFrame(); }));

    const InfrastructureMapModel &model = view->model();
    // Sized in device pixels and given the same ratio as the canvas, so that drawing uses the same
    // logical coordinates on a high-density screen.
    QImage fresh(canvas->size() * canvas->devicePixelRatioF(), QImage::Format_RGB32);
    fresh.setDevicePixelRatio(canvas->devicePixelRatioF());
    // Draws the reference from the model's present state, after drag and zoom, into an image of
    // its own. It therefore shares no pixels with the canvas.
    MapFrameCache::draw(fresh,
        {&model.layout(), model.layoutGeneration(), model.highlightedServiceType(),
            model.selectedResourceID()},
        {model.viewport().scale(), model.viewport().offset()});
    const QImage shown = canvas->grab().toImage().convertToFormat(QImage::Format_RGB32);
    fresh = fresh.convertToFormat(QImage::Format_RGB32);
    // The loops index both images by the size of one, so the sizes must agree first.
    ASSERT_EQ(shown.size(), fresh.size());
    int differing = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x)
            differing += shown.pixel(x, y) != fresh.pixel(x, y);
    }
    // No tolerance: a settled canvas that still showed a shifted or scaled preview would differ in
    // some pixels.
    EXPECT_EQ(differing, 0);
}

TEST(ResourceDetailView, AccountTextIsShownAsPlainTextAndLongValuesAreCut)
{
    AWSResource resource = record("i-<b>1</b>", Kind::ec2, "<img src=file:///etc/passwd>");
    // The note ends in " end" after 600 characters, so an uncut text would be recognised by its
    // last characters.
    resource.properties
        = {{"userNote", std::string(600, 'x') + " end"}, {"state", "<i>running</i>"}};
    ResourceDetailView view(resource, nullptr);
    view.resize(320, 600);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    for (const QLabel *label : view.findChildren<QLabel *>()) {
        if (!label->text().isEmpty()) {
            // QLabel's default format guesses whether a text is rich, and would render the markup.
            // Each label with text therefore has to be set to plain text explicitly.
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
        }
    }
    std::vector<QString> shown;
    const QTextEdit *idText = nullptr;
    const QTextEdit *longValue = nullptr;
    for (const QTextEdit *text : view.findChildren<QTextEdit *>()) {
        // Had the text been taken as HTML, the tags would be missing from the plain text; finding
        // them in full shows they were kept as characters.
        shown.push_back(text->toPlainText());
        if (text->toPlainText() == QStringLiteral("i-<b>1</b>"))
            idText = text;
        if (text->toPlainText().startsWith(QStringLiteral("xxxx")))
            longValue = text;
    }
    EXPECT_TRUE(contains(shown, QStringLiteral("<img src=file:///etc/passwd>")));
    EXPECT_TRUE(contains(shown, QStringLiteral("<i>running</i>")));
    ASSERT_NE(idText, nullptr);
    EXPECT_TRUE(idText->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    ASSERT_NE(longValue, nullptr);
    // The ellipsis has to be part of the text, so the value itself is shortened and not merely
    // clipped by its widget.
    EXPECT_TRUE(longValue->toPlainText().endsWith(QChar(0x2026)));
    EXPECT_TRUE(longValue->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    // Half a line is left for the document's margin; a fourth line would exceed the limit.
    EXPECT_LE(longValue->document()->documentLayout()->documentSize().height(),
        3.5 * QFontMetricsF(longValue->font()).lineSpacing())
        << "three lines at most";
}

} // namespace
