#pragma once

#include "AWS/Credentials/CredentialsProvider.h"
#include "AWS/ServiceClient.h"
#include "Services/AWSCredentials.h"
#include "Services/ScanStep.h"

#include <memory>

// Turns one project's AWSCredentials into a credential resolver and makes the service clients
// of the project's region, all drawing on that one resolver. A profile's resolver is wrapped in
// a cache, so the work behind the profile happens once for the check and the 31 clients; copies
// of a factory share it.
//
// The check and the makers block: run them on a worker thread.
class AWSClientFactory
{
public:
    // Key mode (no profile, or an empty profile name): the typed key pair, unchanged. Profile
    // mode: the named profile of the shared configuration files, cached for 300 seconds.
    explicit AWSClientFactory(AWSCredentials credentials);
    // Temporary keys: the record's key pair signed together with the session token that came
    // with it (from the environment, say); the profile name is not used.
    static AWSClientFactory withSessionToken(AWSCredentials credentials, std::string sessionToken);

    const AWSCredentials &credentials() const { return m_credentials; }
    const std::shared_ptr<AWS::CredentialsProvider> &resolver() const { return m_resolver; }

    // Resolves the identity once, calling no AWS API of its own. A profile that yields no
    // credentials fails with AWSProfileError, whose text tells the user what to do by the
    // profile's kind; in key mode the resolver's error passes through (typed keys never fail
    // here: wrong keys show up at the first service call).
    void verifyCredentials() const;

    // Each returns a new client of its service for credentials().region. They fail only as the
    // client configuration does (AWS::AWSError of kind configuration, for example for a region
    // code that is not one).
    ScanClient makeEC2Client() const;
    ScanClient makeS3Client() const;
    ScanClient makeRDSClient() const;
    ScanClient makeLambdaClient() const;
    ScanClient makeELBClient() const;
    ScanClient makeAPIGatewayClient() const;
    // The one client with settings of its own: a single attempt per request, 5 seconds to
    // connect and 15 seconds without data before a request gives up.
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
    AWSClientFactory(
        AWSCredentials credentials, std::shared_ptr<AWS::CredentialsProvider> resolver);

    AWS::ClientConfiguration configuration(AWS::ServiceDescriptor service) const;
    ScanClient make(AWS::ServiceDescriptor service) const;

    AWSCredentials m_credentials;
    std::shared_ptr<AWS::CredentialsProvider> m_resolver;
};
