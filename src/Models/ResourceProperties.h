#pragma once

#include "Models/AWSResource.h"

#include <string>
#include <string_view>

// The keys of `AWSResource::properties` that are read back by name after the scan: by the map,
// the inventory text and the exports. Each scanner writes them under these names, in the text
// forms of PropertyText. A key that only its own scanner knows, and that is only ever shown as
// it stands (the inspector lists every property), is written where it is made.
namespace ResourceProperties {

inline constexpr char allocatedStorageGB[] = "allocatedStorageGB";
inline constexpr char availabilityZone[] = "availabilityZone";
inline constexpr char cidrBlock[] = "cidrBlock";
inline constexpr char description[] = "description";
inline constexpr char engine[] = "engine";
inline constexpr char handler[] = "handler";
inline constexpr char imageId[] = "imageId";
inline constexpr char instanceClass[] = "instanceClass";
inline constexpr char instanceTenancy[] = "instanceTenancy";
inline constexpr char instanceType[] = "instanceType";
inline constexpr char mapPublicIpOnLaunch[] = "mapPublicIpOnLaunch";
inline constexpr char memorySize[] = "memorySize";
inline constexpr char multiAZ[] = "multiAZ";
inline constexpr char runtime[] = "runtime";
inline constexpr char scheme[] = "scheme";
inline constexpr char state[] = "state";
inline constexpr char storageEncrypted[] = "storageEncrypted";
inline constexpr char subnetId[] = "subnetId";
inline constexpr char subnetIds[] = "subnetIds";
inline constexpr char timeout[] = "timeout";
inline constexpr char type[] = "type";

// The value under `key`, or none.
const std::string *value(const AWSResource &resource, const char *key);
// The value under `key`, or `fallback` when the key is absent.
std::string valueOr(const AWSResource &resource, const char *key, std::string_view fallback);

// A subnet is public when "mapPublicIpOnLaunch" holds exactly "true"; any other value, or none,
// makes it private.
bool isPublicSubnet(const AWSResource &subnet);

} // namespace ResourceProperties
