/*
 * Checks that a subnet counts as public for the property text "true" alone, with other case,
 * padding, other words, empty text and a missing property all giving false.
 */
#include "Models/ResourceProperties.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(ResourceProperties, OnlyTheExactTextTrueMakesASubnetPublic)
{
    struct Case
    {
        std::optional<std::string> value;
        bool isPublic;
    };
    for (const auto &c : {Case {"true", true}, Case {"True", false}, Case {"TRUE", false},
             Case {"1", false}, Case {"true ", false}, Case {"false", false}, Case {"", false},
             Case {std::nullopt, false}}) {
        AWSResource subnet {"subnet-1", AWSServiceType::subnet, "s"};
        // nullopt leaves the key out of the map, while "" stores it with empty text.
        if (c.value)
            subnet.properties["mapPublicIpOnLaunch"] = *c.value;
        EXPECT_EQ(ResourceProperties::isPublicSubnet(subnet), c.isPublic)
            << (c.value ? "\"" + *c.value + "\"" : "absent");
    }
}

} // namespace
