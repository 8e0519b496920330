#pragma once

#include "Models/EnumText.h"
#include "Models/ServiceCategory.h"
#include "Models/SystemColor.h"

#include <cstddef>
#include <functional>
#include <string_view>

// The kinds of resource a scan can report. Declaration order is the order in which the
// system lists kinds: sidebar rows, service groups, the inventory text.
enum class AWSServiceType {
    vpc,
    subnet,
    ec2,
    securityGroup,
    internetGateway,
    natGateway,
    routeTable,
    s3,
    rds,
    dynamoDB,
    documentDB,
    neptune,
    lambda,
    apiGateway,
    elb,
    targetGroup,
    glueJob,
    glueCrawler,
    glueDatabase,
    glueTable,
    kinesis,
    redshift,
    athena,
    emr,
    msk,
    sqs,
    sns,
    stepFunction,
    eventBridgeBus,
    eventBridgeRule,
    ecsCluster,
    ecsService,
    eks,
    ecr,
    cloudFront,
    route53HostedZone,
    elastiCache,
    secretsManager,
    kms,
    iamRole,
    cloudWatchAlarm,
    codePipeline,
    codeBuild,
};

// How many kinds there are: the size of a table with one entry per kind.
inline constexpr std::size_t awsServiceTypeCount
    = static_cast<std::size_t>(AWSServiceType::codeBuild) + 1;

// The display label, also the value stored for the kind in the graph's JSON.
std::string_view rawValue(AWSServiceType type);
ServiceCategory category(AWSServiceType type);
// The name of the symbol that stands for the kind on screen.
std::string_view iconSystemName(AWSServiceType type);
// The base name of the kind's PNG icon among the application's resources.
std::string_view iconImageName(AWSServiceType type);
SystemColor tintColor(AWSServiceType type);

template<> std::optional<AWSServiceType> fromRawValue<AWSServiceType>(std::string_view text);
template<> std::span<const AWSServiceType> allCases<AWSServiceType>();
