// The import window over the test server: a CSV file read, labelled, loaded
// as new records of VUZ and read back; the grid commands on the way.
#include "import/ui/FormXML.h"
#include "common/Codecs.h"
#include "common/LocalPaths.h"
#include "common/MessageBox.h"
#include "common/RecordList.h"
#include "controls/FileDialog.h"
#include "controls/RtfTextEdit.h"
#include "controls/WindowHelpers.h"
#include "format/FormatBackends.h"
#include "import/LabelList.h"
#include "import/ui/FormExcelFst.h"
#include "import/ui/FormTabConvert.h"
#include "import/ui/ImportGridModel.h"
#include "main/BooksState.h"
#include "main/Subsystems.h"
#include "server/Commands.h"
#include "server/Login.h"
#include "server/ServerFiles.h"
#include "server/WaitForm.h"
#include "tests/import/BoundedChild.h"
#include "tests/import/ImportWindowFixture.h"
#include "tests/import/ZipFixture.h"
#include "tests/server/TestServerProcess.h"
#include "tests/support/AnotherRequest.h"
#include "tests/support/DoubleClicks.h"
#include "tests/support/EnterOnFocus.h"
#include "tests/support/OtherButtonPress.h"
#include "tests/support/RestoreWindow.h"
#include "tests/support/Screenshots.h"
#include "tests/support/WebEngineTests.h"
#include "viewer/ui/FormForEntryMemo.h"
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

// The preview's record viewer holds a browser.
KV_WEB_ENGINE_TEST_BINARY()

namespace {

// The key dialog answered with a fixed key field; the worksheet it was asked
// with is kept.
class KeyDialog : public TEntryForms {
public:
    void HideCalculationQuestion() override {}
    bool EditWorksheetParameter(const std::string &worksheetName, const std::string &,
                                const QString &caption, std::string &value) override {
        worksheet = worksheetName;
        asked = caption;
        value = key;
        return true;
    }
    bool ChooseMenuValue(const std::string &, const QString &, std::string &) override {
        return false;
    }
    std::string key;
    std::string worksheet;
    QString asked;
};

class FormXmlTest : public ImportWindowTest {
protected:
    void SetUp() override {
        FileDialog::resetForTest();
        ImportWindowTest::SetUp();
    }
    void TearDown() override {
        FileDialog::resetForTest();
        ImportWindowTest::TearDown();
    }

    QString writeFile(const QString &name, const QByteArray &bytes) {
        const QString path = home_.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // The update of one row of a CSV file, a discipline's code and name taken
    // as 3^0 and 3^A, its key field "^1IDD": what the update did.
    TUpdateResult updateOneRow(const QString &file, const QString &row) {
        TFormXML form(state_, nullptr);
        KeyDialog keys;
        keys.key = "^1IDD";
        form.SetEntryForms(&keys);
        form.ImportRecordType = "DISC";
        form.show();
        form.findChild<QRadioButton *>("RadioGroup1Item1")->click();
        const QString csv = writeFile(
            file,
            WideToAnsi(QStringLiteral("Код;Название\r\n") + row + QStringLiteral("\r\n")).c_str());
        FileDialog::setNextFileName(csv);
        form.BitBtnOpenClick();
        EXPECT_EQ(form.CurrentKind(), TImportKind::Csv);
        TImportGridModel *model = form.Model(TImportKind::Csv);
        model->setData(model->index(2, 2), QStringLiteral("3^0"), Qt::EditRole);
        model->setData(model->index(2, 3), QStringLiteral("3^A"), Qt::EditRole);
        form.GridMouseDown(TImportKind::Csv, 0, 4);
        form.BitBtnUpdateClick();
        return form.LastUpdate();
    }
};

// The window is shown again with the file type chosen before it was closed:
// "Файл" reads that type at once. With no type chosen it stays disabled.
TEST_F(FormXmlTest, ShownAgainKeepsTheChosenFileType) {
    TFormXML form(state_, nullptr);
    form.show();
    EXPECT_FALSE(form.BitBtnOpen->isEnabled());
    form.findChild<QRadioButton *>("RadioGroup1Item1")->click();
    form.close();
    form.show();
    EXPECT_EQ(form.RadioIndex(), 1);
    EXPECT_TRUE(form.BitBtnOpen->isEnabled());
    EXPECT_TRUE(form.RadioGroup1->isVisible());
    // "Выход" closes the window and is not kept.
    form.findChild<QRadioButton *>("RadioGroup1Item3")->click();
    EXPECT_FALSE(form.isVisible());
    form.show();
    EXPECT_EQ(form.RadioIndex(), -1);
    EXPECT_FALSE(form.BitBtnOpen->isEnabled());
}

// "Выход" is no Cancel button: Esc, on the window, the file type or the
// buttons, leaves the window open; the close box still closes it.
TEST_F(FormXmlTest, EscapeLeavesTheWindowOpen) {
    TFormXML form(state_, nullptr);
    const struct {
        const char *name;
        QWidget *focus;
    } cases[] = {
        {"window", &form},
        {"file type", form.findChild<QRadioButton *>("RadioGroup1Item1")},
        {"exit button", form.BitBtnExit},
    };
    for (const auto &c : cases) {
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form)) << c.name;
        ASSERT_NE(c.focus, nullptr) << c.name;
        QTest::keyClick(c.focus, Qt::Key_Escape);
        EXPECT_TRUE(form.isVisible()) << c.name;
        form.close();
        EXPECT_FALSE(form.isVisible()) << c.name;
    }
}

// The question that keeps the import's tables has no default button: Enter in
// a name, the comment or the choice saves nothing and leaves it open; Enter
// on a focused "Сохранить" still saves.
TEST(FormExcelFstKeys, EnterInAFieldSavesNothing) {
    TFormExcelFst dialog(nullptr);
    ExpectEnterOnEachFocus(dialog, {
                                       {"table name", dialog.Edit1, true},
                                       {"comment", dialog.Edit2, true},
                                       {"correspondence table", dialog.Edit3, true},
                                       {"choice", dialog.RadioYes, true},
                                       {"save button", dialog.BitBtnOK, false, QDialog::Accepted},
                                   });
}

TEST_F(FormXmlTest, CsvFileIsReadLabelledLoadedAndReadBack) {
    TFormXML form(state_, nullptr);
    form.ImportRecordType = "DISC";
    form.show();
    EXPECT_FALSE(form.BitBtnOpen->isEnabled());
    form.findChild<QRadioButton *>("RadioGroup1Item1")->click();
    ASSERT_TRUE(form.BitBtnOpen->isEnabled());

    const QString csv = writeFile(
        "plan.csv",
        WideToAnsi(QStringLiteral("Дисциплина;Часы\r\nФизика;72\r\nХимия;36\r\n")).c_str());
    FileDialog::setNextFileName(csv);
    form.BitBtnOpenClick();
    ASSERT_EQ(form.CurrentKind(), TImportKind::Csv);
    TImportGridModel *model = form.Model(TImportKind::Csv);
    EXPECT_EQ(model->Grid().RowCount(), 6);
    EXPECT_EQ(model->Grid().Cell(2, 4), QStringLiteral("Физика"));
    EXPECT_TRUE(form.windowTitle().endsWith(csv));
    EXPECT_TRUE(form.LabelCSV->isVisible());

    // No label yet: the load says so and writes nothing; the hint under the
    // grid is gone from the first step of the load on.
    msgbox::setNextAnswer(msgbox::Ok);
    form.BitBtnOkClick();
    ASSERT_FALSE(msgbox::shown().isEmpty());
    EXPECT_TRUE(msgbox::shown().last().text.startsWith(QStringLiteral("Не задана таблица")));
    EXPECT_FALSE(form.LabelCSV->isVisible());

    // The label list comes from the database's import worksheet; a choice
    // labels the current column.
    form.StringGridCsv->setCurrentIndex(model->index(4, 3));
    form.VarBitBtn1Click();
    ASSERT_FALSE(form.LabelItems().isEmpty());
    form.MnuMetListClick(form.LabelItems()[0]);
    EXPECT_EQ(model->Grid().Cell(3, 2), LabelOfItem(form.LabelItems()[0]));
    EXPECT_FALSE(form.MnuMetList->isVisible());

    // Labels typed into the label row; the header row is dropped before the load.
    model->setData(model->index(2, 2), QStringLiteral("900"), Qt::EditRole);
    model->setData(model->index(2, 3), QStringLiteral("Часы - 10"), Qt::EditRole);
    form.StringGridCsv->setCurrentIndex(model->index(3, 2));
    form.BitBtnDelRowClick();
    EXPECT_EQ(model->Grid().Cell(2, 3), QStringLiteral("Физика"));
    // KV_SCREENSHOT_DIR set: the window with the labelled sample is saved there.
    if (qEnvironmentVariableIsSet("KV_SCREENSHOT_DIR")) {
        form.resize(900, 420);
        form.grab().save(qEnvironmentVariable("KV_SCREENSHOT_DIR") + "/import-window.png");
    }
    form.CheckBoxFLC->setChecked(false);
    form.CheckBoxUpdif->setChecked(false);

    TStringList before;
    ASSERT_EQ(RequestMaxMfn("VUZ", before), 1);
    // The dialog that keeps the tables is left with Cancel once it shows.
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, &form, [&form] {
        if (form.FormExcelFst->isVisible() && !IsRequestInProgressMy())
            form.FormExcelFst->reject();
    });
    driver.start(20);
    msgbox::setNextAnswer(msgbox::Ok);
    form.BitBtnOkClick();
    const TLoadResult &load = form.LastLoad();
    ASSERT_EQ(load.Written.Count(), 2) << load.Protocol.Text();
    EXPECT_EQ(msgbox::shown().last().text,
              QStringLiteral("Созданы записи: %1-%2").arg(load.FirstMfn).arg(load.LastMfn));
    EXPECT_FALSE(form.BitBtnOk->isEnabled());

    TStringList record;
    ASSERT_EQ(RequestReadRecord("VUZ", load.FirstMfn, false, record), 1);
    EXPECT_EQ(GetFieldValue(record, FindFieldOccurrence(record, 920, 1), ""), "DISC");
    EXPECT_EQ(GetFieldValue(record, FindFieldOccurrence(record, 900, 1), ""), "Физика");
    EXPECT_EQ(GetFieldValue(record, FindFieldOccurrence(record, 10, 1), ""), "72");

    // Marking a row enables the load again; leaving twice closes the window,
    // and the caption names no file once it is left.
    form.GridMouseDown(TImportKind::Csv, 0, 4);
    EXPECT_TRUE(form.BitBtnOk->isEnabled());
    form.BitBtnExitClick();
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.RadioGroup1->isHidden());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Импорт с преобразованием"));
    form.BitBtnExitClick();
    EXPECT_FALSE(form.isVisible());
}

// A command of the import windows that would ask the server for something
// does nothing while another window's request waits for it: no record, no
// protocol, no box, no window, and the window stays as it was (the hints
// under the grid too). Once the request has ended the load writes the rows.
TEST_F(FormXmlTest, CommandsDoNothingWhileAnotherWindowsRequestRuns) {
    TFormXML form(state_, nullptr);
    // Set after the window copied it: the full label list is shown, the short
    // one can be chosen.
    state_.Settings.SetText(Key("NameListFldBrief"), "ImpBrief.mnu");
    form.ImportRecordType = "DISC";
    form.show();
    form.findChild<QRadioButton *>("RadioGroup1Item1")->click();
    const QString csv = writeFile(
        "plan.csv",
        WideToAnsi(QStringLiteral("Дисциплина;Часы\r\nФизика;72\r\nХимия;36\r\n")).c_str());
    FileDialog::setNextFileName(csv);
    form.BitBtnOpenClick();
    ASSERT_EQ(form.CurrentKind(), TImportKind::Csv);
    TImportGridModel *model = form.Model(TImportKind::Csv);
    model->setData(model->index(2, 2), QStringLiteral("900"), Qt::EditRole);
    model->setData(model->index(2, 3), QStringLiteral("10"), Qt::EditRole);
    form.StringGridCsv->setCurrentIndex(model->index(3, 2));
    form.BitBtnDelRowClick(); // the header row
    form.CheckBoxFLC->setChecked(false);
    form.CheckBoxUpdif->setChecked(false);
    ASSERT_TRUE(form.ToolButtonFullBr->isEnabled());
    const auto window = [&] {
        const TLoadResult &load = form.LastLoad();
        return QStringList{model->Grid().Cell(2, 2), model->Grid().Cell(3, 2),
                           QString::number(form.LabelCSV->isVisible()),
                           QString::number(form.BitBtnOk->isEnabled()),
                           QString::number(form.MnuMetList->isVisible()),
                           QString::number(FormForEntryMemo != nullptr),
                           QString::number(load.Protocol.Count()),
                           QString::number(load.Written.Count())}
            .join(u',')
            .toStdString();
    };
    const QString pairs = writeFile("pairs.mnu", "1\n700\n");
    // The reformat window over VUZ, a record a portion: the next record is read.
    state_.Settings.SetInt(Key("MaxShowPortion"), 1);
    TFormTabConvert reformat(state_);
    reformat.ConvertDatabaseName = "VUZ";
    reformat.show();
    ASSERT_EQ(reformat.CurrentMfn(), 1);
    const auto reformatWindow = [&reformat] {
        return QStringList{QString::number(reformat.isVisible()),
                           QString::number(reformat.result()),
                           QString::number(reformat.CurrentMfn()),
                           reformat.DisplayRichEdit->toPlainText()}
            .join(u',')
            .toStdString();
    };
    TStringList before;
    ASSERT_EQ(RequestMaxMfn("VUZ", before), 1);
    struct Case {
        const char *command;
        QWidget *window;
        std::function<void()> run;
        std::function<std::string()> state;
    };
    const Case cases[] = {
        {"load", &form, [&] { form.BitBtnOk->click(); }, window},
        {"correspondence table", &form,
         [&] {
             FileDialog::setNextFileName(pairs);
             form.BitBtnTable->click();
             FileDialog::resetForTest();
         },
         window},
        {"preview", &form, [&] { form.ToolButtonLook->click(); }, window},
        {"double click on a data row", &form,
         [&] {
             DoubleClickItem(form.StringGridCsv, model->index(3, 2), Qt::LeftButton);
         },
         window},
        {"label list", &form, [&] { form.VarBitBtn1->click(); }, window},
        {"short label list", &form, [&] { form.ToolButtonFullBr->click(); }, window},
        {"next record", &reformat, [&] { reformat.ToolButton1->click(); }, reformatWindow},
        {"record number", &reformat,
         [&] {
             reformat.Edit3->setText(QStringLiteral("3"));
             QTest::keyClick(reformat.Edit3, Qt::Key_Return);
         },
         reformatWindow},
        {"reformat", &reformat, [&] { reformat.BitBtnOK->click(); }, reformatWindow},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        msgbox::resetForTest();
        const std::string shown = c.state();
        ExpectCommandIgnoredWhileAnotherRequestWaits(c.window, c.run, server_->portText());
        EXPECT_EQ(c.state(), shown);
    }
    delete FormForEntryMemo;
    TStringList after;
    ASSERT_EQ(RequestMaxMfn("VUZ", after), 1);
    EXPECT_EQ(after[0], before[0]);

    // The dialog that keeps the tables is left with Cancel once it shows.
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, &form, [&form] {
        if (form.FormExcelFst->isVisible() && !IsRequestInProgressMy())
            form.FormExcelFst->reject();
    });
    driver.start(20);
    msgbox::setNextAnswer(msgbox::Ok);
    form.BitBtnOk->click();
    EXPECT_EQ(form.LastLoad().Written.Count(), 2) << form.LastLoad().Protocol.Text();
}

// The preview shows the converted row in the record viewer; that record is
// not in the readers database yet, so the viewer offers no textbooks of it.
// The import window runs modally: the viewer still takes the user's clicks.
TEST_F(FormXmlTest, PreviewOfAReadersRowOffersNoTextbooksAndTakesClicks) {
    state_.CurrentPaneRecord().DbName = "RDR";
    QWidget mainWindow;
    mainWindow.show();
    TFormXML form(state_, &mainWindow);
    form.ImportRecordType = "RDRU";
    form.ImportViewFormat = "brief";
    bool shown = false;
    bool noTextbooks = false;
    bool closedByClick = false;
    QTimer::singleShot(0, &form, [&] {
        form.findChild<QRadioButton *>("RadioGroup1Item1")->click();
        FileDialog::setNextFileName(
            writeFile("readers.csv", WideToAnsi(QStringLiteral("Фамилия\r\nИванов\r\n")).c_str()));
        form.BitBtnOpenClick();
        TImportGridModel *model = form.Model(TImportKind::Csv);
        model->setData(model->index(2, 2), QStringLiteral("10"), Qt::EditRole);
        form.StringGridCsv->setCurrentIndex(model->index(4, 2));
        form.ToolButtonLookClick();
        TFormForEntryMemo *viewer = FormForEntryMemo;
        if (viewer) {
            shown = viewer->isVisible();
            noTextbooks = viewer->BitBtnBook->isHidden();
            // A click through the window system, as the user's: a window the
            // modal import window blocks never gets it.
            const QPoint at =
                viewer->CancelBitBtn->mapTo(viewer, viewer->CancelBitBtn->rect().center());
            QTest::mouseClick(viewer->windowHandle(), Qt::LeftButton, {}, at);
            closedByClick = QTest::qWaitFor([viewer] { return !viewer->isVisible(); }, 10000);
        }
        form.reject();
    });
    form.exec();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(noTextbooks);
    EXPECT_TRUE(closedByClick);
    delete FormForEntryMemo;
}

// A label typed into its cell is what the tool bar's commands see, though a
// tool button takes no focus from the open cell editor.
TEST_F(FormXmlTest, ALabelTypedIntoItsCellReachesTheToolBarCommands) {
    TFormXML form(state_, nullptr);
    form.ImportRecordType = "DISC";
    form.show();
    form.findChild<QRadioButton *>("RadioGroup1Item1")->click();
    FileDialog::setNextFileName(writeFile(
        "typed.csv", WideToAnsi(QStringLiteral("Дисциплина;Часы\r\nФизика;72\r\n")).c_str()));
    form.BitBtnOpenClick();
    TImportGridModel *model = form.Model(TImportKind::Csv);
    QTableView *grid = form.StringGridCsv;
    const auto type = [grid](int column, const QString &text) {
        const QModelIndex label = grid->model()->index(kImportLabelRow, column);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(label).center());
        QTest::keyClick(grid, text.at(0).toLatin1());
        QWidget *editor = grid->indexWidget(label);
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, text.mid(1));
    };
    type(2, QStringLiteral("900"));
    ASSERT_TRUE(model->Grid().Cell(2, kImportLabelRow).isEmpty()) << "still in the editor";
    // The label row is current: the preview finds the table and asks for a data row.
    QTest::mouseClick(form.ToolButtonLook, Qt::LeftButton);
    ASSERT_FALSE(msgbox::shown().isEmpty());
    EXPECT_EQ(msgbox::shown().last().text,
              QStringLiteral("Данные текущей строки не подлежат конверсии."));
    EXPECT_EQ(model->Grid().Cell(2, kImportLabelRow), QStringLiteral("900"));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(model->index(kImportFirstDataRow + 1, 2)).center());
    QTest::mouseClick(form.ToolButtonLook, Qt::LeftButton);
    ASSERT_NE(FormForEntryMemo, nullptr);
    EXPECT_TRUE(FormForEntryMemo->isVisible());
    const TStringList &record = state_.Scratch[5];
    EXPECT_EQ(GetFieldValue(record, FindFieldOccurrence(record, 900, 1), ""), "Физика");
    delete FormForEntryMemo;

    // The commands that redraw the grid keep a label still in its editor.
    type(3, QStringLiteral("10"));
    QTest::mouseClick(form.ToolButtonNoSel, Qt::LeftButton);
    EXPECT_EQ(model->Grid().Cell(3, kImportLabelRow), QStringLiteral("10"));
}

// Minimized and restored, the window keeps the file it read, the labels typed
// and the marks; only a show the program makes starts it afresh.
TEST_F(FormXmlTest, ARestoredWindowKeepsTheFileItsLabelsAndMarks) {
    TFormXML form(state_, nullptr);
    form.ImportRecordType = "DISC";
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.findChild<QRadioButton *>("RadioGroup1Item1")->click();
    const QString csv = writeFile(
        "plan.csv",
        WideToAnsi(QStringLiteral("Дисциплина;Часы\r\nФизика;72\r\nХимия;36\r\n")).c_str());
    FileDialog::setNextFileName(csv);
    form.BitBtnOpenClick();
    ASSERT_EQ(form.CurrentKind(), TImportKind::Csv);
    TImportGridModel *model = form.Model(TImportKind::Csv);
    model->setData(model->index(kImportLabelRow, 2), QStringLiteral("900"), Qt::EditRole);
    form.GridMouseDown(TImportKind::Csv, 0, kImportFirstDataRow + 1);
    ASSERT_TRUE(model->Grid().IsMarked(kImportFirstDataRow + 1));

    ASSERT_TRUE(MinimizeAndRestore(&form));
    EXPECT_EQ(form.CurrentKind(), TImportKind::Csv);
    EXPECT_EQ(model->Grid().RowCount(), 6);
    EXPECT_EQ(model->Grid().Cell(2, kImportFirstDataRow + 1), QStringLiteral("Физика"));
    EXPECT_EQ(model->Grid().Cell(2, kImportLabelRow), QStringLiteral("900"));
    EXPECT_TRUE(model->Grid().IsMarked(kImportFirstDataRow + 1));
    EXPECT_FALSE(form.StringGridCsv->isHidden());
    EXPECT_TRUE(form.RadioGroup1->isHidden());
    EXPECT_TRUE(form.windowTitle().endsWith(csv));

    form.hide();
    form.show();
    EXPECT_FALSE(form.RadioGroup1->isHidden());
    EXPECT_FALSE(form.windowTitle().endsWith(csv));
}

// A click in the mark column makes its row current: the preview shows that row,
// and "Удалить строку" deletes it and then the row that moved into its place.
// A double click on a mark cell shows its row; each of its two presses toggles
// the mark, which ends as it was; one below the last row shows the current
// row. The clicks come through the window system.
TEST_F(FormXmlTest, AClickedMarkCellIsTheRowTheCommandsTake) {
    TFormXML form(state_, nullptr);
    form.ImportRecordType = "DISC";
    form.resize(800, 500);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.findChild<QRadioButton *>("RadioGroup1Item1")->click();
    FileDialog::setNextFileName(writeFile("rows.csv", "A;B\r\nx;1\r\ny;2\r\nz;3\r\n"));
    form.BitBtnOpenClick();
    ASSERT_EQ(form.CurrentKind(), TImportKind::Csv);
    TImportGridModel *model = form.Model(TImportKind::Csv);
    model->setData(model->index(kImportLabelRow, 2), QStringLiteral("900"), Qt::EditRole);
    QTableView *grid = form.StringGridCsv;
    const auto markCell = [&](int row) {
        return grid->viewport()->mapTo(&form, grid->visualRect(model->index(row, 0)).center());
    };
    const auto rows = [&] {
        QStringList texts;
        for (int r = kImportFirstDataRow; r < model->Grid().RowCount(); ++r)
            texts << model->Grid().Cell(2, r);
        return texts;
    };
    const auto previewed = [&]() -> std::string {
        if (!FormForEntryMemo || !FormForEntryMemo->isVisible())
            return msgbox::shown().isEmpty() ? "nothing shown"
                                             : msgbox::shown().last().text.toStdString();
        const TStringList &record = state_.Scratch[5];
        return GetFieldValue(record, FindFieldOccurrence(record, 900, 1), "");
    };
    ASSERT_EQ(rows(), (QStringList{"A", "x", "y", "z"}));

    QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, markCell(5));
    EXPECT_TRUE(model->Grid().IsMarked(5));
    EXPECT_EQ(grid->currentIndex().row(), 5);
    QTest::mouseClick(form.ToolButtonLook, Qt::LeftButton);
    EXPECT_EQ(previewed(), "y");
    delete FormForEntryMemo;

    QTest::mouseClick(form.BitBtnDelRow, Qt::LeftButton);
    EXPECT_EQ(rows(), (QStringList{"A", "x", "z"}));
    QTest::mouseClick(form.BitBtnDelRow, Qt::LeftButton);
    EXPECT_EQ(rows(), (QStringList{"A", "x"}));
    EXPECT_EQ(grid->currentIndex().row(), 4) << "the last row went: the one above";

    // Other buttons' double clicks on a data cell show nothing.
    for (const Qt::MouseButton button : kNotLeftButtons) {
        DoubleClickItem(grid, model->index(4, 2), button);
        EXPECT_TRUE(!FormForEntryMemo || !FormForEntryMemo->isVisible()) << button;
        QTest::qWait(QApplication::doubleClickInterval() + 100);
    }
    // Any button's double click on a mark cell presses it twice: the mark
    // ends as it was.
    for (const Qt::MouseButton button : kNotLeftButtons) {
        DoubleClickItem(grid, model->index(4, 0), button);
        EXPECT_FALSE(model->Grid().IsMarked(4)) << button;
        QTest::qWait(QApplication::doubleClickInterval() + 100);
    }
    EXPECT_TRUE(!FormForEntryMemo || !FormForEntryMemo->isVisible());
    QTest::mouseDClick(form.windowHandle(), Qt::LeftButton, {}, markCell(4));
    EXPECT_FALSE(model->Grid().IsMarked(4));
    EXPECT_EQ(previewed(), "x");
    delete FormForEntryMemo;

    // Below the last row no cell lies: a left double click there shows the
    // current row as one on a cell does; the other buttons' show nothing.
    const QRect last = grid->visualRect(model->index(4, 2));
    const QPoint below(last.center().x(), last.bottom() + 2 * last.height());
    ASSERT_LT(below.y(), grid->viewport()->height());
    ASSERT_FALSE(grid->indexAt(below).isValid());
    msgbox::resetForTest();
    for (const Qt::MouseButton button : kNotLeftButtons) {
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        DoubleClickAt(grid->viewport(), below, button);
        EXPECT_EQ(previewed(), "nothing shown") << button;
    }
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    DoubleClickAt(grid->viewport(), below, Qt::LeftButton);
    EXPECT_EQ(grid->currentIndex().row(), 4);
    EXPECT_EQ(previewed(), "x");
    delete FormForEntryMemo;
}

// Only the left button moves an import grid's current cell: a right or a
// middle press, single or double, on another row's data cell leaves the row
// the preview converts and "Удалить строку" deletes. A press of any button on
// a data row's mark cell still marks that row and makes it current.
TEST_F(FormXmlTest, OnlyTheLeftButtonMovesTheRowTheCommandsTake) {
    TFormXML form(state_, nullptr);
    form.ImportRecordType = "DISC";
    form.resize(800, 500);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.findChild<QRadioButton *>("RadioGroup1Item1")->click();
    FileDialog::setNextFileName(writeFile("buttons.csv", "A;B\r\nx;1\r\ny;2\r\nz;3\r\n"));
    form.BitBtnOpenClick();
    ASSERT_EQ(form.CurrentKind(), TImportKind::Csv);
    TImportGridModel *model = form.Model(TImportKind::Csv);
    model->setData(model->index(kImportLabelRow, 2), QStringLiteral("900"), Qt::EditRole);
    QTableView *grid = form.StringGridCsv;
    const auto cell = [&](int row, int column) {
        return grid->visualRect(model->index(row, column)).center();
    };
    const auto rows = [&] {
        QStringList texts;
        for (int r = kImportFirstDataRow; r < model->Grid().RowCount(); ++r)
            texts << model->Grid().Cell(2, r);
        return texts;
    };
    ASSERT_EQ(rows(), (QStringList{"A", "x", "y", "z"}));

    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell(4, 2));
    ASSERT_EQ(grid->currentIndex().row(), 4);
    const struct {
        const char *name;
        Qt::MouseButton button;
        bool twice;
    } presses[] = {{"right", Qt::RightButton, false},
                   {"right double", Qt::RightButton, true},
                   {"middle", Qt::MiddleButton, false},
                   {"middle double", Qt::MiddleButton, true}};
    for (const auto &press : presses) {
        SCOPED_TRACE(press.name);
        if (press.twice)
            DoubleClickAt(grid->viewport(), cell(6, 2), press.button);
        else
            QTest::mouseClick(grid->viewport(), press.button, {}, cell(6, 2));
        EXPECT_EQ(grid->currentIndex().row(), 4);
        EXPECT_FALSE(model->Grid().IsMarked(6));
    }
    QTest::mouseClick(form.ToolButtonLook, Qt::LeftButton);
    ASSERT_NE(FormForEntryMemo, nullptr);
    EXPECT_TRUE(FormForEntryMemo->isVisible());
    const TStringList &record = state_.Scratch[5];
    EXPECT_EQ(GetFieldValue(record, FindFieldOccurrence(record, 900, 1), ""), "x");
    delete FormForEntryMemo;
    QTest::mouseClick(form.BitBtnDelRow, Qt::LeftButton);
    EXPECT_EQ(rows(), (QStringList{"A", "y", "z"}));

    // The mark column: a data row's cell is marked and its row made current,
    // the label row's changes nothing.
    for (const Qt::MouseButton button : kNotLeftButtons) {
        SCOPED_TRACE(button);
        grid->setCurrentIndex(model->index(4, 2));
        QTest::mouseClick(grid->viewport(), button, {}, cell(5, 0));
        EXPECT_TRUE(model->Grid().IsMarked(5));
        EXPECT_EQ(grid->currentIndex().row(), 5);
        QTest::mouseClick(grid->viewport(), button, {}, cell(kImportLabelRow, 0));
        EXPECT_EQ(grid->currentIndex().row(), 5);
        QTest::mouseClick(grid->viewport(), button, {}, cell(5, 0));
        EXPECT_FALSE(model->Grid().IsMarked(5));
    }

    // The three grids alike.
    form.StringGridXml->show();
    form.PanelForExcel->show();
    QCoreApplication::processEvents();
    for (QTableView *view : {form.StringGridXml, form.StringGridCsv, form.StringGridExcel}) {
        SCOPED_TRACE(view->objectName().toStdString());
        ExpectOtherButtonsMoveNoItem(view, view->model()->index(0, 1),
                                     view->model()->index(2, 2));
    }
}

// Only the left button chooses a label in the label list: a right or middle
// click on an item puts nothing into the label cell and leaves the list open.
TEST_F(FormXmlTest, OnlyTheLeftButtonChoosesALabelInTheList) {
    TFormXML form(state_, nullptr);
    form.ImportRecordType = "DISC";
    form.resize(800, 500);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.findChild<QRadioButton *>("RadioGroup1Item1")->click();
    FileDialog::setNextFileName(writeFile("labels.csv", "A;B\r\nx;1\r\n"));
    form.BitBtnOpenClick();
    ASSERT_EQ(form.CurrentKind(), TImportKind::Csv);
    TImportGridModel *model = form.Model(TImportKind::Csv);
    model->setData(model->index(kImportLabelRow, 2), QStringLiteral("900"), Qt::EditRole);
    form.StringGridCsv->setCurrentIndex(model->index(kImportFirstDataRow, 2));
    form.VarBitBtn1Click();
    QMenu *list = form.MnuMetList;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list));
    ASSERT_GE(list->actions().size(), 2);
    QAction *item = list->actions()[1];
    const QString label = LabelOfItem(item->text());
    ASSERT_NE(label, QStringLiteral("900"));
    const QPoint at = list->actionGeometry(item).center();
    for (const Qt::MouseButton button : kNotLeftButtons) {
        SCOPED_TRACE(button);
        QTest::mouseClick(list, button, {}, at);
        EXPECT_EQ(model->Grid().Cell(2, kImportLabelRow), QStringLiteral("900"));
        EXPECT_TRUE(list->isVisible());
    }
    QTest::mouseClick(list, Qt::LeftButton, {}, at);
    EXPECT_EQ(model->Grid().Cell(2, kImportLabelRow), label);
    EXPECT_FALSE(list->isVisible());
}

// The import list is written back only when the server takes it: a user
// without file rights is told that the list was not written.
TEST_F(FormXmlTest, ImportListTheServerRefusesIsSaid) {
    TStringList answer;
    ASSERT_EQ(ConnectToServer("127.0.0.1", server_->portText(), "K",
                              WideToAnsi(QStringLiteral("ИВАНОВА")), "1", answer),
              1);
    ASSERT_TRUE(QDir().mkpath(WorkFolder()));
    TFormXML form(state_, nullptr);
    form.ImportRecordType = "DISC";
    form.show();
    form.findChild<QRadioButton *>("RadioGroup1Item1")->click();
    const QString csv =
        writeFile("list.csv", WideToAnsi(QStringLiteral("Дисциплина\r\nФизика\r\n")).c_str());
    FileDialog::setNextFileName(csv);
    form.BitBtnOpenClick();
    TImportGridModel *model = form.Model(TImportKind::Csv);
    model->setData(model->index(2, 2), QStringLiteral("900"), Qt::EditRole);
    form.CheckBoxFLC->setChecked(false);
    // The dialog that keeps the tables asks to add the table to the list.
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, &form, [&form] {
        if (form.FormExcelFst->isVisible() && !IsRequestInProgressMy()) {
            form.FormExcelFst->RadioYes->setChecked(true);
            form.FormExcelFst->accept();
        }
    });
    driver.start(20);
    msgbox::setNextAnswer(msgbox::Ok);
    msgbox::setNextAnswer(msgbox::Ok);
    form.BitBtnOkClick();
    driver.stop();
    ASSERT_GT(form.LastLoad().Written.Count(), 0) << form.LastLoad().Protocol.Text();
    QStringList texts;
    for (const auto &box : msgbox::shown())
        texts << box.text;
    EXPECT_TRUE(texts.join(u'|').contains(QStringLiteral(" не записан на сервер (код -1013)")))
        << texts.join(u'|').toStdString();
}

// The correspondence table chosen from the work folder is offered and kept
// under its own name, whatever dots the folders above it hold.
TEST_F(FormXmlTest, TheCorrespondenceTableIsKeptUnderItsOwnName) {
    const QString home = home_.filePath(QStringLiteral("ivan.petrov"));
    qputenv("HOME", home.toLocal8Bit());
    const QString work = WorkFolder();
    ASSERT_EQ(work, home + QStringLiteral("/zadozuve/"));
    ASSERT_TRUE(QDir().mkpath(work));
    TFormXML form(state_, nullptr);
    form.ImportRecordType = "DISC";
    form.show();
    form.findChild<QRadioButton *>("RadioGroup1Item1")->click();
    FileDialog::setNextFileName(
        writeFile("pairs.csv", WideToAnsi(QStringLiteral("Дисциплина\r\nФизика\r\n")).c_str()));
    form.BitBtnOpenClick();
    QFile chosen(work + QStringLiteral("Pairs.mnu"));
    ASSERT_TRUE(chosen.open(QIODevice::WriteOnly));
    chosen.close();
    FileDialog::setNextFileName(chosen.fileName());
    form.BitBtnTableClick();
    TImportGridModel *model = form.Model(TImportKind::Csv);
    model->setData(model->index(2, 2), QStringLiteral("900"), Qt::EditRole);
    form.CheckBoxFLC->setChecked(false);
    QString offered;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, &form, [&] {
        if (form.FormExcelFst->isVisible() && !IsRequestInProgressMy()) {
            offered = form.FormExcelFst->Edit3->text();
            form.FormExcelFst->accept();
        }
    });
    driver.start(20);
    msgbox::setNextAnswer(msgbox::Ok);
    form.BitBtnOkClick();
    driver.stop();
    ASSERT_GT(form.LastLoad().Written.Count(), 0) << form.LastLoad().Protocol.Text();
    EXPECT_EQ(offered.toStdString(), (work + QStringLiteral("Pairs.mnu")).toStdString());
    ASSERT_TRUE(chosen.open(QIODevice::ReadOnly));
    EXPECT_TRUE(chosen.readAll().contains("900"));
    EXPECT_FALSE(QFile::exists(work + QStringLiteral("ivan.mnu")));
}

// A "$" of the data never truncates the update's search term: the row whose
// code ends in "$" is not sent, and the discipline it would reach stays.
TEST_F(FormXmlTest, UpdateKeyEndingInDollarMergesIntoNoRecord) {
    TStringList before;
    ASSERT_EQ(RequestReadRecord("VUZ", 3, false, before), 1);
    const TUpdateResult update =
        updateOneRow(QStringLiteral("truncated.csv"), QStringLiteral("Д0$;Чужое название"));
    const QString protocol = update.Protocol.join(u'\n');
    EXPECT_EQ(update.Sent, 0) << protocol.toStdString();
    EXPECT_TRUE(protocol.contains(QStringLiteral("Строка 2: запись не отправлена. Значение")))
        << protocol.toStdString();
    EXPECT_TRUE(protocol.contains(QStringLiteral("\"$\""))) << protocol.toStdString();
    TStringList after;
    ASSERT_EQ(RequestReadRecord("VUZ", 3, false, after), 1);
    EXPECT_EQ(GetFieldValue(after, FindFieldOccurrence(after, 3, 1), ""),
              GetFieldValue(before, FindFieldOccurrence(before, 3, 1), ""));
}

// A "#" in a row's name cuts nothing in the answer: the record it merged into
// runs its own follow-up, whether the name is C# or forges a follow-up line
// of another task over another record (which never runs). "@@@" cuts the
// record's line: the record names the separator in the protocol and runs no
// follow-up.
TEST_F(FormXmlTest, UpdateRowsRunOnlyTheirOwnFollowUp) {
    TStringList before;
    ASSERT_EQ(RequestReadRecord("VUZ", 3, false, before), 1);
    const struct {
        const char *name;
        bool followUp; // its own, over MFN 4 (D02 of the sample)
    } cases[] = {
        {"Имя C#", true},
        {"Имя#GBL_PROTOCOL=LINKCORRTASK=DEL83%DBN=VUZ%MFN=3%", true},
        {"Имя@@@LINKCORRTASK=MergeDBVuzLink%DBN=VUZ%MFN=3%", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const TUpdateResult update = updateOneRow(
            QStringLiteral("update.csv"), QStringLiteral("Д02;") + QString::fromUtf8(c.name));
        const QString protocol = update.Protocol.join(u'\n');
        EXPECT_EQ(update.Sent, 1) << protocol.toStdString();
        EXPECT_EQ(update.Mfns.Text(), c.followUp ? "4\r\n" : "") << protocol.toStdString();
        EXPECT_EQ(protocol.contains(QStringLiteral("Связи записи 4 проверены после обновления")),
                  c.followUp)
            << protocol.toStdString();
        EXPECT_EQ(protocol.contains(QStringLiteral("MFN 4 БД VUZ: значение записи содержит "
                                                   "разделитель")),
                  !c.followUp)
            << protocol.toStdString();
    }
    TStringList after;
    ASSERT_EQ(RequestReadRecord("VUZ", 3, false, after), 1);
    EXPECT_EQ(after, before);
}

TEST_F(FormXmlTest, UpdateMergesRowsIntoFoundRecordsAndRunsTheFollowUp) {
    TFormXML form(state_, nullptr);
    // Set after the window copied it: the label list starts with the worksheet's.
    state_.Settings.SetText(Key("NameListFldBrief"), "ImpBrief.mnu");
    EXPECT_TRUE(form.BitBtnUpdate->isHidden());
    KeyDialog keys;
    keys.key = "^1IDD";
    form.SetEntryForms(&keys);
    form.ImportRecordType = "DISC";
    form.show();
    EXPECT_FALSE(form.BitBtnUpdate->isHidden());
    EXPECT_FALSE(form.BitBtnUpdate->isEnabled());
    form.findChild<QRadioButton *>("RadioGroup1Item1")->click();
    const QString csv = writeFile(
        "update.csv",
        WideToAnsi(QStringLiteral("Код;Название;Кафедра\r\nД01;Математический анализ 'углубл.' "
                                  "<b>;ПИ\r\nД99;Нет такой;ВМ\r\nД02\" + \"IDD=Д03;Чужая;ВМ\r\n"))
            .c_str());
    FileDialog::setNextFileName(csv);
    form.BitBtnOpenClick();
    ASSERT_EQ(form.CurrentKind(), TImportKind::Csv);
    TImportGridModel *model = form.Model(TImportKind::Csv);
    EXPECT_TRUE(form.BitBtnUpdate->isEnabled());

    // The brief label list: switching empties the labels and lists the menu's fields.
    ASSERT_TRUE(form.ToolButtonFullBr->isEnabled());
    model->setData(model->index(2, 4), QStringLiteral("5"), Qt::EditRole);
    form.ToolButtonFullBrClick();
    EXPECT_TRUE(form.BriefLabelList());
    EXPECT_TRUE(model->Grid().Cell(4, 2).isEmpty());
    form.StringGridCsv->setCurrentIndex(model->index(2, 2));
    form.VarBitBtn1Click();
    ASSERT_GE(form.LabelItems().size(), 4);
    // KV_SCREENSHOT_DIR set: the window with its brief label list is saved there.
    if (qEnvironmentVariableIsSet("KV_SCREENSHOT_DIR")) {
        QPixmap shot = form.grab();
        QPainter painter(&shot);
        painter.drawPixmap(form.mapFromGlobal(form.MnuMetList->pos()), form.MnuMetList->grab());
        painter.end();
        shot.save(qEnvironmentVariable("KV_SCREENSHOT_DIR") + "/import-brief-labels.png");
    }
    EXPECT_EQ(form.LabelItems()[0], QStringLiteral("3^0 - Код дисциплины"));
    form.MnuMetListClick(form.LabelItems()[0]);
    form.StringGridCsv->setCurrentIndex(model->index(2, 3));
    form.MnuMetListClick(form.LabelItems()[1]);
    form.MnuMetList->hide();
    model->setData(model->index(2, 4), QStringLiteral("5"), Qt::EditRole);
    EXPECT_EQ(model->Grid().Cell(2, 2), QStringLiteral("3^0"));
    EXPECT_EQ(model->Grid().Cell(3, 2), QStringLiteral("3^A"))
        << form.LabelItems().join(u'|').toStdString();
    // The header line is data row 1 too: only the two rows below it are marked.
    form.GridMouseDown(TImportKind::Csv, 0, 4);
    form.GridMouseDown(TImportKind::Csv, 0, 5);
    form.GridMouseDown(TImportKind::Csv, 0, 6);
    if (qEnvironmentVariableIsSet("KV_SCREENSHOT_DIR")) {
        form.resize(900, 420);
        form.grab().save(qEnvironmentVariable("KV_SCREENSHOT_DIR") + "/import-update.png");
    }

    form.BitBtnUpdateClick();
    EXPECT_EQ(keys.worksheet, "MergeDBVuz.wss");
    EXPECT_EQ(keys.asked, QStringLiteral("Данные для поиска и обновления"));
    const TUpdateResult &update = form.LastUpdate();
    const QString protocol = update.Protocol.join(u'\n');
    EXPECT_EQ(update.Sent, 2) << protocol.toStdString();
    // D01 is MFN 3 of the sample: found by its code, merged and read back changed.
    EXPECT_TRUE(protocol.contains(QStringLiteral("Запись 3 обновлена"))) << protocol.toStdString();
    EXPECT_TRUE(protocol.contains(QStringLiteral("Не найдена запись по запросу \"IDD=Д99\"")))
        << protocol.toStdString();
    // A code that would close its search term is not sent.
    EXPECT_TRUE(protocol.contains(QStringLiteral("Строка 4: запись не отправлена. Значение")))
        << protocol.toStdString();
    ASSERT_EQ(update.Mfns.Count(), 1);
    EXPECT_EQ(update.Mfns[0], "3");
    EXPECT_TRUE(protocol.contains(QStringLiteral("Связи записи 3 проверены после обновления")))
        << protocol.toStdString();
    EXPECT_TRUE(QFile::exists(WorkFolder() + "ColonMetkaUpd.mnu"));
    EXPECT_TRUE(protocol.endsWith(QStringLiteral("ColonMetkaUpd.mnu. ")));

    TStringList record;
    ASSERT_EQ(RequestReadRecord("VUZ", 3, false, record), 1);
    EXPECT_EQ(GetFieldValue(record, FindFieldOccurrence(record, 3, 1), ""),
              "^0Д01^AМатематический анализ 'углубл.' <b>");
    EXPECT_EQ(GetFieldValue(record, FindFieldOccurrence(record, 5, 1), ""), "ПИ");
    EXPECT_EQ(CountFieldOccurrences(record, 920), 1);
    EXPECT_EQ(FindFieldOccurrence(record, 991, 1), -1);
    EXPECT_GT(CountFieldOccurrences(record, 84), 0);
    TStringList unknown;
    EXPECT_EQ(RequestSearch("VUZ", SearchTerm("IDD=", "Д99"), 0, 0, "", unknown), 1);
    EXPECT_EQ(unknown.Count() > 1 ? unknown[1] : "", "0");

    // Switching back leaves the brief list.
    form.ToolButtonFullBrClick();
    EXPECT_FALSE(form.BriefLabelList());
    EXPECT_TRUE(model->Grid().Cell(2, 2).isEmpty());
}

// Reading a workbook needs no server.
TEST(FormXmlWorkbook, WorkbookIsReadWithItsCopyAndAppendedOnYes) {
    QTemporaryDir home_;
    qputenv("HOME", home_.path().toLocal8Bit());
    msgbox::resetForTest();
    FileDialog::resetForTest();
    const auto writeFile = [&home_](const QString &name, const QByteArray &bytes) {
        const QString path = home_.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    };
    TBooksState state_;
    TFormXML form(state_, nullptr);
    form.ImportRecordType = "DISC";
    form.show();
    const QString book = home_.filePath("students.xlsx");
    writeZip(
        book,
        {{"xl/sharedStrings.xml",
          "<sst><si><t>ФИО</t></si><si><t>Группа</t></si><si><t>Øre</t></si></sst>"},
         {"xl/worksheets/sheet1.xml",
          R"(<worksheet><sheetData><row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c></row>
<row r="2"><c r="A2" t="s"><v>2</v></c><c r="B2"><v>101</v></c></row></sheetData></worksheet>)"}});
    form.findChild<QRadioButton *>("RadioGroup1Item2")->click();
    FileDialog::setNextFileName(book);
    form.BitBtnOpenClick();
    ASSERT_EQ(form.CurrentKind(), TImportKind::Excel);
    TImportGridModel *model = form.Model(TImportKind::Excel);
    EXPECT_EQ(model->Grid().RowCount(), 4);
    EXPECT_EQ(model->Grid().Cell(2, 3), QStringLiteral("Øre")); // the grid keeps it
    // The 8-bit copy names the character it cannot hold before it is written.
    ASSERT_FALSE(msgbox::shown().isEmpty());
    EXPECT_TRUE(msgbox::shown().last().text.endsWith(QStringLiteral("Ø")));
    const QStringList copies =
        QDir(WorkFolder()).entryList({QStringLiteral("@KVORN_*.txt")}, QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_TRUE(form.windowTitle().endsWith(copies[0]));

    // A second workbook appended: its line 1 goes to row offset 4 + 1 + 2.
    msgbox::setNextAnswer(msgbox::Yes);
    FileDialog::setNextFileName(book);
    form.BitBtnOpenClick();
    EXPECT_EQ(model->Grid().RowCount(), 8);
    EXPECT_EQ(model->Grid().Cell(1, 7), QStringLiteral("1"));
    EXPECT_EQ(model->Grid().Cell(3, 7), QStringLiteral("101"));

    // A file that is no workbook: a clear message, the grid as it was.
    msgbox::setNextAnswer(msgbox::Yes);
    FileDialog::setNextFileName(writeFile("broken.xlsx", "PK but not really"));
    msgbox::setNextAnswer(msgbox::Ok);
    form.BitBtnOpenClick();
    EXPECT_TRUE(
        msgbox::shown().last().text.startsWith(QStringLiteral("Неудача при чтении файла ")));
    EXPECT_EQ(model->Grid().RowCount(), 8);
    msgbox::resetForTest();
    FileDialog::resetForTest();
}

// A long read shows the progress bar and the stop button; the stop leaves the
// grid as it was, and a file larger than the import takes is refused with
// its name and the limit. No server is needed.
TEST(FormXmlWorkbook, ReadsCanBeStoppedAndTooLargeFilesAreRefused) {
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    msgbox::resetForTest();
    FileDialog::resetForTest();
    const auto writeFile = [&home](const QString &name, const QByteArray &bytes) {
        const QString path = home.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    };
    TBooksState state;
    TFormXML form(state, nullptr);
    form.show();
    form.findChild<QRadioButton *>("RadioGroup1Item1")->click();
    FileDialog::setNextFileName(writeFile("first.csv", "a;b\r\n1;2\r\n"));
    form.BitBtnOpenClick();
    TImportGridModel *model = form.Model(TImportKind::Csv);
    ASSERT_EQ(model->Grid().RowCount(), 5);

    QByteArray lines;
    for (int i = 0; i < 5000; ++i)
        lines += "x;y;" + QByteArray::number(i) + "\r\n";
    const QString second = writeFile("second.csv", lines);
    bool stopShown = false;
    bool progressShown = false;
    bool openEnabled = true;
    // Pressed at the read's first look at the events.
    QTimer::singleShot(0, &form, [&] {
        stopShown = form.BitBtnStop->isVisible();
        progressShown = form.ProgressBar1->isVisible();
        openEnabled = form.BitBtnOpen->isEnabled() || form.BitBtnDelRow->isEnabled();
        if (qEnvironmentVariableIsSet("KV_SCREENSHOT_DIR"))
            form.grab().save(qEnvironmentVariable("KV_SCREENSHOT_DIR") + "/import-reading.png");
        QTest::mouseClick(form.BitBtnStop, Qt::LeftButton);
    });
    msgbox::setNextAnswer(msgbox::Yes); // appended
    FileDialog::setNextFileName(second);
    form.BitBtnOpenClick();
    EXPECT_TRUE(stopShown);
    EXPECT_TRUE(progressShown);
    EXPECT_FALSE(openEnabled);
    EXPECT_EQ(model->Grid().RowCount(), 5);
    EXPECT_EQ(model->Grid().Cell(2, 4), "1");
    EXPECT_FALSE(form.BitBtnStop->isVisible());
    EXPECT_FALSE(form.ProgressBar1->isVisible());
    EXPECT_TRUE(form.BitBtnOpen->isEnabled());
    EXPECT_TRUE(form.BitBtnDelRow->isEnabled());
    EXPECT_TRUE(form.windowTitle().endsWith("first.csv"));

    // One cell in a far corner of a workbook: refused, naming file and limit.
    const QString corner = home.filePath("corner.xlsx");
    writeZip(
        corner,
        {{"xl/worksheets/sheet1.xml",
          R"(<worksheet><sheetData><row r="1048576"><c r="Z1048576"><v>1</v></c></row></sheetData></worksheet>)"}});
    form.BitBtnExitClick();
    form.findChild<QRadioButton *>("RadioGroup1Item2")->click();
    FileDialog::setNextFileName(corner);
    msgbox::setNextAnswer(msgbox::Ok);
    form.BitBtnOpenClick();
    ASSERT_FALSE(msgbox::shown().isEmpty());
    const QString said = msgbox::shown().last().text;
    EXPECT_TRUE(said.startsWith(QStringLiteral("Неудача при чтении файла ") + corner))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("ячеек 27262976")) &&
                said.contains(QStringLiteral("ячеек 4000000")))
        << said.toStdString();
    EXPECT_FALSE(form.BitBtnDelRow->isEnabled());
    EXPECT_TRUE(form.BitBtnOpen->isEnabled());
    msgbox::resetForTest();
    FileDialog::resetForTest();
}

// The copies of workbooks the work folder holds.
QStringList workbookCopies() {
    return QDir(WorkFolder()).entryList({QStringLiteral("@KVORN_*")}, QDir::Files);
}

// A sheet of 65,536 rows and 61 columns (one cell at BI65536) is as large as
// the import takes: it is read into the grid with its copy. Appended to
// itself it no longer fits, and it is refused before a copy is written.
TEST(FormXmlWorkbook, AFullSheetIsReadWholeOrRefusedBeforeItsCopy) {
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    msgbox::resetForTest();
    FileDialog::resetForTest();
    TBooksState state;
    TFormXML form(state, nullptr);
    form.show();
    const QString book = home.filePath("full.xlsx");
    writeZip(
        book,
        {{"xl/worksheets/sheet1.xml",
          R"(<worksheet><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>Имя</t></is></c></row><row r="65536"><c r="BI65536"><v>7</v></c></row></sheetData></worksheet>)"}});
    form.findChild<QRadioButton *>("RadioGroup1Item2")->click();
    FileDialog::setNextFileName(book);
    form.BitBtnOpenClick();
    const TImportGrid &grid = form.Model(TImportKind::Excel)->Grid();
    ASSERT_EQ(grid.RowCount(), 65'538);
    EXPECT_EQ(grid.ColCount(), 63);
    EXPECT_EQ(grid.Cell(2, 0), QStringLiteral("Имя"));
    EXPECT_EQ(grid.Cell(62, 65'537), QStringLiteral("7"));
    EXPECT_EQ(grid.Cell(1, 65'537), QStringLiteral("65535"));
    ASSERT_EQ(workbookCopies().size(), 1);
    QFile copy(WorkFolder() + workbookCopies()[0]);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll().count("\r\n"), 65'536);
    EXPECT_TRUE(msgbox::shown().isEmpty());

    msgbox::setNextAnswer(msgbox::Yes); // appended
    FileDialog::setNextFileName(book);
    form.BitBtnOpenClick();
    ASSERT_FALSE(msgbox::shown().isEmpty());
    const QString said = msgbox::shown().last().text;
    EXPECT_TRUE(said.startsWith(QStringLiteral("Неудача при чтении файла ") + book))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("предел: колонок 16384, ячеек 4000000")))
        << said.toStdString();
    EXPECT_EQ(workbookCopies().size(), 1);
    EXPECT_EQ(grid.RowCount(), 65'538);
    msgbox::resetForTest();
    FileDialog::resetForTest();
}

// Stopped while its copy is written, or while the grid is filled after it, a
// read leaves no copy and the grid as it was.
TEST(FormXmlWorkbook, AReadStoppedAfterTheSheetLeavesNoCopy) {
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    QByteArray rows;
    for (int r = 1; r <= 3000; ++r)
        rows += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) +
                "\" t=\"inlineStr\"><is><t>Øre</t></is></c><c r=\"B" + QByteArray::number(r) +
                "\"><v>" + QByteArray::number(r) + "</v></c></row>";
    const QString book = home.filePath("rows.xlsx");
    writeZip(book, {{"xl/worksheets/sheet1.xml",
                     "<worksheet><sheetData>" + rows + "</sheetData></worksheet>"}});
    // The copy is written once the warning about the characters it cannot
    // hold was shown; the grid is filled once the copy is there.
    const struct {
        const char *when;
        const char *shot;
        std::function<bool()> stopNow;
    } cases[] = {
        {"writing the copy", "copy",
         [] {
             return !msgbox::shown().isEmpty() &&
                    msgbox::shown().last().text.startsWith(QStringLiteral("В копии файла"));
         }},
        {"filling the grid", "grid", [] { return !workbookCopies().isEmpty(); }},
    };
    for (const auto &c : cases) {
        msgbox::resetForTest();
        FileDialog::resetForTest();
        TBooksState state;
        TFormXML form(state, nullptr);
        form.show();
        form.findChild<QRadioButton *>("RadioGroup1Item2")->click();
        QTimer watch;
        watch.setInterval(0);
        bool stopped = false;
        QObject::connect(&watch, &QTimer::timeout, &form, [&] {
            if (!stopped && c.stopNow()) {
                stopped = true;
                form.grab().save(ScreenshotPath(
                    QStringLiteral("import-stopped-%1.png").arg(QString::fromLatin1(c.shot))));
                QTest::mouseClick(form.BitBtnStop, Qt::LeftButton);
            }
        });
        watch.start();
        FileDialog::setNextFileName(book);
        form.BitBtnOpenClick();
        watch.stop();
        EXPECT_TRUE(stopped) << c.when;
        EXPECT_TRUE(workbookCopies().isEmpty()) << c.when;
        EXPECT_EQ(form.Model(TImportKind::Excel)->Grid().RowCount(), 3) << c.when;
        EXPECT_FALSE(form.BitBtnStop->isVisible()) << c.when;
        EXPECT_TRUE(form.BitBtnOpen->isEnabled()) << c.when;
    }
    msgbox::resetForTest();
    FileDialog::resetForTest();
}

// A sheet of nothing is said as the Excel copy that cannot be read, and
// leaves no copy in the work folder.
TEST(FormXmlWorkbook, AnEmptySheetLeavesNoCopy) {
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    msgbox::resetForTest();
    FileDialog::resetForTest();
    TBooksState state;
    TFormXML form(state, nullptr);
    form.show();
    const QString book = home.filePath("empty.xlsx");
    writeZip(book, {{"xl/worksheets/sheet1.xml", "<worksheet><sheetData/></worksheet>"}});
    form.findChild<QRadioButton *>("RadioGroup1Item2")->click();
    for (int attempt = 0; attempt < 2; ++attempt) {
        FileDialog::setNextFileName(book);
        msgbox::setNextAnswer(msgbox::Ok);
        form.BitBtnOpenClick();
        ASSERT_FALSE(msgbox::shown().isEmpty());
        EXPECT_TRUE(msgbox::shown().last().text.startsWith(
            QStringLiteral("Неудача при чтении файла ") + WorkFolder() + "@KVORN_"))
            << msgbox::shown().last().text.toStdString();
        EXPECT_TRUE(workbookCopies().isEmpty());
    }
    msgbox::resetForTest();
    FileDialog::resetForTest();
}

// Files whose cells hold more than a grid can lay out, read through the
// window in a test program of its own that may take 512 MB more than it
// holds once the files are written, and a minute: a one-cell sheet of 67
// million characters (65 KB packed) is refused naming its cell; a sheet of
// cells as long as a cell may be, and CSV and XML files with a field of 16
// million characters, are read whole into the grid, which shows the
// beginning of each cell. Each read is followed by a paint of the window.
TEST(FormXmlWorkbook, LongCellsAreShownShortOrRefused) {
    if (!runsInProcessOfItsOwn())
        return;
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    const QString sheetPart = "xl/worksheets/sheet1.xml";
    const QString oneCell = home.filePath("one-cell.xlsx");
    const TRepeatedPart runs{sheetPart,
                             R"(<worksheet><sheetData><row r="1"><c r="A1" t="inlineStr"><is>)",
                             "<r><t>" + QByteArray(1'048'575, 'a') + "</t></r>", 64,
                             "</is></c></row></sheetData></worksheet>"};
    ASSERT_TRUE(zipParts(oneCell, {}, &runs));
    const QString fullCells = home.filePath("full-cells.xlsx");
    QByteArray rows;
    for (int r = 1; r <= 20; ++r) {
        rows += "<row r=\"" + QByteArray::number(r) + "\">";
        for (int c = 0; c < 10; ++c)
            rows += "<c t=\"s\"><v>" + QByteArray::number(c) + "</v></c>";
        rows += "</row>";
    }
    QByteArray strings = "<sst>";
    for (int c = 0; c < 10; ++c)
        strings += "<si><t>" + QByteArray(32'767, char('a' + c)) + "</t></si>";
    writeZip(fullCells,
             {{"xl/sharedStrings.xml", strings + "</sst>"},
              {sheetPart, "<worksheet><sheetData>" + rows + "</sheetData></worksheet>"}});
    const QString csv = home.filePath("long.csv");
    const QString xml = home.filePath("long.xml");
    {
        const QByteArray field(16'000'000, 'x');
        ASSERT_TRUE(writeBytes(csv, "Text;Code\r\n" + field + ";1\r\n"));
        ASSERT_TRUE(
            writeBytes(xml, "<Records><Record><Text>" + field + "</Text></Record></Records>"));
    }
    msgbox::resetForTest();
    FileDialog::resetForTest();
    boundThisProcess(512LL << 20, 60);

    TBooksState state;
    TFormXML form(state, nullptr);
    form.resize(900, 500);
    form.show();
    // Each read gives the message shown, or the length of the first data
    // cell's text in the grid, that of the text shown, and its last character.
    const auto read = [&form](int kind, const QString &path, int row) -> std::string {
        if (form.RadioIndex() >= 0)
            form.BitBtnExitClick();
        form.findChild<QRadioButton *>(QStringLiteral("RadioGroup1Item%1").arg(kind))->click();
        msgbox::resetForTest();
        msgbox::setNextAnswer(msgbox::Ok);
        FileDialog::setNextFileName(path);
        form.BitBtnOpenClick();
        form.grab();
        if (!msgbox::shown().isEmpty())
            return msgbox::shown().last().text.toStdString();
        const TImportGridModel *model = form.Model(TImportKind(kind));
        const QString shown = model->index(row, 2).data().toString();
        return QStringLiteral("%1 %2 %3")
            .arg(model->Grid().Cell(2, row).size())
            .arg(shown.size())
            .arg(shown.right(1))
            .toStdString();
    };
    const QString refusal = QString::fromStdString(read(2, oneCell, 3));
    EXPECT_TRUE(refusal.startsWith(QStringLiteral("Неудача при чтении файла ") + oneCell))
        << refusal.toStdString();
    EXPECT_TRUE(refusal.contains(QStringLiteral("в ячейке A1 текст длиннее 32767 символов")))
        << refusal.toStdString();
    EXPECT_EQ(read(2, fullCells, 3), "32767 301 …");
    EXPECT_EQ(read(1, csv, 4), "16000000 301 …");
    EXPECT_EQ(read(0, xml, 3), "16000000 301 …");
    msgbox::resetForTest();
    FileDialog::resetForTest();
}

// A sheet part of nothing but 150 MB of comments, packed to a few hundred
// kilobytes: "Стоп" pressed while it is read stops the read. (Read to its
// end, the sheet would be said to be empty.) Run in a test program of its
// own that may take 256 MB more and two minutes.
TEST(FormXmlWorkbook, StopAnswersWhileASheetOfCommentsIsRead) {
    if (!runsInProcessOfItsOwn())
        return;
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    const QString book = home.filePath("comments.xlsx");
    const TRepeatedPart comments{"xl/worksheets/sheet1.xml", "<worksheet><sheetData>",
                                 "<!--" + QByteArray(1'000, 'c') + "-->", 150'000,
                                 "</sheetData></worksheet>"};
    ASSERT_TRUE(zipParts(book, {}, &comments));
    msgbox::resetForTest();
    FileDialog::resetForTest();
    boundThisProcess(256LL << 20, 120);

    TBooksState state;
    TFormXML form(state, nullptr);
    form.show();
    form.findChild<QRadioButton *>("RadioGroup1Item2")->click();
    QElapsedTimer clock;
    bool pressed = false;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, &form, [&] {
        if (!pressed && form.BitBtnStop->isVisible() && clock.elapsed() > 300) {
            pressed = true;
            QTest::mouseClick(form.BitBtnStop, Qt::LeftButton);
        }
    });
    watch.start();
    clock.start();
    FileDialog::setNextFileName(book);
    form.BitBtnOpenClick();
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(msgbox::shown().isEmpty()) << msgbox::shown().last().text.toStdString();
    EXPECT_EQ(form.Model(TImportKind::Excel)->Grid().RowCount(), 3);
    EXPECT_TRUE(workbookCopies().isEmpty());
    msgbox::resetForTest();
    FileDialog::resetForTest();
}

// A workbook of a few hundred bytes whose shared strings declare a document
// type naming a parameter entity 100,000 times, and an XML file of the same:
// each is refused at once with the window's message, the reader seeing none
// of the declaration. Run in a test program of its own that may take 100 MB
// more.
TEST(FormXmlWorkbook, ADocumentTypeIsRefusedBeforeItIsRead) {
    if (!runsInProcessOfItsOwn())
        return;
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    const QString book = home.filePath("entity.xlsx");
    const QString xml = home.filePath("entity.xml");
    ASSERT_TRUE(writeParameterEntityStrings(book, 4'000, 100'000));
    ASSERT_TRUE(writeParameterEntityXml(xml, 4'000, 100'000));
    msgbox::resetForTest();
    FileDialog::resetForTest();
    boundThisProcess(100LL << 20, 120);

    TBooksState state;
    const struct {
        const char *radio;
        QString path;
        const char *said;
    } cases[] = {
        {"RadioGroup1Item2", book, "Неудача при чтении файла "},
        {"RadioGroup1Item0", xml, "Ошибка в файле XML "},
    };
    for (const auto &c : cases) {
        TFormXML form(state, nullptr);
        form.show();
        form.findChild<QRadioButton *>(c.radio)->click();
        FileDialog::setNextFileName(c.path);
        form.BitBtnOpenClick();
        ASSERT_FALSE(msgbox::shown().isEmpty()) << c.radio;
        const QString text = msgbox::shown().last().text;
        EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.said) + c.path)) << text.toStdString();
        EXPECT_TRUE(
            text.contains(QStringLiteral("объявление типа документа (DOCTYPE) не допускается")))
            << text.toStdString();
        EXPECT_FALSE(form.BitBtnStop->isVisible()) << c.radio;
        EXPECT_TRUE(form.BitBtnOpen->isEnabled()) << c.radio;
    }
    EXPECT_TRUE(workbookCopies().isEmpty());
    msgbox::resetForTest();
    FileDialog::resetForTest();
}

} // namespace
