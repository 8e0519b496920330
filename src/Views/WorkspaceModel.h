#pragma once

#include "Models/AWSResource.h"
#include "Models/InfrastructureGraph.h"

#include <QString>

#include <exception>
#include <optional>
#include <string>

// What the workspace's toolbar and panels show, worked out without any widget.
namespace WorkspaceModel {

// The toolbar's status item.
struct Status
{
    enum class Kind {
        // The spinner and "Scanning…".
        scanning,
        // "<n> resources" on a capsule.
        count,
        // Nothing.
        none,
    };
    Kind kind;
    QString text;

    bool operator==(const Status &) const = default;
};

// While a rescan runs, "Scanning…"; else the number of resources of a graph that has any;
// else nothing. The wording stays "resources" for one resource too.
Status status(bool isLoading, const InfrastructureGraph *graph);

// The resource the inspector shows: the selected one, when the graph holds it; none means the
// inspector shows its placeholder.
const AWSResource *inspectedResource(
    const std::optional<std::string> &selectedResourceID, const InfrastructureGraph *graph);

// The text of the last rescan's error, shown until the next rescan starts; none without one.
std::optional<QString> rescanErrorText(const std::exception_ptr &error);

} // namespace WorkspaceModel
