/*
 * Checks how resource files are looked up, how weights and sizes become fonts, and how font files
 * are registered. The lookup tests build small folder trees in temporary directories, one further
 * test searches the application's own resources, and the font tests ask Qt which face really
 * draws. Font registration changes state shared by the whole process, so the last test counts what
 * is registered there instead of relying on a fresh start.
 */
#include "DesignSystem/DSFont.h"
#include "DesignSystem/DSFontFace.h"
#include "DesignSystem/DSFontRegistrar.h"
#include "DesignSystem/ResourceLocator.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QRawFont>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Creates the file with its parent folders and one byte of content. A failed open ends only this
// helper; the calling test is marked as failed but carries on.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
}

class ResourceLocatorTest : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture for each test, so each one starts with an empty folder,
    // which is deleted together with the fixture.
    QTemporaryDir root;
    QString path(const QString &relative) const { return root.filePath(relative); }
};

TEST_F(ResourceLocatorTest, SearchesSubfolderThenPackageThenFolderThenPackage)
{
    const QString package = QString::fromLatin1(ResourceLocator::packageFolder);
    // Serves both as the list of files to create and as the expected order of precedence, so the
    // order of the entries matters.
    const std::vector<QString> candidates = {
        QStringLiteral("Fonts/Inter-Bold.ttf"),
        package + QStringLiteral("/Fonts/Inter-Bold.ttf"),
        QStringLiteral("Inter-Bold.ttf"),
        package + QStringLiteral("/Inter-Bold.ttf"),
    };
    for (const QString &c : candidates)
        touch(path(c));
    // Removing the winner each time shows every candidate in its place in the order.
    for (const QString &expected : candidates) {
        SCOPED_TRACE(expected.toStdString());
        EXPECT_EQ(ResourceLocator::url(root.path(), QStringLiteral("Inter-Bold"),
                      QStringLiteral("ttf"), QStringLiteral("Fonts")),
            std::optional<QString>(path(expected)));
        QFile::remove(path(expected));
    }
    EXPECT_EQ(ResourceLocator::url(root.path(), QStringLiteral("Inter-Bold"), QStringLiteral("ttf"),
                  QStringLiteral("Fonts")),
        std::nullopt);
}

TEST_F(ResourceLocatorTest, EmptySubfolderMeansNone)
{
    touch(path(QStringLiteral("Fonts/aws-vpc.png")));
    touch(
        path(QString::fromLatin1(ResourceLocator::packageFolder) + QStringLiteral("/aws-vpc.png")));
    // A missing subfolder and an empty one must behave alike: the copy under Fonts is passed over
    // and the one in the package folder is found.
    for (const std::optional<QString> &sub :
        {std::optional<QString>(), std::optional<QString>(QString())}) {
        EXPECT_EQ(ResourceLocator::url(
                      root.path(), QStringLiteral("aws-vpc"), QStringLiteral("png"), sub),
            std::optional<QString>(path(QString::fromLatin1(ResourceLocator::packageFolder)
                + QStringLiteral("/aws-vpc.png"))));
    }
    // A folder of that name is not a file.
    QDir().mkpath(path(QStringLiteral("aws-s3.png")));
    EXPECT_EQ(ResourceLocator::url(
                  root.path(), QStringLiteral("aws-s3"), QStringLiteral("png"), std::nullopt),
        std::nullopt);
}

TEST(ResourceLocatorApp, FindsTheBuildTreeResources)
{
    // The build copies the fonts next to the executables' folders.
    ASSERT_TRUE(ResourceLocator::resourceFolder().has_value());
    for (const DSFontFace &face : DSFontFace::all()) {
        // The length is passed along with the pointer, so the conversion does not depend on a
        // terminating zero.
        const QString name = QString::fromUtf8(face.name.data(), qsizetype(face.name.size()));
        const bool found
            = ResourceLocator::url(name, QStringLiteral("ttf"), QStringLiteral("Fonts"))
            || ResourceLocator::url(name, QStringLiteral("otf"), QStringLiteral("Fonts"));
        EXPECT_TRUE(found) << face.name;
    }
}

class DSFontTest : public ::testing::Test
{
protected:
    // Runs once before the suite's first test; without it the named families might resolve to
    // whatever the system has installed.
    static void SetUpTestSuite() { DSFontRegistrar::registerBundledFonts(); }
};

// The face that actually draws: the font file behind the glyphs, not what was asked for.
std::string drawnFace(const QFont &font)
{
    // QRawFont reports the family and style of the font that was really loaded, so a silent
    // substitution shows up as a different name.
    const QRawFont raw = QRawFont::fromFont(font);
    return (raw.familyName() + QLatin1Char('/') + raw.styleName()).toStdString();
}

TEST_F(DSFontTest, WeightsPickTheirFaceAndTextDrawsInIt)
{
    // Nine weights fall onto four Inter faces and two mono faces. Anything lighter than regular
    // takes Regular, heavy and black take Inter's Bold, and in mono everything from medium upwards
    // stays at Medium.
    struct Row
    {
        FontWeight weight;
        std::string inter;
        std::string mono;
    };
    // clang-format off
    const std::vector<Row> rows = {
        {FontWeight::ultraLight, "Inter/Regular", "JetBrains Mono/Regular"},
        {FontWeight::thin, "Inter/Regular", "JetBrains Mono/Regular"},
        {FontWeight::light, "Inter/Regular", "JetBrains Mono/Regular"},
        {FontWeight::regular, "Inter/Regular", "JetBrains Mono/Regular"},
        {FontWeight::medium, "Inter/Medium", "JetBrains Mono/Medium"},
        {FontWeight::semibold, "Inter/Semi Bold", "JetBrains Mono/Medium"},
        {FontWeight::bold, "Inter/Bold", "JetBrains Mono/Medium"},
        {FontWeight::heavy, "Inter/Bold", "JetBrains Mono/Medium"},
        {FontWeight::black, "Inter/Bold", "JetBrains Mono/Medium"},
    };
    // clang-format on
    for (const Row &row : rows) {
        SCOPED_TRACE(static_cast<int>(row.weight));
        EXPECT_EQ(drawnFace(DSFont::inter(13, row.weight)), row.inter);
        EXPECT_EQ(drawnFace(DSFont::mono(11, row.weight)), row.mono);
    }
}

TEST_F(DSFontTest, PointsAreLogicalPixelsOnEveryDevice)
{
    QImage screenLike(10, 10, QImage::Format_ARGB32);
    QImage print(10, 10, QImage::Format_ARGB32);
    // 47244 dots per metre * 0.0254 rounds to 1200 dpi.
    print.setDotsPerMeterX(47244); // 1200 dpi, a PDF writer's resolution
    print.setDotsPerMeterY(47244);
    for (const QImage *device : {&screenLike, &print}) {
        const QFont font = DSFont::inter(14.5, FontWeight::semibold, device);
        // Points are converted back to pixels as size * dpi / 72. At 1200 dpi the font needs 14.5
        // * 72 / 1200 = 0.87 points to come out at 14.5 pixels, and 0.87 * 1200 / 72 gives 14.5
        // again.
        EXPECT_NEAR(font.pointSizeF() * device->logicalDpiY() / 72.0, 14.5, 1e-9);
    }
}

TEST_F(DSFontTest, MissingFaceFallsBackToTheSystemFontOfTheDesign)
{
    const DSFontFace missing {"Nowhere-Bold", "No Such Family Anywhere", QFont::Bold};
    // The checks below only test the fallback if this family is really absent from the machine.
    ASSERT_FALSE(missing.isAvailable());
    const QFont mono = DSFont::font(missing, 12, FontWeight::heavy, DSFont::Design::monospaced);
    EXPECT_NE(QFontInfo(mono).family(), QStringLiteral("No Such Family Anywhere"));
    // Glyph advances rather than QFontInfo::fixedPitch, which fontconfig fonts do not always set.
    const QFontMetricsF metrics(mono);
    EXPECT_DOUBLE_EQ(
        metrics.horizontalAdvance(QLatin1Char('i')), metrics.horizontalAdvance(QLatin1Char('W')));
    // The weight comes from the requested heavy, not from the missing face, which was declared
    // Bold. The light request further down shows the same with the same face.
    EXPECT_EQ(mono.weight(), QFont::ExtraBold);
    EXPECT_NEAR(DSFont::qtPointSize(12), mono.pointSizeF(), 1e-9);

    const QFont standard = DSFont::font(missing, 12, FontWeight::light, DSFont::Design::standard);
    EXPECT_EQ(standard.weight(), QFont::Light);
}

TEST(DSFontRegistrarTest, SkipsMissingFilesSilentlyAndReportsBadOnesOnce)
{
    QTemporaryDir empty;
    testing::internal::CaptureStdout();
    // Neither an existing folder without fonts nor the absence of a folder may print anything.
    DSFontRegistrar::registerBundledFonts(empty.path());
    DSFontRegistrar::registerBundledFonts(std::nullopt);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    QTemporaryDir broken;
    QDir().mkpath(broken.filePath(QStringLiteral("Fonts")));
    QFile bad(broken.filePath(QStringLiteral("Fonts/Inter-Medium.ttf")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a font");
    // Closing writes the buffered bytes to disk, so registration meets a file with bad content
    // rather than an empty one.
    bad.close();
    testing::internal::CaptureStdout();
    DSFontRegistrar::registerBundledFonts(broken.path());
    const std::string out = testing::internal::GetCapturedStdout();
    // rfind with position 0 matches only at the start of the text, so this is a prefix test that
    // leaves the reason after the colon open.
    EXPECT_EQ(out.rfind("[Fonts] failed to register Inter-Medium: ", 0), 0u) << out;
    // The other bundled faces are missing from this folder too, so exactly one line also shows
    // that missing files stay silent beside a bad one.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1);
}

TEST(DSFontRegistrarTest, RegistersTheBuildsFacesOnceAndSilently)
{
    testing::internal::CaptureStdout();
    DSFontRegistrar::registerBundledFonts();
    DSFontRegistrar::registerBundledFonts();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    // The system may have the same faces installed, so look at the process's own fonts: the
    // .otf Inter files and the .ttf JetBrains Mono files are among them, each once.
    std::map<QString, int> faces;
    // Application fonts are numbered from 0, and an id that is not in use returns an empty list,
    // so running past the last one does no harm.
    for (int id = 0; id < 256; ++id) {
        for (const QString &family : QFontDatabase::applicationFontFamilies(id))
            ++faces[family];
    }
    // The four match the Regular, Medium, Semi Bold and Bold faces expected earlier. A face
    // registered under two ids would raise the count, and a missing family reads as 0.
    EXPECT_EQ(faces[QStringLiteral("Inter")], 4);
    EXPECT_EQ(faces[QStringLiteral("JetBrains Mono")], 2);
}

} // namespace
