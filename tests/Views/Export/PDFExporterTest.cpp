#include "Views/Export/PDFExporter.h"

#include <gtest/gtest.h>

#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace {

LayoutNode node(std::string id, AWSServiceType kind, QRectF rect)
{
    LayoutNode result;
    result.id = id;
    result.resource.id = std::move(id);
    result.resource.serviceType = kind;
    result.resource.name = "node";
    result.rect = rect;
    return result;
}

// The page's width and height from the document's media box.
std::pair<double, double> mediaBox(const QByteArray &pdf)
{
    const std::string text = pdf.toStdString();
    std::smatch match;
    const std::regex box(R"(/MediaBox \[0 0 ([0-9.]+) ([0-9.]+)\])");
    if (!std::regex_search(text, match, box))
        return {0, 0};
    return {std::stod(match[1]), std::stod(match[2])};
}

TEST(PDFExporter, NoNodesGiveNoDocumentWhateverElseThereIs)
{
    const std::vector<LayoutGroup> groups {{AWSServiceType::s3, 3, QRectF(0, 0, 150, 94)}};
    const std::vector<LayoutEdge> edges {
        {"a-b-routes", {0, 0}, {10, 10}, EdgeRelationship::routes, "a", "b"}};
    EXPECT_FALSE((PDFExporter {{}, edges, groups, "empty"}.exportDocument()));
}

TEST(PDFExporter, ThePageIsTheDrawingWithItsMarginsAndCarriesTheTitle)
{
    const std::vector<LayoutNode> single {node("s3-a", AWSServiceType::s3, QRectF(0, 0, 100, 44))};
    const auto pdf = PDFExporter {single, {}, {}, "Bob's map"}.exportDocument();
    ASSERT_TRUE(pdf);
    EXPECT_TRUE(pdf->startsWith("%PDF-"));
    EXPECT_EQ(mediaBox(*pdf), std::make_pair(180.0, 164.0));

    // Children count, groups do not; the page starts 40 and 60 points before the first box.
    LayoutNode vpc = node("vpc-1", AWSServiceType::vpc, QRectF(60, 60, 340, 200));
    vpc.children.push_back(node("i-1", AWSServiceType::ec2, QRectF(100, 100, 400, 300)));
    const std::vector<LayoutNode> nested {vpc};
    const std::vector<LayoutGroup> farGroup {{AWSServiceType::s3, 1, QRectF(5000, 5000, 150, 94)}};
    const PDFExporter exporter {nested, {}, farGroup, "nested"};
    EXPECT_EQ(exporter.pageRect(), QRectF(20, 0, 440 + 80, 340 + 120));
    EXPECT_EQ(mediaBox(*exporter.exportDocument()), std::make_pair(520.0, 460.0));
}

TEST(PDFExporter, APageLongerThanViewersTakeIsScaledDownToFit)
{
    struct Case
    {
        QRectF rect;
        double width, height;
    };
    const Case cases[] = {
        // At the limit the drawing is 1:1.
        {QRectF(0, 0, 14320, 44), 14400, 164},
        {QRectF(0, 0, 28720, 4680), 14400, 2400},
        {QRectF(0, 0, 100, 57480), 45, 14400},
    };
    for (const Case &c : cases) {
        const std::vector<LayoutNode> nodes {node("x", AWSServiceType::s3, c.rect)};
        const auto pdf = PDFExporter {nodes, {}, {}, "big"}.exportDocument();
        ASSERT_TRUE(pdf);
        EXPECT_EQ(mediaBox(*pdf), std::make_pair(c.width, c.height)) << c.rect.width();
    }
}

// Objects of the document that are a picture's transparency mask: one per picture drawn.
std::ptrdiff_t maskedPictures(const QByteArray &pdf)
{
    const std::string text = pdf.toStdString();
    const std::regex mask(R"(/SMask \d+ 0 R)");
    return std::distance(
        std::sregex_iterator(text.begin(), text.end(), mask), std::sregex_iterator());
}

TEST(PDFExporter, TilesShowTheirKindsIconFromTheResourcesEachPictureOnce)
{
    std::vector<LayoutNode> tiles;
    for (int i = 0; i < 3; ++i)
        tiles.push_back(
            node("i-" + std::to_string(i), AWSServiceType::ec2, QRectF(110 * i, 0, 100, 44)));
    tiles.push_back(node("s3-a", AWSServiceType::s3, QRectF(330, 0, 100, 44)));
    // A VPC and a subnet have icons of their own, but no tile.
    tiles.push_back(node("vpc-1", AWSServiceType::vpc, QRectF(0, 100, 400, 200)));
    const auto pdf = PDFExporter {tiles, {}, {}, "icons"}.exportDocument();
    ASSERT_TRUE(pdf);
    // The build writes the icons into the resource folder; without them every tile would show
    // its kind's first letters.
    EXPECT_EQ(maskedPictures(*pdf), 2);
}

} // namespace
