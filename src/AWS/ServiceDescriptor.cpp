/*
 * Holds the fixed facts about each supported AWS service: its names, protocol, API version and,
 * where needed, a special host. Three builders fill a descriptor for the query, json and REST
 * protocols, and the public factories call them with constants, adjusting the result where a
 * service departs from the pattern. Each call returns a fresh value, so a caller may change its
 * copy freely. RequestSerializer uses the protocol fields to write requests, and the client puts
 * serviceId in its error messages.
 */
#include "AWS/ServiceDescriptor.h"

namespace AWS {

namespace {

// The apiVersion matters at run time here: serializeRequest sends it as the Version parameter
// beside Action. The endpoint prefix and the signing name are separate arguments because they
// differ for some services.
ServiceDescriptor queryService(
    std::string serviceId, std::string prefix, std::string signingName, std::string apiVersion)
{
    ServiceDescriptor d;
    d.serviceId = std::move(serviceId);
    d.endpointPrefix = std::move(prefix);
    d.signingName = std::move(signingName);
    d.protocol = ServiceProtocol::query;
    d.apiVersion = std::move(apiVersion);
    return d;
}

// The jsonVersion ends the Content-Type, so "1.0" gives application/x-amz-json-1.0. The
// targetPrefix is written without a final dot, which serializeRequest adds before the operation
// name, as in DynamoDB_20120810.ListTables. The apiVersion is not written into json requests.
ServiceDescriptor jsonService(std::string serviceId, std::string prefix, std::string signingName,
    std::string jsonVersion, std::string targetPrefix, std::string apiVersion)
{
    ServiceDescriptor d;
    d.serviceId = std::move(serviceId);
    d.endpointPrefix = std::move(prefix);
    d.signingName = std::move(signingName);
    d.protocol = ServiceProtocol::json;
    d.jsonVersion = std::move(jsonVersion);
    d.targetPrefix = std::move(targetPrefix);
    d.apiVersion = std::move(apiVersion);
    return d;
}

// Serves restJson and restXml alike. serializeRequest does not add the apiVersion to the path, so
// a service that has a version in its paths needs it in the requestUri of the operation.
ServiceDescriptor restService(ServiceProtocol protocol, std::string serviceId, std::string prefix,
    std::string signingName, std::string apiVersion)
{
    ServiceDescriptor d;
    d.serviceId = std::move(serviceId);
    d.endpointPrefix = std::move(prefix);
    d.signingName = std::move(signingName);
    d.protocol = protocol;
    d.apiVersion = std::move(apiVersion);
    return d;
}

// Marks a service that has one host for the whole partition instead of one per region. Its
// requests are signed for us-east-1 whatever region the client was given, as AWS expects for these
// services. It takes and returns the descriptor by value, so it can wrap a call to one of the
// builders.
ServiceDescriptor global(ServiceDescriptor d, std::string host)
{
    d.globalHost = std::move(host);
    d.globalSigningRegion = "us-east-1";
    return d;
}

} // namespace

ServiceDescriptor ServiceDescriptor::ec2()
{
    // ec2 shares the Action and Version form with query, so it starts from that builder. The
    // protocol is then replaced, because lists are numbered without ".member" and the answers have
    // another envelope.
    ServiceDescriptor d = queryService("EC2", "ec2", "ec2", "2016-11-15");
    d.protocol = ServiceProtocol::ec2;
    return d;
}

ServiceDescriptor ServiceDescriptor::s3()
{
    ServiceDescriptor d = restService(ServiceProtocol::restXml, "S3", "s3", "s3", "2006-03-01");
    // Read by ServiceClient::call to switch off path normalising and double encoding and to switch
    // on signedBodyHeader. Without it, S3 requests would be signed by the rules of the other
    // services.
    d.isS3 = true;
    return d;
}

ServiceDescriptor ServiceDescriptor::rds()
{
    return queryService("RDS", "rds", "rds", "2014-10-31");
}

// Lambda puts the API version into its paths, such as /2015-03-31/functions, so the operation's
// requestUri has to carry it.
ServiceDescriptor ServiceDescriptor::lambda()
{
    return restService(ServiceProtocol::restJson, "Lambda", "lambda", "lambda", "2015-03-31");
}

// The "v2" stands only in the service id; the endpoint and signing names do not have it. The
// apiVersion is what selects this generation of the API.
ServiceDescriptor ServiceDescriptor::elasticLoadBalancingV2()
{
    return queryService(
        "Elastic Load Balancing v2", "elasticloadbalancing", "elasticloadbalancing", "2015-12-01");
}

ServiceDescriptor ServiceDescriptor::apiGateway()
{
    return restService(
        ServiceProtocol::restJson, "API Gateway", "apigateway", "apigateway", "2015-07-09");
}

ServiceDescriptor ServiceDescriptor::glue()
{
    return jsonService("Glue", "glue", "glue", "1.1", "AWSGlue", "2017-03-31");
}

// The date in the target prefix is the API version without its dashes, so the two have to be
// changed together.
ServiceDescriptor ServiceDescriptor::dynamoDB()
{
    return jsonService(
        "DynamoDB", "dynamodb", "dynamodb", "1.0", "DynamoDB_20120810", "2012-08-10");
}

// DocumentDB and Neptune are served by the RDS endpoint and signed as rds.
ServiceDescriptor ServiceDescriptor::docDB()
{
    return queryService("DocDB", "rds", "rds", "2014-10-31");
}

ServiceDescriptor ServiceDescriptor::neptune()
{
    // Differs from the rds() and docDB() descriptors in serviceId alone, which keeps the three
    // apart in error messages.
    return queryService("Neptune", "rds", "rds", "2014-10-31");
}

ServiceDescriptor ServiceDescriptor::ecs()
{
    return jsonService(
        "ECS", "ecs", "ecs", "1.1", "AmazonEC2ContainerServiceV20141113", "2014-11-13");
}

ServiceDescriptor ServiceDescriptor::eks()
{
    return restService(ServiceProtocol::restJson, "EKS", "eks", "eks", "2017-11-01");
}

ServiceDescriptor ServiceDescriptor::ecr()
{
    // The endpoint prefix is "api.ecr" but requests are signed as "ecr"; using one name for both
    // would break either the host or the signature.
    return jsonService(
        "ECR", "api.ecr", "ecr", "1.1", "AmazonEC2ContainerRegistry_V20150921", "2015-09-21");
}

ServiceDescriptor ServiceDescriptor::sqs()
{
    return jsonService("SQS", "sqs", "sqs", "1.0", "AmazonSQS", "2012-11-05");
}

ServiceDescriptor ServiceDescriptor::sns()
{
    return queryService("SNS", "sns", "sns", "2010-03-31");
}

ServiceDescriptor ServiceDescriptor::sfn()
{
    // Step Functions is reached and signed under "states", which differs from the service id and
    // from the target prefix.
    return jsonService("SFN", "states", "states", "1.0", "AWSStepFunctions", "2016-11-23");
}

ServiceDescriptor ServiceDescriptor::eventBridge()
{
    // EventBridge keeps the name "events" for its endpoint and its signature.
    return jsonService("EventBridge", "events", "events", "1.1", "AWSEvents", "2015-10-07");
}

ServiceDescriptor ServiceDescriptor::kinesis()
{
    return jsonService("Kinesis", "kinesis", "kinesis", "1.1", "Kinesis_20131202", "2013-12-02");
}

ServiceDescriptor ServiceDescriptor::redshift()
{
    return queryService("Redshift", "redshift", "redshift", "2012-12-01");
}

ServiceDescriptor ServiceDescriptor::athena()
{
    return jsonService("Athena", "athena", "athena", "1.1", "AmazonAthena", "2017-05-18");
}

ServiceDescriptor ServiceDescriptor::emr()
{
    return jsonService(
        "EMR", "elasticmapreduce", "elasticmapreduce", "1.1", "ElasticMapReduce", "2009-03-31");
}

ServiceDescriptor ServiceDescriptor::kafka()
{
    return restService(ServiceProtocol::restJson, "Kafka", "kafka", "kafka", "2018-11-14");
}

// One of two restXml services here with a global host. Its errors come in an ErrorResponse
// envelope, which xmlError recognises by the root element.
ServiceDescriptor ServiceDescriptor::cloudFront()
{
    return global(restService(ServiceProtocol::restXml, "CloudFront", "cloudfront", "cloudfront",
                      "2020-05-31"),
        "cloudfront.amazonaws.com");
}

ServiceDescriptor ServiceDescriptor::route53()
{
    return global(
        restService(ServiceProtocol::restXml, "Route 53", "route53", "route53", "2013-04-01"),
        "route53.amazonaws.com");
}

ServiceDescriptor ServiceDescriptor::elastiCache()
{
    return queryService("ElastiCache", "elasticache", "elasticache", "2015-02-02");
}

ServiceDescriptor ServiceDescriptor::secretsManager()
{
    return jsonService("Secrets Manager", "secretsmanager", "secretsmanager", "1.1",
        "secretsmanager", "2017-10-17");
}

ServiceDescriptor ServiceDescriptor::kms()
{
    // The target prefix does not resemble the service id, but it is the name the service expects
    // in X-Amz-Target and must stay as written.
    return jsonService("KMS", "kms", "kms", "1.1", "TrentService", "2014-11-01");
}

ServiceDescriptor ServiceDescriptor::iam()
{
    // A query service with a global host, so the wrapper goes around the query builder and not the
    // REST one.
    return global(queryService("IAM", "iam", "iam", "2010-05-08"), "iam.amazonaws.com");
}

ServiceDescriptor ServiceDescriptor::cloudWatch()
{
    // CloudWatch is reached and signed as "monitoring".
    return queryService("CloudWatch", "monitoring", "monitoring", "2010-08-01");
}

ServiceDescriptor ServiceDescriptor::codePipeline()
{
    return jsonService("CodePipeline", "codepipeline", "codepipeline", "1.1",
        "CodePipeline_20150709", "2015-07-09");
}

ServiceDescriptor ServiceDescriptor::codeBuild()
{
    return jsonService(
        "CodeBuild", "codebuild", "codebuild", "1.1", "CodeBuild_20161006", "2016-10-06");
}

ServiceDescriptor ServiceDescriptor::sts()
{
    // Not wrapped in global(), unlike IAM, so the descriptor names neither a fixed host nor a
    // signing region.
    return queryService("STS", "sts", "sts", "2011-06-15");
}

// The portal and token hosts are named differently from their signing names; the calls
// the credential resolvers make to them are unsigned (bearer token or client secret).
ServiceDescriptor ServiceDescriptor::sso()
{
    return restService(
        ServiceProtocol::restJson, "SSO", "portal.sso", "awsssoportal", "2019-06-10");
}

ServiceDescriptor ServiceDescriptor::ssoOIDC()
{
    return restService(ServiceProtocol::restJson, "SSO OIDC", "oidc", "sso-oauth", "2019-06-10");
}

// The console sign-in token endpoint, which lives under the sign-in host of each region.
ServiceDescriptor ServiceDescriptor::signin()
{
    ServiceDescriptor d
        = restService(ServiceProtocol::restJson, "Signin", "signin", "signin", "2023-01-01");
    // {region} is a placeholder for the region, which comes first in this host name, so the host
    // cannot be put together from the prefix in the usual order.
    d.regionalHostPattern = "{region}.signin.aws.amazon.com";
    return d;
}

// Calls the factories one by one and returns new values. The list is kept by hand: a new factory
// has to be added here as well, or code that goes through all() will not see its service.
std::vector<ServiceDescriptor> ServiceDescriptor::all()
{
    return {ec2(), s3(), rds(), lambda(), elasticLoadBalancingV2(), apiGateway(), glue(),
        dynamoDB(), sqs(), sns(), ecs(), eks(), ecr(), cloudFront(), route53(), elastiCache(),
        secretsManager(), kms(), iam(), cloudWatch(), sfn(), eventBridge(), kinesis(), redshift(),
        docDB(), neptune(), athena(), emr(), kafka(), codePipeline(), codeBuild(), sts(), sso(),
        ssoOIDC(), signin()};
}

} // namespace AWS
