/*
 * Checks the map's model without any widget: which content it shows, what a click hits, and how
 * drags, pinches, zoom steps and new graphs change the viewport. The fixture builds a project, a
 * view model and the map model on top of each other, then reports appearance and a canvas size,
 * because the model lays out on the first and fits on the second. Rescans run on a promise that
 * the test fulfils itself. Two coordinate systems are in play: layout rectangles are in map
 * points, while taps and drags come in canvas points.
 */
#include "Views/Map/InfrastructureMapModel.h"

#include "support/SampleRecords.h"
#include "support/WidgetTestHelpers.h"

#include <QPromise>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using Kind = AWSServiceType;
using Content = InfrastructureMapModel::Content;

// The record is filled by position, and the order differs from the parameters: properties come
// before the parent in AWSResource, but after it here.
AWSResource record(std::string id, Kind kind, std::string name,
    std::optional<std::string> parent = std::nullopt,
    std::map<std::string, std::string> properties = {})
{
    return {std::move(id), kind, std::move(name), std::move(properties), std::move(parent), {}};
}

// A VPC with an internet gateway and a public subnet holding two instances; two buckets outside.
InfrastructureGraph smallAccount(const std::string &prefix = "")
{
    // The prefix goes on ids and parent ids alike, so two prefixes give graphs of the same shape
    // and size with no id in common. Names stay the same.
    InfrastructureGraph graph;
    graph.resources.insert(record(prefix + "vpc-1", Kind::vpc, "prod"));
    graph.resources.insert(record(prefix + "igw-1", Kind::internetGateway, "gw", prefix + "vpc-1"));
    graph.resources.insert(record(prefix + "subnet-1", Kind::subnet, "pub-a", prefix + "vpc-1",
        {{"mapPublicIpOnLaunch", "true"}}));
    graph.resources.insert(record(prefix + "i-1", Kind::ec2, "web-1", prefix + "subnet-1"));
    graph.resources.insert(record(prefix + "i-2", Kind::ec2, "web-2", prefix + "subnet-1"));
    graph.resources.insert(record(prefix + "bucket-1", Kind::s3, "logs"));
    graph.resources.insert(record(prefix + "bucket-2", Kind::s3, "assets"));
    return graph;
}

// A project whose rescans the test ends by hand.
class MapModelTest : public testing::Test
{
protected:
    // Each call replaces the fixture's project and view model. With nullopt the project has no
    // stored graph at all, which is a different case from an empty one.
    std::shared_ptr<InfrastructureMapModel> open(std::optional<InfrastructureGraph> stored)
    {
        project = Project::create("Prod", "us-east-1", "kc");
        // Saved before the view model is made, so that the graph counts as stored and not as the
        // result of a rescan.
        if (stored)
            project->saveGraph(*stored);
        viewModel = InfrastructureViewModel::make(project,
            {[](const std::string &) {
                 return AWSCredentials {"AKID", "s", "us-east-1", {}};
             },
                [this](const AWSCredentials &) {
                    // Each scan puts a new promise in the fixture, so the member belongs to the
                    // latest scan. The future is taken from a started promise, so the scan looks
                    // as if it is running.
                    promise = std::make_shared<QPromise<InfrastructureGraph>>();
                    promise->start();
                    return promise->future();
                }});
        auto model = std::make_shared<InfrastructureMapModel>(viewModel);
        model->appeared();
        // A canvas of 1200 by 800 has its centre at (600, 400); the pinch test computes with these
        // numbers.
        model->viewport().canvasSizeChanged(QSizeF(1200, 800));
        return model;
    }

    void rescanTo(const InfrastructureGraph &graph)
    {
        // rescan() has to call the scan function before it returns, because the next line already
        // uses the promise made there.
        const QFuture<void> done = viewModel->rescan();
        promise->addResult(graph);
        promise->finish();
        // A failed assertion leaves only this helper; the calling test goes on.
        ASSERT_TRUE(nimbrel::test::waitUntil([&] { return done.isFinished(); }));
    }

    // Finds a node at any depth. The flattened list is a local copy, so the match is moved to a
    // static that outlives the call. The next call overwrites it, and so callers copy the
    // rectangle at once and do not keep the reference.
    static const LayoutNode &node(const InfrastructureMapModel &model, const std::string &id)
    {
        for (const LayoutNode &top : model.layout().nodes) {
            std::vector<LayoutNode> all = top.flattened();
            for (const LayoutNode &n : all) {
                if (n.id == id) {
                    static LayoutNode found;
                    found = n;
                    return found;
                }
            }
        }
        // Thrown and not returned as null, so a missing node fails the test that asked for it.
        throw std::runtime_error("no node " + id);
    }

    // The canvas point over a map point at the model's current transform.
    static QPointF canvasPoint(const InfrastructureMapModel &model, QPointF map)
    {
        const MapViewport &v = model.viewport();
        // The map point is scaled first and then shifted. At scale 2 and offset (100, 50), map
        // point (30, 40) lies at canvas point (160, 130).
        return {
            map.x() * v.scale() + v.offset().width(), map.y() * v.scale() + v.offset().height()};
    }

    std::shared_ptr<Project> project;
    std::shared_ptr<InfrastructureViewModel> viewModel;
    // Null until the first scan starts.
    std::shared_ptr<QPromise<InfrastructureGraph>> promise;
};

TEST_F(MapModelTest, ContentFollowsTheGraph)
{
    EXPECT_EQ(open(std::nullopt)->content(), Content::noGraph);
    EXPECT_EQ(open(InfrastructureGraph {})->content(), Content::noResources);
    const auto model = open(smallAccount());
    EXPECT_EQ(model->content(), Content::map);
    EXPECT_TRUE(model->viewport().scrollEnabled);
    EXPECT_FALSE(model->viewport().userAdjusted) << "fitted on the first canvas size";

    // Created after open(), so that it counts the change caused by the rescan and not those of the
    // first layout.
    QSignalSpy content(model.get(), &InfrastructureMapModel::contentChanged);
    rescanTo(InfrastructureGraph {});
    EXPECT_EQ(model->content(), Content::noResources);
    EXPECT_FALSE(model->viewport().scrollEnabled);
    EXPECT_EQ(content.count(), 1);
}

TEST_F(MapModelTest, HitTesting)
{
    const auto model = open(smallAccount());
    const QRectF instance = node(*model, "i-1").rect;
    const QRectF subnet = node(*model, "subnet-1").rect;
    const QRectF vpc = node(*model, "vpc-1").rect;
    const QRectF gateway = node(*model, "igw-1").rect;
    const QRectF bucket = node(*model, "bucket-2").rect;
    // The last four cases fix the edges as half-open: left and top belong to a node, right and
    // bottom do not. QRectF::contains accepts points on every edge, so it does not meet them by
    // itself. Containers such as a subnet or a VPC give no hit of their own.
    const struct
    {
        const char *where;
        QPointF map;
        std::optional<std::string> selected;
    } cases[] = {
        {"an instance inside a subnet inside a VPC", instance.center(), "i-1"},
        {"the subnet's label strip", subnet.topLeft() + QPointF(20, 12), std::nullopt},
        {"the VPC's title area", vpc.topLeft() + QPointF(20, 16), std::nullopt},
        {"an internet gateway", gateway.center(), "igw-1"},
        {"a bucket in its kind's box", bucket.center(), "bucket-2"},
        {"empty canvas", vpc.topLeft() - QPointF(30, 30), std::nullopt},
        {"an instance's left edge", {instance.left(), instance.center().y()}, "i-1"},
        {"an instance's top edge", {instance.center().x(), instance.top()}, "i-1"},
        {"an instance's right edge", {instance.right(), instance.center().y()}, std::nullopt},
        {"an instance's bottom edge", {instance.center().x(), instance.bottom()}, std::nullopt},
    };
    for (const auto &c : cases) {
        const LayoutNode *hit = InfrastructureMapModel::hit(model->layout().nodes, c.map);
        EXPECT_EQ(hit ? std::optional(hit->id) : std::nullopt, c.selected) << c.where;
    }

    // A click goes from canvas to map points through the viewport.
    model->viewport().zoom(2);
    // Set after the zoom, so that the offset is exactly (100, 50) whatever the zoom did to it.
    model->viewport().setOffset(QSizeF(100, 50));
    QSignalSpy written(model.get(), &InfrastructureMapModel::selectedResourceIDWritten);
    model->handleTap(QPointF(instance.center().x() * 2 + 100, instance.center().y() * 2 + 50));
    EXPECT_EQ(model->selectedResourceID(), "i-1");
    model->handleTap(QPointF(instance.center().x() * 2 + 100, instance.center().y() * 2 + 50));
    // Undoing the transform gives the map point 5 right of and 10 below the subnet's corner: (110
    // - 100) / 2 and (70 - 50) / 2. That is inside the subnet but on no instance, so the selection
    // is cleared.
    model->handleTap(QPointF(subnet.left() * 2 + 110, subnet.top() * 2 + 70));
    EXPECT_EQ(model->selectedResourceID(), std::nullopt);
    EXPECT_EQ(written.count(), 3) << "every click writes the selection, also an unchanged one";
}

TEST_F(MapModelTest, DragPansByTheWholeMovementOnceItExceedsTenPoints)
{
    const auto model = open(smallAccount());
    QSignalSpy written(model.get(), &InfrastructureMapModel::selectedResourceIDWritten);
    const QSizeF start = model->viewport().offset();

    model->pointerPressed({500, 500});
    // 9 points stay under the threshold, so the press and release still count as a click and leave
    // the viewport alone.
    model->pointerMoved({509, 500});
    EXPECT_EQ(model->viewport().offset(), start) << "9 points are no drag";
    EXPECT_FALSE(model->dragStartOffset());
    model->pointerReleased({509, 500});
    EXPECT_EQ(written.count(), 1) << "and still a click";
    EXPECT_FALSE(model->viewport().userAdjusted);

    model->pointerPressed({500, 500});
    model->pointerMoved({520, 500});
    // The pan is measured from the press, not from where the threshold was passed: 500 to 540
    // moves the map by 40, with no 10 points lost. Each move is applied to the offset saved at the
    // start, so moves do not add up twice.
    model->pointerMoved({540, 500});
    EXPECT_EQ(model->viewport().offset(), QSizeF(start.width() + 40, start.height()));
    EXPECT_EQ(model->dragStartOffset(), start);
    model->pointerMoved({540, 470});
    EXPECT_EQ(model->viewport().offset(), QSizeF(start.width() + 40, start.height() - 30));
    model->pointerReleased({540, 470});
    EXPECT_EQ(written.count(), 1) << "a drag is no click";
    EXPECT_FALSE(model->dragStartOffset());
    EXPECT_TRUE(model->viewport().userAdjusted);

    const double scale = model->viewport().scale();
    // The first canvas size fits the map, but a later one must not once the user has adjusted it.
    model->viewport().canvasSizeChanged(QSizeF(900, 700));
    EXPECT_EQ(model->viewport().scale(), scale) << "a resize after a drag does not refit";
}

TEST_F(MapModelTest, PinchZoomsFromItsStartAboutTheCentre)
{
    const auto model = open(smallAccount());
    MapViewport &viewport = model->viewport();
    viewport.zoom(0.8);
    const QSizeF offset = viewport.offset();

    model->pinchChanged(1.005);
    EXPECT_FALSE(model->pinchStart()) << "below the recogniser's 1 %";
    // The first accepted value becomes the base of the pinch, so the scale stays at 0.8 here and
    // later values count relative to 1.02.
    model->pinchChanged(1.02);
    ASSERT_TRUE(model->pinchStart());
    EXPECT_DOUBLE_EQ(viewport.scale(), 0.8) << "no jump at the first update";
    EXPECT_TRUE(viewport.isPinching);
    // 1.53 / 1.02 is 1.5, and 0.8 * 1.5 gives 1.2.
    model->pinchChanged(1.53);
    EXPECT_DOUBLE_EQ(viewport.scale(), 1.2);
    const double k = 1.2 / 0.8;
    // The canvas centre (600, 400) stays over the same map point. With k = 1.5, an offset of 100
    // would become 600 - 1.5 * 500 = -150.
    EXPECT_NEAR(viewport.offset().width(), 600 - k * (600 - offset.width()), 1e-9);
    EXPECT_NEAR(viewport.offset().height(), 400 - k * (400 - offset.height()), 1e-9);

    const QObject window;
    ScrollWheelEvent wheel;
    // Event and viewport name the same window and the event lies inside the canvas frame. The
    // running pinch is then the one thing that differs between this call and the one after
    // pinchEnded().
    wheel.window = &window;
    viewport.window = &window;
    viewport.canvasFrame = QRectF(0, 0, 1200, 800);
    wheel.locationInWindow = {100, 100};
    wheel.scrollingDeltaY = 1;
    EXPECT_FALSE(viewport.handleScroll(wheel)) << "scrolling passes through during a pinch";

    model->pinchEnded();
    EXPECT_FALSE(model->pinchStart());
    EXPECT_FALSE(viewport.isPinching);
    EXPECT_TRUE(viewport.handleScroll(wheel));

    viewport.zoom(1);
    // Starts a pinch with a base of 0, which is raised to 0.0001 to avoid a division by zero. The
    // next value then gives 0.0002 / 0.0001 = 2.
    model->pinchChanged(0);
    model->pinchChanged(0.0002);
    EXPECT_DOUBLE_EQ(viewport.scale(), 2) << "a first magnification of 0 divides by 0.0001";
}

TEST_F(MapModelTest, ZoomButtonsStepByTheirFactors)
{
    const auto model = open(smallAccount());
    model->viewport().zoom(0.5);
    model->zoomIn();
    // One step in multiplies by 1.3, one step out by 0.77. Their product is 1.001, so in and out
    // does not return exactly to the start: 0.5 becomes 0.65 and then 0.5005.
    EXPECT_DOUBLE_EQ(model->viewport().scale(), 0.65);
    model->zoomOut();
    EXPECT_DOUBLE_EQ(model->viewport().scale(), 0.5 * 1.001);
    model->fitToView();
    EXPECT_FALSE(model->viewport().userAdjusted);
}

TEST_F(MapModelTest, AReplacedGraphIsLaidOutAndRefittedEvenWithTheSameCount)
{
    const auto model = open(smallAccount());
    const QRectF before = node(*model, "i-1").rect;
    model->viewport().zoom(3);
    model->setSelectedResourceID("i-1");

    QSignalSpy layouts(model.get(), &InfrastructureMapModel::layoutChanged);
    const InfrastructureGraph replacement = smallAccount("new-");
    // Guards the premise: with equal counts, a model that compared only the number of resources
    // would miss the change.
    ASSERT_EQ(replacement.resources.size(), smallAccount().resources.size());
    rescanTo(replacement);

    EXPECT_EQ(layouts.count(), 1);
    EXPECT_FALSE(model->viewport().userAdjusted) << "refitted, the user's zoom dropped";
    EXPECT_LT(model->viewport().scale(), 3);
    EXPECT_EQ(model->selectedResourceID(), "i-1") << "a relayout leaves the selection";
    // Both graphs have the same shape, so the old rectangle still marks the place of the matching
    // instance. The canvas point is computed afterwards, with the refitted transform.
    model->handleTap(canvasPoint(*model, before.center()));
    EXPECT_EQ(model->selectedResourceID(), "new-i-1") << "a click selects the new graph's id";
}

TEST_F(MapModelTest, ScrollingStopsWhileTheAssessmentSheetIsShown)
{
    const auto model = open(smallAccount());
    EXPECT_TRUE(model->viewport().scrollEnabled);
    model->setShowAssessment(true);
    EXPECT_FALSE(model->viewport().scrollEnabled);
    // A layout also sets whether scrolling is on, and it must not switch it back on under the open
    // sheet.
    model->recomputeLayout();
    EXPECT_FALSE(model->viewport().scrollEnabled);
    model->setShowAssessment(false);
    EXPECT_TRUE(model->viewport().scrollEnabled);
}

TEST_F(MapModelTest, AppearingLoadsTheStoredAssessmentWithoutShowingIt)
{
    // Built without open(), since the project needs a stored assessment and the state before
    // appeared() has to be seen.
    project = Project::create("Prod", "us-east-1", "kc");
    project->saveAssessment(nimbrel::test::sampleAssessment());
    viewModel = InfrastructureViewModel::make(project);
    InfrastructureMapModel model(viewModel);
    EXPECT_FALSE(model.hasCachedAssessment());
    model.appeared();
    EXPECT_TRUE(model.hasCachedAssessment());
    EXPECT_EQ(model.assessment(), nimbrel::test::sampleAssessment());
    EXPECT_FALSE(model.showAssessment());
}

TEST_F(MapModelTest, AGraphThatArrivesOutOfViewIsLaidOutOnReturn)
{
    const auto model = open(smallAccount());
    model->disappeared();
    QSignalSpy layouts(model.get(), &InfrastructureMapModel::layoutChanged);
    rescanTo(smallAccount("late-"));
    // The graph has arrived, but its layout waits until the map is shown again; appeared() then
    // does it once.
    EXPECT_EQ(layouts.count(), 0);
    model->appeared();
    EXPECT_EQ(layouts.count(), 1);
    // node() throws for an unknown id, so not throwing means the new graph was laid out.
    EXPECT_NO_THROW(node(*model, "late-i-1"));
}

} // namespace
