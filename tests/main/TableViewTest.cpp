// The table view: saving a table in its four forms, the buffer of kept
// tables, and the window over a filled link pane against the test server.
#include "MainWindowFixture.h"

#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/SafeFile.h"
#include "controls/FileDialog.h"
#include "controls/MyAdvStringGrid.h"
#include "main/GridAccess.h"
#include "main/LogViewer.h"
#include "main/TableView.h"
#include "main/ui/FormShowTab.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/GridHint.h"
#include "tests/support/TextFit.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// An RFC 4180 reader: records of fields split at the separator, fields in
// double quotes may hold separators, doubled quotes and line breaks.
std::vector<QStringList> readCsv(const QString &text, QChar separator) {
    std::vector<QStringList> records(1);
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (quoted) {
            if (ch == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (ch == u'"') {
                quoted = false;
            } else {
                field += ch;
            }
        } else if (ch == u'"') {
            quoted = true;
        } else if (ch == separator) {
            records.back().append(field);
            field.clear();
        } else if (ch == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            records.back().append(field);
            field.clear();
            records.emplace_back();
            ++i;
        } else {
            field += ch;
        }
    }
    if (!field.isEmpty() || !records.back().isEmpty())
        records.back().append(field);
    else
        records.pop_back();
    return records;
}

QString readAnsiFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return AnsiToWide(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

const QString kAwkwardCell = QStringLiteral("Иванов; \"Основы\"\nчасть 2");

// A small table: header row and two data rows, column 0 empty.
TGridModel smallTable() {
    TGridModel grid(3, 3, 1);
    grid.SetCell(1, 0, QStringLiteral("Заглавие"));
    grid.SetCell(2, 0, QStringLiteral("Экз."));
    grid.SetCell(1, 1, kAwkwardCell);
    grid.SetCell(2, 1, QStringLiteral("12"));
    grid.SetCell(1, 2, QStringLiteral("A & B <C>"));
    grid.SetCell(2, 2, QStringLiteral("3"));
    return grid;
}

} // namespace

TEST(TableViewSave, SeparatorFormRoundTripsThroughACsvReader) {
    const TGridModel grid = smallTable();
    const TStringList lines =
        TableSaveLines(grid, QStringLiteral("Заголовок"), TTableSaveForm::Separator, ";");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.csv"));
    ASSERT_TRUE(WriteTableFile(path, lines));
    const auto records = readCsv(readAnsiFile(path), u';');
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0], QStringList{QStringLiteral("Заголовок")});
    // Every row starts with the empty column 0 and ends with a separator.
    EXPECT_EQ(records[1],
              (QStringList{{}, QStringLiteral("Заглавие"), QStringLiteral("Экз."), {}}));
    EXPECT_EQ(records[2], (QStringList{{}, kAwkwardCell, QStringLiteral("12"), {}}));
    EXPECT_EQ(records[3], (QStringList{{}, QStringLiteral("A & B <C>"), QStringLiteral("3"), {}}));
}

TEST(TableViewSave, TabBlankAndHtmlForms) {
    const TGridModel grid = smallTable();
    struct Case {
        TTableSaveForm form;
        std::vector<std::string> lines;
    } cases[] = {
        {TTableSaveForm::Tab, {"T", "\tTitle\tN\t", "\tx\t12\t", "\tA & B <C>\t3\t"}},
        {TTableSaveForm::Blank, {"T", " Title N ", " x 12 ", " A & B <C> 3 "}},
        {TTableSaveForm::Html,
         {"<table>", "T", "<tr><td></td><td>Title</td><td>N</td>",
          "<tr><td></td><td>x</td><td>12</td>",
          "<tr><td></td><td>A &amp; B &lt;C&gt;</td><td>3</td>"}},
    };
    TGridModel plain = grid;
    plain.SetCell(1, 0, QStringLiteral("Title"));
    plain.SetCell(2, 0, QStringLiteral("N"));
    plain.SetCell(1, 1, QStringLiteral("x"));
    for (const Case &c : cases) {
        const TStringList lines = TableSaveLines(plain, QStringLiteral("T"), c.form, ";");
        ASSERT_EQ(lines.Count(), static_cast<int>(c.lines.size())) << static_cast<int>(c.form);
        for (int i = 0; i < lines.Count(); ++i)
            EXPECT_EQ(lines[i], c.lines[static_cast<std::size_t>(i)]) << static_cast<int>(c.form);
    }
    // Cells go out in code page 1251.
    const TStringList ansi =
        TableSaveLines(grid, QStringLiteral("Заголовок"), TTableSaveForm::Tab, ";");
    EXPECT_EQ(ansi[0], WideToAnsi(QStringLiteral("Заголовок")));
}

// The table view's and the log viewer's writers on a disk that fills up
// half-way: the failure is reported and the old file stays whole.
TEST(TableViewSave, AFullDiskKeepsTheOldFileAndReportsFailure) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.txt"));
    const QByteArray old = "^A20250101^B1^Cold line\r\n";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(old);
    }
    TStringList lines;
    std::vector<TLogFileRow> rows;
    // More than the limit below, less than a write buffer: a writer that does
    // not check its last flush takes the cut file for a whole one.
    for (int i = 0; i < 150; ++i) {
        lines.Append(std::string(40, 'x') + std::to_string(i));
        rows.push_back({"20250101", "1", std::string(40, 'p') + std::to_string(i), {}});
    }
    const std::vector<std::pair<const char *, std::function<bool()>>> writers = {
        {"WriteTableFile", [&] { return WriteTableFile(path, lines); }},
        {"RewriteLogFile", [&] { return RewriteLogFile(path, rows); }},
    };
    for (const auto &[name, write] : writers) {
        SCOPED_TRACE(name);
        EXPECT_EQ(RunWithFileSizeLimit(2048, write), std::optional<bool>(false));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), old);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("old.txt")});
    }
}

TEST(TableViewSave, FormAndExtensionFollowTheFilter) {
    struct Case {
        bool table;
        int filter;
        const char *chosen;
        TTableSaveForm form;
        const char *written;
    } cases[] = {
        {true, 1, "/w/t", TTableSaveForm::Tab, "/w/t.xls"},
        {true, 2, "/w/t", TTableSaveForm::Separator, "/w/t.csv"},
        {true, 3, "/w/t", TTableSaveForm::Blank, "/w/t.txt"},
        {true, 4, "/w/t", TTableSaveForm::Html, "/w/t.htm"},
        {false, 1, "/w/t", TTableSaveForm::Tab, "/w/t.txt"},
        {false, 2, "/w/t", TTableSaveForm::Separator, "/w/t.xls"},
        // A dot in the file's own name keeps the name as chosen; one in a
        // folder's name does not count.
        {true, 2, "/w/t.old", TTableSaveForm::Separator, "/w/t.old"},
        {true, 2, "/home/i.ivanova/t", TTableSaveForm::Separator, "/home/i.ivanova/t.csv"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TableSaveForm(c.table, c.filter), c.form) << c.chosen << c.filter;
        EXPECT_EQ(TableSaveFileName(QString::fromUtf8(c.chosen), c.table, c.filter),
                  QString::fromUtf8(c.written));
    }
}

TEST(TableViewBuffer, KeptTablesComeBackWithTheirColumnsAndRows) {
    TTableBuffer buffer;
    const TGridModel first = smallTable();
    TGridModel second(2, 2, 1);
    second.SetCell(1, 0, QStringLiteral("Список"));
    second.SetCell(1, 1, QStringLiteral("одна строка"));
    buffer.Keep(first, 3, "первая");
    buffer.Keep(second, 0, "вторая");
    ASSERT_EQ(buffer.Count(), 2);
    EXPECT_EQ(buffer.Starts[1], "4"); // three rows and the closing line "&&&&&&"
    EXPECT_EQ(buffer.Lines[3], "&&&&&&");

    TGridModel shown(5, 9, 1);
    ASSERT_TRUE(buffer.Restore(0, shown));
    EXPECT_EQ(shown.ColCount(), 3);
    EXPECT_EQ(shown.RowCount(), 3);
    EXPECT_EQ(shown.Cells(1, 1), kAwkwardCell);
    EXPECT_EQ(shown.Cells(2, 2), QStringLiteral("3"));
    ASSERT_TRUE(buffer.Restore(1, shown));
    EXPECT_EQ(shown.ColCount(), 2);
    EXPECT_EQ(shown.RowCount(), 2);
    EXPECT_EQ(shown.Cells(1, 1), QStringLiteral("одна строка"));
    EXPECT_FALSE(buffer.Restore(2, shown));
}

namespace {

class TableViewWindow : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        msgbox::resetForTest();
        FileDialog::resetForTest();
    }
    // Fills the link pane for the first discipline of the left term list.
    void fillLinkPane() {
        start();
        form_->resize(1000, 640);
        showTerms({QStringLiteral("Математический анализ")});
        form_->StrG1->FocusCell(2, 1);
        ASSERT_TRUE(linkRefillEnded());
        ASSERT_FALSE(form_->StrgLink->Cells(1, 1).isEmpty());
    }
    QString save(const QString &name, const QString &filter) {
        FileDialog::setNextFileName(dir_.filePath(name));
        FileDialog::setNextSelectedFilter(filter);
        FormShowTab->BitBtnSave->click();
        return dir_.filePath(name);
    }
    QTemporaryDir dir_;
};

} // namespace

TEST_F(TableViewWindow, LinkPaneCopiedAsListAndAs691TableAndSavedInEveryForm) {
    fillLinkPane();
    form_->ToolButtonBuf->click();
    TFormShowTab &view = *FormShowTab;
    ASSERT_TRUE(view.isVisible());
    // The brief list in one column, titled like the link pane.
    EXPECT_TRUE(view.RadioGroup1Item0->isChecked());
    EXPECT_EQ(view.windowTitle(), form_->LabelLinkTit->text());
    int listed = 0;
    for (int r = 1; r < view.StringGrid1->RowCount(); ++r)
        listed += view.StringGrid1->Cells(1, r).isEmpty() ? 0 : 1;
    EXPECT_EQ(listed, form_->State().Pane(kLinkPane).BriefLines.Count());
    EXPECT_EQ(view.ComboBoxTab->count(), 0);

    // The table of field 691 by its worksheet: one column per worksheet line.
    // Its progress display is taken down whole once the table is built.
    view.RadioGroup1Item1->click();
    EXPECT_FALSE(form_->PanelForTotal->isVisible());
    EXPECT_EQ(view.windowTitle(), TableView691Caption());
    ASSERT_EQ(view.StringGrid1->ColCount(), 8);
    EXPECT_EQ(view.StringGrid1->Cells(1, 0), QStringLiteral("Факультет"));
    EXPECT_EQ(view.StringGrid1->columnWidth(0), 0);
    ASSERT_GT(view.StringGrid1->RowCount(), 2);
    EXPECT_FALSE(view.StringGrid1->Cells(1, 1).isEmpty());
    ASSERT_EQ(view.ComboBoxTab->count(), 1);
    EXPECT_TRUE(view.EditTitle->text().endsWith(form_->LabelLinkTit->text()));
    const int rows = view.StringGrid1->RowCount();

    // A cell that holds the separator, a quote and a line break.
    view.StringGrid1->SetCellText(2, 1, kAwkwardCell);
    view.EditTitle->setText(QStringLiteral("Таблица"));
    const QString csv =
        save(QStringLiteral("t"), QStringLiteral("Сохранение файла в виде csv (*.csv)"));
    const auto records = readCsv(readAnsiFile(csv + QStringLiteral(".csv")), u';');
    ASSERT_EQ(static_cast<int>(records.size()), rows + 1);
    EXPECT_EQ(records[1][1], QStringLiteral("Факультет"));
    EXPECT_EQ(records[2][2], kAwkwardCell);
    ASSERT_FALSE(msgbox::shown().isEmpty());
    EXPECT_TRUE(msgbox::shown().last().text.endsWith(csv + QStringLiteral(".csv")));

    for (const auto &[filter, extension, firstLine] :
         {std::tuple{QStringLiteral("Сохранение файла в виде xls (*.xls)"), ".xls", "Таблица"},
          std::tuple{QStringLiteral("Сохранение файла в виде txt (*.txt)"), ".txt", "Таблица"},
          std::tuple{QStringLiteral("Сохранение файла в виде html (*.htm)"), ".htm", "<table>"}}) {
        const QString path = save(QStringLiteral("u"), filter) + QString::fromLatin1(extension);
        const QStringList lines = readAnsiFile(path).split(QStringLiteral("\r\n"));
        ASSERT_GT(lines.size(), 2) << path.toStdString();
        EXPECT_EQ(lines[0], QString::fromUtf8(firstLine));
    }
    // A file that cannot be written: the error names it and nothing says it was made.
    const QString unwritable =
        save(QStringLiteral("missing/v"), QStringLiteral("Сохранение файла в виде txt (*.txt)")) +
        QStringLiteral(".txt");
    EXPECT_EQ(msgbox::shown().last().text, FileNotWrittenText(unwritable));

    // The kept table comes back after the list was shown again; the list
    // leaves the table choice as it was.
    view.RadioGroup1Item0->click();
    EXPECT_EQ(view.StringGrid1->ColCount(), 2);
    EXPECT_EQ(view.ComboBoxTab->count(), 1);
    view.ComboBoxTab->setCurrentIndex(0);
    view.ComboBoxTabChange();
    EXPECT_EQ(view.StringGrid1->ColCount(), 8);
    EXPECT_EQ(view.StringGrid1->Cells(1, 0), QStringLiteral("Факультет"));

    if (qEnvironmentVariableIsSet("KV_SCREENSHOT_DIR")) {
        view.RadioGroup1Item1->click();
        view.resize(900, 420);
        view.grab().save(qEnvironmentVariable("KV_SCREENSHOT_DIR") +
                         QStringLiteral("/table-view.png"));
    }
}

// The first save dialog starts in the work folder the login's workstation
// ini sets (the window is made before it); the next in the chosen file's folder.
TEST_F(TableViewWindow, SaveDialogStartsInTheWorkFolderThenInTheLastChosen) {
    QTemporaryDir work;
    data_.setIni(QStringLiteral("Main"), QStringLiteral("Workdir"), work.path());
    fillLinkPane();
    form_->ToolButtonBuf->click();
    ASSERT_TRUE(FormShowTab->isVisible());
    const QString text =
        save(QStringLiteral("s"), QStringLiteral("Сохранение файла в виде списка txt (*.txt)"));
    ASSERT_TRUE(QFile::exists(text + QStringLiteral(".txt")));
    FileDialog::setNextFileName({}); // cancelled
    FormShowTab->BitBtnSave->click();

    ASSERT_EQ(FileDialog::shown().size(), 2);
    const auto folder = [](const QString &path) { return QDir::cleanPath(path).toStdString(); };
    EXPECT_EQ(folder(FileDialog::shown()[0].dir), folder(work.path()));
    EXPECT_EQ(folder(FileDialog::shown()[1].dir), folder(dir_.path()));
    FormShowTab->close();
}

// The window stays open while the user chooses another discipline: its list,
// its tables and their titles are those of the discipline the link pane shows.
TEST_F(TableViewWindow, FollowsTheDisciplineTheLinkPaneShows) {
    start();
    form_->resize(1000, 640);
    showTerms({QStringLiteral("Математический анализ"), QStringLiteral("Дискретная математика")});
    form_->StrG1->FocusCell(2, 1);
    ASSERT_TRUE(linkRefillEnded());
    form_->ToolButtonBuf->click();
    TFormShowTab &view = *FormShowTab;
    ASSERT_TRUE(view.isVisible());
    const QString first = form_->LabelLinkTit->text();
    EXPECT_EQ(view.windowTitle(), first);

    form_->StrG1->FocusCell(2, 2);
    ASSERT_TRUE(linkRefillEnded());
    const QString second = form_->LabelLinkTit->text();
    ASSERT_NE(second, first);
    ASSERT_TRUE(second.endsWith(QStringLiteral("Дискретная математика")));
    view.RadioGroup1Item1->click();
    view.RadioGroup1Item0->click();
    EXPECT_EQ(view.windowTitle(), second);
    view.RadioGroup1Item1->click();
    ASSERT_GT(view.ComboBoxTab->count(), 0);
    EXPECT_EQ(view.ComboBoxTab->itemText(view.ComboBoxTab->count() - 1), second);
    EXPECT_TRUE(view.EditTitle->text().endsWith(second)) << view.EditTitle->text().toStdString();
    // The saved file's first line is the title.
    const QString path =
        save(QStringLiteral("d"), QStringLiteral("Сохранение файла в виде txt (*.txt)"));
    EXPECT_TRUE(readAnsiFile(path + QStringLiteral(".txt")).startsWith(view.EditTitle->text()));
    view.close();
}

// The view runs only when the user changes it. The window opened on the
// field-691 table (the program's own choice) keeps it once; a click or Space
// on the view already chosen reads nothing and keeps nothing more; each
// change of view runs once.
TEST_F(TableViewWindow, OnlyAChangeOfViewRunsIt) {
    fillLinkPane();
    form_->LoadLinkBriefForSort(0, 1);
    ASSERT_TRUE(form_->State().Link.BriefComplete);
    form_->ToolButtonBuf->click();
    TFormShowTab &view = *FormShowTab;
    ASSERT_TRUE(view.isVisible());
    ASSERT_TRUE(view.RadioGroup1Item1->isChecked());
    EXPECT_EQ(view.ComboBoxTab->count(), 1) << "opened on the table";

    view.RadioGroup1Item1->click();
    EXPECT_EQ(view.ComboBoxTab->count(), 1) << "after a click on the table";
    QTest::keyClick(view.RadioGroup1Item1, Qt::Key_Space);
    EXPECT_EQ(view.ComboBoxTab->count(), 1) << "after Space on the table";
    EXPECT_EQ(view.Buffer().Names.Count(), 1);
    EXPECT_TRUE(view.RadioGroup1Item1->isChecked());

    view.RadioGroup1Item0->click();
    ASSERT_EQ(view.StringGrid1->ColCount(), 2);
    view.StringGrid1->SetCellText(1, 1, QStringLiteral("mark"));
    view.RadioGroup1Item0->click();
    QTest::keyClick(view.RadioGroup1Item0, Qt::Key_Space);
    EXPECT_EQ(view.StringGrid1->Cells(1, 1).toStdString(), "mark") << "the list was shown again";

    view.RadioGroup1Item1->click();
    EXPECT_EQ(view.ComboBoxTab->count(), 2) << "after the change back to the table";
    EXPECT_EQ(view.Buffer().Names.Count(), 2);

    // While a request of another window runs, a change of view does nothing
    // and the view shown stays chosen.
    const TAnotherRequestRun waited =
        runWhileAnotherRequestWaits(10, [&] { view.RadioGroup1Item0->click(); });
    EXPECT_TRUE(waited.running);
    EXPECT_TRUE(view.RadioGroup1Item1->isChecked());
    EXPECT_EQ(view.ComboBoxTab->count(), 2) << "after a change during a request";
    EXPECT_EQ(waited.peerRequests, 1);
    view.close();
}

// A link table of the university database is copied whole with its title
// row: into the window, into the kept table and into the saved file.
TEST_F(TableViewWindow, AWholeLinkTableKeepsItsTitleRow) {
    useTwoColumnLinkTable();
    start();
    form_->resize(1000, 640);
    ASSERT_TRUE(linkRefillEnded());
    ASSERT_TRUE(form_->StrgTabLink->isVisible());
    form_->ToolButtonBuf->click();
    TFormShowTab &view = *FormShowTab;
    ASSERT_TRUE(view.isVisible());
    ASSERT_FALSE(view.StringGrid1->Cells(1, 1).isEmpty());
    EXPECT_EQ(TitleRow(view.StringGrid1, 1), kTwoLinkColumnTitles);

    view.ComboBoxTab->setCurrentIndex(0);
    view.ComboBoxTabChange();
    EXPECT_EQ(TitleRow(view.StringGrid1, 1), kTwoLinkColumnTitles);
    // The window shows the copy as a list: its first save form is the tab form.
    const QString path =
        save(QStringLiteral("w"), QStringLiteral("Сохранение файла в виде списка txt (*.txt)"));
    const QStringList lines =
        readAnsiFile(path + QStringLiteral(".txt")).split(QStringLiteral("\r\n"));
    ASSERT_GT(lines.size(), 2);
    EXPECT_EQ(lines[1], u'\t' + kTwoLinkColumnTitles.join(u'\t') + u'\t');
    view.close();
}

// Neither button is the window's default or Cancel button: Enter in the
// title or in the grid saves nothing and Esc leaves the window open. The
// user saves and closes with the buttons.
TEST(TableViewKeys, EnterAndEscapeNeitherSaveNorClose) {
    TBooksState state;
    TFormShowTab form(state);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const struct {
        QWidget *widget;
        Qt::Key key;
    } cases[] = {
        {form.EditTitle, Qt::Key_Return},   {form.EditTitle, Qt::Key_Enter},
        {form.StringGrid1, Qt::Key_Return}, {form.StringGrid1, Qt::Key_Escape},
        {form.EditTitle, Qt::Key_Escape},
    };
    for (const auto &c : cases) {
        FileDialog::resetForTest();
        c.widget->setFocus();
        QTest::keyClick(c.widget, c.key);
        const std::string what = c.widget->objectName().toStdString() + " " +
                                 QKeySequence(c.key).toString().toStdString();
        EXPECT_TRUE(FileDialog::shown().isEmpty()) << what;
        EXPECT_TRUE(form.isVisible()) << what;
        form.show();
    }
    form.BitBtnCansel->click();
    EXPECT_FALSE(form.isVisible());
}

TEST(TableViewHint, WholeTextOfAClippedCellOnly) {
    TBooksState state;
    TFormShowTab form(state);
    form.show();
    ExpectHintOnlyForTheClippedCell(form.StringGrid1);
}

TEST(TableViewTexts, FitAtSmallAndLargeFonts) {
    TBooksState state;
    for (int fontSize : {1, 4}) {
        FontSizeScope scope(fontSize);
        TFormShowTab form(state);
        EXPECT_TEXTS_FIT(form);
    }
}
