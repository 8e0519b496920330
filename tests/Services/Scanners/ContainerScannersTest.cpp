/*
 * Checks the ECS, EKS and ECR scanners against a scripted server, where listing often takes a
 * second kind of request to describe what was listed. Answers are queued in the exact order of
 * those calls: for ECS one list and one describe per page, for EKS one list and then one describe
 * per cluster. The request indices used in the checks follow from that order. The scanners differ
 * on failure: ECS and ECR give up the whole listing, while EKS leaves out the cluster that could
 * not be described and reports it.
 */
#include "Services/Scanners/ScannerPagingTest.h"

#include "AWS/AWSError.h"
#include "Services/Scanners/ECRScanner.h"
#include "Services/Scanners/ECSScanner.h"
#include "Services/Scanners/EKSScanner.h"

#include <gmock/gmock.h>

using nimbrel::test::idsOf;
using nlohmann::json;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Two distinct ARNs, so that a test can tell which cluster a value came from.
const std::string clusterA = "arn:aws:ecs:us-east-1:1:cluster/a";
const std::string clusterB = "arn:aws:ecs:us-east-1:1:cluster/b";

class ContainerScannersTest : public nimbrel::test::ScannerPagingTest
{ };

} // namespace

TEST_F(ContainerScannersTest, ECSClustersOfAnEmptyAccountTakeOneRequest)
{
    // With no ARNs there is nothing to describe, so no describe request may follow the list.
    answerJSON({{"clusterArns", json::array()}});
    EXPECT_THAT(ECSScanner {client(AWS::ServiceDescriptor::ecs())}.scanClusters(), IsEmpty());
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(ContainerScannersTest, ECSClustersFollowEveryPageAndDescribeEachPageOnItsOwn)
{
    // The order is list, describe, list, describe, so requests 0 and 2 are lists and 1 and 3 are
    // descriptions.
    answerJSON({{"clusterArns", {clusterA}}, {"nextToken", "t1"}});
    answerJSON({{"clusters",
        {{{"clusterArn", clusterA}, {"clusterName", "a"}, {"status", "ACTIVE"},
            {"runningTasksCount", 3}, {"activeServicesCount", 2},
            {"registeredContainerInstancesCount", 1}}}}});
    // The nameless ARN is sent on for description like the other one. It is dropped later, because
    // its description has no clusterName.
    answerJSON({{"clusterArns", {clusterB, "arn:nameless"}}});
    answerJSON({{"clusters",
        {{{"clusterArn", clusterB}, {"clusterName", "b"}}, {{"clusterArn", "arn:nameless"}}}}});

    const auto clusters = ECSScanner {client(AWS::ServiceDescriptor::ecs())}.scanClusters();

    ASSERT_THAT(idsOf(clusters), ElementsAre(clusterA, clusterB));
    EXPECT_EQ(operation(2), "ListClusters");
    EXPECT_EQ(sent(2), json({{"nextToken", "t1"}}));
    // Each describe names the ARNs of its own page, so the first one must not hold clusterB and
    // the second must not repeat clusterA.
    EXPECT_EQ(sent(1), json({{"clusters", {clusterA}}}));
    EXPECT_EQ(sent(3), json({{"clusters", {clusterB, "arn:nameless"}}}));
    EXPECT_EQ(clusters[0].name, "a");
    EXPECT_EQ(clusters[0].properties,
        (std::map<std::string, std::string> {{"status", "ACTIVE"}, {"runningTasks", "3"},
            {"activeServices", "2"}, {"registeredInstances", "1"}}));
    // Counts the answer leaves out still read 0; an absent status is no key.
    EXPECT_EQ(clusters[1].properties,
        (std::map<std::string, std::string> {
            {"runningTasks", "0"}, {"activeServices", "0"}, {"registeredInstances", "0"}}));
    EXPECT_FALSE(clusters[1].parentID);
}

TEST_F(ContainerScannersTest, ECSServicesArePagedDescribedPerPageAndParentedToTheArgument)
{
    // This differs from the clusterArn in the answer below, so the test can tell whether the
    // parent comes from the argument or from the service itself.
    const std::string passed = "my-cluster-as-passed";
    answerJSON({{"serviceArns", {"svc-1"}}, {"nextToken", "t1"}});
    // The middle load balancer has no target group and must be passed over, leaving tg-1 and tg-2
    // in their order.
    answerJSON({{"services",
        {{{"serviceArn", "svc-1"}, {"serviceName", "web"}, {"clusterArn", clusterB},
            {"status", "ACTIVE"}, {"desiredCount", 2}, {"runningCount", 1},
            {"launchType", "FARGATE"}, {"taskDefinition", "td:1"},
            {"loadBalancers",
                {{{"targetGroupArn", "tg-1"}}, {{"loadBalancerName", "classic"}},
                    {{"targetGroupArn", "tg-2"}}}}}}}});
    answerJSON({{"serviceArns", {"svc-2"}}, {"nextToken", "t2"}});
    answerJSON({{"services", {{{"serviceArn", "svc-2"}, {"serviceName", "worker"}}}}});
    // A page without services ends the listing, token or not.
    answerJSON({{"serviceArns", json::array()}, {"nextToken", "t3"}});

    const auto services = ECSScanner {client(AWS::ServiceDescriptor::ecs())}.scanServices(passed);

    ASSERT_THAT(idsOf(services), ElementsAre("svc-1", "svc-2"));
    // Two pages take a list and a describe each, and the empty third page takes a list alone: 2 +
    // 2 + 1 = 5.
    EXPECT_EQ(server.requestCount(), 5u);
    // The cluster goes into each list and describe request exactly as passed, next to the token or
    // the service names.
    EXPECT_EQ(sent(0), json({{"cluster", passed}}));
    EXPECT_EQ(sent(1), json({{"cluster", passed}, {"services", {"svc-1"}}}));
    EXPECT_EQ(sent(2), json({{"cluster", passed}, {"nextToken", "t1"}}));
    EXPECT_EQ(sent(3), json({{"cluster", passed}, {"services", {"svc-2"}}}));
    // The parent is the argument although the answer named clusterB, so callers can match services
    // to the value they passed in.
    EXPECT_EQ(services[0].parentID, passed);
    EXPECT_THAT(services[0].associatedIDs, ElementsAre("tg-1", "tg-2"));
    EXPECT_EQ(services[0].properties,
        (std::map<std::string, std::string> {{"status", "ACTIVE"}, {"desiredCount", "2"},
            {"runningCount", "1"}, {"launchType", "FARGATE"}, {"taskDefinition", "td:1"}}));
    // As with clusters, missing counts read 0 while missing texts leave no key.
    EXPECT_EQ(services[1].properties,
        (std::map<std::string, std::string> {{"desiredCount", "0"}, {"runningCount", "0"}}));
}

TEST_F(ContainerScannersTest, EKSSkipsAClusterWhoseDescriptionFailsAndPagesOn)
{
    // The requests run list, denied, plain, list, full, so the second list is request 3. The
    // failure of denied must stop neither plain nor the next page.
    answerJSON({{"clusters", {"denied", "plain"}}, {"nextToken", "t1"}});
    answerJSONError(403, "AccessDeniedException");
    answerJSON({{"cluster", {{"name", "plain"}, {"status", "ACTIVE"}}}});
    answerJSON({{"clusters", {"full"}}});
    // This description has an ARN but no name, while the one for plain has a name but no ARN,
    // which covers both ways to an id.
    answerJSON({{"cluster",
        {{"arn", "arn:eks:full"}, {"status", "ACTIVE"}, {"version", "1.29"},
            {"endpoint", "https://k8s"}, {"platformVersion", "eks.4"},
            {"resourcesVpcConfig",
                {{"vpcId", "vpc-1"}, {"securityGroupIds", {"sg-1", "sg-2"}},
                    {"clusterSecurityGroupId", "sg-eks"}}}}}});

    // The result pairs the resources with a text about what was left out, so a partial listing can
    // be told from a complete one.
    const ScanOutput listed = EKSScanner {client(AWS::ServiceDescriptor::eks())}.scanClusters();
    const auto &clusters = listed.resources;
    // The total counts the names listed over both pages (denied, plain and full), not those
    // described.
    EXPECT_EQ(listed.leftOut,
        "1 of 3 clusters could not be described: AccessDeniedException: scripted (HTTP 403)");

    // The ARN is the id where there is one, otherwise eks- and the name.
    ASSERT_THAT(idsOf(clusters), ElementsAre("eks-plain", "arn:eks:full"));
    // The cluster name is part of the path here, and the token travels as a query parameter
    // instead of in a JSON body.
    EXPECT_EQ(request(0).path, "/clusters");
    EXPECT_EQ(request(1).path, "/clusters/denied");
    EXPECT_EQ(parameter(3, "nextToken"), "t1");
    EXPECT_EQ(clusters[0].name, "plain");
    EXPECT_FALSE(clusters[0].parentID);
    EXPECT_THAT(clusters[0].associatedIDs, IsEmpty());
    EXPECT_EQ(clusters[1].parentID, "vpc-1");
    // The security group sg-eks, given apart from the list, is not added to the associations.
    EXPECT_THAT(clusters[1].associatedIDs, ElementsAre("sg-1", "sg-2"));
    EXPECT_EQ(clusters[1].properties,
        (std::map<std::string, std::string> {{"status", "ACTIVE"}, {"version", "1.29"},
            {"endpoint", "https://k8s"}, {"platformVersion", "eks.4"}}));
}

TEST_F(ContainerScannersTest, ECRRepositoriesArePagedWithTheirFallbackIds)
{
    // The fraction of createdAt is cut, not rounded: 1719821103.9 still ends in second 03. The
    // second repository has a URI but no name and is dropped.
    answerJSON({{"repositories",
                    {{{"repositoryArn", "arn:ecr:api"}, {"repositoryName", "api"},
                         {"repositoryUri", "1.dkr.ecr/api"}, {"createdAt", 1719821103.9}},
                        {{"repositoryUri", "nameless"}}}},
        {"nextToken", "t1"}});
    // A null ARN counts as absent, so the id falls back to ecr- and the name.
    answerJSON({{"repositories", {{{"repositoryName", "web"}, {"repositoryArn", nullptr}}}}});

    const auto repositories = ECRScanner {client(AWS::ServiceDescriptor::ecr())}.scanRepositories();

    ASSERT_THAT(idsOf(repositories), ElementsAre("arn:ecr:api", "ecr-web"));
    EXPECT_EQ(sent(1), json({{"nextToken", "t1"}}));
    EXPECT_EQ(repositories[0].properties,
        (std::map<std::string, std::string> {
            {"repositoryUri", "1.dkr.ecr/api"}, {"createdAt", "2024-07-01 08:05:03 +0000"}}));
    EXPECT_THAT(repositories[1].properties, IsEmpty());
}

TEST_F(ContainerScannersTest, AFailedLaterPageFailsTheWholeListing)
{
    answerJSON({{"repositories", {{{"repositoryName", "api"}}}}, {"nextToken", "t1"}});
    answerJSONError(400, "ValidationException");
    EXPECT_THROW(
        ECRScanner {client(AWS::ServiceDescriptor::ecr())}.scanRepositories(), AWS::AWSError);

    // Here the list succeeds and the describe fails. Unlike the EKS scan, this one throws instead
    // of leaving the service out.
    answerJSON({{"serviceArns", {"svc-1"}}});
    answerJSONError(400, "ClusterNotFoundException");
    EXPECT_THROW(
        ECSScanner {client(AWS::ServiceDescriptor::ecs())}.scanServices(clusterA), AWS::AWSError);
}
