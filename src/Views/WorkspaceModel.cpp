/*
 * Reduces the loading flag, the graph, the selection and the last error to plain values, keeping
 * no state of its own.
 */
#include "Views/WorkspaceModel.h"

#include <stdexcept>

namespace WorkspaceModel {

Status status(bool isLoading, const InfrastructureGraph *graph)
{
    if (isLoading)
        return {Status::Kind::scanning, QStringLiteral("Scanning\u2026")};
    // A graph without resources is treated like no graph, so a count of 0 is not shown.
    if (graph != nullptr && graph->resources.size() > 0)
        return {Status::Kind::count,
            QStringLiteral("%1 resources").arg(static_cast<qulonglong>(graph->resources.size()))};
    return {Status::Kind::none, QString()};
}

const AWSResource *inspectedResource(
    const std::optional<std::string> &selectedResourceID, const InfrastructureGraph *graph)
{
    if (!selectedResourceID || graph == nullptr)
        return nullptr;
    return graph->resources.find(*selectedResourceID);
}

std::optional<QString> rescanErrorText(const std::exception_ptr &error)
{
    if (!error)
        return std::nullopt;
    // An exception_ptr cannot be inspected directly; it has to be rethrown and caught. Anything
    // not derived from std::exception gets a fixed text.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &failure) {
        return QString::fromUtf8(failure.what());
    } catch (...) {
        return QStringLiteral("The rescan failed.");
    }
}

} // namespace WorkspaceModel
