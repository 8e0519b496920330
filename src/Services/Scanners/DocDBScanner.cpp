/*
 * Passes the shared cluster listing the docdb engine, type and id prefix.
 */
#include "Services/Scanners/DocDBScanner.h"

#include "Services/Scanners/DBClusterListing.h"

std::vector<AWSResource> DocDBScanner::scanClusters() const
{
    return scanDBClusters(client, "docdb", AWSServiceType::documentDB, "docdb-");
}
