/*
 * Hashes a resource over the same members its equality compares, so equal resources hash alike.
 */
#include "Models/AWSResource.h"

#include "Models/HashCombine.h"

std::size_t std::hash<AWSResource>::operator()(const AWSResource &resource) const noexcept
{
    std::size_t seed = 0;
    hashCombine(seed, resource.id);
    hashCombine(seed, resource.serviceType);
    hashCombine(seed, resource.name);
    for (const auto &[key, value] : resource.properties) {
        hashCombine(seed, key);
        hashCombine(seed, value);
    }
    // Mixing in the flag keeps a missing parent distinct from an empty parent id in the hash
    // input.
    hashCombine(seed, resource.parentID.has_value());
    if (resource.parentID)
        hashCombine(seed, *resource.parentID);
    for (const auto &id : resource.associatedIDs)
        hashCombine(seed, id);
    return seed;
}
