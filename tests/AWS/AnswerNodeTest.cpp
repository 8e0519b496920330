/*
 * Checks that AnswerNode reads XML and JSON answers through the same accessors. The tests build a
 * node from literal text, walk it by member name and compare the typed reads. Three outcomes are
 * kept apart throughout: an absent value reads as nothing, an empty one as empty, and one of the
 * wrong type throws an AWSError. Timestamps are compared as milliseconds since the epoch, so that
 * the various notations can share one expected number.
 */
#include "AWS/AnswerNode.h"
#include "AWS/AWSError.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>

using AWS::AnswerNode;

namespace {

// The cast drops what lies below a millisecond, so a fraction of .123456 compares as 123.
std::int64_t epochMillis(AWS::Timestamp time)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

} // namespace

TEST(AnswerNode, XMLKeepsAbsentApartFromPresentButEmpty)
{
    const AnswerNode root = AnswerNode::fromXMLText(
        R"(<DescribeVpcsResponse xmlns="http://ec2.amazonaws.com/doc/2016-11-15/">
  <requestId>r-1</requestId>
  <vpcSet>
    <item><vpcId>vpc-1</vpcId><cidrBlock>10.0.0.0/16</cidrBlock><isDefault>true</isDefault>
      <tagSet/><description></description></item>
    <item><vpcId>vpc-2</vpcId><ownerId> </ownerId></item>
  </vpcSet>
</DescribeVpcsResponse>)");
    const auto vpcs = root["vpcSet"].items();
    // An assertion, not an expectation, because the lines below index into the list and must not
    // run if it is shorter.
    ASSERT_EQ(vpcs.size(), 2u);
    EXPECT_EQ(vpcs[0]["vpcId"].string(), "vpc-1");
    EXPECT_EQ(vpcs[0]["isDefault"].boolean(), true);
    EXPECT_TRUE(vpcs[0]["tagSet"].isPresent());
    // A self-closed element is a list with no entries, whereas the second item, which lacks the
    // element, gives no list at all. The description lines draw the same distinction for strings.
    EXPECT_TRUE(vpcs[0]["tagSet"].list().has_value());
    EXPECT_TRUE(vpcs[0]["tagSet"].list()->empty());
    EXPECT_EQ(vpcs[0]["description"].string(), "");
    EXPECT_FALSE(vpcs[1]["tagSet"].isPresent());
    EXPECT_FALSE(vpcs[1]["tagSet"].list().has_value());
    EXPECT_EQ(vpcs[1]["description"].string(), std::nullopt);
    // A text of one space comes back as it is, neither trimmed nor taken for empty.
    EXPECT_EQ(vpcs[1]["ownerId"].string(), " ");
    EXPECT_EQ(root["nextToken"].string(), std::nullopt);
    // Looking up a name on an absent node gives another absent node, so a long path needs no check
    // at each level, and items() turns the absence into an empty list.
    EXPECT_TRUE(root["missing"]["deeper"]["still"].items().empty());
}

// Flattened entries repeat directly under their parent without a wrapping element. flattenedMap()
// is told the names of the key and value elements, while map() reads the entry, key and value
// form.
TEST(AnswerNode, XMLFlattenedListsAndMaps)
{
    const AnswerNode root = AnswerNode::fromXMLText(R"(<GetQueueAttributesResult>
  <Attribute><Name>VisibilityTimeout</Name><Value>30</Value></Attribute>
  <Attribute><Name>DelaySeconds</Name><Value>0</Value></Attribute>
  <Tags><entry><key>env</key><value>prod</value></entry><entry><key>team</key><value/></entry></Tags>
  <Member>a</Member><Other/><Member>b</Member>
</GetQueueAttributesResult>)");
    const auto attributes = root.flattenedMap("Attribute", "Name", "Value");
    ASSERT_EQ(attributes.size(), 2u);
    EXPECT_EQ(attributes[0].first, "VisibilityTimeout");
    EXPECT_EQ(attributes[0].second.integer(), 30);
    EXPECT_EQ(attributes[1].first, "DelaySeconds");
    const auto tags = root["Tags"].map();
    ASSERT_TRUE(tags.has_value());
    ASSERT_EQ(tags->size(), 2u);
    EXPECT_EQ((*tags)[0].second.string(), "prod");
    EXPECT_EQ((*tags)[1].second.string(), "");
    // The other element standing between the two members neither ends the list nor counts in it.
    const auto members = root.flattenedList("Member");
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[1].string(), "b");
    EXPECT_FALSE(root["NoMap"].map().has_value());
}

TEST(AnswerNode, JSONNullIsAbsentAndNestedStructuresRead)
{
    const AnswerNode root = AnswerNode::fromJSONText(R"({
        "Functions": [{"FunctionName": "f", "VpcConfig": {"VpcId": ""}, "Layers": null,
                       "MemorySize": 128, "Timeout": 3.0}],
        "NextMarker": null, "Empty": [], "Attributes": {"a": "1", "b": null}})");
    EXPECT_FALSE(root["NextMarker"].isPresent());
    const auto functions = root["Functions"].items();
    ASSERT_EQ(functions.size(), 1u);
    EXPECT_EQ(functions[0]["VpcConfig"]["VpcId"].string(), "");
    EXPECT_FALSE(functions[0]["Layers"].list().has_value());
    EXPECT_EQ(functions[0]["MemorySize"].integer(), 128);
    // 3.0 is whole and so reads as the integer 3; the 1.5 in the malformed cases further down is
    // refused.
    EXPECT_EQ(functions[0]["Timeout"].integer(), 3);
    EXPECT_EQ(functions[0]["Timeout"].number(), 3.0);
    EXPECT_TRUE(root["Empty"].list().has_value());
    const auto attributes = root["Attributes"].map();
    ASSERT_EQ(attributes->size(), 2u);
    // Inside a map a null keeps its key: there are two entries, the second with an absent value.
    EXPECT_FALSE((*attributes)[1].second.isPresent());
    // The null member is left out, and the names come sorted, not in the order of the document,
    // which starts with Functions.
    EXPECT_EQ(root.memberNames(), (std::vector<std::string> {"Attributes", "Empty", "Functions"}));
}

TEST(AnswerNode, WrongTypesAndBrokenDocumentsAreErrorsNotEmptyResults)
{
    const AnswerNode json = AnswerNode::fromJSONText(R"({"n": "abc", "s": 5, "l": {}, "f": 1.5})");
    // Runs one read and expects a malformedResponse error whose message contains the given text,
    // so an error has to say where it arose. A read that throws nothing is reported as a failure
    // too.
    const auto expectMalformed = [](auto &&read, const char *pathPart) {
        try {
            read();
            ADD_FAILURE() << "no error for " << pathPart;
        } catch (const AWS::AWSError &error) {
            EXPECT_EQ(error.kind(), AWS::AWSError::Kind::malformedResponse);
            EXPECT_NE(std::string(error.what()).find(pathPart), std::string::npos) << error.what();
        }
    };
    expectMalformed([&] { (void)json["n"].integer(); }, "n");
    expectMalformed([&] { (void)json["s"].string(); }, "s");
    expectMalformed([&] { (void)json["l"].list(); }, "l");
    expectMalformed([&] { (void)json["f"].integer(); }, "f");
    // Asking for a member of a string is an error, unlike asking for a member of an absent node,
    // which stays quietly absent.
    expectMalformed([&] { (void)json["n"]["x"].string(); }, "n");
    const AnswerNode xml = AnswerNode::fromXMLText("<R><count>12x</count><flag>yes</flag></R>");
    expectMalformed([&] { (void)xml["count"].integer(); }, "count");
    expectMalformed([&] { (void)xml["flag"].boolean(); }, "flag");
    // Text that does not parse, including empty text, already fails while the node is being built,
    // so no accessor is needed.
    expectMalformed([] { (void)AnswerNode::fromXMLText("<R><unclosed></R>"); }, "XML");
    expectMalformed([] { (void)AnswerNode::fromJSONText("{\"a\": "); }, "JSON");
    expectMalformed([] { (void)AnswerNode::fromXMLText(""); }, "XML");
}

TEST(AnswerNode, TimestampsInEveryForm)
{
    struct Case
    {
        std::string text;
        std::int64_t millis;
    };
    // Several rows name the same instant: 09:00 at +01:00 is 08:00 in UTC. A short fraction counts
    // as tenths, so .9 adds 900 milliseconds.
    const std::vector<Case> cases = {
        {"2015-01-25T08:00:00Z", 1422172800000},
        {"2015-01-25T08:00:00.123Z", 1422172800123},
        {"2015-01-25T08:00:00.123456Z", 1422172800123},
        {"2015-01-25T09:00:00+01:00", 1422172800000},
        {"2015-01-25T08:00:00.000+0000", 1422172800000},
        {"Sun, 25 Jan 2015 08:00:00 GMT", 1422172800000},
        {"1422172800", 1422172800000},
        {"1422172800.123", 1422172800123},
        {"2024-07-01T08:05:03.9Z", 1719821103900},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // Each text is read both as an XML element and as a JSON string, and both must give the
        // same instant.
        const AnswerNode xml = AnswerNode::fromXMLText("<R><t>" + c.text + "</t></R>");
        ASSERT_TRUE(xml["t"].timestamp().has_value());
        EXPECT_EQ(epochMillis(*xml["t"].timestamp()), c.millis);
        const AnswerNode json = AnswerNode::fromJSON(nlohmann::json {{"t", c.text}});
        EXPECT_EQ(epochMillis(*json["t"].timestamp()), c.millis);
    }
    const AnswerNode numbers = AnswerNode::fromJSONText(
        R"({"i": 1422172800, "f": 1422172800.5, "far": 99999999999999})");
    // Too many seconds for the clock gives its latest time, the same limit that the parsed date
    // below runs into.
    EXPECT_EQ(*numbers["far"].timestamp(), AWS::Timestamp::max());
    EXPECT_EQ(epochMillis(*numbers["i"].timestamp()), 1422172800000);
    EXPECT_EQ(epochMillis(*numbers["f"].timestamp()), 1422172800500);
    // Refused are a word, a month 13, a date without a time, and a number too large for a double.
    for (const char *bad : {"yesterday", "2015-13-25T08:00:00Z", "2015-01-25", "1e400"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW((void)AnswerNode::fromXMLText(std::string("<R><t>") + bad + "</t></R>")["t"]
                         .timestamp(),
            AWS::AWSError);
    }
    // Beyond what the clock holds (after 2262): the latest time, never a wrapped-around one.
    EXPECT_EQ(AWS::parseTimestamp("3025-09-14T04:05:45Z"), AWS::Timestamp::max());
    // A late date that still fits must not be clamped: 7253985945 seconds is under the roughly
    // 9223372036 that 64 bits of nanoseconds can count.
    EXPECT_EQ(AWS::parseTimestamp("2199-11-14T04:05:45Z"),
        AWS::Timestamp(std::chrono::seconds(7253985945)));
}

// JSON has no literals for these values, so they arrive as strings, which number() accepts. NaN is
// unequal even to itself and therefore needs isnan().
TEST(AnswerNode, SpecialFloatingPointValues)
{
    const AnswerNode json
        = AnswerNode::fromJSONText(R"({"a": "NaN", "b": "Infinity", "c": "-Infinity"})");
    EXPECT_TRUE(std::isnan(*json["a"].number()));
    EXPECT_EQ(*json["b"].number(), INFINITY);
    EXPECT_EQ(*json["c"].number(), -INFINITY);
}
