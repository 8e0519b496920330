#include "Services/ScanPlan.h"

#include "Services/AWSClientFactory.h"
#include "Services/GlueScanStep.h"
#include "Services/Scanners/APIGatewayScanner.h"
#include "Services/Scanners/AthenaScanner.h"
#include "Services/Scanners/CloudFrontScanner.h"
#include "Services/Scanners/CloudWatchScanner.h"
#include "Services/Scanners/CodeBuildScanner.h"
#include "Services/Scanners/CodePipelineScanner.h"
#include "Services/Scanners/DocDBScanner.h"
#include "Services/Scanners/DynamoDBScanner.h"
#include "Services/Scanners/EC2Scanner.h"
#include "Services/Scanners/ECRScanner.h"
#include "Services/Scanners/ECSScanner.h"
#include "Services/Scanners/EKSScanner.h"
#include "Services/Scanners/ELBScanner.h"
#include "Services/Scanners/EMRScanner.h"
#include "Services/Scanners/ElastiCacheScanner.h"
#include "Services/Scanners/EventBridgeScanner.h"
#include "Services/Scanners/IAMScanner.h"
#include "Services/Scanners/KMSScanner.h"
#include "Services/Scanners/KinesisScanner.h"
#include "Services/Scanners/LambdaScanner.h"
#include "Services/Scanners/MSKScanner.h"
#include "Services/Scanners/NeptuneScanner.h"
#include "Services/Scanners/RDSScanner.h"
#include "Services/Scanners/RedshiftScanner.h"
#include "Services/Scanners/Route53Scanner.h"
#include "Services/Scanners/S3Scanner.h"
#include "Services/Scanners/SNSScanner.h"
#include "Services/Scanners/SQSScanner.h"
#include "Services/Scanners/SecretsManagerScanner.h"
#include "Services/Scanners/StepFunctionsScanner.h"

#include <memory>
#include <utility>

namespace {

std::function<ScanClient(AWSClientFactory &)> client(ScanClient (AWSClientFactory::*maker)() const)
{
    return [maker](AWSClientFactory &factory) { return (factory.*maker)(); };
}

// The step builds its scanner around the client and calls one method.
template<typename Scanner, typename Output>
ScanOperation operation(Output (Scanner::*method)() const)
{
    return {[method](const ScanClient &c) -> ScanOutput { return (Scanner {c}.*method)(); }, {}};
}

ScanStep step(std::string text, std::function<ScanClient(AWSClientFactory &)> makeClient,
    std::vector<ScanOperation> operations, double progress, ScanStepGroup group,
    std::optional<AWSServiceType> countedKind = std::nullopt)
{
    ScanStep row;
    row.text = std::move(text);
    row.makeClient = std::move(makeClient);
    row.operations = std::move(operations);
    row.progress = progress;
    row.group = group;
    row.countedKind = countedKind;
    // The first four counted steps leave the progress where the last good step put it.
    row.setsProgressOnFailure
        = group != ScanStepGroup::counted || countedKind == AWSServiceType::apiGateway;
    return row;
}

ScanStep counted(std::string text, std::function<ScanClient(AWSClientFactory &)> makeClient,
    std::vector<ScanOperation> operations, double progress, AWSServiceType kind)
{
    return step(std::move(text), std::move(makeClient), std::move(operations), progress,
        ScanStepGroup::counted, kind);
}

ScanStep quiet(std::string text, std::function<ScanClient(AWSClientFactory &)> makeClient,
    std::vector<ScanOperation> operations, double progress)
{
    return step(std::move(text), std::move(makeClient), std::move(operations), progress,
        ScanStepGroup::quiet);
}

ScanStep fatal(std::string text, std::function<ScanClient(AWSClientFactory &)> makeClient,
    ScanOperation operation, double progress)
{
    return step(std::move(text), std::move(makeClient), {std::move(operation)}, progress,
        ScanStepGroup::fatal);
}

// The step calls a method of its scanner once for each record of the operation before it
// (the services of each cluster, the rules of each bus), with what `argument` takes from it.
template<typename Scanner>
ScanOperation eachRecord(std::vector<AWSResource> (Scanner::*method)(const std::string &) const,
    const std::string AWSResource::*argument)
{
    return {{}, [method, argument](const ScanClient &c, const AWSResource &record) {
                return (Scanner {c}.*method)(record.*argument);
            }};
}

// A cluster's services are asked for by its ARN, a bus's rules by its name.
constexpr auto byID = &AWSResource::id;
constexpr auto byName = &AWSResource::name;

// Sets its own texts and absorbs its own failures.
ScanStep glueStep()
{
    ScanStep row;
    row.run = [](AWSClientFactory &factory, ScanStepContext &context) {
        scanGlue([&factory] { return factory.makeGlueClient(); }, context);
    };
    row.progress = 0.33;
    row.group = ScanStepGroup::cannotFail;
    return row;
}

} // namespace

ScanPlan ScanPlan::standard()
{
    using F = AWSClientFactory;
    ScanPlan plan;
    plan.makeFactory = [](const AWSCredentials &credentials) {
        return std::make_shared<AWSClientFactory>(credentials);
    };
    plan.verifyCredentials = [](AWSClientFactory &factory) { factory.verifyCredentials(); };
    plan.steps = {
        // The network skeleton: without it there is no map, so these end the scan.
        fatal(
            "Scanning VPCs...", client(&F::makeEC2Client), operation(&EC2Scanner::scanVPCs), 0.02),
        fatal("Scanning subnets...", {}, operation(&EC2Scanner::scanSubnets), 0.04),
        fatal("Scanning EC2 instances...", {}, operation(&EC2Scanner::scanInstances), 0.06),
        fatal("Scanning security groups...", {}, operation(&EC2Scanner::scanSecurityGroups), 0.08),
        fatal("Scanning internet gateways...", {}, operation(&EC2Scanner::scanInternetGateways),
            0.10),
        fatal("Scanning NAT gateways...", {}, operation(&EC2Scanner::scanNATGateways), 0.12),
        fatal("Scanning route tables...", {}, operation(&EC2Scanner::scanRouteTables), 0.14),
        counted("Scanning S3 buckets...", client(&F::makeS3Client),
            {operation(&S3Scanner::scanBuckets)}, 0.18, AWSServiceType::s3),
        counted("Scanning RDS databases...", client(&F::makeRDSClient),
            {operation(&RDSScanner::scanDBInstances)}, 0.21, AWSServiceType::rds),
        counted("Scanning Lambda functions...", client(&F::makeLambdaClient),
            {operation(&LambdaScanner::scanFunctions)}, 0.24, AWSServiceType::lambda),
        counted("Scanning load balancers...", client(&F::makeELBClient),
            {operation(&ELBScanner::scanLoadBalancers), operation(&ELBScanner::scanTargetGroups)},
            0.27, AWSServiceType::elb),
        counted("Scanning API Gateways...", client(&F::makeAPIGatewayClient),
            {operation(&APIGatewayScanner::scanRestAPIs)}, 0.30, AWSServiceType::apiGateway),
        glueStep(),
        quiet("Scanning DynamoDB tables...", client(&F::makeDynamoDBClient),
            {operation(&DynamoDBScanner::scanTables)}, 0.36),
        quiet("Scanning SQS queues...", client(&F::makeSQSClient),
            {operation(&SQSScanner::scanQueues)}, 0.39),
        quiet("Scanning SNS topics...", client(&F::makeSNSClient),
            {operation(&SNSScanner::scanTopics)}, 0.42),
        quiet("Scanning ECS clusters...", client(&F::makeECSClient),
            {operation(&ECSScanner::scanClusters), eachRecord(&ECSScanner::scanServices, byID)},
            0.45),
        quiet("Scanning EKS clusters...", client(&F::makeEKSClient),
            {operation(&EKSScanner::scanClusters)}, 0.48),
        quiet("Scanning ECR repositories...", client(&F::makeECRClient),
            {operation(&ECRScanner::scanRepositories)}, 0.51),
        quiet("Scanning CloudFront distributions...", client(&F::makeCloudFrontClient),
            {operation(&CloudFrontScanner::scanDistributions)}, 0.54),
        quiet("Scanning Route53 hosted zones...", client(&F::makeRoute53Client),
            {operation(&Route53Scanner::scanHostedZones)}, 0.57),
        quiet("Scanning ElastiCache clusters...", client(&F::makeElastiCacheClient),
            {operation(&ElastiCacheScanner::scanClusters)}, 0.60),
        quiet("Scanning secrets...", client(&F::makeSecretsManagerClient),
            {operation(&SecretsManagerScanner::scanSecrets)}, 0.63),
        quiet("Scanning KMS keys...", client(&F::makeKMSClient), {operation(&KMSScanner::scanKeys)},
            0.66),
        quiet("Scanning IAM roles...", client(&F::makeIAMClient),
            {operation(&IAMScanner::scanRoles)}, 0.69),
        quiet("Scanning CloudWatch alarms...", client(&F::makeCloudWatchClient),
            {operation(&CloudWatchScanner::scanAlarms)}, 0.72),
        quiet("Scanning Step Functions...", client(&F::makeSFNClient),
            {operation(&StepFunctionsScanner::scanStateMachines)}, 0.75),
        quiet("Scanning EventBridge...", client(&F::makeEventBridgeClient),
            {operation(&EventBridgeScanner::scanEventBuses),
                eachRecord(&EventBridgeScanner::scanRules, byName)},
            0.78),
        quiet("Scanning Kinesis streams...", client(&F::makeKinesisClient),
            {operation(&KinesisScanner::scanStreams)}, 0.81),
        quiet("Scanning Redshift clusters...", client(&F::makeRedshiftClient),
            {operation(&RedshiftScanner::scanClusters)}, 0.84),
        quiet("Scanning DocumentDB clusters...", client(&F::makeDocDBClient),
            {operation(&DocDBScanner::scanClusters)}, 0.86),
        quiet("Scanning Neptune clusters...", client(&F::makeNeptuneClient),
            {operation(&NeptuneScanner::scanClusters)}, 0.88),
        quiet("Scanning Athena workgroups...", client(&F::makeAthenaClient),
            {operation(&AthenaScanner::scanWorkGroups)}, 0.90),
        quiet("Scanning EMR clusters...", client(&F::makeEMRClient),
            {operation(&EMRScanner::scanClusters)}, 0.91),
        quiet("Scanning MSK clusters...", client(&F::makeKafkaClient),
            {operation(&MSKScanner::scanClusters)}, 0.92),
        quiet("Scanning CodePipeline...", client(&F::makeCodePipelineClient),
            {operation(&CodePipelineScanner::scanPipelines)}, 0.93),
        quiet("Scanning CodeBuild projects...", client(&F::makeCodeBuildClient),
            {operation(&CodeBuildScanner::scanProjects)}, 0.95),
    };
    return plan;
}

ScanPlan ScanPlan::withSessionToken(std::string sessionToken)
{
    ScanPlan plan = standard();
    plan.makeFactory = [token = std::move(sessionToken)](const AWSCredentials &credentials) {
        return std::make_shared<AWSClientFactory>(
            AWSClientFactory::withSessionToken(credentials, token));
    };
    return plan;
}
