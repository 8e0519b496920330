#pragma once

#include "Services/AWSCredentials.h"
#include "Services/ScanStep.h"

#include <memory>

namespace AWS {
class CredentialsProvider;
class ServiceClient;
} // namespace AWS

// Makes the service clients of one project's region, all sharing one credentials provider.
class AWSClientFactory
{
public:
    explicit AWSClientFactory(AWSCredentials credentials);
    // For callers that already hold an identity, such as temporary keys with a session token
    // from the environment; the record's keys and profile name are then not used.
    AWSClientFactory(
        AWSCredentials credentials, std::shared_ptr<AWS::CredentialsProvider> resolver);

    const AWSCredentials &credentials() const { return m_credentials; }

    // Resolves the identity once, without calling any AWS API.
    void verifyCredentials() const;

    ScanClient makeEC2Client() const;
    ScanClient makeS3Client() const;
    ScanClient makeRDSClient() const;
    ScanClient makeLambdaClient() const;
    ScanClient makeELBClient() const;
    ScanClient makeAPIGatewayClient() const;
    ScanClient makeGlueClient() const;
    ScanClient makeDynamoDBClient() const;
    ScanClient makeSQSClient() const;
    ScanClient makeSNSClient() const;
    ScanClient makeECSClient() const;
    ScanClient makeEKSClient() const;
    ScanClient makeECRClient() const;
    ScanClient makeCloudFrontClient() const;
    ScanClient makeRoute53Client() const;
    ScanClient makeElastiCacheClient() const;
    ScanClient makeSecretsManagerClient() const;
    ScanClient makeKMSClient() const;
    ScanClient makeIAMClient() const;
    ScanClient makeCloudWatchClient() const;
    ScanClient makeSFNClient() const;
    ScanClient makeEventBridgeClient() const;
    ScanClient makeKinesisClient() const;
    ScanClient makeRedshiftClient() const;
    ScanClient makeDocDBClient() const;
    ScanClient makeNeptuneClient() const;
    ScanClient makeAthenaClient() const;
    ScanClient makeEMRClient() const;
    ScanClient makeKafkaClient() const;
    ScanClient makeCodePipelineClient() const;
    ScanClient makeCodeBuildClient() const;

private:
    AWSCredentials m_credentials;
    std::shared_ptr<AWS::CredentialsProvider> m_resolver;
};
