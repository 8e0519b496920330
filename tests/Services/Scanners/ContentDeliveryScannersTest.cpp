/*
 * Checks the CloudFront and Route 53 scanners against scripted XML pages. Small helpers wrap the
 * items and the paging elements in the envelope of each service, so a test spells out just the
 * parts it is about. Paging needs two things at once, a truncation flag that is true and a next
 * marker, and the tests take away one or the other to see the listing stop. The request count
 * shows that no further page was asked for, and the marker parameter shows which element was
 * followed.
 */
#include "Services/Scanners/ScannerPagingTest.h"

#include "AWS/AWSError.h"
#include "Services/Scanners/CloudFrontScanner.h"
#include "Services/Scanners/Route53Scanner.h"

#include <gmock/gmock.h>

using nimbrel::test::idsOf;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Properties = std::map<std::string, std::string>;

namespace {

class ContentDeliveryScannersTest : public nimbrel::test::ScannerPagingTest
{ };

// Puts the paging elements before the items and adds a Marker of its own. That one is a decoy: a
// scanner that paged from Marker instead of NextMarker would send "ignored".
std::string distributionList(const std::string &items, const std::string &paging)
{
    return "<?xml version=\"1.0\"?><DistributionList "
           "xmlns=\"http://cloudfront.amazonaws.com/doc/2020-05-31/\"><Marker>ignored</Marker>"
        + paging + "<Items>" + items + "</Items></DistributionList>";
}

// An empty domain name leaves the element out altogether, which gives an origin without a domain
// rather than one with an empty text.
std::string origin(const std::string &domainName)
{
    return "<Origin><Id>o</Id>"
        + (domainName.empty() ? "" : "<DomainName>" + domainName + "</DomainName>") + "</Origin>";
}

// Wraps zones and paging elements as one page; the paging text goes after the zones and may leave
// out the flag or the marker.
std::string zonesPage(const std::string &zones, const std::string &paging)
{
    return "<ListHostedZonesResponse xmlns=\"https://route53.amazonaws.com/doc/2013-04-01/\">"
           "<HostedZones>"
        + zones + "</HostedZones>" + paging
        + "<MaxItems>100</MaxItems>"
          "</ListHostedZonesResponse>";
}

} // namespace

TEST_F(ContentDeliveryScannersTest, CloudFrontPagesWhileTruncatedAndNamesTheS3OriginBuckets)
{
    // The four origins are an S3 bucket, one without a domain, a load balancer and the same bucket
    // under its regional name. The second distribution has no id and is dropped.
    xmlAnswer(distributionList(
        "<DistributionSummary><Id>E1</Id><DomainName>d1.cloudfront.net</DomainName><Status>"
        "Deployed</Status><Enabled>false</Enabled><Origins><Quantity>4</Quantity><Items>"
            + origin("assets.s3.amazonaws.com") + origin("") + origin("web-lb.elb.amazonaws.com")
            + origin("assets.s3.us-east-1.amazonaws.com")
            + "</Items></Origins></DistributionSummary><DistributionSummary><DomainName>no-id"
              "</DomainName></DistributionSummary>",
        "<NextMarker>E1</NextMarker><IsTruncated>true</IsTruncated>"));
    // This page still has a next marker, but its flag is false, so E9 must not be requested.
    xmlAnswer(distributionList("<DistributionSummary><Id>E2</Id><Origins><Quantity>1</Quantity>"
                               "<Items>"
            + origin("..logs.s3.amazonaws.com")
            + "</Items></Origins>"
              "</DistributionSummary>",
        "<NextMarker>E9</NextMarker><IsTruncated>false</IsTruncated>"));

    const auto distributions
        = CloudFrontScanner {client(AWS::ServiceDescriptor::cloudFront())}.scanDistributions();

    ASSERT_THAT(idsOf(distributions), ElementsAre("E1", "E2"));
    EXPECT_EQ(server.requestCount(), 2u);
    EXPECT_EQ(request(0).path, "/2020-05-31/distribution");
    // The first request has no query at all, not an empty Marker.
    EXPECT_EQ(request(0).query, "");
    EXPECT_EQ(parameter(1, "Marker"), "E1");
    EXPECT_EQ(distributions[0].name, "d1.cloudfront.net");
    // The property holds one domain although three were given, and the last one is what remains.
    EXPECT_EQ(distributions[0].properties,
        (Properties {{"domainName", "d1.cloudfront.net"}, {"status", "Deployed"},
            {"enabled", "false"}, {"origin", "assets.s3.us-east-1.amazonaws.com"}}));
    // Both S3 forms give the text before .s3, and the bucket appears once per origin, without
    // removing the repeat. The load balancer gives nothing.
    EXPECT_THAT(distributions[0].associatedIDs, ElementsAre("assets", "assets"));
    // Without a domain name the id serves as the name, and no domainName key is written.
    EXPECT_EQ(distributions[1].name, "E2");
    // The property keeps the domain as received, while the association below loses the leading
    // dots: ..logs becomes logs.
    EXPECT_EQ(distributions[1].properties, (Properties {{"origin", "..logs.s3.amazonaws.com"}}));
    EXPECT_THAT(distributions[1].associatedIDs, ElementsAre("logs"));
}

TEST_F(ContentDeliveryScannersTest, CloudFrontWithoutAListOrOriginsYieldsNoOrigin)
{
    // A successful answer with an empty body counts as an empty list, not as a parse failure.
    server.enqueue({.status = 200, .body = ""});
    EXPECT_THAT(
        CloudFrontScanner {client(AWS::ServiceDescriptor::cloudFront())}.scanDistributions(),
        IsEmpty());

    // As some emulators list them: no origins, no enabled flag, a marker but no truncation.
    xmlAnswer(distributionList("<DistributionSummary><Id>E3</Id><Status>Deployed</Status>"
                               "</DistributionSummary>",
        "<NextMarker>E3</NextMarker>"));
    const auto distributions
        = CloudFrontScanner {client(AWS::ServiceDescriptor::cloudFront())}.scanDistributions();
    ASSERT_THAT(idsOf(distributions), ElementsAre("E3"));
    EXPECT_EQ(distributions[0].properties, (Properties {{"status", "Deployed"}}));
    EXPECT_THAT(distributions[0].associatedIDs, IsEmpty());
    // One request per scan: the marker E3 was not followed, because an absent flag reads as not
    // truncated.
    EXPECT_EQ(server.requestCount(), 2u);
}

TEST_F(ContentDeliveryScannersTest, Route53ZonesKeepTheirIdAndPageWhileTruncated)
{
    // Zone Z0 has an id but no name and must not appear in the result.
    xmlAnswer(zonesPage("<HostedZone><Id>/hostedzone/Z1</Id><Name>example.com.</Name>"
                        "<Config><Comment>main</Comment><PrivateZone>false</PrivateZone></Config>"
                        "<ResourceRecordSetCount>2</ResourceRecordSetCount></HostedZone>"
                        "<HostedZone><Id>/hostedzone/Z0</Id></HostedZone>",
        "<IsTruncated>true</IsTruncated><NextMarker>Z2</NextMarker>"));
    // The flag says there is more, but no marker tells where to go on, so the listing ends here
    // instead of asking for the first page again.
    xmlAnswer(zonesPage("<HostedZone><Id>/hostedzone/Z2</Id><Name>internal.</Name>"
                        "<Config><PrivateZone>true</PrivateZone></Config></HostedZone>"
                        "<HostedZone><Id>/hostedzone/Z3</Id><Name>bare.</Name></HostedZone>",
        "<IsTruncated>true</IsTruncated>"));

    const auto zones = Route53Scanner {client(AWS::ServiceDescriptor::route53())}.scanHostedZones();

    // The /hostedzone/ prefix stays part of the id.
    ASSERT_THAT(idsOf(zones), ElementsAre("/hostedzone/Z1", "/hostedzone/Z2", "/hostedzone/Z3"));
    EXPECT_EQ(server.requestCount(), 2u);
    EXPECT_EQ(request(0).path, "/2013-04-01/hostedzone");
    EXPECT_EQ(parameter(1, "marker"), "Z2");
    EXPECT_EQ(zones[0].properties,
        (Properties {{"name", "example.com."}, {"recordCount", "2"}, {"privateZone", "false"},
            {"comment", "main"}}));
    EXPECT_EQ(zones[1].properties, (Properties {{"name", "internal."}, {"privateZone", "true"}}));
    // Without a Config the privateZone key is left out; it does not default to false.
    EXPECT_EQ(zones[2].properties, (Properties {{"name", "bare."}}));
}

TEST_F(ContentDeliveryScannersTest, AFailedLaterPageFailsTheWholeListing)
{
    xmlAnswer(zonesPage("<HostedZone><Id>Z1</Id><Name>a.</Name></HostedZone>",
        "<IsTruncated>true</IsTruncated><NextMarker>Z2</NextMarker>"));
    // The error body is XML like the pages, and the zone already read from page one must not be
    // returned.
    server.enqueue({.status = 400,
        .body = "<ErrorResponse><Error><Code>InvalidInput</Code><Message>bad"
                "</Message></Error></ErrorResponse>"});
    EXPECT_THROW(Route53Scanner {client(AWS::ServiceDescriptor::route53())}.scanHostedZones(),
        AWS::AWSError);
}
