#include "AWS/Endpoint.h"
#include "AWS/AWSError.h"
#include "Models/AWSRegion.h"

#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

using AWS::Endpoint;
using AWS::ServiceDescriptor;

namespace {

class EndpointTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        env.unset("AWS_ENDPOINT_URL");
        for (const auto &service : ServiceDescriptor::all()) {
            env.unset(Endpoint::overrideVariableName(service));
        }
    }
    nimbrel::test::ScopedEnvironment env;
};

} // namespace

TEST_F(EndpointTest, HostsAndSigningNamesOfTheServices)
{
    struct Expected
    {
        ServiceDescriptor service;
        const char *region;
        const char *host;
        const char *signingRegion;
        const char *signingName;
    };
    const std::vector<Expected> table = {
        {ServiceDescriptor::ec2(), "eu-west-1", "ec2.eu-west-1.amazonaws.com", "eu-west-1", "ec2"},
        {ServiceDescriptor::s3(), "us-east-1", "s3.us-east-1.amazonaws.com", "us-east-1", "s3"},
        {ServiceDescriptor::iam(), "ap-southeast-7", "iam.amazonaws.com", "us-east-1", "iam"},
        {ServiceDescriptor::cloudFront(), "eu-central-1", "cloudfront.amazonaws.com", "us-east-1",
            "cloudfront"},
        {ServiceDescriptor::route53(), "sa-east-1", "route53.amazonaws.com", "us-east-1",
            "route53"},
        {ServiceDescriptor::ecr(), "us-west-2", "api.ecr.us-west-2.amazonaws.com", "us-west-2",
            "ecr"},
        {ServiceDescriptor::docDB(), "eu-north-1", "rds.eu-north-1.amazonaws.com", "eu-north-1",
            "rds"},
        {ServiceDescriptor::neptune(), "eu-north-1", "rds.eu-north-1.amazonaws.com", "eu-north-1",
            "rds"},
        {ServiceDescriptor::cloudWatch(), "me-central-1", "monitoring.me-central-1.amazonaws.com",
            "me-central-1", "monitoring"},
        {ServiceDescriptor::sfn(), "ca-west-1", "states.ca-west-1.amazonaws.com", "ca-west-1",
            "states"},
        {ServiceDescriptor::eventBridge(), "il-central-1", "events.il-central-1.amazonaws.com",
            "il-central-1", "events"},
        {ServiceDescriptor::elasticLoadBalancingV2(), "us-east-2",
            "elasticloadbalancing.us-east-2.amazonaws.com", "us-east-2", "elasticloadbalancing"},
        {ServiceDescriptor::emr(), "ap-east-2", "elasticmapreduce.ap-east-2.amazonaws.com",
            "ap-east-2", "elasticmapreduce"},
        {ServiceDescriptor::sso(), "eu-west-2", "portal.sso.eu-west-2.amazonaws.com", "eu-west-2",
            "awsssoportal"},
        {ServiceDescriptor::ssoOIDC(), "eu-west-2", "oidc.eu-west-2.amazonaws.com", "eu-west-2",
            "sso-oauth"},
        {ServiceDescriptor::signin(), "eu-west-2", "eu-west-2.signin.aws.amazon.com", "eu-west-2",
            "signin"},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.service.serviceId);
        const Endpoint endpoint = Endpoint::resolve(row.service, row.region);
        EXPECT_EQ(endpoint.baseURL(), std::string("https://") + row.host);
        EXPECT_EQ(endpoint.signingRegion, row.signingRegion);
        EXPECT_EQ(endpoint.signingName, row.signingName);
    }
}

TEST_F(EndpointTest, ServiceOverrideWinsOverTheCommonOneAndKeepsTheSigningRegion)
{
    EXPECT_EQ(Endpoint::overrideVariableName(ServiceDescriptor::elasticLoadBalancingV2()),
        "AWS_ENDPOINT_URL_ELASTIC_LOAD_BALANCING_V2");
    EXPECT_EQ(
        Endpoint::overrideVariableName(ServiceDescriptor::route53()), "AWS_ENDPOINT_URL_ROUTE_53");
    EXPECT_EQ(Endpoint::overrideVariableName(ServiceDescriptor::secretsManager()),
        "AWS_ENDPOINT_URL_SECRETS_MANAGER");

    env.set("AWS_ENDPOINT_URL", "http://127.0.0.1:4566");
    env.set("AWS_ENDPOINT_URL_ROUTE_53", "https://localhost:9443/prefix/");
    const Endpoint ec2 = Endpoint::resolve(ServiceDescriptor::ec2(), "eu-west-3");
    EXPECT_EQ(ec2.baseURL(), "http://127.0.0.1:4566");
    EXPECT_EQ(ec2.signingRegion, "eu-west-3");
    const Endpoint route53 = Endpoint::resolve(ServiceDescriptor::route53(), "eu-west-3");
    EXPECT_EQ(route53.baseURL(), "https://localhost:9443/prefix");
    EXPECT_EQ(route53.authority(), "localhost:9443");
    EXPECT_EQ(route53.signingRegion, "us-east-1");

    env.set("AWS_ENDPOINT_URL", "");
    EXPECT_EQ(Endpoint::resolve(ServiceDescriptor::ec2(), "eu-west-3").host,
        "ec2.eu-west-3.amazonaws.com");
}

TEST_F(EndpointTest, RefusesRegionsAndOverridesThatCouldRedirectTheRequest)
{
    for (const char *region : {"", "eu-west-1.evil.com", "eu west", "EU-WEST-1", "-x", "a/b"}) {
        SCOPED_TRACE(region);
        EXPECT_THROW(Endpoint::resolve(ServiceDescriptor::ec2(), region), AWS::AWSError);
    }
    for (const char *url : {"ftp://127.0.0.1", "127.0.0.1:4566", "http://", "file:///etc/passwd",
             "http://user:pw@127.0.0.1/"}) {
        SCOPED_TRACE(url);
        env.set("AWS_ENDPOINT_URL", url);
        try {
            Endpoint::resolve(ServiceDescriptor::ec2(), "us-east-1");
            ADD_FAILURE() << "accepted";
        } catch (const AWS::AWSError &error) {
            EXPECT_EQ(error.kind(), AWS::AWSError::Kind::configuration);
        }
    }
}

// The overrides reach the sign-in services too, so a leftover setting must not send keys and
// tokens in the clear: plain http only to this computer.
TEST_F(EndpointTest, PlainHttpOverridesGoOnlyToThisComputer)
{
    const struct
    {
        const char *url;
        bool accepted;
    } cases[] = {
        {"http://127.0.0.1:4566", true},
        {"http://127.8.9.10", true},
        {"http://localhost:4566", true},
        {"http://LocalHost", true},
        {"http://[::1]:4566", true},
        {"https://emulator.example.com:4566", true},
        {"http://emulator.example.com:4566", false},
        {"http://10.0.0.1", false},
        {"http://128.0.0.1", false},
        {"http://[::2]", false},
        {"http://localhost.example.com", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url);
        for (const ServiceDescriptor &service :
            {ServiceDescriptor::sts(), ServiceDescriptor::sso(), ServiceDescriptor::ssoOIDC()}) {
            env.set("AWS_ENDPOINT_URL", c.url);
            if (c.accepted) {
                EXPECT_NO_THROW(Endpoint::resolve(service, "us-east-1"));
                continue;
            }
            try {
                Endpoint::resolve(service, "us-east-1");
                ADD_FAILURE() << "accepted";
            } catch (const AWS::AWSError &error) {
                EXPECT_EQ(error.kind(), AWS::AWSError::Kind::configuration);
                EXPECT_NE(std::string(error.what()).find("AWS_ENDPOINT_URL names plain http"),
                    std::string::npos)
                    << error.what();
            }
        }
        env.set("AWS_ENDPOINT_URL", "");
        env.set(Endpoint::overrideVariableName(ServiceDescriptor::sts()), c.url);
        EXPECT_EQ(c.accepted, [&] {
            try {
                Endpoint::resolve(ServiceDescriptor::sts(), "us-east-1");
                return true;
            } catch (const AWS::AWSError &) {
                return false;
            }
        }());
        env.unset(Endpoint::overrideVariableName(ServiceDescriptor::sts()));
    }
}

TEST_F(EndpointTest, EveryServiceResolvesInEveryRegion)
{
    const std::vector<ServiceDescriptor> services = ServiceDescriptor::all();
    for (const AWSRegion region : allCases<AWSRegion>()) {
        const std::string code(rawValue(region));
        for (const auto &service : services) {
            SCOPED_TRACE(service.serviceId + " in " + code);
            const Endpoint endpoint = Endpoint::resolve(service, code);
            EXPECT_EQ(endpoint.scheme, "https");
            if (service.globalHost) {
                EXPECT_EQ(endpoint.host, *service.globalHost);
                EXPECT_EQ(endpoint.signingRegion, "us-east-1");
            } else {
                EXPECT_NE(("." + endpoint.host).find("." + code + "."), std::string::npos);
                EXPECT_EQ(endpoint.signingRegion, code);
            }
        }
    }
}
