#pragma once

#include "Models/AWSResource.h"
#include "Models/InfrastructureGraph.h"
#include "Views/Map/ResourceDetailContent.h"

#include <QScrollArea>

#include <memory>

// The inspector's content for one resource: its kind, id and name, every property under a
// readable title, the resource that holds it, the ones it is associated with and the ones it
// holds. Read-only; the id and the values can be selected and copied. Every text from the
// account is plain text. The workspace makes a new one for each selection and each new graph.
class ResourceDetailView : public QScrollArea
{
    Q_OBJECT

public:
    // Related resources are looked up in `graph`; without one there are none.
    ResourceDetailView(const AWSResource &resource,
        std::shared_ptr<const InfrastructureGraph> graph, QWidget *parent = nullptr);

    const ResourceDetailContent &content() const { return m_content; }

    QSize sizeHint() const override;

private:
    ResourceDetailContent m_content;
};
