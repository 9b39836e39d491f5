/*
 * Tests the export path from a drawing to SVG, PNG and PDF pictures. exportFrame picks the source
 * rectangle (a named page, or the bounds grown by the margin) and the picture scale.
 * paintForExport paints that frame onto any QPainter, and renderImage, renderPng, renderSvg and
 * renderPdf each build one format on top of it. exportDocument chooses the format from the path's
 * suffix and writes a file only when every check has passed: option ranges, pixel and PNG side
 * limits, embedded bytes, record, outline and painted-pixel budgets, and the paintable range. The
 * helpers below build small drawings, read files back, parse an SVG root and run the command-line
 * PDF tools whose output several tests compare.
 */
#include "chem/formats.h"
#include "document/budget.h"
#include "document/document.h"
#include "render/drawing_style.h"
#include "render/export.h"
#include "render/paint_cost.h"
#include "render/png_writer.h"
#include "support/records.h"
#include "support/test_names.h"
#include "tests/render/recording_device.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <sys/resource.h>

namespace {

// Builds export options that default to 300 dpi, zoom 1, no margin and a transparent background.
// The parameters come in the order dpi, scale, margin, background, which is the order the
// positional calls and the case tables below rely on.
ExportOptions options(double dpi = 300, double scale = 1, double margin = 0,
                      QColor background = Qt::transparent)
{
    ExportOptions o;
    o.dpi = dpi;
    o.background = background;
    o.scale = scale;
    o.margin = margin;
    return o;
}

// A drawing whose bounds are (-4, -4, 100, 50): one straight line grown by 4 on every side.
Document frameDrawing(const QString& style = {})
{
    Document doc;
    doc.style = style;
    Arrow line;
    line.kind = ArrowKind::Line;
    // A line from the origin to (92, 42), grown by 4 on every side, gives x from -4 to 96 and y
    // from -4 to 46. That is the 100 x 50 point frame that every size case in this file starts
    // from.
    line.end = {92, 42};
    doc.arrows.push_back(line);
    return doc;
}

// Aspirin with a reaction arrow and a caption.
Document molecule()
{
    // The molecule gives the round trips atoms and bonds to compare, and it makes renderPdf attach
    // a MOL file next to the drawing.
    Document doc = *chem::fromSmiles("CC(=O)Oc1ccccc1C(=O)O");
    Arrow arrow;
    arrow.start = {80, 0};
    arrow.end = {140, 0};
    arrow.bend = -6;
    doc.arrows.push_back(arrow);
    Text caption;
    caption.pos = {0, 70};
    // The tab inside the caption lets the JSON comparisons of the round trips check that control
    // characters in texts come back unchanged.
    caption.text = "C9H8O4\tacetylsalicylic acid";
    doc.texts.push_back(caption);
    doc.style = "KLV";
    return doc;
}

// Runs a tool, waits up to thirty seconds and returns only its standard output as UTF-8, so
// anything it prints on standard error is ignored. The exit code is written only when a pointer is
// given.
QString runTool(const QString& tool, const QStringList& args, int* exitCode = nullptr)
{
    QProcess process;
    process.start(tool, args);
    process.waitForFinished(30000);
    if (exitCode)
        *exitCode = process.exitCode();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Gives an empty array when the file cannot be opened, so a missing file compares as empty instead
// of failing here.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Because ASSERT_TRUE stops only this helper, a file that cannot be opened leaves the calling test
// running, and that test fails at its own checks.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Holds the outermost svg element's size attributes, plus the name and id of the first element
// that starts after it.
struct SvgRoot {
    QString width, height, viewBox;
    QString firstChild, firstChildId;
};

// Reads start elements in document order. The first svg element fills width, height and viewBox,
// and the next start element at any depth becomes firstChild; every later element is skipped.
SvgRoot parseSvg(const QByteArray& svg)
{
    SvgRoot root;
    QXmlStreamReader xml(svg);
    while (!xml.atEnd() && !xml.hasError()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // The isEmpty check keeps the attributes of the first svg element, so an svg element
        // nested later cannot overwrite them.
        if (xml.name() == u"svg" && root.width.isEmpty()) {
            root.width = xml.attributes().value("width").toString();
            root.height = xml.attributes().value("height").toString();
            root.viewBox = xml.attributes().value("viewBox").toString();
        } else if (root.firstChild.isEmpty()) {
            root.firstChild = xml.name().toString();
            root.firstChildId = xml.attributes().value("id").toString();
        }
    }
    // A parse error is reported as a failure, but whatever was read before it is still returned.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return root;
}

// A length attribute such as "35.2778mm" in points.
double svgLengthInPoints(const QString& length)
{
    // Only millimetre lengths are expected. For any other unit this check fails, and the line
    // below still parses whatever is left after dropping two characters.
    EXPECT_TRUE(length.endsWith("mm")) << length.toStdString();
    // There are 25.4 mm and 72 points to an inch, so 35.2778 mm gives 35.2778 × 72 / 25.4 ≈ 100.0
    // points.
    return length.chopped(2).toDouble() * 72 / 25.4;
}

} // namespace

// One case for exportFrame: the style, zoom, margin and page name to use, and the source rectangle
// and picture scale expected back.
struct FrameCase {
    const char* what;
    const char* style;
    double scale;
    double margin;
    const char* page;
    QRectF source;
    double pictureScale;
};

class ExportFrameCases : public testing::TestWithParam<FrameCase> {};

TEST_P(ExportFrameCases, PageOrBoundsWithMargin)
{
    const FrameCase& c = GetParam();
    Document doc = frameDrawing(c.style);
    // The page's two numbers turn up as the source's corner, (3, 4), in the A4 case. With an empty
    // or unrecognised name the bounds are used instead.
    doc.page = Page{c.page, 3, 4};
    // The dpi has no part in the frame. Only scale, margin, style and page are varied across the
    // cases.
    const ExportFrame frame = exportFrame(doc, options(300, c.scale, c.margin));
    EXPECT_DOUBLE_EQ(frame.source.x(), c.source.x());
    EXPECT_DOUBLE_EQ(frame.source.y(), c.source.y());
    EXPECT_DOUBLE_EQ(frame.source.width(), c.source.width());
    EXPECT_DOUBLE_EQ(frame.source.height(), c.source.height());
    EXPECT_DOUBLE_EQ(frame.scale, c.pictureScale);
}

// With margin 10 at zoom 2, the frame grows by 5 units a side, from (-4, -4, 100, 50) to (-9, -9,
// 110, 60). "RSC" keeps the source but scales it by 12.2 / 14.4 ≈ 0.847. The lower-case "a4" is
// not recognised as a page, so it falls back to the bounds.
INSTANTIATE_TEST_SUITE_P(
    Frames, ExportFrameCases,
    testing::Values(FrameCase{"bounds", "", 1, 0, "", {-4, -4, 100, 50}, 1},
                    FrameCase{"RSC prints smaller", "RSC", 1, 0, "", {-4, -4, 100, 50}, 12.2 / 14.4},
                    // 10 picture points at zoom 2 are 5 drawing units.
                    FrameCase{"margin and zoom", "", 2, 10, "", {-9, -9, 110, 60}, 2},
                    FrameCase{"page ignores margin", "", 1, 10, "A4", {3, 4, 595.3, 841.9}, 1},
                    FrameCase{"unknown page", "", 1, 0, "a4", {-4, -4, 100, 50}, 1}),
    [](const auto& info) { return testName(info.param.what); });

TEST(PaintForExport, ScalesTranslatesAndFillsTheFrame)
{
    const Document doc = frameDrawing();
    // The second colour is red with zero alpha. It checks that the background fill is skipped
    // because of the alpha alone, whatever the colour channels hold.
    for (QColor background : {QColor(Qt::white), QColor(255, 0, 0, 0)}) {
        RecordingDevice device;
        QPainter painter(&device);
        // The last argument multiplies the zoom. At zoom 2 times 4, the 110 x 60 frame maps to 880
        // x 480 device units: (101 + 9) × 8 = 880 and (51 + 9) × 8 = 480.
        paintForExport(painter, doc, options(300, 2, 10, background), 4);
        painter.end();
        ASSERT_FALSE(device.items.empty());
        const std::vector<Recorded> rects = ofKind(device.items, Recorded::Kind::Rect);
        // A transparent background must record no rectangle at all, so nothing else painted for
        // this line may be recorded as a rectangle either.
        if (background.alpha() == 0) {
            EXPECT_TRUE(rects.empty());
            continue;
        }
        // The fill comes first and covers the frame, whose corner lands on the origin.
        const Recorded& fill = device.items.front();
        ASSERT_EQ(fill.kind, Recorded::Kind::Rect);
        EXPECT_EQ(fill.brush.color(), QColor(Qt::white));
        EXPECT_EQ(fill.rect, QRectF(-9, -9, 110, 60));
        EXPECT_EQ(fill.transform.map(QPointF(-9, -9)), QPointF(0, 0));
        EXPECT_EQ(fill.transform.map(QPointF(101, 51)), QPointF(880, 480));
    }
}

TEST(PaintForExport, UsesBlackInkAndTheErrorColour)
{
    // Carbon with five bonds: a valence error.
    Document doc;
    // addAtom returns the new atom's index, and the bonds below use that index to join each new
    // carbon to atom 0.
    doc.addAtom({0, 0}, 6);
    for (QPointF p :
         {QPointF(14.4, 0), QPointF(-14.4, 0), QPointF(0, 14.4), QPointF(0, -14.4), QPointF(10, 10)})
        doc.bonds.push_back(Bond{0, doc.addAtom(p, 6)});
    RecordingDevice device;
    QPainter painter(&device);
    paintForExport(painter, doc, options(), 1);
    painter.end();
    bool ink = false, error = false;
    for (const Recorded& item : device.items) {
        // A colour counts if it shows up in either the pen or the brush of any recorded item.
        for (QColor c : {item.pen.color(), item.brush.color()}) {
            ink = ink || c == QColor(Qt::black);
            error = error || c == QColor(220, 40, 40);
        }
    }
    EXPECT_TRUE(ink);
    EXPECT_TRUE(error);
}

// One case for renderImage: the style and dpi, with the expected pixel size and dots per metre.
// The size is the frame in points × dpi / 72, rounded and at least 1. At 300 dpi, 100 × 300 / 72 =
// 416.7 gives 417 and 50 gives 208.3, so 208. At 0.1 dpi it is 1 x 1.
struct ImageCase {
    const char* style;
    double dpi;
    int width;
    int height;
    // Each expected value equals dpi / 0.0254 truncated to an integer. For 72 dpi that is 2834.6,
    // and the case expects 2834. For 72.5 dpi it is 2854.3, giving 2854.
    int dotsPerMetre;
};

class RenderImageSize : public testing::TestWithParam<ImageCase> {};

TEST_P(RenderImageSize, FollowsFrameScaleAndDpi)
{
    const ImageCase& c = GetParam();
    const Document doc = frameDrawing(c.style);
    const QImage image = renderImage(doc, options(c.dpi)).value();
    EXPECT_EQ(image.width(), c.width);
    EXPECT_EQ(image.height(), c.height);
    EXPECT_EQ(image.dotsPerMeterX(), c.dotsPerMetre);
    EXPECT_EQ(image.dotsPerMeterY(), c.dotsPerMetre);
    EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
    // The image must carry the document's JSON byte for byte under this text key, so a PNG written
    // from it can be reopened.
    EXPECT_EQ(image.text("vorlane").toUtf8(), doc.toJson());
}

INSTANTIATE_TEST_SUITE_P(Sizes, RenderImageSize,
                         testing::Values(ImageCase{"", 300, 417, 208, 11811},
                                         ImageCase{"", 72, 100, 50, 2834},
                                         ImageCase{"RSC", 300, 353, 177, 11811},
                                         ImageCase{"", 72.5, 101, 50, 2854}, ImageCase{"", 0.1, 1, 1, 3}),
                         [](const auto& info) {
                             // An empty style is named "ACS 1996" in the test name, so the
                             // generated names stay distinct and readable.
                             const std::string style = *info.param.style ? info.param.style : "ACS 1996";
                             return testName(style + " " + QString::number(info.param.dpi).toStdString() +
                                             "dpi");
                         });

// Rendering an empty drawing still gives an image, but exportDocument refuses to write it. The
// reason for that refusal is checked near the end of the PNG limit test.
TEST(RenderImage, EmptyDrawingIsOneTransparentPixelCarryingTheDrawing)
{
    const QImage image = renderImage(Document{}, options()).value();
    ASSERT_EQ(image.size(), QSize(1, 1));
    EXPECT_EQ(image.pixel(0, 0), 0u);
    EXPECT_EQ(image.text("vorlane").toUtf8(), Document{}.toJson());
    EXPECT_FALSE(exportDocument(Document{}, QDir::temp().filePath("never.png"), options()));
}

TEST(RenderImage, BackgroundFillsTheWholePicture)
{
    const QImage clear = renderImage(frameDrawing(), options()).value();
    const QImage white = renderImage(frameDrawing(), options(300, 1, 0, Qt::white)).value();
    // At 300 dpi the frame is 417 x 208 pixels, so (416, 207) is its last pixel.
    for (QPoint corner : {QPoint(0, 0), QPoint(416, 0), QPoint(0, 207), QPoint(416, 207)}) {
        EXPECT_EQ(qAlpha(clear.pixel(corner)), 0);
        EXPECT_EQ(white.pixel(corner), qRgb(255, 255, 255));
    }
    // The line is painted over the background in black: some pixel of the column it crosses is dark.
    int darkest = 255;
    // Column 200 lies near the middle of the picture, where the diagonal line is sure to cross.
    for (int y = 0; y < white.height(); ++y)
        darkest = std::min(darkest, qGray(white.pixel(200, y)));
    EXPECT_LT(darkest, 128);
}

// width and height are what rasterSize should return, which is the frame in points × dpi / 72,
// rounded. At 10182.24 dpi that gives 14142 x 7071 = 99,998,082 pixels, just under 100,000,000. At
// 10183 dpi it gives 14143 x 7072 = 100,019,296, just over.
struct BudgetCase {
    const char* name;
    double dpi;
    double width; // pixels asked for
    double height;
    bool made;
};

class PixelBudget : public testing::TestWithParam<BudgetCase> {};

// The 100 x 50 point frame at these resolutions asks for pictures just under and just over 100 million
// pixels, and for sizes no int holds.
TEST_P(PixelBudget, RefusesLargerPicturesBeforeAllocating)
{
    const BudgetCase& c = GetParam();
    const Document doc = frameDrawing();
    const QSizeF pixels = rasterSize(exportFrame(doc, options(c.dpi)), c.dpi);
    // A NaN width means the size is not compared, but withinPixelBudget must still turn it down.
    if (std::isfinite(c.width)) {
        EXPECT_DOUBLE_EQ(pixels.width(), c.width);
        EXPECT_DOUBLE_EQ(pixels.height(), c.height);
    }
    EXPECT_EQ(withinPixelBudget(pixels), c.made);
    if (c.made)
        return; // a picture of that size takes 400 MB: its making is not repeated here
    // Both the in-memory render and the export must fail, and the export must fail before its
    // target file appears.
    EXPECT_FALSE(renderImage(doc, options(c.dpi)));
    QTemporaryDir dir;
    EXPECT_FALSE(exportDocument(doc, dir.filePath("huge.png"), options(c.dpi)));
    EXPECT_FALSE(QFile::exists(dir.filePath("huge.png")));
}

INSTANTIATE_TEST_SUITE_P(Rasters, PixelBudget,
                         testing::Values(BudgetCase{"justUnder", 10182.24, 14142, 7071, true},
                                         BudgetCase{"justOver", 10183, 14143, 7072, false},
                                         BudgetCase{"farOver", 1.5e7, 20833333, 10416667, false},
                                         BudgetCase{"beyondInt", 1e12, 1388888888889, 694444444444, false},
                                         BudgetCase{"notANumber", std::nan(""), std::nan(""), 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// At 300 dpi, a frame ten million points wide is about 41.7 million pixels across. A zoom of a
// million turns the 100 x 50 frame into about 417 million by 208 million pixels.
TEST(RenderImage, HugeDrawingsAndZoomsMeetTheSameBudget)
{
    // Two atoms ten million points apart, or a zoom of a million, at the default resolution.
    Document apart;
    apart.addAtom({0, 0}, 6);
    apart.addAtom({1e7, 0}, 6);
    EXPECT_FALSE(withinPixelBudget(rasterSize(exportFrame(apart, options()), 300)));
    EXPECT_FALSE(renderImage(apart, options()));
    EXPECT_FALSE(renderImage(frameDrawing(), options(300, 1e6)));
    // A small one is made as before.
    EXPECT_TRUE(renderImage(frameDrawing(), options(300, 2)));
}

// One case for renderSvg: the page size in whole points, and the unrounded viewBox width and
// height. For "RSC" these are 100 × 12.2 / 14.4 = 84.72 and 42.36, which round to 85 and 42.
struct SvgCase {
    const char* style;
    int width;
    int height;
    double viewWidth;
    double viewHeight;
};

class RenderSvgSize : public testing::TestWithParam<SvgCase> {};

TEST_P(RenderSvgSize, SizeViewBoxAndMetadata)
{
    const SvgCase& c = GetParam();
    const QByteArray svg = renderSvg(frameDrawing(c.style), options()).value();
    const SvgRoot root = parseSvg(svg);
    EXPECT_NEAR(svgLengthInPoints(root.width), c.width, 0.01);
    EXPECT_NEAR(svgLengthInPoints(root.height), c.height, 0.01);
    const QStringList box = root.viewBox.split(' ');
    ASSERT_EQ(box.size(), 4);
    // The viewBox always starts at the origin, since the frame's corner is moved there when
    // painting.
    EXPECT_EQ(box[0].toDouble(), 0);
    EXPECT_EQ(box[1].toDouble(), 0);
    EXPECT_NEAR(box[2].toDouble(), c.viewWidth, 1e-3);
    EXPECT_NEAR(box[3].toDouble(), c.viewHeight, 1e-3);
    EXPECT_EQ(root.firstChild, "metadata");
    EXPECT_EQ(root.firstChildId, "vorlane");
    // Besides the title, the metadata element must start right after a line break that follows a
    // closing bracket. The raw byte form is checked here because fromEmbedded looks for exact
    // bytes.
    EXPECT_TRUE(svg.contains("<title>Vorlane</title>"));
    EXPECT_TRUE(svg.contains(">\n<metadata id=\"vorlane\">"));
}

INSTANTIATE_TEST_SUITE_P(Sizes, RenderSvgSize,
                         testing::Values(SvgCase{"", 100, 50, 100, 50},
                                         SvgCase{"RSC", 85, 42, 84.72222222222221, 42.36111111111111}),
                         [](const auto& info) { return testName(info.param.style, "ACS1996"); });

// fromEmbedded finds the drawing only through this exact tag text. An extra attribute, a doubled
// space or a missing id each leave the drawing unrecognised.
TEST(RenderSvg, RewrittenMetadataIsNotRecognised)
{
    const Document doc = molecule();
    const QByteArray svg = renderSvg(doc, options()).value();
    ASSERT_TRUE(Document::fromEmbedded(svg).has_value());
    const QByteArray tag = "<metadata id=\"vorlane\">";
    for (const QByteArray& rewritten : {QByteArray("<metadata id=\"vorlane\" class=\"x\">"),
                                        QByteArray("<metadata  id=\"vorlane\">"), QByteArray("<metadata>")}) {
        QByteArray changed = svg;
        changed.replace(tag, rewritten);
        EXPECT_FALSE(Document::fromEmbedded(changed).has_value()) << rewritten.toStdString();
    }
    // Base64 broken over lines, as an XML pretty-printer might do.
    QByteArray wrapped = svg;
    // A line break is placed twenty bytes into the payload that follows the tag, and that alone
    // must make reopening fail.
    wrapped.insert(svg.indexOf(tag) + tag.size() + 20, "\n");
    EXPECT_FALSE(Document::fromEmbedded(wrapped).has_value());
}

// The parameter is the file suffix, which selects the format exportDocument writes.
class EmbeddedRoundTrip : public testing::TestWithParam<const char*> {};

TEST_P(EmbeddedRoundTrip, PictureReopensAsTheDrawing)
{
    const Document doc = molecule();
    QTemporaryDir dir;
    const QString path = dir.filePath(QString("picture.") + GetParam());
    ASSERT_TRUE(exportDocument(doc, path, options()));
    const Result<Document> back = Document::fromEmbedded(readAll(path));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->toJson(), doc.toJson());
}

// A picture is written only when its drawing reopens from it: a native text past the bytes that the readers
// of PNG and PDF inflate, or past the records of a drawing, refuses the export with the budget it meets,
// before anything is painted; a native text of exactly those bytes reopens.
TEST_P(EmbeddedRoundTrip, OnlyPicturesThatReopenAreWritten)
{
    // PNG and PDF readers inflate the embedded text, so only those two formats meet the
    // inflated-bytes budget.
    const bool inflates = std::string(GetParam()) != "svg";
    QTemporaryDir dir;
    const QString path = dir.filePath(QString("picture.") + GetParam());
    // A style that names none of the drawing styles paints in the default one.
    Document styled = frameDrawing("x");
    // The style "x" already adds one character to the JSON. Replacing it with a style of
    // maxEmbeddedBytes − size + 1 characters gives JSON of exactly maxEmbeddedBytes, the largest
    // text that still reopens.
    styled.style = QString(maxEmbeddedBytes - styled.toJson().size() + 1, u'x');
    ASSERT_EQ(styled.toJson().size(), maxEmbeddedBytes);
    ASSERT_TRUE(exportDocument(styled, path, options(72)));
    const Result<Document> back = Document::fromEmbedded(readAll(path));
    ASSERT_TRUE(back) << back.reason();
    EXPECT_EQ(back->style, styled.style);
    ASSERT_TRUE(QFile::remove(path));
    // One more character makes 67,108,865 bytes, one over the limit. Only the inflating formats
    // are expected to refuse it.
    if (inflates) {
        styled.style += u'x';
        EXPECT_EQ(exportDocument(styled, path, options(72)).reason(),
                  "past the budget of one call: 67108865 inflated bytes, at most 67108864");
    }

    // Three atoms plus a fill of maxDrawingRecords indices, each pointing at atom 0. SVG reports
    // the records, and PNG and PDF report the whole JSON size as inflated bytes.
    Document filled = frameDrawing();
    for (int i = 0; i < 3; ++i)
        filled.addAtom(QPointF(10 * i, 5 * (i % 2)), 6);
    filled.fills.push_back(Fill{std::vector<int>(maxDrawingRecords, 0), Qt::red});
    const std::string reason = exportDocument(filled, path, options(72)).reason();
    const std::string expected =
        inflates ? std::to_string(filled.toJson().size()) + " inflated bytes, at most 67108864"
                 : std::to_string(maxDrawingRecords + 27) +
                       " records, at most 4000000"; // 27 besides the fill's indices
    EXPECT_EQ(reason, "past the budget of one call: " + expected);
    EXPECT_FALSE(QFile::exists(path));
}

INSTANTIATE_TEST_SUITE_P(Containers, EmbeddedRoundTrip, testing::Values("svg", "png", "pdf"),
                         [](const auto& info) { return std::string(info.param); });

// Needs pdfinfo and qpdf on the path. Exit status 0 from both, plus the Creator and page-count
// lines, stand in for a viewer accepting the PDF.
TEST(ExportedFiles, ViewersAcceptThem)
{
    const Document doc = molecule();
    QTemporaryDir dir;
    const QString svgPath = dir.filePath("m.svg"), pngPath = dir.filePath("m.png"),
                  pdfPath = dir.filePath("m.pdf");
    for (const QString& path : {svgPath, pngPath, pdfPath})
        ASSERT_TRUE(exportDocument(doc, path, options()));

    // The parsed root is not used here. The call only reports any XML error as a test failure.
    parseSvg(readAll(svgPath));
    QSvgRenderer svg(svgPath);
    EXPECT_TRUE(svg.isValid());
    const ExportFrame frame = exportFrame(doc, options());
    // The SVG's view box must equal the frame's source size times its picture scale.
    EXPECT_NEAR(svg.viewBoxF().width(), frame.source.width() * frame.scale, 1e-3);
    EXPECT_NEAR(svg.viewBoxF().height(), frame.source.height() * frame.scale, 1e-3);

    QImageReader reader(pngPath);
    EXPECT_EQ(reader.format(), "png");
    const QImage png = reader.read();
    EXPECT_FALSE(png.isNull());
    // 11811 dots per metre is 300 dpi, the default that options() gives.
    EXPECT_EQ(png.dotsPerMeterX(), 11811);
    EXPECT_EQ(png.size(), renderImage(doc, options()).value().size());

    int status = -1;
    const QString info = runTool("pdfinfo", {pdfPath}, &status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(info.contains(QRegularExpression("Creator:\\s+Vorlane"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+1\\n")));
    runTool("qpdf", {"--check", pdfPath}, &status);
    EXPECT_EQ(status, 0);
}

TEST(RenderPdf, AttachesTheDrawingThenTheMolFile)
{
    QTemporaryDir dir;
    const Document doc = molecule();
    const QString path = dir.filePath("m.pdf");
    writeFile(path, renderPdf(doc, options()).value());
    const QString list = runTool("pdfdetach", {"-list", path});
    // The list must name the drawing first and the MOL file second, because the -save calls below
    // pick the attachments by those numbers.
    EXPECT_TRUE(list.contains(QRegularExpression("1: drawing.vorl\\n2: structure.mol\\n")))
        << list.toStdString();

    // Saving an attachment prints nothing on standard output, so any output there fails this
    // check.
    ASSERT_EQ(runTool("pdfdetach", {"-save", "2", "-o", dir.filePath("s.mol"), path}), "");
    // The MOL attachment must be the same text that chem::toMolBlock gives with false as its
    // second argument.
    EXPECT_EQ(readAll(dir.filePath("s.mol")).toStdString(), chem::toMolBlock(doc, false));
    runTool("pdfdetach", {"-save", "1", "-o", dir.filePath("d.vorl"), path});
    EXPECT_EQ(readAll(dir.filePath("d.vorl")), doc.toJson());

    // Without atoms only the drawing travels.
    writeFile(path, renderPdf(frameDrawing(), options()).value());
    const QString arrowsOnly = runTool("pdfdetach", {"-list", path});
    // A drawing without atoms must have exactly one attachment, the drawing.
    EXPECT_TRUE(arrowsOnly.startsWith("1 embedded files")) << arrowsOnly.toStdString();
    EXPECT_TRUE(arrowsOnly.contains("1: drawing.vorl"));

    // An atom that names no element leaves the MOL file out, not the picture.
    Document unknown = molecule();
    // Element number 999 names no element. The PDF is still made with the drawing attached, and
    // the drawing keeps that number.
    unknown.atoms[0].z = 999;
    writeFile(path, renderPdf(unknown, options()).value());
    const QString drawingOnly = runTool("pdfdetach", {"-list", path});
    EXPECT_TRUE(drawingOnly.startsWith("1 embedded files")) << drawingOnly.toStdString();
    EXPECT_EQ(Document::fromEmbedded(readAll(path))->atoms[0].z, 999);
}

// pageSize is the expected start of the "Page size" line that pdfinfo prints.
struct PdfPageCase {
    const char* style;
    const char* page;
    double scale;
    const char* pageSize;
};

class RenderPdfPage : public testing::TestWithParam<PdfPageCase> {};

TEST_P(RenderPdfPage, PageIsTheFrameInPoints)
{
    Document doc = frameDrawing(GetParam().style);
    // Only the page name is set here, so the page's two numbers keep their defaults.
    doc.page.name = GetParam().page;
    QTemporaryDir dir;
    const QString path = dir.filePath("p.pdf");
    writeFile(path, renderPdf(doc, options(300, GetParam().scale)).value());
    const QString info = runTool("pdfinfo", {path});
    const QRegularExpressionMatch size = QRegularExpression("Page size:\\s+([^\\n]*)").match(info);
    ASSERT_TRUE(size.hasMatch()) << info.toStdString();
    EXPECT_TRUE(size.captured(1).startsWith(GetParam().pageSize)) << size.captured(1).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Pages, RenderPdfPage,
                         testing::Values(PdfPageCase{"", "", 1, "100 x 50 pts"},
                                         PdfPageCase{"", "", 2, "200 x 100 pts"},
                                         // A4 prints at its own size in every style; near-A4 snaps onto it.
                                         PdfPageCase{"RSC", "A4", 1, "595 x 842 pts (A4)"},
                                         PdfPageCase{"", "US Letter", 1, "612 x 792 pts (letter)"}),
                         [](const auto& info) {
                             const std::string style = *info.param.style ? info.param.style : "ACS 1996";
                             const std::string page = *info.param.page ? info.param.page : "bounds";
                             return testName(style + " " + page + " zoom " +
                                             std::to_string(int(info.param.scale)));
                         });

// One refusal: the options and target path, and the exact reason exportDocument must give.
struct RefusalCase {
    const char* name;
    double dpi, scale, margin;
    const char* path;
    const char* reason;
};

class ExportRefusal : public testing::TestWithParam<RefusalCase> {};

// Every refusal of an export says why, before anything is written.
TEST_P(ExportRefusal, SaysWhyAndWritesNothing)
{
    const RefusalCase& c = GetParam();
    QTemporaryDir dir;
    EXPECT_EQ(
        exportDocument(frameDrawing(), dir.filePath(c.path), options(c.dpi, c.scale, c.margin)).reason(),
        c.reason);
    // The folder must be empty, hidden entries included, so a temporary file left behind would
    // also fail the test.
    EXPECT_TRUE(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

// overBudget uses the same 10183 dpi as the justOver budget case. missingFolder expects the
// system's error text for opening a file in a folder that does not exist.
INSTANTIATE_TEST_SUITE_P(
    Causes, ExportRefusal,
    testing::Values(
        RefusalCase{"dpiZero", 0, 1, 0, "p.png", "dpi 0 is not a positive finite number"},
        RefusalCase{"dpiNegative", -1, 1, 0, "p.png", "dpi -1 is not a positive finite number"},
        RefusalCase{"dpiInfinite", HUGE_VAL, 1, 0, "p.png", "dpi inf is not a positive finite number"},
        RefusalCase{"scaleZeroPng", 300, 0, 0, "p.png", "scale 0 is not a positive finite number"},
        RefusalCase{"scaleNegativeSvg", 300, -2, 0, "p.svg", "scale -2 is not a positive finite number"},
        RefusalCase{"scaleNotANumberPdf", 300, std::nan(""), 0, "p.pdf",
                    "scale nan is not a positive finite number"},
        RefusalCase{"marginInfinite", 300, 1, HUGE_VAL, "p.svg", "margin inf is not a finite number"},
        RefusalCase{"overBudget", 10183, 1, 0, "p.png",
                    "picture of 14143 x 7072 pixels is larger than the limit of 100000000 pixels"},
        RefusalCase{"suffix", 300, 1, 0, "p.jpeg",
                    "the suffix \"jpeg\" names no picture format (png, svg, pdf)"},
        RefusalCase{"missingFolder", 300, 1, 0, "missing/p.svg", "No such file or directory"}),
    NamedCase());

// libpng takes at most 1,000,000 pixels a side: a longer picture within the pixel budget is refused before it
// is painted. Every renderer refuses a drawing beyond the paintable range.
TEST(RenderPng, RefusesSidesPastThePngLimit)
{
    Document line;
    // At 360 dpi a point is 5 pixels. The line grown by 4 a side is 200,008 x 8 points, which
    // gives 1,000,040 x 40 pixels. That is only 40 million pixels, well within the pixel budget,
    // but longer than a PNG side can be.
    line.arrows.push_back(makeArrow({0, 0}, {200000, 0}, ArrowKind::Line));
    EXPECT_EQ(renderPng(line, options(360)).reason(),
              "picture of 1000040 x 40 pixels has a side longer than the 1000000 pixels a PNG holds");
    EXPECT_EQ(renderSvg(Document{}, options()).value().isEmpty(), false);
    Document far = frameDrawing();
    // Adding an atom at two million points takes the drawing past the paintable range of plus or
    // minus one million, so renderSvg refuses it too.
    far.atoms.push_back(makeAtom({2e6, 0}, 6));
    EXPECT_EQ(renderSvg(far, options()).reason(),
              "point (2e+06, 0) lies outside the paintable range of +-1e+06");
    EXPECT_EQ(exportDocument(Document{}, QDir::temp().filePath("never.svg"), options()).reason(),
              "nothing to draw: the drawing has no atoms, arrows or texts");
}

// One case for suffix matching: the file name, and the bytes the written file must start with.
struct SuffixCase {
    const char* name;
    const char* signature; // nullptr: nothing is written
};

class ExportSuffix : public testing::TestWithParam<SuffixCase> {};

// ".PNG" and ".Svg" are accepted because the suffix is lower-cased before matching. Only the last
// suffix counts, so "picture.png.bak" is refused.
TEST_P(ExportSuffix, ChoosesTheFormatByLowerCasedSuffix)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(GetParam().name);
    const bool written = bool(exportDocument(frameDrawing(), path, options()));
    EXPECT_EQ(written, GetParam().signature != nullptr);
    EXPECT_EQ(QFile::exists(path), written);
    if (written) {
        EXPECT_TRUE(readAll(path).startsWith(GetParam().signature));
    }
    // Nothing but the target is ever left in the directory.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), written ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Suffixes, ExportSuffix,
                         testing::Values(SuffixCase{"picture.PNG", "\x89PNG"},
                                         SuffixCase{"picture.Svg", "<?xml"},
                                         SuffixCase{"picture.pdf", "%PDF"},
                                         SuffixCase{"picture.svgz", nullptr}, SuffixCase{"picture", nullptr},
                                         SuffixCase{"picture.png.bak", nullptr},
                                         SuffixCase{"picture.vorl", nullptr}),
                         NamedCase());

TEST(ExportDocument, FailureLeavesTheOldFileIntact)
{
    QTemporaryDir dir;
    const Document doc = molecule();
    // A missing folder makes the export fail without creating that folder.
    EXPECT_FALSE(exportDocument(doc, dir.filePath("missing/picture.svg"), options()));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing")));

    const QString target = dir.filePath("picture.pdf");
    writeFile(target, "old");
    // An empty drawing is refused before the existing target is touched, so its three old bytes
    // survive.
    EXPECT_FALSE(exportDocument(Document{}, target, options()));
    EXPECT_EQ(readAll(target), "old");

    // A disk that fills up mid-write: files may not grow beyond 64 bytes.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 64;
    // Writing "old" takes three bytes, so writeFile still succeeds under the 64-byte limit. Each
    // export is larger and must fail partway through.
    setrlimit(RLIMIT_FSIZE, &small);
    bool results[3];
    const char* suffixes[] = {"pdf", "svg", "png"};
    for (int i = 0; i < 3; ++i) {
        const QString path = dir.filePath(QString("picture.") + suffixes[i]);
        if (i > 0)
            writeFile(path, "old");
        results[i] = bool(exportDocument(doc, path, options()));
    }
    // The limit is restored before the checks, so reading the files back and the later tests run
    // without it.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, SIG_DFL);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(suffixes[i]);
        EXPECT_FALSE(results[i]);
        EXPECT_EQ(readAll(dir.filePath(QString("picture.") + suffixes[i])), "old");
    }
    // Exactly three files must remain: the three old targets, with no partial or temporary file
    // beside them.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

// One text to store in the PNG under the drawing's key: short, long, beyond Latin-1 or empty.
struct PngTextCase {
    const char* name;
    QString text;
};

class PngWriter : public ::testing::TestWithParam<PngTextCase> {};

// The PNG encoder keeps every pixel (up to the premultiplied alpha's rounding), the resolution and a text
// entry, short, long or beyond Latin-1, as the PNG reader gives them back.
TEST_P(PngWriter, KeepsPixelsResolutionAndText)
{
    // The 37 x 23 picture has odd sides, and its alpha alternates between 0 and 255 in a
    // checkerboard. The single half-transparent pixel set after the loop tests rounding of
    // premultiplied colour.
    QImage image(37, 23, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y,
                                QColor((x * 7) % 256, (y * 11) % 256, (x * y) % 256, (x + y) % 2 ? 255 : 0));
    image.setPixelColor(3, 4, QColor(200, 100, 50, 128));
    image.setDotsPerMeterX(11811);
    // Different X and Y resolutions show that the two values are not swapped or merged.
    image.setDotsPerMeterY(5906);
    image.setText("vorlane", GetParam().text);
    const Result<QByteArray> png = encodePng(image);
    ASSERT_TRUE(png) << png.reason();
    QImage back;
    ASSERT_TRUE(back.loadFromData(*png, "PNG"));
    EXPECT_EQ(back.size(), image.size());
    EXPECT_EQ(back.dotsPerMeterX(), 11811);
    EXPECT_EQ(back.dotsPerMeterY(), 5906);
    EXPECT_EQ(back.text("vorlane"), GetParam().text);
    // Both images are converted from their premultiplied form, so colour hidden under zero alpha
    // is lost on both sides alike.
    const QImage want = image.convertToFormat(QImage::Format_RGBA8888);
    const QImage got = back.convertToFormat(QImage::Format_RGBA8888);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            EXPECT_EQ(got.pixelColor(x, y), want.pixelColor(x, y)) << x << ", " << y;
    // A null image is refused with a reason instead of producing an empty PNG.
    EXPECT_EQ(encodePng(QImage()).reason(), "there is no image to encode");
}

INSTANTIATE_TEST_SUITE_P(
    Texts, PngWriter,
    ::testing::Values(PngTextCase{"short", "{}"},
                      PngTextCase{"long", QString(500, QChar(u'x')) + "\n\t\"y\""},
                      PngTextCase{
                          "beyondLatin1",
                          QString::fromUtf8("{\"label\": \"\xce\xb4+ \xe2\x86\x92 \xf0\x9f\x98\x80\"}")},
                      PngTextCase{"empty", ""}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

// Texts of 256 letters W, stacked on one point: each covers nearly all of a picture framed around them.
Document stackedTexts(int count)
{
    // Each text sits at its default position, so all the copies overlap exactly.
    Document doc;
    Text text;
    text.text = QString(256, u'W');
    doc.texts.assign(count, text);
    return doc;
}

} // namespace

// A picture whose outlines would make an SVG or PDF of hundreds of megabytes is refused in every format
// before anything is painted or written.
TEST(PaintCostBudget, RefusesTooManyOutlinePointsInEveryFormat)
{
    Document doc;
    Text text;
    // One hundred thousand characters make an outline far past four million points, and the test
    // expects it refused even at 1 dpi. The outline budget holds whatever the pixel size.
    text.text = QString(100000, u'@');
    doc.texts = {text};
    QTemporaryDir dir;
    const QRegularExpression reason("^past the budget of one call: [0-9]+ outline points, at most 4000000$");
    for (const char* name : {"p.svg", "p.pdf", "p.png"}) {
        const QString reasonText =
            QString::fromStdString(exportDocument(doc, dir.filePath(name), options(1)).reason());
        EXPECT_TRUE(reason.match(reasonText).hasMatch()) << name << ": " << reasonText.toStdString();
    }
    // All three refusals must happen before anything is written, hidden files included.
    EXPECT_TRUE(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

// Texts stacked on one point paint each pixel of their picture hundreds of times: made at 300 dpi, refused
// with the count at the largest resolution the pixel budget allows.
TEST(PaintCostBudget, RefusesRasterPicturesThatPaintTheirPixelsTooOftenOver)
{
    const Document doc = stackedTexts(60);
    // At 300 dpi the sixty stacked texts stay under the painted-pixel limit, so the picture is
    // made.
    EXPECT_TRUE(renderImage(doc, options(300)));
    const QSizeF at72 = rasterSize(exportFrame(doc, options(72)), 72);
    // Pixel area grows with the square of the dpi. Scaling 72 dpi by the square root of 0.9 ×
    // maxRasterPixels over the area at 72 dpi gives a picture of 90% of the pixel budget, so only
    // the count of painted pixels can refuse it.
    const double dpi = 72 * std::sqrt(0.9 * maxRasterPixels / (at72.width() * at72.height()));
    const Result<QImage> large = renderImage(doc, options(dpi));
    ASSERT_FALSE(large);
    const QRegularExpression reason(
        "^picture of [0-9]+ x [0-9]+ pixels paints ([0-9]+) pixels, counted again "
        "where its items overlap, more than the limit of 300000000$");
    const QRegularExpressionMatch match = reason.match(QString::fromStdString(large.reason()));
    ASSERT_TRUE(match.hasMatch()) << large.reason();
    // The reported count must really exceed the limit, so the refusal comes from overlap and not
    // from the picture's size.
    EXPECT_GT(match.captured(1).toDouble(), maxPaintedPixels);
    // The SVG and PDF pictures have no pixels to count.
    EXPECT_TRUE(renderSvg(doc, options(dpi)));
}
