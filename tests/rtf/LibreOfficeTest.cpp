// Documents written by the project, opened in LibreOffice Writer as a librarian
// opens a saved report: LibreOffice converts them to text and to HTML, and both
// must show the source's paragraphs with their character and paragraph
// properties (super- and subscripts where they were) and its tables with their
// shapes. Skipped when LibreOffice is not installed
// (Debian's libreoffice-writer-nogui).
#include "RtfDump.h"
#include "rtf/RtfReader.h"
#include "rtf/RtfWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A paragraph's text with its character properties in angle brackets before
// each run, as the RTF tests' dump gives them, and its white space simplified
// (HTML keeps no tabs or line ends). Highlighting is left out, since
// LibreOffice's HTML leaves it out, and so is the document's own font family,
// which LibreOffice names on every run.
QString markedText(const QTextBlock &block) {
    if (block.text().simplified().isEmpty())
        return {};
    QString line;
    QString last;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        QTextCharFormat f = fragment.charFormat();
        f.clearBackground();
        if (f.fontFamilies().toStringList().value(0) == block.document()->defaultFont().family())
            f.clearProperty(QTextFormat::FontFamilies);
        const QString marks = "<" + rtftest::charAttributes(f) + ">";
        if (marks != last)
            line += marks;
        last = marks;
        line += fragment.text();
    }
    const QTextBlockFormat b = block.blockFormat();
    QStringList p;
    if (b.alignment() & Qt::AlignHCenter)
        p << "center";
    else if (b.alignment() & Qt::AlignRight)
        p << "right";
    else if (b.alignment() & Qt::AlignJustify)
        p << "justify";
    if (b.leftMargin() != 0 || b.rightMargin() != 0 || b.textIndent() != 0)
        p << QStringLiteral("li=%1,ri=%2,fi=%3")
                 .arg(b.leftMargin())
                 .arg(b.rightMargin())
                 .arg(b.textIndent());
    return "[" + p.join(',') + "]" + line.simplified();
}

// What a reader of the document sees: its paragraphs in order and its tables'
// shapes, one line each; empty paragraphs are left out (word processors add
// them around tables).
void shapeOf(const QTextFrame *frame, QStringList &lines) {
    for (auto it = frame->begin(); !it.atEnd(); ++it) {
        if (const auto *table = qobject_cast<const QTextTable *>(it.currentFrame())) {
            lines << QStringLiteral("table %1x%2").arg(table->rows()).arg(table->columns());
            for (int r = 0; r < table->rows(); ++r)
                for (int c = 0; c < table->columns(); ++c) {
                    const QTextTableCell cell = table->cellAt(r, c);
                    if (cell.row() != r || cell.column() != c)
                        continue;
                    QStringList texts;
                    for (auto ci = cell.begin(); !ci.atEnd(); ++ci)
                        if (const QString text = markedText(ci.currentBlock()); !text.isEmpty())
                            texts << text;
                    lines << QStringLiteral("  %1,%2 %3x%4 ")
                                     .arg(r)
                                     .arg(c)
                                     .arg(cell.rowSpan())
                                     .arg(cell.columnSpan()) +
                                 texts.join(" | ");
                }
        } else if (it.currentFrame()) {
            shapeOf(it.currentFrame(), lines);
        } else if (const QString text = markedText(it.currentBlock()); !text.isEmpty()) {
            lines << text;
        }
    }
}

QString shapeOf(const QTextDocument &document) {
    QStringList lines;
    shapeOf(document.rootFrame(), lines);
    return lines.join('\n');
}

// The plain text a reader sees: every paragraph and every cell's paragraph on a line.
QStringList textLines(const QString &text) {
    QStringList lines;
    for (const QString &line : text.split('\n')) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            lines << trimmed;
    }
    return lines;
}

void textLinesOf(const QTextFrame *frame, QStringList &lines) {
    auto addBlock = [&lines](const QTextBlock &block) {
        lines << textLines(block.text().replace(QChar(0x2028), '\n'));
    };
    for (auto it = frame->begin(); !it.atEnd(); ++it) {
        if (const auto *table = qobject_cast<const QTextTable *>(it.currentFrame())) {
            for (int r = 0; r < table->rows(); ++r)
                for (int c = 0; c < table->columns(); ++c) {
                    const QTextTableCell cell = table->cellAt(r, c);
                    if (cell.row() == r && cell.column() == c)
                        for (auto ci = cell.begin(); !ci.atEnd(); ++ci)
                            addBlock(ci.currentBlock());
                }
        } else if (it.currentFrame()) {
            textLinesOf(it.currentFrame(), lines);
        } else {
            addBlock(it.currentBlock());
        }
    }
}

QStringList textLinesOf(const QTextDocument &document) {
    QStringList lines;
    textLinesOf(document.rootFrame(), lines);
    return lines;
}

// LibreOffice's HTML in the subset Qt's HTML reader knows: strike-out as <s>
// rather than <strike>, lengths in pixels rather than inches.
QString readableByQt(QString html) {
    html.replace("<strike>", "<s>").replace("</strike>", "</s>");
    static const QRegularExpression inches(R"((-?[0-9]*\.?[0-9]+)in\b)");
    QString out;
    qsizetype last = 0;
    for (const QRegularExpressionMatch &m : inches.globalMatch(html)) {
        out += QStringView(html).mid(last, m.capturedStart() - last);
        out += QString::number(m.captured(1).toDouble() * 96) + "px";
        last = m.capturedEnd();
    }
    return out + html.mid(last);
}

std::unique_ptr<QTextDocument> fromRtf(const QString &rtf) {
    auto document = std::make_unique<QTextDocument>();
    readRtf(rtf, document.get());
    return document;
}

std::unique_ptr<QTextDocument> mergedCellsTable() {
    auto document = std::make_unique<QTextDocument>();
    QTextCursor cursor(document.get());
    cursor.insertText("Книгообеспеченность по кафедрам");
    QTextTableFormat format;
    format.setBorder(1);
    QTextTable *table = cursor.insertTable(4, 4, format);
    const char *texts[4][4] = {{"Кафедра", "", "Студентов", "Коэф."},
                               {"Химия", "лекции", "25", "0,8"},
                               {"Физика", "нет учебников", "", ""},
                               {"", "практика", "40", "0,2"}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            table->cellAt(r, c).firstCursorPosition().insertText(QString::fromUtf8(texts[r][c]));
    table->mergeCells(0, 0, 1, 2);
    table->mergeCells(2, 1, 1, 3);
    table->mergeCells(2, 0, 2, 1);
    cursor.movePosition(QTextCursor::End);
    cursor.insertText("Всего кафедр: 2");
    return document;
}

std::unique_ptr<QTextDocument> longTable(int rows) {
    auto document = std::make_unique<QTextDocument>();
    QTextCursor cursor(document.get());
    cursor.insertText("Список литературы");
    QTextTable *table = cursor.insertTable(rows, 3);
    for (int r = 0; r < rows; ++r) {
        table->cellAt(r, 0).firstCursorPosition().insertText(QString::number(r + 1));
        table->cellAt(r, 1).firstCursorPosition().insertText(
            QStringLiteral("Учебник № %1, том %2").arg(r + 1).arg(r % 3 + 1));
        table->cellAt(r, 2).firstCursorPosition().insertText(QString::number(r * 7 % 50));
    }
    return document;
}

class LibreOffice : public ::testing::Test {
protected:
    void SetUp() override {
        soffice_ = QStandardPaths::findExecutable("soffice");
        if (soffice_.isEmpty())
            GTEST_SKIP() << "LibreOffice (soffice) is not installed";
        // An office suite without its word processor (Calc alone) opens no RTF.
        const QDir program = QFileInfo(soffice_).canonicalPath();
        if (program.entryList({QStringLiteral("libswlo.so*")}, QDir::Files).isEmpty())
            GTEST_SKIP() << "LibreOffice Writer is not installed";
        ASSERT_TRUE(folder_.isValid());
    }

    // Converts every file of the folder with the given extension; LibreOffice
    // gets a profile of its own, so that a running instance does not interfere.
    void convert(const QStringList &names, const QString &filter) {
        QStringList arguments{"--headless",
                              "--norestore",
                              "-env:UserInstallation=" +
                                  QUrl::fromLocalFile(folder_.filePath("profile")).toString(),
                              "--convert-to",
                              filter,
                              "--outdir",
                              folder_.filePath("out")};
        for (const QString &name : names)
            arguments << folder_.filePath(name + ".rtf");
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(soffice_, arguments);
        ASSERT_TRUE(process.waitForFinished(180000)) << "LibreOffice did not finish";
        ASSERT_EQ(process.exitCode(), 0) << process.readAll().toStdString();
    }

    QString converted(const QString &name, const QString &extension) {
        QFile file(folder_.filePath("out/" + name + "." + extension));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        QString text = QString::fromUtf8(file.readAll());
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return text;
    }

    QString soffice_;
    QTemporaryDir folder_;
};

TEST_F(LibreOffice, ReportsOpenWithEveryCharacterAndTable) {
    std::vector<std::pair<QString, std::unique_ptr<QTextDocument>>> documents;
    // Superscripts and subscripts, as a format's output gives them and as the
    // rich edit's own formats hold them, before and after other text.
    documents.emplace_back("superscripts",
                           fromRtf(R"({\rtf1 x\up 2\up0\par next paragraph\par )"
                                   R"(A x{\super 2} tail\par H\dn 2\dn0 O and m\super 3\par)"
                                   R"(\plain last\par})"));
    // Every character property the writer emits, each followed by plain text.
    documents.emplace_back(
        "properties",
        fromRtf(
            R"({\rtf1\deff0{\fonttbl{\f0 Arial;}{\f1 Courier New;}})"
            R"({\colortbl;\red255\green0\blue0;\red255\green255\blue0;})"
            R"(\b bold\b0  a \i italic\i0  b \ul under\ulnone  c \strike struck\strike0  d)"
            R"(\par\fs32 big\fs24  e \f1 mono\f0  f \cf1 red\cf0  g \highlight2 marked)"
            R"(\highlight0  h {\field{\*\fldinst HYPERLINK "http://lib.example/"}{\fldrslt link}})"
            R"( i\par\pard\qc Центр\par\pard\qr Право\par\pard\li720\ri360\fi-360 Отступ\tab и)"
            R"( табуляция\line строка\par})"));
    documents.emplace_back("merged", mergedCellsTable());
    documents.emplace_back("long", longTable(200));

    QStringList names;
    for (const auto &[name, document] : documents) {
        QFile file(folder_.filePath(name + ".rtf"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(writeRtf(document.get())));
        names << name;
    }
    convert(names, "txt:Text (encoded):UTF8,LF,,,");
    convert(names, "html");

    for (const auto &[name, document] : documents) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(textLines(converted(name, "txt")).join('\n').toStdString(),
                  textLinesOf(*document).join('\n').toStdString());
        QTextDocument html;
        html.setHtml(readableByQt(converted(name, "html")));
        EXPECT_EQ(shapeOf(html).toStdString(), shapeOf(*document).toStdString());
    }
}

} // namespace
