/*
 * Turns graph changes and pointer input into the map's state: an immutable layout, a viewport and
 * a selection. A new graph is laid out at once while the screen is shown and otherwise when it
 * appears; each relayout swaps in a new result, and one made from a graph also refits the
 * viewport. A press becomes either a drag, which moves the viewport, or a click, which is
 * converted to map coordinates and searched for in the layout's tree. The state is stored before
 * its signal goes out, so listeners can read it back at once.
 */
#include "Views/Map/InfrastructureMapModel.h"

#include <algorithm>
#include <cmath>

namespace {

// Leaving out the right and bottom edges gives a shared edge to one box only: with left 10 and
// width 20, x = 10 is inside and x = 30 is not. A box without width or height contains no point.
bool halfOpenContains(const QRectF &rect, QPointF point)
{
    return point.x() >= rect.left() && point.x() < rect.left() + rect.width()
        && point.y() >= rect.top() && point.y() < rect.top() + rect.height();
}

// The pre-order of LayoutNode::flattened(), without copying the subtrees.
const LayoutNode *firstHit(const LayoutNode &node, QPointF point)
{
    // A VPC or subnet is passed over as a hit, but its children are still searched. Any other box
    // wins over its own children, because it is tested before them.
    const AWSServiceType kind = node.resource.serviceType;
    if (kind != AWSServiceType::vpc && kind != AWSServiceType::subnet
        && halfOpenContains(node.rect, point))
        return &node;
    for (const LayoutNode &child : node.children) {
        if (const LayoutNode *found = firstHit(child, point))
            return found;
    }
    return nullptr;
}

} // namespace

InfrastructureMapModel::InfrastructureMapModel(
    std::shared_ptr<InfrastructureViewModel> viewModel, QObject *parent)
    : QObject(parent)
    , m_viewModel(std::move(viewModel))
{
    // Every new graph is laid out, not only one with another number of resources: a rescan
    // that finds as many resources as before, but others, must not leave the old map on screen.
    connect(m_viewModel.get(), &InfrastructureViewModel::graphChanged, this, [this] {
        // Off screen the layout work is put off; appeared() lays out whatever graph is current by
        // then.
        if (m_onScreen)
            recomputeLayout();
        else
            m_layoutOutdated = true;
    });
}

void InfrastructureMapModel::setHighlightedServiceType(std::optional<AWSServiceType> kind)
{
    if (kind == m_highlighted)
        return;
    m_highlighted = kind;
    Q_EMIT drawingChanged();
}

void InfrastructureMapModel::setSelectedResourceID(std::optional<std::string> id)
{
    if (id == m_selectedID)
        return;
    m_selectedID = std::move(id);
    Q_EMIT drawingChanged();
}

InfrastructureMapModel::Content InfrastructureMapModel::content() const
{
    if (!m_viewModel->graph())
        return Content::noGraph;
    // m_layout is never null: it starts as an empty result and is only ever replaced by another
    // one.
    return m_layout->nodes.empty() ? Content::noResources : Content::map;
}

void InfrastructureMapModel::setAssessment(AIAssessment assessment)
{
    m_assessment = std::move(assessment);
    m_hasCachedAssessment = true;
    Q_EMIT assessmentChanged();
}

void InfrastructureMapModel::setShowAssessment(bool shown)
{
    if (shown == m_showAssessment)
        return;
    m_showAssessment = shown;
    updateScrollPermission();
    Q_EMIT showAssessmentChanged();
}

void InfrastructureMapModel::appeared()
{
    m_onScreen = true;
    // This runs on every appearance, so returning to the screen also refits the view. If the
    // project has no stored assessment, the present one stays.
    recomputeLayout();
    if (auto stored = m_viewModel->project()->loadAssessment())
        setAssessment(std::move(*stored));
}

void InfrastructureMapModel::disappeared()
{
    m_onScreen = false;
    // A drag or pinch whose end never arrives would otherwise carry its old start into the next
    // visit.
    pointerCancelled();
    pinchEnded();
}

void InfrastructureMapModel::recomputeLayout()
{
    const Content before = content();
    m_layoutOutdated = false;
    const std::shared_ptr<const InfrastructureGraph> graph = m_viewModel->graph();
    if (!graph) {
        m_layout = std::make_shared<const LayoutEngine::Result>();
    } else {
        // A fresh object is made each time, so whoever still holds the previous result can go on
        // reading it. The fit comes after the swap because it takes its bounds from m_layout.
        m_layout = std::make_shared<const LayoutEngine::Result>(LayoutEngine().layout(*graph));
        fitToView();
    }
    // The count rises before layoutChanged, so a listener that compares generations already sees
    // its drawing as outdated.
    ++m_layoutGeneration;
    updateScrollPermission();
    Q_EMIT layoutChanged();
    if (content() != before)
        Q_EMIT contentChanged();
}

void InfrastructureMapModel::fitToView()
{
    m_viewport.contentBounds = m_layout->contentBounds();
    m_viewport.fit();
}

void InfrastructureMapModel::zoomIn()
{
    // The two factors nearly cancel out: from scale 1, a step in gives 1.3 and a step out then
    // gives 1.001, unless the viewport limits the scale.
    m_viewport.zoom(m_viewport.scale() * zoomInFactor);
}

void InfrastructureMapModel::zoomOut()
{
    m_viewport.zoom(m_viewport.scale() * zoomOutFactor);
}

void InfrastructureMapModel::updateScrollPermission()
{
    m_viewport.scrollEnabled = !m_layout->nodes.empty() && !m_showAssessment;
}

void InfrastructureMapModel::pointerPressed(QPointF point)
{
    m_pressPoint = point;
    m_dragStartOffset.reset();
}

void InfrastructureMapModel::pointerMoved(QPointF point)
{
    if (!m_pressPoint)
        return;
    const QPointF translation = point - *m_pressPoint;
    // With a press at (100, 100), a move to (106, 107) is about 9.2 away and still a click, while
    // (106, 108) is exactly 10 and starts the drag. Once started it stays a drag, even if the
    // pointer returns to the press point.
    if (!m_dragStartOffset) {
        if (std::hypot(translation.x(), translation.y()) < minimumDragDistance)
            return;
        m_dragStartOffset = m_viewport.offset();
    }
    // The whole movement since the pointer went down: the map follows it one to one.
    m_viewport.userAdjusted = true;
    // Adding the whole movement to the starting offset, instead of small steps to the current one,
    // keeps rounding errors from building up.
    m_viewport.setOffset(QSizeF(m_dragStartOffset->width() + translation.x(),
        m_dragStartOffset->height() + translation.y()));
}

void InfrastructureMapModel::pointerReleased(QPointF point)
{
    if (!m_pressPoint)
        return;
    // The answer is read before the resets clear it, and the resets come before the tap, so
    // handlers of the selection find no press pending.
    const bool dragged = m_dragStartOffset.has_value();
    m_pressPoint.reset();
    m_dragStartOffset.reset();
    if (!dragged)
        handleTap(point);
}

void InfrastructureMapModel::pointerCancelled()
{
    m_pressPoint.reset();
    m_dragStartOffset.reset();
}

void InfrastructureMapModel::setPinchStart(std::optional<PinchStart> start)
{
    const bool was = m_pinchStart.has_value();
    m_pinchStart = start;
    m_viewport.isPinching = m_pinchStart.has_value();
    // Only a change between pinching and not pinching is signalled, so ending a pinch that never
    // started is silent.
    if (was != m_viewport.isPinching)
        Q_EMIT pinchingChanged();
}

void InfrastructureMapModel::pinchChanged(double magnification)
{
    if (!m_pinchStart) {
        if (std::abs(magnification - 1) < minimumPinchChange)
            return;
        setPinchStart(PinchStart {m_viewport.scale(), m_viewport.offset(), magnification});
    }
    const PinchStart &start = *m_pinchStart;
    // Dividing by the magnification at the start avoids a jump: a pinch that starts at 1.02 with
    // scale 2 first gives 1.02 / 1.02 * 2 = 2, and at 1.53 it gives 3. The lower bound of 0.0001
    // rules out a division by zero.
    m_viewport.zoom(magnification / std::max(start.magnification, 0.0001) * start.scale,
        start.scale, start.offset);
}

void InfrastructureMapModel::pinchEnded()
{
    setPinchStart(std::nullopt);
}

const LayoutNode *InfrastructureMapModel::hit(std::span<const LayoutNode> nodes, QPointF mapPoint)
{
    for (const LayoutNode &node : nodes) {
        if (const LayoutNode *found = firstHit(node, mapPoint))
            return found;
    }
    return nullptr;
}

void InfrastructureMapModel::handleTap(QPointF canvasPoint)
{
    const LayoutNode *node = hit(m_layout->nodes, m_viewport.mapPoint(canvasPoint));
    std::optional<std::string> id;
    if (node != nullptr)
        id = node->id;
    const bool changed = id != m_selectedID;
    // The id is stored before the signal, so a workspace that passes it straight back meets the
    // equality test in setSelectedResourceID() and the redraw is signalled just once. A click on
    // no box stores an empty id, which clears the selection.
    m_selectedID = id;
    Q_EMIT selectedResourceIDWritten(m_selectedID);
    if (changed)
        Q_EMIT drawingChanged();
}
