// The map's PDF rasterised by poppler and compared pixel by pixel with a reference image, so
// that changes to how the exporter drives the PDF writer (for speed or size) cannot change
// what the printed map looks like. The reference lives in tests/Views/Export/reference/; after
// a deliberate change of the picture, run this test once with NIMBREL_WRITE_PDF_REFERENCES=1
// to write it anew, and look at it.

#include "Views/Export/PDFExporter.h"
#include "Views/Map/LayoutEngine.h"

#include "support/TestEnvironment.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

const std::string referencePath
    = std::string(NIMBREL_SOURCE_DIR) + "/tests/Views/Export/reference/small-account.png";

// The small account of the tools' tests, with a decomposed accent and an Arabic name, which
// are drawn only when shaped.
InfrastructureGraph pixelTestGraph()
{
    std::ifstream in(std::string(NIMBREL_SOURCE_DIR) + "/tests/Tools/fixtures/small-account.json");
    std::stringstream text;
    text << in.rdbuf();
    InfrastructureGraph graph = InfrastructureGraph::fromJSON(text.str()).value();
    graph.resources.insert(
        AWSResource {"s3-cafe", AWSServiceType::s3, "cafe\u0301-menus", {}, std::nullopt, {}});
    graph.resources.insert(AWSResource {"sqs-orders-ar", AWSServiceType::sqs,
        "\u0637\u0644\u0628\u0627\u062A", {}, std::nullopt, {}});
    return graph;
}

bool hasSystemFaces()
{
    return QFontInfo(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).family()
        == QStringLiteral("DejaVu Sans");
}

// Per channel, the largest difference, and how many pixels differ at all.
std::pair<int, qsizetype> difference(const QImage &a, const QImage &b)
{
    int largest = 0;
    qsizetype differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *rowA = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *rowB = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int d = std::max({std::abs(qRed(rowA[x]) - qRed(rowB[x])),
                std::abs(qGreen(rowA[x]) - qGreen(rowB[x])),
                std::abs(qBlue(rowA[x]) - qBlue(rowB[x]))});
            largest = std::max(largest, d);
            differing += d > 0 ? 1 : 0;
        }
    }
    return {largest, differing};
}

TEST(PDFExporterPixels, ThePrintedMapMatchesTheReferenceImage)
{
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    NIMBREL_REQUIRE_OR_SKIP(!pdftoppm.isEmpty(), "poppler's pdftoppm (scripts/setup installs it)");
    NIMBREL_REQUIRE_OR_SKIP(hasSystemFaces(), "DejaVu Sans as the system face (scripts/setup)");

    const InfrastructureGraph graph = pixelTestGraph();
    const LayoutEngine::Result layout = LayoutEngine().layout(graph);
    const auto pdf
        = PDFExporter {layout.nodes, layout.edges, layout.groups, "small account"}.exportDocument();
    ASSERT_TRUE(pdf);

    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("map.pdf")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(*pdf);
    file.close();
    QProcess poppler;
    poppler.start(pdftoppm,
        {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-png"),
            QStringLiteral("-singlefile"), file.fileName(),
            folder.filePath(QStringLiteral("map"))});
    ASSERT_TRUE(poppler.waitForFinished(60000));
    ASSERT_EQ(poppler.exitCode(), 0) << poppler.readAllStandardError().toStdString();
    const QImage page
        = QImage(folder.filePath(QStringLiteral("map.png"))).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(page.isNull());

    if (std::getenv("NIMBREL_WRITE_PDF_REFERENCES") != nullptr) {
        ASSERT_TRUE(page.save(QString::fromStdString(referencePath)));
        GTEST_SKIP() << "wrote " << referencePath;
    }
    const QImage reference
        = QImage(QString::fromStdString(referencePath)).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(page.size(), reference.size());
    const auto [largest, differing] = difference(page, reference);
    // Rasterisers may round an edge pixel differently; anything more is another picture.
    EXPECT_LE(largest, 1);
    EXPECT_LE(differing, page.width() * page.height() / 1000);
}

} // namespace
