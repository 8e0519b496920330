/*
 * Chooses one credentials provider when a factory is constructed and gives that same provider to
 * the configuration of each client it makes. A service descriptor passes from a maker through
 * make() to configuration(), which adds the region and the provider, and the result becomes a new
 * ServiceClient. makeGlueClient() calls configuration() itself, because it has settings to change
 * before the client is built. The makers do not resolve credentials in this code;
 * verifyCredentials() does, and it is the one place here that turns a profile's failure into an
 * AWSProfileError.
 */
#include "Services/AWSClientFactory.h"

#include "AWS/Credentials/CachingCredentialsProvider.h"
#include "AWS/Credentials/ProfileCredentialsProvider.h"
#include "AWS/Credentials/StaticCredentialsProvider.h"
#include "Services/AWSProfileError.h"
#include "Services/AWSProfileStore.h"

namespace {

// usesProfile() has to come first: it proves that profileName is present before it is
// dereferenced. A present but empty name ("") takes the key branch, just as an absent one does.
std::shared_ptr<AWS::CredentialsProvider> resolverFor(const AWSCredentials &credentials)
{
    if (credentials.usesProfile())
        return std::make_shared<AWS::CachingCredentialsProvider>(
            std::make_shared<AWS::ProfileCredentialsProvider>(
                *credentials.profileName, credentials.region),
            AWS::CachingCredentialsProvider::defaultRefreshTime);
    return std::make_shared<AWS::StaticCredentialsProvider>(
        credentials.accessKeyID, credentials.secretAccessKey);
}

} // namespace

// The provider is built from m_credentials, not from the parameter, which has already been moved
// from. This works because the class declares m_credentials before m_resolver, and members are
// initialized in declaration order; swapping the declarations would read an unconstructed record.
AWSClientFactory::AWSClientFactory(AWSCredentials credentials)
    : m_credentials(std::move(credentials))
    , m_resolver(resolverFor(m_credentials))
{ }

// Takes a ready-made provider, so resolverFor() is not consulted and the record does not influence
// which provider is used.
AWSClientFactory::AWSClientFactory(
    AWSCredentials credentials, std::shared_ptr<AWS::CredentialsProvider> resolver)
    : m_credentials(std::move(credentials))
    , m_resolver(std::move(resolver))
{ }

AWSClientFactory AWSClientFactory::withSessionToken(
    AWSCredentials credentials, std::string sessionToken)
{
    // The two keys are passed as lvalues, so the record still holds them when it is moved into the
    // factory below. The provider must be built before that move.
    auto resolver = std::make_shared<AWS::StaticCredentialsProvider>(
        credentials.accessKeyID, credentials.secretAccessKey, std::move(sessionToken));
    return AWSClientFactory(std::move(credentials), std::move(resolver));
}

void AWSClientFactory::verifyCredentials() const
{
    // Without a profile there is no name or kind to report, so whatever resolve() throws leaves
    // unchanged.
    if (!m_credentials.usesProfile()) {
        // The credentials are discarded; only whether resolve() throws matters.
        m_resolver->resolve();
        return;
    }
    // Only exceptions derived from std::exception are translated; anything else passes through as
    // it is.
    try {
        m_resolver->resolve();
    } catch (const std::exception &error) {
        // The listing names the kind, which decides what the message tells the user to do.
        std::optional<AWSProfile::Kind> kind;
        // The profiles are listed only after a failure, so a successful check does not load them.
        // Names must match exactly, including case. If none matches, kind stays empty, and the
        // error then says that no such profile was found instead of giving advice for a kind.
        for (const AWSProfile &profile : AWSProfileStore::load()) {
            if (profile.name == *m_credentials.profileName) {
                kind = profile.kind;
                break;
            }
        }
        throw AWSProfileError::resolutionFailed(*m_credentials.profileName, kind, error.what());
    }
}

// Returns a fresh object on each call, so a caller may change its settings without affecting other
// clients. The provider inside is still the shared one.
AWS::ClientConfiguration AWSClientFactory::configuration(AWS::ServiceDescriptor service) const
{
    AWS::ClientConfiguration configuration;
    configuration.service = std::move(service);
    configuration.region = m_credentials.region;
    configuration.credentialsProvider = m_resolver;
    return configuration;
}

ScanClient AWSClientFactory::make(AWS::ServiceDescriptor service) const
{
    return std::make_shared<AWS::ServiceClient>(configuration(std::move(service)));
}

ScanClient AWSClientFactory::makeGlueClient() const
{
    // Starting from the common configuration keeps the region and provider the same as for the
    // other clients. The three settings below must be changed before the configuration is moved
    // into the client.
    AWS::ClientConfiguration glue = configuration(AWS::ServiceDescriptor::glue());
    glue.maxAttempts = 1;
    glue.connectTimeout = std::chrono::seconds(5);
    glue.inactivityTimeout = std::chrono::seconds(15);
    return std::make_shared<AWS::ServiceClient>(std::move(glue));
}

// clang-format off
ScanClient AWSClientFactory::makeEC2Client() const { return make(AWS::ServiceDescriptor::ec2()); }
ScanClient AWSClientFactory::makeS3Client() const { return make(AWS::ServiceDescriptor::s3()); }
ScanClient AWSClientFactory::makeRDSClient() const { return make(AWS::ServiceDescriptor::rds()); }
ScanClient AWSClientFactory::makeLambdaClient() const { return make(AWS::ServiceDescriptor::lambda()); }
// This is the newer load balancing API, which does not list Classic Load Balancers.
ScanClient AWSClientFactory::makeELBClient() const { return make(AWS::ServiceDescriptor::elasticLoadBalancingV2()); }
ScanClient AWSClientFactory::makeAPIGatewayClient() const { return make(AWS::ServiceDescriptor::apiGateway()); }
ScanClient AWSClientFactory::makeDynamoDBClient() const { return make(AWS::ServiceDescriptor::dynamoDB()); }
ScanClient AWSClientFactory::makeSQSClient() const { return make(AWS::ServiceDescriptor::sqs()); }
ScanClient AWSClientFactory::makeSNSClient() const { return make(AWS::ServiceDescriptor::sns()); }
ScanClient AWSClientFactory::makeECSClient() const { return make(AWS::ServiceDescriptor::ecs()); }
ScanClient AWSClientFactory::makeEKSClient() const { return make(AWS::ServiceDescriptor::eks()); }
ScanClient AWSClientFactory::makeECRClient() const { return make(AWS::ServiceDescriptor::ecr()); }
ScanClient AWSClientFactory::makeCloudFrontClient() const { return make(AWS::ServiceDescriptor::cloudFront()); }
ScanClient AWSClientFactory::makeRoute53Client() const { return make(AWS::ServiceDescriptor::route53()); }
ScanClient AWSClientFactory::makeElastiCacheClient() const { return make(AWS::ServiceDescriptor::elastiCache()); }
ScanClient AWSClientFactory::makeSecretsManagerClient() const { return make(AWS::ServiceDescriptor::secretsManager()); }
ScanClient AWSClientFactory::makeKMSClient() const { return make(AWS::ServiceDescriptor::kms()); }
ScanClient AWSClientFactory::makeIAMClient() const { return make(AWS::ServiceDescriptor::iam()); }
ScanClient AWSClientFactory::makeCloudWatchClient() const { return make(AWS::ServiceDescriptor::cloudWatch()); }
ScanClient AWSClientFactory::makeSFNClient() const { return make(AWS::ServiceDescriptor::sfn()); }
ScanClient AWSClientFactory::makeEventBridgeClient() const { return make(AWS::ServiceDescriptor::eventBridge()); }
ScanClient AWSClientFactory::makeKinesisClient() const { return make(AWS::ServiceDescriptor::kinesis()); }
ScanClient AWSClientFactory::makeRedshiftClient() const { return make(AWS::ServiceDescriptor::redshift()); }
ScanClient AWSClientFactory::makeDocDBClient() const { return make(AWS::ServiceDescriptor::docDB()); }
ScanClient AWSClientFactory::makeNeptuneClient() const { return make(AWS::ServiceDescriptor::neptune()); }
ScanClient AWSClientFactory::makeAthenaClient() const { return make(AWS::ServiceDescriptor::athena()); }
ScanClient AWSClientFactory::makeEMRClient() const { return make(AWS::ServiceDescriptor::emr()); }
ScanClient AWSClientFactory::makeKafkaClient() const { return make(AWS::ServiceDescriptor::kafka()); }
ScanClient AWSClientFactory::makeCodePipelineClient() const { return make(AWS::ServiceDescriptor::codePipeline()); }
ScanClient AWSClientFactory::makeCodeBuildClient() const { return make(AWS::ServiceDescriptor::codeBuild()); }
// clang-format on
