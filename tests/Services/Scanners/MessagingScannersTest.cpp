/*
 * Checks the SQS, SNS, Step Functions, EventBridge, Kinesis and MSK scanners against a fake server
 * that hands out scripted answers in order. A test queues list pages and, for SQS and SNS, the
 * attribute answers between them, then scans and inspects both the records and the requests sent.
 * Request indexes count from the start of a test, so a second scan in the same test continues the
 * numbering. A failed attribute call costs a record only its details, whereas a failed list page
 * fails the whole listing.
 */
#include "Services/Scanners/ScannerPagingTest.h"

#include "AWS/AWSError.h"
#include "Services/Scanners/EventBridgeScanner.h"
#include "Services/Scanners/KinesisScanner.h"
#include "Services/Scanners/MSKScanner.h"
#include "Services/Scanners/SNSScanner.h"
#include "Services/Scanners/SQSScanner.h"
#include "Services/Scanners/StepFunctionsScanner.h"

#include <gmock/gmock.h>

using nimbrel::test::idsOf;
using nlohmann::json;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Properties = std::map<std::string, std::string>;

namespace {

class MessagingScannersTest : public nimbrel::test::ScannerPagingTest
{ };

// Builds one ListTopics answer. With an empty token the NextToken element is left out altogether,
// which marks the last page.
std::string topicsPage(const std::vector<std::string> &arns, const std::string &token = {})
{
    std::string xml = "<ListTopicsResponse><ListTopicsResult><Topics>";
    for (const auto &arn : arns)
        xml += "<member><TopicArn>" + arn + "</TopicArn></member>";
    xml += "</Topics>";
    if (!token.empty())
        xml += "<NextToken>" + token + "</NextToken>";
    return xml + "</ListTopicsResult></ListTopicsResponse>";
}

} // namespace

TEST_F(MessagingScannersTest, SQSPagesWithTheLargestPageSizeAndKeepsQueuesWithoutAttributes)
{
    const std::string orders = "https://sqs.us-east-1.amazonaws.com/1/orders";
    const std::string slashed = "https://sqs.us-east-1.amazonaws.com/1/jobs/";
    // The answers follow the scanner's order of calls: a list page, then the attributes of each
    // queue on it, and only then the next list page. That makes request 1 an attribute call and
    // request 2 the second listing.
    answerJSON({{"QueueUrls", {orders}}, {"NextToken", "t1"}});
    answerJSON({{"Attributes",
        {{"QueueArn", "arn:sqs:orders"}, {"ApproximateNumberOfMessages", "4"},
            {"VisibilityTimeout", "30"}, {"CreatedTimestamp", "1719821103"},
            {"DelaySeconds", "0"}}}});
    // A null token ends the listing just as an absent one does.
    answerJSON({{"QueueUrls", {slashed, orders + "-dlq"}}, {"NextToken", nullptr}});
    // This answers the attribute call for the queue with the trailing slash. The next answer
    // belongs to the -dlq queue and has no QueueArn.
    answerJSONError(403, "AccessDenied");
    answerJSON({{"Attributes", {{"VisibilityTimeout", "60"}}}});

    const auto queues = SQSScanner {client(AWS::ServiceDescriptor::sqs())}.scanQueues();

    // The id is the ARN when the attributes supply one and the queue URL otherwise, so the refused
    // queue is still listed.
    ASSERT_THAT(idsOf(queues), ElementsAre("arn:sqs:orders", slashed, orders + "-dlq"));
    EXPECT_EQ(operation(0), "ListQueues");
    // Without a page size SQS sends no token and stops at 1,000 queues.
    EXPECT_EQ(sent(0), json({{"MaxResults", 1000}}));
    EXPECT_EQ(sent(2), json({{"MaxResults", 1000}, {"NextToken", "t1"}}));
    EXPECT_EQ(sent(1), json({{"QueueUrl", orders}, {"AttributeNames", {"All"}}}));
    EXPECT_EQ(queues[0].name, "orders");
    // DelaySeconds was answered but is not kept, and the ARN appears only as the id.
    EXPECT_EQ(queues[0].properties,
        (Properties {{"queueUrl", orders}, {"approximateMessageCount", "4"},
            {"visibilityTimeout", "30"}, {"createdTimestamp", "1719821103"}}));
    // The name is the last non-empty part of the URL, so ".../jobs/" gives "jobs" and not an empty
    // name.
    EXPECT_EQ(queues[1].name, "jobs");
    EXPECT_EQ(queues[1].properties, (Properties {{"queueUrl", slashed}}));
    EXPECT_EQ(queues[2].properties,
        (Properties {{"queueUrl", orders + "-dlq"}, {"visibilityTimeout", "60"}}));
}

TEST_F(MessagingScannersTest, SQSPageWithoutQueuesButWithATokenLeadsOn)
{
    // The token alone decides whether to go on. This page lacks the QueueUrls member entirely, and
    // the next has an empty list and no token, so two requests are made and no attributes are
    // asked for.
    answerJSON({{"NextToken", "t1"}});
    answerJSON({{"QueueUrls", json::array()}});
    EXPECT_THAT(SQSScanner {client(AWS::ServiceDescriptor::sqs())}.scanQueues(), IsEmpty());
    EXPECT_EQ(server.requestCount(), 2u);
}

TEST_F(MessagingScannersTest, SNSTopicsArePagedAndKeptWhenTheirAttributesFail)
{
    // As with SQS, the attributes of a page's topics are fetched before the next page, so the
    // second ListTopics is request 2.
    xmlAnswer(topicsPage({"arn:aws:sns:us-east-1:1:alerts"}, "t1"));
    xmlAnswer("<GetTopicAttributesResponse><GetTopicAttributesResult><Attributes>"
              "<entry><key>DisplayName</key><value>Alerts</value></entry>"
              "<entry><key>SubscriptionsConfirmed</key><value>2</value></entry>"
              "<entry><key>Owner</key><value>1</value></entry>"
              "</Attributes></GetTopicAttributesResult></GetTopicAttributesResponse>");
    xmlAnswer(topicsPage({"arn:aws:sns:us-east-1:1:billing"}));
    answerXMLError(403, "AuthorizationError");

    const auto topics = SNSScanner {client(AWS::ServiceDescriptor::sns())}.scanTopics();

    ASSERT_THAT(idsOf(topics),
        ElementsAre("arn:aws:sns:us-east-1:1:alerts", "arn:aws:sns:us-east-1:1:billing"));
    EXPECT_EQ(parameter(0, "Action"), "ListTopics");
    EXPECT_EQ(parameter(1, "TopicArn"), "arn:aws:sns:us-east-1:1:alerts");
    EXPECT_EQ(parameter(2, "NextToken"), "t1");
    // The name is what follows the last colon of the ARN.
    EXPECT_EQ(topics[0].name, "alerts");
    // The Owner entry is answered but not kept.
    EXPECT_EQ(topics[0].properties,
        (Properties {{"topicArn", "arn:aws:sns:us-east-1:1:alerts"}, {"displayName", "Alerts"},
            {"subscriptionCount", "2"}}));
    // The refused attribute call leaves the topic with only the property known from the listing.
    EXPECT_EQ(topics[1].properties, (Properties {{"topicArn", "arn:aws:sns:us-east-1:1:billing"}}));
}

TEST_F(MessagingScannersTest, StepFunctionsSendAPageSizeOfZeroOnEveryRequest)
{
    // The second machine has no ARN and is dropped, so the two pages give one record each.
    answerJSON({{"stateMachines",
                    {{{"stateMachineArn", "arn:sfn:a"}, {"name", "a"}, {"type", "EXPRESS"},
                         {"creationDate", 1719821103}},
                        {{"name", "no-arn"}}}},
        {"nextToken", "t1"}});
    answerJSON({{"stateMachines", {{{"stateMachineArn", "arn:sfn:b"}, {"name", "b"}}}}});

    const auto machines
        = StepFunctionsScanner {client(AWS::ServiceDescriptor::sfn())}.scanStateMachines();

    ASSERT_THAT(idsOf(machines), ElementsAre("arn:sfn:a", "arn:sfn:b"));
    // The zero must be sent explicitly, and again next to the token on the second page.
    EXPECT_EQ(sent(0), json({{"maxResults", 0}}));
    EXPECT_EQ(sent(1), json({{"maxResults", 0}, {"nextToken", "t1"}}));
    EXPECT_EQ(machines[0].properties,
        (Properties {{"type", "EXPRESS"}, {"creationDate", "2024-07-01 08:05:03 +0000"}}));
    // Absent type and creation date write no keys, not empty values.
    EXPECT_THAT(machines[1].properties, IsEmpty());
}

TEST_F(MessagingScannersTest, EventBusesFollowTheirTokenAndRulesNameTheirBus)
{
    answerJSON(
        {{"EventBuses", {{{"Name", "default"}, {"Arn", "arn:bus:default"}}}}, {"NextToken", "t1"}});
    // A bus without an ARN gets an id made from its name, but one without a name is dropped even
    // though it has an ARN.
    answerJSON({{"EventBuses", {{{"Name", "orders"}}, {{"Arn", "arn:nameless"}}}}});
    const auto buses
        = EventBridgeScanner {client(AWS::ServiceDescriptor::eventBridge())}.scanEventBuses();
    ASSERT_THAT(idsOf(buses), ElementsAre("arn:bus:default", "eventbus-orders"));
    EXPECT_EQ(sent(1), json({{"NextToken", "t1"}}));
    EXPECT_EQ(buses[0].properties, (Properties {{"arn", "arn:bus:default"}}));
    EXPECT_THAT(buses[1].properties, IsEmpty());

    // From here on the rules are scanned. The bus scan used requests 0 and 1, so these are
    // requests 2 and 3.
    answerJSON({{"Rules",
                    {{{"Name", "nightly"}, {"Arn", "arn:rule:nightly"}, {"State", "ENABLED"},
                        {"Description", "runs"}, {"ScheduleExpression", "rate(1 day)"}}}},
        {"NextToken", "t2"}});
    answerJSON({{"Rules", {{{"Name", "odd"}, {"State", "SOME_NEW_STATE"}}}}});
    const auto rules
        = EventBridgeScanner {client(AWS::ServiceDescriptor::eventBridge())}.scanRules("default");
    ASSERT_THAT(idsOf(rules), ElementsAre("arn:rule:nightly", "eventrule-odd"));
    EXPECT_EQ(sent(2), json({{"EventBusName", "default"}}));
    // The bus name has to be repeated with the token.
    EXPECT_EQ(sent(3), json({{"EventBusName", "default"}, {"NextToken", "t2"}}));
    // The parent is the bus name passed to scanRules, not the bus's ARN.
    EXPECT_EQ(rules[0].parentID, "default");
    EXPECT_EQ(rules[0].properties,
        (Properties {{"state", "ENABLED"}, {"description", "runs"},
            {"scheduleExpression", "rate(1 day)"}, {"eventBus", "default"}}));
    // A state the scanner has no special knowledge of is passed through as text. The missing
    // description and schedule write no keys.
    EXPECT_EQ(
        rules[1].properties, (Properties {{"state", "SOME_NEW_STATE"}, {"eventBus", "default"}}));
}

TEST_F(MessagingScannersTest, KinesisGoesOnOnlyWhileMoreStreamsAreAnnouncedWithAToken)
{
    // The flag and the token are JSON values so that a case can make them null. Since each page
    // holds one stream, the expected number of requests is also the expected number of streams.
    struct Case
    {
        json hasMore;
        json token;
        std::size_t requests;
    };
    // Only a true flag together with a token leads to a second request. A token beside a false or
    // null flag is not followed, nor is a true flag without a token.
    const Case cases[] = {
        {true, "t1", 2},
        {false, "t1", 1},
        {nullptr, "t1", 1},
        {true, nullptr, 1},
    };
    for (const auto &[hasMore, token, requests] : cases) {
        SCOPED_TRACE(hasMore.dump() + " " + token.dump());
        // The server counts requests across all cases, so each case measures from its own start.
        const std::size_t before = server.requestCount();
        // StreamNames is filled as well, to show that records come from the summaries alone.
        answerJSON({{"StreamSummaries",
                        {{{"StreamName", "clicks"}, {"StreamARN", "arn:kinesis:clicks"},
                            {"StreamStatus", "ACTIVE"},
                            {"StreamModeDetails", {{"StreamMode", "ON_DEMAND"}}},
                            {"StreamCreationTimestamp", 1719821103}}}},
            {"StreamNames", {"ignored"}}, {"HasMoreStreams", hasMore}, {"NextToken", token}});
        // Queued only when it will be fetched; otherwise it would be left over and answer the
        // first request of the next case.
        if (requests == 2)
            answerJSON({{"StreamSummaries",
                            {{{"StreamName", "views"}, {"StreamModeDetails", json::object()}}}},
                {"HasMoreStreams", false}});

        const auto streams
            = KinesisScanner {client(AWS::ServiceDescriptor::kinesis())}.scanStreams();

        EXPECT_EQ(server.requestCount() - before, requests);
        ASSERT_EQ(streams.size(), requests);
        EXPECT_EQ(streams[0].properties,
            (Properties {{"status", "ACTIVE"}, {"streamMode", "ON_DEMAND"},
                {"createdAt", "2024-07-01 08:05:03 +0000"}}));
        if (requests == 2) {
            EXPECT_EQ(sent(before + 1), json({{"NextToken", "t1"}}));
            EXPECT_EQ(streams[1].id, "kinesis-views");
            // An empty StreamModeDetails object writes no streamMode key.
            EXPECT_THAT(streams[1].properties, IsEmpty());
        }
    }
}

TEST_F(MessagingScannersTest, MSKClustersArePagedThroughTheQueryString)
{
    answerJSON({{"clusterInfoList",
                    {{{"clusterArn", "arn:kafka:events"}, {"clusterName", "events"},
                        {"state", "ACTIVE"}, {"numberOfBrokerNodes", 3}}}},
        {"nextToken", "t1"}});
    // This cluster has no ARN, so its id becomes "msk-" plus the name, and it is kept although its
    // state is CREATING.
    answerJSON({{"clusterInfoList", {{{"clusterName", "logs"}, {"state", "CREATING"}}}}});

    const auto clusters = MSKScanner {client(AWS::ServiceDescriptor::kafka())}.scanClusters();

    ASSERT_THAT(idsOf(clusters), ElementsAre("arn:kafka:events", "msk-logs"));
    EXPECT_EQ(request(0).method, "GET");
    EXPECT_EQ(request(0).path, "/v1/clusters");
    EXPECT_EQ(request(0).query, "");
    // These are GET requests, so the parameter is read from the query string and not from a body.
    EXPECT_EQ(parameter(1, "nextToken"), "t1");
    // The broker count arrives as a JSON number and is stored as text.
    EXPECT_EQ(
        clusters[0].properties, (Properties {{"state", "ACTIVE"}, {"numberOfBrokerNodes", "3"}}));
}

TEST_F(MessagingScannersTest, AFailedLaterListPageFailsTheWholeListing)
{
    // The first page is good and the second fails. The client makes a single attempt, so the error
    // surfaces at once, and the rule already read is not returned as a partial result.
    answerJSON({{"Rules", {{{"Name", "a"}}}}, {"NextToken", "t1"}});
    answerJSONError(500, "InternalException");
    EXPECT_THROW(
        EventBridgeScanner {client(AWS::ServiceDescriptor::eventBridge())}.scanRules("default"),
        AWS::AWSError);
}
