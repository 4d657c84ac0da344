/*
 * Tests the navigator's page rendering and its cache: cache file names, turning a PDF's page one
 * into a picture, barcodes, and rewriting KVORN image sources and KVORN elements in a page's HTML
 * into cache-file links. The fixture tests use NavigatorServerTest. Its work_ directory holds the
 * cache files, and its queries() counter shows whether a step went to the server. A file already
 * cached is reused without a new request, and ClearNavigatorCache at the end must leave no @KVORN_
 * file.
 */
#include "viewer/PageRenderer.h"
#include "common/RecordList.h"
#include "common/TextEscapes.h"
#include "server/Commands.h"
#include "tests/viewer/NavigatorFixture.h"
#include "viewer/Barcode.h"
#include "viewer/NavigatorCache.h"
#include "viewer/PdfPage.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPdfWriter>
#include <gtest/gtest.h>

namespace {

// A one-page PDF with a line of text (more pages when asked).
QByteArray makePdf(const QString &path, int pages = 1) {
    {
        // The writer and painter live in an inner scope so the PDF is finished and on disk when
        // they are destroyed; only then is the file read back. An unreadable file gives empty
        // bytes, which the callers assert against.
        QPdfWriter writer(path);
        writer.setPageSize(QPageSize(QPageSize::A4));
        QPainter painter(&writer);
        for (int i = 0; i < pages; ++i) {
            if (i > 0)
                writer.newPage();
            painter.drawText(200, 200, QStringLiteral("Страница %1").arg(i + 1));
        }
    }
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Raw bytes in a std::string let binary content such as the GIF and PDF compare exactly; a file
// that cannot be opened gives an empty string.
std::string bytesOf(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    return std::string(data.constData(), static_cast<std::size_t>(data.size()));
}

TEST(NavigatorCache, FileNames) {
    // Names join @KVORN_, the path number, the database and the file name with underscores,
    // turning both slash kinds into underscores. An empty database leaves two underscores
    // together, as in 0__x.mnu.
    EXPECT_EQ(ServerFileCacheName("10", "KVCAT", "a/b\\c.gif"), "@KVORN_10_KVCAT_a_b_c.gif");
    EXPECT_EQ(ServerFileCacheName("0", "", "x.mnu"), "@KVORN_0__x.mnu");
    EXPECT_EQ(PdfPageCacheName("10", 3, "KVCAT", "DOC.PDF"), "@KVORN_10_3_KVCAT_DOC.PDF");
    EXPECT_EQ(PdfPictureName("@KVORN_10_3_KVCAT_DOC.PDF"), "@KVORN_10_3_KVCAT_DOC.JPG");
    EXPECT_EQ(BarcodeCacheName("12345"), "@KVORN_barcode_12345.bmp");
    EXPECT_EQ(FieldObjectCacheName("KVCAT", 5, 2, "Ab", "PDF"), "@KVORN_12_KVCAT_5_2_4162.PDF");
    // A database or extension holding ../ yields a name without any slash: .. then _DB, and .
    // followed by .._x. An empty title leaves nothing between the occurrence and the dot.
    EXPECT_EQ(FieldObjectCacheName("../DB", 5, 1, "", "../x"), "@KVORN_12_.._DB_5_1_..._x");
}

TEST(PdfPage, PageOneBecomesAPictureOrTheDocumentIsSaved) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("two.pdf"));
    ASSERT_FALSE(makePdf(pdf, 2).isEmpty());
    struct Case {
        const char *output;
        int resolution;
        int result;
        QByteArray format;
    };
    // The extension picks the format in any letter case; another or no extension returns
    // kPdfBadExtension and writes nothing.
    const Case cases[] = {
        {"a.jpeg", 0, kPdfDone, "jpeg"},     {"b.JPG", 120, kPdfDone, "jpeg"},
        {"c.png", 72, kPdfDone, "png"},      {"d.bmp", -5, kPdfDone, "bmp"},
        {"e.txt", 72, kPdfBadExtension, ""}, {"f", 72, kPdfBadExtension, ""},
    };
    for (const Case &c : cases) {
        const QString out = dir.filePath(QString::fromLatin1(c.output));
        EXPECT_EQ(RenderPdfPageWithMarks(pdf, {}, out, {}, c.resolution), c.result) << c.output;
        if (c.result != kPdfDone) {
            EXPECT_FALSE(QFile::exists(out)) << c.output;
            continue;
        }
        QImageReader reader(out);
        EXPECT_EQ(reader.format(), c.format) << c.output;
        // A4 is 595 points wide: at 72 dpi (also for 0 and below) one pixel a point.
        const int expected = c.resolution == 120 ? 992 : 595;
        EXPECT_NEAR(reader.size().width(), expected, 1) << c.output;
    }
    const QString saved = dir.filePath(QStringLiteral("copy.PDF"));
    // An output named .PDF saves the document itself rather than a picture.
    EXPECT_EQ(RenderPdfPageWithMarks(pdf, {}, saved, {}, 72), kPdfDone);
    EXPECT_TRUE(bytesOf(saved).starts_with("%PDF"));

    const QString broken = dir.filePath(QStringLiteral("broken.pdf"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4 this is not a document");
    file.close();
    // A file that only starts like a PDF and a missing file both give a result below -3 and leave
    // no output behind.
    EXPECT_LT(RenderPdfPageWithMarks(broken, {}, dir.filePath("x.jpg"), {}, 72), -3);
    EXPECT_LT(RenderPdfPageWithMarks(dir.filePath("none.pdf"), {}, dir.filePath("y.jpg"), {}, 72),
              -3);
    EXPECT_FALSE(QFile::exists(dir.filePath("x.jpg")) || QFile::exists(dir.filePath("y.jpg")));
}

TEST(Barcode, TypesMapToSymbologiesAndBadTextDrawsNothing) {
    const QImage code = DrawBarcode("12345", 0, 40);
    ASSERT_FALSE(code.isNull());
    EXPECT_GE(code.height(), 40);
    EXPECT_GT(code.width(), code.height());
    // Unknown type 99 falls back to the symbology of type 0.
    EXPECT_EQ(BarcodeSymbology(99), BarcodeSymbology(0));
    // Interleaved 2 of 5 takes digits only; Code 128 takes any text.
    EXPECT_TRUE(DrawBarcode("AB-1", 0, 40).isNull());
    EXPECT_FALSE(DrawBarcode("AB-1", 6, 40).isNull());
    EXPECT_TRUE(DrawBarcode("", 6, 40).isNull());
}

using PageRenderer = NavigatorServerTest;

TEST_F(PageRenderer, ImageSourcesBecomeCacheFiles) {
    TRenderContext context;
    context.currentDb = "KVCAT";
    context.fileUrl = [](const QString &path) { return QStringLiteral("kvornfile:") + path; };
    // Only path 10 server files and !!text!! barcodes are rewritten, to the context's fileUrl of
    // their cache file, keeping the tag's other attributes. Path 5, non-KVORN sources, a file the
    // server lacks and an address without a comma stay as written.
    const QString html = PostProcessNavigatorHtml(
        QStringLiteral("<p><img alt=x src=\"kvorn:10,,logo.gif\"><IMG SRC='KVORN:!!12345!!' "
                       "width=5><img src=\"KVORN:5,,x.gif\"><img src=\"http://h/a.gif\">"
                       "<img src=\"KVORN:10,,missing.gif\"><img src=\"KVORN:nocomma\"></p>"),
        context);
    const QString logo = work_.filePath(QStringLiteral("@KVORN_10_KVCAT_LOGO.GIF"));
    const QString barcode = work_.filePath(QStringLiteral("@KVORN_barcode_12345.bmp"));
    EXPECT_TRUE(html.contains(QStringLiteral("<img alt=x src=\"kvornfile:%1\">").arg(logo)))
        << html.toStdString();
    // The single-quoted SRC comes back double-quoted and as lower-case src, with width=5 kept
    // after it.
    EXPECT_TRUE(html.contains(QStringLiteral("<IMG src=\"kvornfile:%1\" width=5>").arg(barcode)));
    EXPECT_FALSE(QImage(logo).isNull());
    EXPECT_EQ(QImageReader(barcode).format(), "bmp");
    for (const char *kept : {"src=\"KVORN:5,,x.gif\"", "src=\"http://h/a.gif\"",
                             "src=\"KVORN:10,,missing.gif\"", "src=\"KVORN:nocomma\""})
        EXPECT_TRUE(html.contains(QString::fromLatin1(kept))) << kept;
    EXPECT_FALSE(QFile::exists(work_.filePath(QStringLiteral("@KVORN_10_KVCAT_MISSING.GIF"))));

    // A barcode in small letters comes out upper-case, and a second page reuses the file.
    EXPECT_EQ(ResolveNavigatorImage(QStringLiteral("kvorn:!!ab12!!"), context), QString());
    context.barcodeType = 6;
    EXPECT_EQ(ResolveNavigatorImage(QStringLiteral("kvorn:!!ab12!!"), context),
              work_.filePath(QStringLiteral("@KVORN_barcode_AB12.bmp")));
    const int requests = queries();
    // The cache name is upper-cased (LOGO.GIF), so this differently cased request hits the same
    // file, and the unchanged queries() count proves the server was not asked.
    EXPECT_EQ(ResolveNavigatorImage(QStringLiteral("KVORN:10,,LOGO.GIF"), context), logo);
    EXPECT_EQ(queries(), requests);
    // The page's database comes before the current one.
    context.pageDb = "VUZ";
    // With pageDb VUZ, an empty database field means VUZ, which has no logo.gif; writing KVCAT in
    // the address finds the cached file.
    EXPECT_EQ(ResolveNavigatorImage(QStringLiteral("KVORN:10,,logo.gif"), context), QString());
    EXPECT_EQ(ResolveNavigatorImage(QStringLiteral("KVORN:10,KVCAT,logo.gif"), context), logo);
}

TEST_F(PageRenderer, PdfSourcesShowPageOneOfTheCachedPageFile) {
    // The page file of page 3, as the server would give it, already cached.
    const QString pageFile = work_.filePath(QStringLiteral("@KVORN_10_3_KVCAT_BOOK.PDF"));
    ASSERT_FALSE(makePdf(pageFile).isEmpty());
    TRenderContext context;
    context.currentDb = "KVCAT";
    // 10/3 asks for page 3 of book.pdf. The cached page file is used, and its page one is rendered
    // to a JPG named by PdfPictureName, as wide as the 120 dpi render above.
    const QString picture = ResolveNavigatorImage(QStringLiteral("KVORN:10/3,,book.pdf"), context);
    EXPECT_EQ(picture, work_.filePath(QStringLiteral("@KVORN_10_3_KVCAT_BOOK.JPG")));
    QImageReader reader(picture);
    EXPECT_EQ(reader.format(), "jpeg");
    EXPECT_NEAR(reader.size().width(), 992, 1);
    // A page the server cannot give leaves the image as it was and no file.
    EXPECT_TRUE(ResolveNavigatorImage(QStringLiteral("KVORN:10/4,,book.pdf"), context).isNull());
    EXPECT_FALSE(QFile::exists(work_.filePath(QStringLiteral("@KVORN_10_4_KVCAT_BOOK.PDF"))));
}

TEST_F(PageRenderer, KvornElementsAndFieldObjects) {
    QTemporaryDir dir;
    const std::string pdf = [&] {
        const QByteArray bytes = makePdf(dir.filePath(QStringLiteral("obj.pdf")));
        return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }();
    const std::string gif =
        bytesOf(QStringLiteral(KV_SOURCE_DIR "/testserver/data/databases/KVCAT/logo.gif"));
    TStringList record;
    InitNewRecord(record);
    AddField(record, 200, 0, "^AОбъекты");
    // The four 953 fields carry their content URL-encoded in ^B, typed by ^A and titled by ^T: a
    // GIF, a PDF, a ../../x type with data, and a JPG with a title but no content.
    AddField(record, 953, 0, "^AGIF^TЛоготип^B" + UrlEncodeText(gif));
    AddField(record, 953, 0, "^APDF^B" + UrlEncodeText(pdf));
    AddField(record, 953, 0, "^A../../x^Bdata");
    AddField(record, 953, 0, "^AJPG^TПусто");
    TStringList answer;
    ASSERT_EQ(RequestWriteRecord("KVCAT", false, true, record, answer), 1);
    const int mfn = GetRecordMfn(record);
    ASSERT_GT(mfn, 0);
    const std::string m = std::to_string(mfn);

    TRenderContext context;
    context.defaultDb = "KVCAT";
    // TYPE=0 elements are numbered from 21, giving 21 and 22, and a closing </KVORN> after one is
    // dropped. TYPE=1 VALUE=db,mfn,occurrence uses defaultDb when db is empty and becomes an IMG
    // for the GIF or a Link... anchor otherwise.
    context.firstNumber = 21;
    // MFN 0, a value that is no number, TYPE=7 together with its content, and a bare <KVORN> all
    // vanish from the output, as the expected text shows.
    const QString html = PostProcessNavigatorHtml(
        QString::fromStdString("<KVORN TYPE=0></KVORN>. a <kvorn type=\"0\">. b "
                               "<KVORN TYPE=1 VALUE=\"," +
                               m +
                               ",1\">"
                               "<KVORN TYPE=1 VALUE=\"KVCAT," +
                               m +
                               ",2\"></KVORN>"
                               "<KVORN TYPE=1 VALUE=\"," +
                               m +
                               ",3\">"
                               "<KVORN TYPE=1 VALUE=\",0,1\"><KVORN TYPE=1 VALUE=\",x\">"
                               "<KVORN TYPE=7 VALUE=\",1,1\">keep</KVORN><KVORN>end"),
        context);
    // A field object's name ends with the occurrence, the hex of its ^T title in ANSI encoding
    // (nothing without a title), and the upper-cased ^A type as extension.
    const QString picture = work_.filePath(QString::fromStdString(
        "@KVORN_12_KVCAT_" + m + "_1_" + TextToHex(Utf8ToAnsiText("Логотип")) + ".GIF"));
    const QString document =
        work_.filePath(QString::fromStdString("@KVORN_12_KVCAT_" + m + "_2_.PDF"));
    const QString expected =
        QStringLiteral("21. a 22. b <IMG SRC=\"%1\">"
                       "<A HREF=\"KVORNFILE:%2\">Link...</A>"
                       "<A HREF=\"KVORNFILE:%3\">Link...</A>end")
            .arg(picture, document,
                 work_.filePath(QString::fromStdString("@KVORN_12_KVCAT_" + m + "_3_..._.._x")));
    EXPECT_EQ(html, expected);
    EXPECT_EQ(bytesOf(picture), gif);
    EXPECT_EQ(bytesOf(document), pdf);

    // Once cached, the object and its title come from the file name alone.
    const int requests = queries();
    const TFieldObject cached = ExtractFieldObjectToFile("KVCAT", mfn, 1);
    EXPECT_EQ(cached.path, picture);
    EXPECT_EQ(cached.title, Utf8ToAnsiText("Логотип"));
    EXPECT_EQ(queries(), requests);
    // An object without content or a missing occurrence gives no file.
    const TFieldObject empty = ExtractFieldObjectToFile("KVCAT", mfn, 4);
    EXPECT_TRUE(empty.path.isEmpty());
    EXPECT_EQ(empty.title, Utf8ToAnsiText("Пусто"));
    EXPECT_TRUE(ExtractFieldObjectToFile("KVCAT", mfn, 9).path.isEmpty());

    // The clean-up removes every cache file.
    ClearNavigatorCache();
    EXPECT_TRUE(QDir(work_.path()).entryList({QStringLiteral("@KVORN_*")}, QDir::Files).isEmpty());
}

TEST(PageRendererText, TitlesAndBrokenMarkup) {
    // The title is trimmed, &amp; is decoded and the tags match in any case; text without a title
    // gives an empty string.
    EXPECT_EQ(HtmlTitle(QStringLiteral("<html><HEAD><Title> A &amp; B </TITLE>")), u"A & B");
    EXPECT_EQ(HtmlTitle(QStringLiteral("no title")), QString());
    TRenderContext context;
    // Markup that never closes its tags is left as it is.
    for (const char *text :
         {"<img src=\"KVORN:!!1!!", "<kvorn type=0", "<", "<img src='x'", "<!-- <kvorn"})
        EXPECT_EQ(PostProcessNavigatorHtml(QString::fromLatin1(text), context),
                  QString::fromLatin1(text));
}

} // namespace
