#include "Services/Scanners/NeptuneScanner.h"

#include "Services/Scanners/DBClusterListing.h"

std::vector<AWSResource> NeptuneScanner::scanClusters() const
{
    // Without the engine test, DocumentDB and Aurora clusters of the same listing would come
    // back as Neptune records under the same ARNs and replace the DocumentDB ones.
    return scanDBClusters(client, "neptune", AWSServiceType::neptune, "neptune-");
}
