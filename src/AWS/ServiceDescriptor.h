#pragma once

#include "AWS/ServiceProtocol.h"

#include <optional>
#include <string>
#include <vector>

namespace AWS {

// What the client layer needs to know about one AWS service: where it lives, how it is
// signed and how it speaks. The static makers give the services the application calls.
struct ServiceDescriptor
{
    // The service id of the SDKs ("EC2", "Elastic Load Balancing v2", "Route 53"); the
    // AWS_ENDPOINT_URL_<SERVICE> variable is this text upper-cased, blanks as underscores.
    std::string serviceId;
    // First label of the regional host: <endpointPrefix>.<region>.amazonaws.com.
    std::string endpointPrefix;
    // The service name in the credential scope of the signature.
    std::string signingName;
    ServiceProtocol protocol = ServiceProtocol::query;
    // Sent as Version= by ec2 and query; informational for the others.
    std::string apiVersion;
    // json only: "1.0" or "1.1" (Content-Type application/x-amz-json-<version>).
    std::string jsonVersion;
    // json only: X-Amz-Target is "<targetPrefix>.<Operation>".
    std::string targetPrefix;
    // Account-wide services with one host for the whole partition, always signed for the
    // region below (IAM, CloudFront, Route 53).
    std::optional<std::string> globalHost;
    std::optional<std::string> globalSigningRegion;
    // A regional host that does not follow <endpointPrefix>.<region>.amazonaws.com, with
    // "{region}" where the region goes ("{region}.signin.aws.amazon.com").
    std::optional<std::string> regionalHostPattern;
    // S3: the path is encoded once and not normalised when signing, and every request
    // carries x-amz-content-sha256.
    bool isS3 = false;

    static ServiceDescriptor ec2();
    static ServiceDescriptor s3();
    static ServiceDescriptor rds();
    static ServiceDescriptor lambda();
    static ServiceDescriptor elasticLoadBalancingV2();
    static ServiceDescriptor apiGateway();
    static ServiceDescriptor glue();
    static ServiceDescriptor dynamoDB();
    static ServiceDescriptor docDB();
    static ServiceDescriptor neptune();
    static ServiceDescriptor ecs();
    static ServiceDescriptor eks();
    static ServiceDescriptor ecr();
    static ServiceDescriptor sqs();
    static ServiceDescriptor sns();
    static ServiceDescriptor sfn();
    static ServiceDescriptor eventBridge();
    static ServiceDescriptor kinesis();
    static ServiceDescriptor redshift();
    static ServiceDescriptor athena();
    static ServiceDescriptor emr();
    static ServiceDescriptor kafka();
    static ServiceDescriptor cloudFront();
    static ServiceDescriptor route53();
    static ServiceDescriptor elastiCache();
    static ServiceDescriptor secretsManager();
    static ServiceDescriptor kms();
    static ServiceDescriptor iam();
    static ServiceDescriptor cloudWatch();
    static ServiceDescriptor codePipeline();
    static ServiceDescriptor codeBuild();
    // For credential resolution.
    static ServiceDescriptor sts();
    static ServiceDescriptor sso();
    static ServiceDescriptor ssoOIDC();
    static ServiceDescriptor signin();

    // Every descriptor above, the 31 scanned services first, in that order.
    static std::vector<ServiceDescriptor> all();
};

} // namespace AWS
