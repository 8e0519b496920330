#include "Services/AWSClientFactory.h"

#include "AWS/ServiceClient.h"
#include "AWS/StaticCredentialsProvider.h"

#include <chrono>
#include <stdexcept>

namespace {

ScanClient makeClient(AWS::ServiceDescriptor service, const std::string &region,
    const std::shared_ptr<AWS::CredentialsProvider> &resolver)
{
    AWS::ClientConfiguration configuration;
    configuration.service = std::move(service);
    configuration.region = region;
    configuration.credentialsProvider = resolver;
    return std::make_shared<AWS::ServiceClient>(std::move(configuration));
}

bool usesProfile(const AWSCredentials &credentials)
{
    return credentials.profileName && !credentials.profileName->empty();
}

} // namespace

AWSClientFactory::AWSClientFactory(AWSCredentials credentials)
    : m_credentials(std::move(credentials))
{
    if (!usesProfile(m_credentials))
        m_resolver = std::make_shared<AWS::StaticCredentialsProvider>(
            m_credentials.accessKeyID, m_credentials.secretAccessKey);
}

AWSClientFactory::AWSClientFactory(
    AWSCredentials credentials, std::shared_ptr<AWS::CredentialsProvider> resolver)
    : m_credentials(std::move(credentials))
    , m_resolver(std::move(resolver))
{ }

void AWSClientFactory::verifyCredentials() const
{
    if (!m_resolver)
        throw std::runtime_error("Profile credentials are not available in this build.");
    m_resolver->resolve();
}

#define NIMBREL_CLIENT_MAKER(maker, descriptor)                                                    \
    ScanClient AWSClientFactory::maker() const                                                     \
    {                                                                                              \
        return makeClient(AWS::ServiceDescriptor::descriptor(), m_credentials.region, m_resolver); \
    }

NIMBREL_CLIENT_MAKER(makeEC2Client, ec2)
NIMBREL_CLIENT_MAKER(makeS3Client, s3)
NIMBREL_CLIENT_MAKER(makeRDSClient, rds)
NIMBREL_CLIENT_MAKER(makeLambdaClient, lambda)
NIMBREL_CLIENT_MAKER(makeELBClient, elasticLoadBalancingV2)
NIMBREL_CLIENT_MAKER(makeAPIGatewayClient, apiGateway)
NIMBREL_CLIENT_MAKER(makeDynamoDBClient, dynamoDB)
NIMBREL_CLIENT_MAKER(makeSQSClient, sqs)
NIMBREL_CLIENT_MAKER(makeSNSClient, sns)
NIMBREL_CLIENT_MAKER(makeECSClient, ecs)
NIMBREL_CLIENT_MAKER(makeEKSClient, eks)
NIMBREL_CLIENT_MAKER(makeECRClient, ecr)
NIMBREL_CLIENT_MAKER(makeCloudFrontClient, cloudFront)
NIMBREL_CLIENT_MAKER(makeRoute53Client, route53)
NIMBREL_CLIENT_MAKER(makeElastiCacheClient, elastiCache)
NIMBREL_CLIENT_MAKER(makeSecretsManagerClient, secretsManager)
NIMBREL_CLIENT_MAKER(makeKMSClient, kms)
NIMBREL_CLIENT_MAKER(makeIAMClient, iam)
NIMBREL_CLIENT_MAKER(makeCloudWatchClient, cloudWatch)
NIMBREL_CLIENT_MAKER(makeSFNClient, sfn)
NIMBREL_CLIENT_MAKER(makeEventBridgeClient, eventBridge)
NIMBREL_CLIENT_MAKER(makeKinesisClient, kinesis)
NIMBREL_CLIENT_MAKER(makeRedshiftClient, redshift)
NIMBREL_CLIENT_MAKER(makeDocDBClient, docDB)
NIMBREL_CLIENT_MAKER(makeNeptuneClient, neptune)
NIMBREL_CLIENT_MAKER(makeAthenaClient, athena)
NIMBREL_CLIENT_MAKER(makeEMRClient, emr)
NIMBREL_CLIENT_MAKER(makeKafkaClient, kafka)
NIMBREL_CLIENT_MAKER(makeCodePipelineClient, codePipeline)
NIMBREL_CLIENT_MAKER(makeCodeBuildClient, codeBuild)

#undef NIMBREL_CLIENT_MAKER

ScanClient AWSClientFactory::makeGlueClient() const
{
    // The one client with settings of its own: no retries, and short time-outs.
    AWS::ClientConfiguration configuration;
    configuration.service = AWS::ServiceDescriptor::glue();
    configuration.region = m_credentials.region;
    configuration.credentialsProvider = m_resolver;
    configuration.maxAttempts = 1;
    configuration.connectTimeout = std::chrono::seconds(5);
    configuration.inactivityTimeout = std::chrono::seconds(15);
    return std::make_shared<AWS::ServiceClient>(std::move(configuration));
}
