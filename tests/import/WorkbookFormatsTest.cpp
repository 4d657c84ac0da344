// The .xls reader: a small workbook made here record by record, compound
// files that lie about their sizes, a sheet that claims more cells than the
// import takes, and mutated copies of real workbooks.
#include "import/Spreadsheet.h"
#include "import/XlsRecords.h"
#include "tests/import/WorkbookFixtures.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// A formula cell: its stored result (8 bytes) and its tokens.
QByteArray formula(int row, int column, const QByteArray &result, const QByteArray &tokens) {
    // The body is the cell header, the 8-byte result, a 16-bit option value, a 32-bit zero, then
    // the byte count of the tokens and the tokens themselves.
    return record(0x0006, cell(row, column, 0) + result + le16(8) + le32(0) +
                              le16(int(tokens.size())) + tokens);
}
// Eight zero bytes whose last two become 0xFF 0xFF. In BIFF8 such a formula result is not a
// number, and a leading byte of 0 says the text follows in a STRING record (0x0207), as it does
// after each use here.
const QByteArray kTextResult = QByteArray::fromHex("0000000000000000").replace(6, 2, "\xFF\xFF");

// A workbook of one sheet: a date, whole numbers and hundredths in their
// short forms, formulas with a text result (behind a shared formula, and
// one cut into a CONTINUE record), a truth and an error, a formula that
// joins texts but was stored with the number 0, and texts from the shared
// strings and of the cell itself.
QByteArray workbookStream() {
    // BOF with BIFF8 version 0x0600 and substream type 0x0005 (workbook globals); the sheet's BOF
    // further down uses 0x0010 (worksheet).
    QByteArray globals = record(0x0809, le16(0x0600) + le16(0x0005) + QByteArray(12, '\0'));
    // The FORMAT record gives number format 164 its text, and the second XF record below points at
    // it. A1 uses XF 1, so serial 45536 is shown as 01.09.2024.
    globals += record(0x041E, le16(164) + le16(10) + QByteArray(1, '\0') + "dd.mm.yyyy");
    globals += record(0x00E0, le16(0) + le16(0) + QByteArray(16, '\0'));
    globals += record(0x00E0, le16(0) + le16(164) + QByteArray(16, '\0'));
    // Shared strings: a wide one, one going on in a CONTINUE record with
    // wider characters, one with formatting runs.
    globals += record(0x00FC, le32(3) + le32(3) + le16(3) + QByteArray(1, 1) +
                                  QByteArray::fromHex("18043c044f04") + le16(6) + QByteArray(1, 0) +
                                  "abc");
    // The second shared string declares 6 characters, but the SST record holds only 3 narrow ones.
    // This CONTINUE starts with option byte 1, so the other 3 are read as two-byte characters,
    // giving B4=abcгде. The third string has option 8, one formatting run and 4 bytes of run data
    // after "xy".
    globals += record(0x003C, QByteArray(1, 1) + QByteArray::fromHex("330434043504") + le16(2) +
                                  QByteArray(1, 8) + le16(1) + "xy" + QByteArray(4, '\0'));
    const int sheetAt = int(globals.size()) + 4 + 9 + 4;
    globals += record(0x0085, le32(sheetAt) + le16(0) + QByteArray(1, 1) + QByteArray(1, 0) + "S");
    globals += record(0x000A, {});
    EXPECT_EQ(globals.size(), sheetAt);

    QByteArray sheet = record(0x0809, le16(0x0600) + le16(0x0010) + QByteArray(12, '\0'));
    // DIMENSIONS: rows 0 to 4 and columns 0 to 4, both ends exclusive, which become Rows=4 and
    // Columns=4.
    sheet += record(0x0200, le32(0) + le32(4) + le16(0) + le16(4) + le16(0));
    sheet += record(0x0203, cell(0, 0, 1) + number(45536));
    // RK with bit 1 set and bit 0 clear is the plain integer 7 (7<<2|2 = 30).
    sheet += record(0x027E, cell(0, 1, 0) + le32((7 << 2) | 2));
    // MULRK over A2:B2. The first RK holds the top 32 bits of a double; the second is integer 150
    // with the divide-by-100 bit set. Both give 1.5.
    sheet += record(0x00BD, le16(1) + le16(0) + le16(0) + le32(0x3FF80000) + le16(0) +
                                le32((150 << 2) | 3) + le16(1));
    // The tokens are only a reference to the shared formula anchored at row 1, column 2. The
    // STRING with its text comes after the SHRFMLA record, not straight after this cell.
    sheet += formula(1, 2, kTextResult, QByteArray(1, 0x01) + le16(1) + le16(2));
    sheet += record(0x04BC, le16(1) + le16(1) + QByteArray(1, 2) + QByteArray(1, 2) +
                                QByteArray(1, 0) + QByteArray(1, 1) + le16(3) +
                                QByteArray::fromHex("1e0500")); // an integer constant
    sheet += record(0x0207, le16(4) + QByteArray(1, 1) + QByteArray::fromHex("180442043e043304"));
    const QByteArray joined = QByteArray::fromHex("170100611701006208"); // "a" & "b"
    // Stored with a numeric 0 although the tokens join two texts. The reader leaves D2 Unread,
    // shown as "?" in the test below.
    sheet += formula(1, 3, number(0), joined);
    sheet += record(0x0205, cell(2, 0, 0) + QByteArray(1, 1) + QByteArray(1, 0));
    // BOOLERR with the error flag 1: code 0x07 is #DIV/0!, while A3 above is the truth value 1
    // (TRUE).
    sheet += record(0x0205, cell(2, 1, 0) + QByteArray(1, 0x07) + QByteArray(1, 1));
    sheet += formula(2, 2, QByteArray::fromHex("010000000000ffff"), QByteArray::fromHex("1d00"));
    sheet += formula(2, 3, kTextResult, joined);
    sheet += record(0x0207, le16(4) + QByteArray(1, 0) + "ab");
    sheet += record(0x003C, QByteArray(1, 1) + QByteArray::fromHex("32043304"));
    for (int i = 0; i < 3; ++i)
        sheet += record(0x00FD, cell(3, i, 0) + le32(i));
    sheet += record(0x00FD, cell(3, 4, 0) + le32(7)); // no such string: an empty cell
    sheet += record(0x0204, cell(3, 3, 0) + le16(5) + QByteArray(1, 1) +
                                QByteArray::fromHex("3c04350442043a043004"));
    sheet += record(0x000A, {});
    QByteArray stream = globals + sheet;
    // Pads the stream to 4096 bytes, the compound file format's default mini-stream cutoff. The
    // records above must stay shorter than that.
    stream.append(QByteArray(4096 - stream.size(), '\0'));
    return stream;
}

TEST(XlsRecords, NumbersFormulaResultsTruthsAndErrorsOfTheStream) {
    TXlsWorkbook book;
    QString error;
    ASSERT_TRUE(ReadXlsWorkbook(compoundFile(workbookStream()), book, error))
        << error.toStdString();
    EXPECT_TRUE(book.HasDimensions);
    EXPECT_EQ(book.Rows, 4u);
    EXPECT_EQ(book.Columns, 4u);
    QStringList shown;
    for (const TXlsCell &cell : book.Cells)
        shown.append(CellReference(cell.Row, cell.Column) + "=" +
                     (cell.What == TXlsCell::Unread ? QStringLiteral("?") : book.CellText(cell)));
    EXPECT_EQ(shown.join(' ').toStdString(),
              "A1=01.09.2024 B1=7 A2=1.5 B2=1.5 C2=Итог D2=? A3=TRUE B3=#DIV/0! C3=FALSE D3=abвг "
              "A4=Имя B4=abcгде C4=xy D4=метка");
}

TEST(XlsRecords, CompoundFilesThatLieAboutTheirSizesAreRefused) {
    const QByteArray good = compoundFile(workbookStream());
    // Finds the BOUNDSHEET header (type 0x0085, length 9); +4 lands on its 32-bit sheet position.
    const int sheetOffset = int(good.indexOf(QByteArray::fromHex("85000900"))) + 4;
    const auto patched = [&good](int at, const QByteArray &bytes) {
        QByteArray file = good;
        file.replace(at, bytes.size(), bytes);
        return file;
    };
    // Offsets 0x1E, 0x2C and 0x30 are the compound file header's sector shift, FAT sector count
    // and first directory sector. 1024+128+0x78 is the size field of the second directory entry.
    const struct {
        const char *what;
        QByteArray file;
    } cases[] = {
        {"no compound file", QByteArray("PK\x03\x04 not an xls at all").repeated(40)},
        {"cut short", good.left(1600)},
        {"chain in a circle", patched(512 + 4 * 3, le32(2))},
        {"chain out of the table", patched(512 + 4 * 3, le32(100000))},
        {"stream longer than its chain", patched(1024 + 128 + 0x78, le32(1u << 30))},
        {"table larger than the file", patched(0x2C, le32(0xFFFFFFFF))},
        {"directory past the end", patched(0x30, le32(5000))},
        {"sheet past the stream", patched(sheetOffset, le32(1u << 20))},
        {"unknown sector size", patched(0x1E, le16(20))},
    };
    for (const auto &c : cases) {
        TXlsWorkbook book;
        QString error;
        EXPECT_FALSE(ReadXlsWorkbook(c.file, book, error)) << c.what;
        // A refusal must also explain itself; an empty error fails the case even when reading
        // returned false.
        EXPECT_FALSE(error.isEmpty()) << c.what;
    }
}

const QString kDataFolder = QStringLiteral(KV_SOURCE_DIR "/tests/import/data/");

QByteArray fileBytes(const QString &path) {
    QFile file(path);
    // A failed open is recorded, but the test goes on with whatever readAll returns.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

TEST(XlsRecords, SheetClaimingMoreCellsThanTheImportTakesIsRefused) {
    QByteArray file = fileBytes(kDataFolder + "office-book.xls");
    // Finds the DIMENSIONS header (type 0x0200, length 14).
    const qsizetype at = file.indexOf(QByteArray::fromHex("00020e00"));
    ASSERT_GT(at, 0);
    // Offset 8 is 4 header bytes plus the 32-bit first row; offset 14 adds the 32-bit last row and
    // the 16-bit first column. 65536 rows × 256 columns = 16777216 cells, the number the error
    // must name.
    file.replace(at + 8, 4, le32(65536)); // last row + 1
    file.replace(at + 14, 2, le16(256));  // last column + 1
    QTemporaryDir dir;
    const QString path = dir.filePath("huge.xls");
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(file);
    out.close();
    TSheet sheet;
    QString error;
    EXPECT_EQ(ReadSpreadsheet(path, sheet, error), TReadResult::Refused);
    EXPECT_TRUE(error.contains("ячеек 16777216")) << error.toStdString();
}

TEST(XlsRecords, MutatedWorkbooksAreReadOrRefused) {
    QTemporaryDir dir;
    // A fixed seed makes every run mutate the same bytes, so a failing round can be repeated.
    QRandomGenerator random(20240901);
    int read = 0;
    for (const char *name : {"office-book.xls", "office-issues.xls"}) {
        const QByteArray original = fileBytes(kDataFolder + name);
        for (int round = 0; round < 150; ++round) {
            QByteArray file = original;
            const int changes = 1 + int(random.bounded(8));
            for (int k = 0; k < changes; ++k)
                file[int(random.bounded(int(file.size())))] = char(random.bounded(256));
            if (round % 10 == 9)
                file.truncate(int(random.bounded(int(file.size()))));
            // Both workbooks reuse the names m0 to m149, each round overwriting the earlier file.
            const QString path = dir.filePath(QStringLiteral("m%1.xls").arg(round));
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(file);
            out.close();
            TSheet sheet;
            QString error;
            const TReadResult result = ReadSpreadsheet(path, sheet, error);
            if (result == TReadResult::Read)
                ++read;
            else
                EXPECT_FALSE(error.isEmpty()) << name << " round " << round;
            // Every outcome but Stopped is allowed; any result other than Read must carry a
            // message.
            EXPECT_NE(result, TReadResult::Stopped);
        }
    }
    // At least one mutated copy must still read, so not every round ends in a refusal.
    EXPECT_GT(read, 0);
}

} // namespace
