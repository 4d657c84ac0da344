// The subfield editor and the table input against the test server: opened
// from the record editor's "..." button and F3, the rows and cells filled
// from the record, a tool's value spread by code, binary rows, and the
// occurrences written back with no subfield lost.
#include "common/Codecs.h"
#include "common/IniFile.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "common/TextEscapes.h"
#include "common/TextUtils.h"
#include "controls/BarForm.h"
#include "controls/FileDialog.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/WindowHelpers.h"
#include "entry/ui/RadioCellDelegate.h"
#include "format/FormatBackends.h"
#include "pickers/ui/TBIForm.h"
#include "server/Commands.h"
#include "server/Login.h"
#include "server/ServerFiles.h"
#include "server/WaitForm.h"
#include "tests/main/MainWindowFixture.h"
#include "tests/server/TestServerProcess.h"
#include "tests/support/DoubleClicks.h"
#include "tests/support/DropText.h"
#include "tests/support/KeysToFocus.h"
#include "tests/support/Screenshots.h"
#include "tests/support/ScrolledEditor.h"
#include "tests/support/TextFit.h"
#include "tests/support/TitleRowLook.h"
#include "tests/support/WindowManagerDisplay.h"
#include "worksheet/SubfieldEditing.h"
#include "worksheet/WsLibrary.h"
#include "worksheet/ui/AdvEntryForm.h"
#include "worksheet/ui/PickerCalls.h"
#include "worksheet/ui/WSForm.h"
#include "worksheet/ui/WSSForm.h"
#include "worksheet/ui/WorksheetLibrary.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDate>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

namespace {

// A small one-colour picture.
QImage smallPicture(Qt::GlobalColor colour) {
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// A picture as JPEG bytes, %-encoded as a binary subfield holds it.
std::string encodedJpeg(const QImage &image) {
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return UrlEncodeText(jpeg.toStdString());
}

QString subfieldLine(const QString &code, const QString &name, const QString &mode = "0",
                     const QString &param = "", const QString &def = "",
                     const QString &resultFormat = "") {
    return QStringList{code, name, "", "0", mode, param, "", "help " + name, def, resultFormat}
               .join("\n") +
           "\n";
}

void writeSubfieldFixtures(SampleDataCopy &data) {
    const QString db = QStringLiteral("databases/KVCAT/");
    data.writeFile(db + "TESTSUB.WS", "1\nЭкземпляры\n2\n"
                                      "920\nВид\n0\n0\n0\n\n\n\n\n\n"
                                      "910\nЭкземпляр\n1\n0\n5\nT910.wss\n\n\n\n\n");
    // The same field with a format control that refuses the value "плохо".
    data.writeFile(db + "TESTCHK.WS",
                   "1\nЭкземпляры\n2\n"
                   "920\nВид\n0\n0\n0\n\n\n\n\n\n"
                   "910\nЭкземпляр\n1\n0\n5\nT910.wss\nif v910:'плохо' then '1Нельзя' fi\n\n\n\n");
    data.writeFile(db + "ws.opt", "920\n4\nTEST TESTSUB\n*****\n");
    // A field whose subfield row runs a plug-in that answers a whole record.
    data.writeFile(db + "TESTWHOLE.WS", "1\nЗапись\n3\n"
                                        "920\nВид\n0\n0\n0\n\n\n\n\n\n"
                                        "910\nЭкземпляр\n1\n0\n5\nTWHOLE.wss\n\n\n\n\n"
                                        "200\nЗаглавие\n0\n0\n0\n\n\n\n\n\n");
    data.writeFile(db + "TWHOLE.wss",
                   "1\n" + subfieldLine("a", "Запись", "14",
                                        QStringLiteral(KV_EDITOR_PLUGIN) + ",WholeRecord,*"));
    data.writeFile(db + "T910.wss", "3\n" + subfieldLine("*", "Введение") +
                                        subfieldLine("a", "Статус", "1", "st.mnu") +
                                        subfieldLine("b", "Номер", "0", "", "'N1'"));
    data.writeFile(db + "TBIN.wss", "3\n" + subfieldLine("A", "Тип") +
                                        subfieldLine("B", "Файл", "12", "3,*.jpg") +
                                        subfieldLine("c", "Вид", "17", "'@Только из каталога'"));
    // Rows of local files: a text file's content and file names.
    data.writeFile(db + "TFILE.wss", "2\n" + subfieldLine("a", "Текст", "12", "2,*.txt") +
                                         subfieldLine("b", "Имя", "12", "0,*.txt"));
    data.writeFile(db + "BADCOUNT.wss", "два\n" + subfieldLine("a", "Статус"));
    // The worksheets of the occurrence cases: rows A; A and "*"; A twice; A and B.
    data.writeFile(db + "CA.wss", "1\n" + subfieldLine("A", "Первый"));
    data.writeFile(db + "CAS.wss",
                   "2\n" + subfieldLine("A", "Первый") + subfieldLine("*", "Текст"));
    data.writeFile(db + "CAA.wss",
                   "2\n" + subfieldLine("A", "Первый") + subfieldLine("A", "Второй"));
    data.writeFile(db + "CAB.wss",
                   "2\n" + subfieldLine("A", "Первый") + subfieldLine("B", "Другой"));
    // Rows a, a, b (a repeated code before another); the same with a Cyrillic
    // code; rows a, b, c.
    data.writeFile(db + "CAAB.wss", "3\n" + subfieldLine("a", "Первый") +
                                        subfieldLine("a", "Второй") + subfieldLine("b", "Другой"));
    data.writeFile(db + "CYR.wss", "3\n" + subfieldLine("д", "Первый") +
                                       subfieldLine("д", "Второй") + subfieldLine("b", "Другой"));
    data.writeFile(db + "CABC.wss", "3\n" + subfieldLine("a", "Первый") +
                                        subfieldLine("b", "Другой") + subfieldLine("c", "Третий"));
    data.writeFile(db + "st.mnu", "В\nВ фонде\nС\nСписан\nУ\nУтерян\n*****\n");
    // A navigator column whose start address a format gives.
    data.writeFile(db + "TNAV.wss", "2\n" + subfieldLine("a", "Текст") +
                                        subfieldLine("b", "Адрес", "13", "@navurl"));
    data.writeFile(db + "navurl.pft", "'KVORN:page'");
    // Navigator rows whose Cyrillic addresses the worksheet and a format give.
    data.writeFile(db + "TNAVCYR.wss", "2\n" + subfieldLine("a", "Поиск", "13", "KVORN:поиск") +
                                           subfieldLine("b", "Страница", "13", "@navcyr"));
    data.writeFile(db + "navcyr.pft", "'KVORN:страница'");
    // Rows whose formats name a tool and its parameter.
    data.writeFile(db + "TM17.wss", "3\n" +
                                        subfieldLine("a", "Меню", "17", "'1,real.mnu'", "", "R; ") +
                                        subfieldLine("b", "Автор", "17", "'10,ATHRA'") +
                                        subfieldLine("c", "Адрес", "17", "'13,KVORN:real'"));
    // Formats that answer a mode number alone (the thesaurus, the memo) and
    // one whose parameter is the record editor's value edit (field 1001).
    data.writeFile(db + "TM17N.wss", "3\n" + subfieldLine("a", "Термин", "17", "'11'") +
                                         subfieldLine("b", "Текст", "17", "'4'") +
                                         subfieldLine("c", "Автор", "17", "'10,'v1001^a"));
    data.writeFile(db + "TEST17.WS", "1\nЭкземпляры\n2\n"
                                     "920\nВид\n0\n0\n0\n\n\n\n\n\n"
                                     "910\nЭкземпляр\n1\n0\n5\nTM17N.wss\n\n\n\n\n");
    data.writeFile(db + "TRADIO.wss", "2\n" + subfieldLine("A", "Статус", "7", "status.mnu") +
                                          subfieldLine("B", "Номер"));
    data.writeFile(db + "status.mnu",
                   "U\nГрупповой учёт\nC\nЭкземпляры филиала\n6\nСписан\n*****\n");
    // The record editor's mask and radio lines beside a field of 910.wss (the
    // sample worksheet of copies: status radio, number, a "9999" quantity mask).
    data.writeFile(db + "TMASK.WS", "1\nПоля\n4\n"
                                    "920\nВид\n0\n0\n0\n\n\n\n\n\n"
                                    "215\nОбъём\n0\n0\n9\n9999\n\n\n\n\n"
                                    "901\nСтатус\n0\n0\n7\nstatus910.mnu\n\n\n\n\n"
                                    "910\nЭкземпляр\n1\n0\n5\n910.wss\n\n\n\n\n");
    // Two pages, the first with a radio line.
    data.writeFile(db + "TRPAGES.WS", "2\nПервая\nВторая\n2\n1\n"
                                      "920\nВид\n0\n0\n0\n\n\n\n\n\n"
                                      "901\nСтатус\n0\n0\n7\nstatus910.mnu\n\n\n\n\n"
                                      "200\nЗаглавие\n0\n0\n0\n\n\n\n\n\n");
    // A text row and a mask row the worksheet protects.
    data.writeFile(db + "TPMASK.wss", "2\n" + subfieldLine("A", "Статус") +
                                          subfieldLine("1", "Количество", "!9", "9999"));
    // A protected text row and mask row, then an open text row and mask row.
    data.writeFile(db + "TPDROP.wss", "4\n" + subfieldLine("A", "Защищено", "!0") +
                                          subfieldLine("1", "Количество", "!9", "9999") +
                                          subfieldLine("B", "Открыто") +
                                          subfieldLine("2", "Число", "9", "9999"));
    // Six text rows, more than a small window shows.
    data.writeFile(db + "TROWS.wss", "6\n" + subfieldLine("a", "Первый") +
                                         subfieldLine("b", "Второй") + subfieldLine("c", "Третий") +
                                         subfieldLine("d", "Четвёртый") +
                                         subfieldLine("e", "Пятый") + subfieldLine("f", "Шестой"));
    // A radio row s before a text row a: the radio row is current at opening.
    data.writeFile(db + "CSA.wss", "2\n" + subfieldLine("s", "Статус", "7", "status.mnu") +
                                       subfieldLine("a", "Номер"));
    // A text row a before a radio row s: the radio is the table's last column.
    data.writeFile(db + "CAS7.wss", "2\n" + subfieldLine("a", "Номер") +
                                        subfieldLine("s", "Статус", "7", "status.mnu"));
    // Rows with a menu, free text, plug-in functions and a protected row.
    const QString plugin = QStringLiteral(KV_EDITOR_PLUGIN);
    data.writeFile(db + "TKEYS.wss",
                   "8\n" + subfieldLine("a", "Статус", "1", "st.mnu") + subfieldLine("b", "Номер") +
                       subfieldLine("c", "Отклик", "14", plugin + ",Echo,*") +
                       subfieldLine("d", "Поля", "14", plugin + ",OneField,*") +
                       subfieldLine("e", "Строки", "14", plugin + ",TwoLines,*") +
                       subfieldLine("f", "Защищено", "!7", "st.mnu") +
                       subfieldLine("g", "Файл", "16", "0,10,,*.wss") +
                       subfieldLine("h", "По формату", "17", "'14," + plugin + ",Echo,*'"));
}

// The message file's texts for the windows made while it lives (the
// screenshots show the captions a user sees).
struct MessagesScope {
    QTemporaryDir folder;
    MessagesScope() {
        writeMessageFile(folder.path());
        MessageTable().LoadFromFile((folder.path() + "/KVORNMSG.TXT").toStdString());
        DestroyAdvEntryForm();
    }
    ~MessagesScope() {
        DestroyAdvEntryForm();
        resetMessageTableForTest();
    }
};

// The picker's answer for the value-choice window in these tests.
std::string g_choice;

class SubfieldEditorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        writeSubfieldFixtures(data_);
        server_ = std::make_unique<TestServerProcess>(data_.path());
        ASSERT_TRUE(server_->running()) << server_->problem().toStdString();
        msgbox::resetForTest();
        ClearServerFileCache();
        TWaitForm::setProgramTerminator([] {});
        waitForm_ = std::make_unique<TWaitForm>();
        WaitForm = waitForm_.get();
        TStringList answer;
        UseServerForFormats();
        ASSERT_EQ(
            ConnectToServer("127.0.0.1", server_->portText(), "K", "LIBRARIAN", "lib", answer), 1);
        resetWsStateForTest();
        library_ = std::make_unique<TWorksheetLibraryImpl>();
        ASSERT_EQ(library_->WsInit(ini_), 0);
        ClearPickersForTest();
        RegisterSubfieldPickers();
        RegisterPicker(TPickerKind::ValueChoice, [](TPickerCall &call, QWidget *) {
            call.CurrentValue = g_choice;
            return 1;
        });
        // The server file list answers one file name.
        RegisterPicker(TPickerKind::FileList, [](TPickerCall &call, QWidget *) {
            call.SelectedValues = {"plan.wss"};
            return 1;
        });
        WsState().CurrentDatabase = "KVCAT";
    }
    void TearDown() override {
        ClearPickersForTest();
        {
            // The editors are made on first use, without a parent outside the record editor.
            const std::unique_ptr<TWSSForm> subfieldEditor(WSSForm);
            const std::unique_ptr<TTBIForm> tableInput(TBIForm);
        }
        resetWsStateForTest();
        library_.reset();
        WaitForm = nullptr;
        waitForm_.reset();
        ClearServerFileCache();
        msgbox::resetForTest();
    }

    // Runs the steps once the window is shown and its requests are done; a
    // window still open after them (or after ten seconds) is closed.
    void whenShown(std::function<QWidget *()> window, std::function<void()> steps) {
        auto *timer = new QTimer(&drivers_);
        timer->setInterval(10);
        auto ticks = std::make_shared<int>(0);
        QObject::connect(timer, &QTimer::timeout, [=] {
            QWidget *w = window();
            const bool ready = w && w->isVisible() && !IsRequestInProgressMy();
            if (!ready && ++*ticks < 1000)
                return;
            timer->stop();
            timer->deleteLater();
            if (ready) {
                QApplication::processEvents();
                steps();
            }
            if (auto *dialog = qobject_cast<QDialog *>(window()); dialog && dialog->isVisible())
                dialog->reject();
        });
        timer->start();
    }

    static TStringList recordOf(std::initializer_list<std::pair<int, const char *>> fields) {
        TStringList record;
        InitNewRecord(record);
        for (const auto &[tag, text] : fields)
            AddField(record, tag, -1, text);
        return record;
    }
    static std::vector<std::string> occurrences(const TStringList &record, int tag) {
        std::vector<std::string> out;
        for (int k = 1; FindFieldOccurrence(record, tag, k) > 0; ++k)
            out.push_back(GetFieldValue(record, FindFieldOccurrence(record, tag, k), ""));
        return out;
    }
    // A key as the user types it into the focused editor of the window.
    static void press(QWidget *target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                      const QString &text = QString()) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(target, &event);
    }
    static int openTableInput(const char *worksheet) {
        TPickerCall call;
        call.InputParam = worksheet;
        call.FieldTag = 910;
        return OpenPicker(TPickerKind::TableInput, call, nullptr);
    }
    static int openSubfieldEditor(const char *worksheet, int occurrence = 1, int pendingKey = 0) {
        TPickerCall call;
        call.PendingKey = pendingKey;
        call.SubWorksheet = worksheet;
        call.FieldTag = 910;
        call.Occurrence = occurrence;
        call.Database = "KVCAT";
        return OpenPicker(TPickerKind::SubfieldEditor, call, nullptr);
    }

    SampleDataCopy data_;
    std::unique_ptr<TestServerProcess> server_;
    std::unique_ptr<TWaitForm> waitForm_;
    std::unique_ptr<TWorksheetLibraryImpl> library_;
    TIniFile ini_;
    QObject drivers_; // the timers that drive the windows; none outlives its test
};

TEST_F(SubfieldEditorsTest, RecordEditorOpensBothEditorsAndTheyKeepEverySubfield) {
    TStringList record = recordOf({{920, "TEST"}, {910, "Вв^aСтарый^zQ^bB1"}});
    std::vector<QString> rows, afterTool;
    std::vector<std::string> afterSubfields, afterTable;
    QString tableCaption;
    bool buttonShown = false, displayDueAfterSubfields = false, displayDueAfterTable = false;
    g_choice = "^aНовый^bB2";
    whenShown([] { return WSForm; },
              [&, this] {
                  TMyAdvStringGrid *grid = WSForm->CurrentGrid();
                  for (int r = 1; r < grid->RowCount(); ++r)
                      if (grid->Cells(0, r).toInt() == 910 || grid->Cells(1, r) == "Экземпляр")
                          WSForm->GoToRow(r);
                  buttonShown = WSForm->WSVarBitBtn1->isVisible();
                  whenShown([] { return WSSForm; },
                            [&] {
                                for (int r = 1; r <= 3; ++r)
                                    rows.push_back(WSSForm->RowValue(r));
                                WSSForm->WSSStringGrid->setCurrentCell(2, 1);
                                WSSForm->WSSVarBitBtnClick();
                                for (int r = 1; r <= 3; ++r)
                                    afterTool.push_back(WSSForm->RowValue(r));
                                WSSForm->OKBitBtn->click();
                            });
                  // Each editor's OK changes the record: the display is refreshed.
                  WSForm->DisplayTimer->stop();
                  WSForm->WSVarBitBtn1->click();
                  afterSubfields = occurrences(WsState().Record, 910);
                  displayDueAfterSubfields = WSForm->DisplayTimer->isActive();

                  // F3 on the field: the table input adds a second occurrence.
                  whenShown([] { return TBIForm; },
                            [&] {
                                TBIForm->TBIVarEdit->setFocus();
                                QTest::keyClick(TBIForm->TBIVarEdit,
                                                Qt::Key_Down); // the last row: a new row
                                TBIForm->EnterCell(3, 2);
                                TBIForm->TBIVarEdit->setText(QStringLiteral("B3"));
                                tableCaption = TBIForm->windowTitle();
                                TBIForm->OKBitBtn->click();
                            });
                  WSForm->DisplayTimer->stop();
                  QTest::keyClick(WSForm->WSVarEdit, Qt::Key_F3);
                  afterTable = occurrences(WsState().Record, 910);
                  displayDueAfterTable = WSForm->DisplayTimer->isActive();
                  WSForm->done(kWsExit);
              });
    library_->WsEditRecords("kvcat", "TESTSUB", "", record, QString());

    EXPECT_TRUE(buttonShown);
    EXPECT_EQ(rows, (std::vector<QString>{"Вв", "Старый", "B1"}));
    EXPECT_EQ(afterTool, (std::vector<QString>{"Вв", "Новый", "B2"}));
    // The changed values in their places, ^z kept between them.
    EXPECT_EQ(afterSubfields, std::vector<std::string>{"Вв^aНовый^zQ^bB2"});
    // The new row has the defaults of its columns (b "N1") and the typed text.
    EXPECT_EQ(afterTable, (std::vector<std::string>{"Вв^aНовый^zQ^bB2", "^bB3"}));
    EXPECT_TRUE(displayDueAfterSubfields);
    EXPECT_TRUE(displayDueAfterTable);
    // Opened by F3, the table has the multiple input's caption: two blanks
    // after the colon.
    EXPECT_TRUE(tableCaption.startsWith(MessageTable().Message(299) + QStringLiteral(":  \"")))
        << tableCaption.toStdString();
}

// A plug-in of a subfield row that answers a whole record replaces the
// record being edited: the record editor's pages show the new record.
TEST_F(SubfieldEditorsTest, AWholeRecordFromAPlugInShowsOnTheRecordEditorsPages) {
    TStringList record = recordOf({{920, "TEST"}, {910, "^aX"}});
    std::map<QString, QString> shown;
    std::string title;
    whenShown([] { return WSForm; },
              [&] {
                  TMyAdvStringGrid *grid = WSForm->CurrentGrid();
                  for (int r = 1; r < grid->RowCount(); ++r)
                      if (grid->Cells(1, r) == QStringLiteral("Экземпляр"))
                          WSForm->GoToRow(r);
                  whenShown([] { return WSSForm; },
                            [] {
                                WSSForm->WSSStringGrid->setCurrentCell(1, 1);
                                WSSForm->WSSVarBitBtnClick();
                            });
                  WSForm->WSVarBitBtn1->click();
                  for (int r = 1; r < grid->RowCount(); ++r)
                      shown[grid->Cells(1, r)] = grid->Cells(3, r);
                  const int n = FindFieldOccurrence(WsState().Record, 200, 1);
                  title = n > 0 ? WsState().Record[n + 3] : std::string();
                  WSForm->done(kWsExit);
              });
    library_->WsEditRecords("kvcat", "TESTWHOLE", "", record, QString());
    EXPECT_EQ(title, "Новое заглавие");
    EXPECT_EQ(shown[QStringLiteral("Заглавие")], QStringLiteral("Новое заглавие"));
    EXPECT_EQ(shown[QStringLiteral("Вид")], QString());
    EXPECT_EQ(shown[QStringLiteral("Экземпляр")], QString());
}

TEST_F(SubfieldEditorsTest, NewOccurrenceGetsDefaultsAndEscRestoresTheStoredValue) {
    WsState().Record = recordOf({{910, "^bСохранено"}});
    QString defaultRow, restored, typed;
    whenShown([] { return WSSForm; },
              [&] {
                  defaultRow = WSSForm->RowValue(3);
                  typed = WSSForm->RowValue(1);
                  WSSForm->reject();
              });
    // The character typed into the record editor's empty cell lands in the first row.
    EXPECT_EQ(openSubfieldEditor("T910.wss", 2, u'Ж'), 2);
    EXPECT_EQ(defaultRow, "N1");
    EXPECT_EQ(typed, QStringLiteral("Ж"));

    // Esc on a changed row restores it; Esc again closes the editor as Cancel.
    bool openAfterEsc = false, closedBySecondEsc = false;
    whenShown([] { return WSSForm; },
              [&] {
                  WSSForm->WSSStringGrid->setCurrentCell(3, 1);
                  WSSForm->WSSVarEdit->setText("другое");
                  QTest::keyClick(WSSForm->WSSVarEdit, Qt::Key_Escape);
                  restored = WSSForm->RowValue(3);
                  openAfterEsc = WSSForm->isVisible();
                  QTest::keyClick(WSSForm->WSSVarEdit, Qt::Key_Escape);
                  closedBySecondEsc = !WSSForm->isVisible();
              });
    EXPECT_EQ(openSubfieldEditor("T910.wss"), 2);
    EXPECT_EQ(restored, "Сохранено");
    EXPECT_TRUE(openAfterEsc);
    EXPECT_TRUE(closedBySecondEsc);
    EXPECT_EQ(occurrences(WsState().Record, 910), std::vector<std::string>{"^bСохранено"});
}

TEST_F(SubfieldEditorsTest, BinaryRowsShowPicturesAndKeepTheirBytes) {
    const QImage image = smallPicture(Qt::red);
    const std::string encoded = encodedJpeg(image);
    const std::string corrupt = "^AJPG^B" + UrlEncodeText("not a picture");

    // A picture: shown in the cell; Delete clears it and OK leaves the subfield out.
    WsState().Record = recordOf({{910, ("^Ajpg^B" + encoded).c_str()}});
    bool picture = false;
    whenShown([] { return WSSForm; },
              [&] {
                  picture =
                      !WSSForm->WSSStringGrid->CellItem(1, 2)->data(Qt::DecorationRole).isNull();
                  WSSForm->WSSStringGrid->setCurrentCell(2, 1);
                  QTest::keyClick(WSSForm, Qt::Key_Delete);
                  WSSForm->OKBitBtn->click();
              });
    EXPECT_EQ(openSubfieldEditor("TBIN.wss"), 1);
    EXPECT_TRUE(picture);
    EXPECT_EQ(occurrences(WsState().Record, 910), std::vector<std::string>{"^Ajpg"});

    // A corrupt picture: the generic file image, the bytes kept.
    WsState().Record = recordOf({{910, corrupt.c_str()}});
    bool fileImage = false;
    whenShown([] { return WSSForm; },
              [&] {
                  WSSForm->WSSStringGrid->setCurrentCell(2, 1);
                  fileImage =
                      WSSForm->WSSVarImage->isVisible() && !WSSForm->WSSVarImage->pixmap().isNull();
                  WSSForm->OKBitBtn->click();
              });
    EXPECT_EQ(openSubfieldEditor("TBIN.wss"), 1);
    EXPECT_TRUE(fileImage);
    EXPECT_EQ(occurrences(WsState().Record, 910), std::vector<std::string>{corrupt});

    // A file chosen with the row's tool replaces the bytes; mode 17's message stops its tool.
    const QString file = data_.path() + "/picture.jpg";
    image.save(file, "JPG");
    FileDialog::setNextFileNames({file});
    WsState().Record = recordOf({{910, corrupt.c_str()}});
    whenShown([] { return WSSForm; },
              [&] {
                  WSSForm->WSSStringGrid->setCurrentCell(2, 1);
                  WSSForm->WSSVarBitBtnClick();
                  picture =
                      !WSSForm->WSSStringGrid->CellItem(1, 2)->data(Qt::DecorationRole).isNull();
                  WSSForm->WSSStringGrid->setCurrentCell(3, 1);
                  WSSForm->WSSVarBitBtnClick();
                  WSSForm->OKBitBtn->click();
              });
    EXPECT_EQ(openSubfieldEditor("TBIN.wss"), 1);
    EXPECT_TRUE(picture);
    const std::vector<std::string> stored = occurrences(WsState().Record, 910);
    ASSERT_EQ(stored.size(), 1u);
    QFile chosen(file);
    ASSERT_TRUE(chosen.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored[0], "^Ajpg^B" + UrlEncodeText(chosen.readAll().toStdString()));
    ASSERT_FALSE(msgbox::shown().isEmpty());
    EXPECT_EQ(msgbox::shown().last().text, QStringLiteral("Только из каталога"));
}

// Only the left button's double click acts in the editors' own controls: on
// the subfield editor's picture it makes the row taller, in the table
// input's text editor it takes the value of the row above.
TEST_F(SubfieldEditorsTest, OnlyTheLeftDoubleClickActsOnThePictureAndTheTableEditor) {
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    const std::string picture = "^Ajpg^B" + UrlEncodeText(jpeg.toStdString());
    struct Case {
        const char *window;
        TStringList record;
        std::function<QWidget *()> shown;
        std::function<QWidget *()> target; // made ready for the double click
        std::function<QString()> state;
        std::function<int()> open;
    };
    const Case cases[] = {
        {"subfield editor", recordOf({{910, picture.c_str()}}), [] { return WSSForm; },
         [] {
             WSSForm->WSSStringGrid->setCurrentCell(2, 1);
             return WSSForm->WSSVarImage;
         },
         [] { return QString::number(WSSForm->WSSStringGrid->rowHeight(2)); },
         [] { return openSubfieldEditor("TBIN.wss"); }},
        {"table input", recordOf({{910, "^aВ^bB1"}, {910, "^aУ"}}), [] { return TBIForm; },
         [] {
             TBIForm->EnterCell(3, 2);
             return TBIForm->TBIVarEdit;
         },
         [] { return TBIForm->TBIVarEdit->text(); }, [] { return openTableInput("T910.wss"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.window);
        WsState().Record = c.record;
        QStringList states;
        whenShown(c.shown, [&] {
            QWidget *target = c.target();
            ASSERT_TRUE(target->isVisible());
            states << c.state();
            for (const Qt::MouseButton button : kNotLeftButtons) {
                DoubleClickAt(target, target->rect().center(), button);
                states << c.state();
            }
            DoubleClickAt(target, target->rect().center(), Qt::LeftButton);
            states << c.state();
        });
        c.open();
        ASSERT_EQ(states.size(), 4);
        EXPECT_EQ(states[1], states[0]) << "right";
        EXPECT_EQ(states[2], states[0]) << "middle";
        EXPECT_NE(states[3], states[0]) << "left";
    }
}

// A picture row serves only the keys that move between the rows, Delete and
// Esc: keys that would write text (pasting, today's date, a scanned code)
// change nothing that the row shows or stores.
TEST_F(SubfieldEditorsTest, KeysThatWriteTextLeaveAPictureRowAlone) {
    const std::string stored = "^Abmp^B" + UrlEncodeText("not a picture");
    WsState().Record = recordOf({{910, stored.c_str()}});
    QApplication::clipboard()->setText(QStringLiteral("вставка"));
    bool scannerOpened = false;
    std::vector<QString> cells;
    int rowAfterKeys = 0, rowAfterDown = 0;
    whenShown([] { return WSSForm; },
              [&] {
                  TWSSForm &form = *WSSForm;
                  form.WSSStringGrid->setCurrentCell(2, 1);
                  QApplication::processEvents();
                  whenShown([] { return BarForm; },
                            [&] {
                                scannerOpened = true;
                                BarForm->BarEdit->setText("4600000000001");
                                BarForm->accept();
                            });
                  const std::pair<int, Qt::KeyboardModifiers> keys[] = {
                      {Qt::Key_Insert, Qt::ShiftModifier},
                      {Qt::Key_V, Qt::ControlModifier},
                      {Qt::Key_L, Qt::AltModifier},
                      {Qt::Key_F12, Qt::NoModifier},
                  };
                  for (const auto &[key, modifiers] : keys) {
                      QTest::keyClick(form.WSSStringGrid, static_cast<Qt::Key>(key), modifiers);
                      QApplication::processEvents();
                      cells.push_back(form.RowValue(2));
                  }
                  rowAfterKeys = form.CurrentRow();
                  QTest::keyClick(form.WSSStringGrid, Qt::Key_Down);
                  rowAfterDown = form.CurrentRow();
                  form.OKBitBtn->click();
              });
    EXPECT_EQ(openSubfieldEditor("TBIN.wss"), 1);
    EXPECT_EQ(cells, std::vector<QString>(4));
    EXPECT_FALSE(scannerOpened);
    EXPECT_EQ(rowAfterKeys, 2);
    EXPECT_EQ(rowAfterDown, 3);
    EXPECT_EQ(occurrences(WsState().Record, 910), std::vector<std::string>{stored});
    delete BarForm;
}

// Alt+L types today's date into a text row of the subfield editor and a text
// cell of the table input, also as the Russian layout reports the L key
// ("Д"), whose letter reaches no value.
TEST_F(SubfieldEditorsTest, AltLTypesTodaysDateUnderEitherLayout) {
    for (const bool table : {false, true}) {
        WsState().Record = recordOf({{910, "^aX"}});
        std::vector<QString> typed;
        QString today;
        whenShown(
            [table]() -> QDialog * {
                return table ? static_cast<QDialog *>(TBIForm) : static_cast<QDialog *>(WSSForm);
            },
            [&] {
                if (table)
                    TBIForm->EnterCell(1, 1);
                QLineEdit *edit = table ? TBIForm->TBIVarEdit : WSSForm->WSSVarEdit;
                const std::pair<int, QString> keys[] = {{Qt::Key_L, QStringLiteral("l")},
                                                        {0x0414, QStringLiteral("д")}};
                for (const auto &[key, text] : keys) {
                    edit->clear();
                    press(edit, key, Qt::AltModifier, text);
                    typed.push_back(edit->text());
                }
                today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
                if (table)
                    TBIForm->reject();
                else
                    WSSForm->reject();
            });
        if (table)
            openTableInput("TROWS.wss");
        else
            openSubfieldEditor("TROWS.wss");
        EXPECT_EQ(typed, (std::vector<QString>{today, today}))
            << (table ? "table input" : "subfield editor");
    }
}

// Esc on a picture row fills the rows again from the record and keeps the
// editor open; once nothing differs from the record, Esc closes it as Cancel.
TEST_F(SubfieldEditorsTest, EscOnAChangedPictureRowFillsTheRowsAgain) {
    const std::string stored = "^Ajpg^B" + encodedJpeg(smallPicture(Qt::blue));
    WsState().Record = recordOf({{910, stored.c_str()}});
    bool openAfterEsc = false, pictureBack = false, shownBack = false, closedBySecondEsc = false;
    QString typeAfterEsc;
    int rowAfterEsc = 0;
    whenShown([] { return WSSForm; },
              [&] {
                  TWSSForm &form = *WSSForm;
                  form.WSSStringGrid->setCurrentCell(1, 1);
                  form.WSSVarEdit->setText(QStringLiteral("png"));
                  form.WSSStringGrid->setCurrentCell(2, 1);
                  QApplication::processEvents();
                  QTest::keyClick(form.WSSStringGrid, Qt::Key_Delete);
                  QTest::keyClick(form.WSSStringGrid, Qt::Key_Escape);
                  QApplication::processEvents();
                  openAfterEsc = form.isVisible();
                  typeAfterEsc = form.RowValue(1);
                  rowAfterEsc = form.CurrentRow();
                  pictureBack =
                      !form.WSSStringGrid->CellItem(1, 2)->data(Qt::DecorationRole).isNull();
                  shownBack = form.WSSVarImage->isVisible() && !form.WSSVarImage->pixmap().isNull();
                  QTest::keyClick(form.WSSStringGrid, Qt::Key_Escape);
                  closedBySecondEsc = !form.isVisible();
              });
    EXPECT_EQ(openSubfieldEditor("TBIN.wss"), 2);
    EXPECT_TRUE(openAfterEsc);
    EXPECT_EQ(typeAfterEsc, QStringLiteral("jpg"));
    EXPECT_EQ(rowAfterEsc, 2);
    EXPECT_TRUE(pictureBack);
    EXPECT_TRUE(shownBack);
    EXPECT_TRUE(closedBySecondEsc);
    EXPECT_EQ(occurrences(WsState().Record, 910), std::vector<std::string>{stored});
}

// The file rows of both editors take one file from the tool button, and a text
// file's tabs and line breaks become blanks (an LF file without a final break
// keeps its last characters); F3 of the table input takes several files, one
// value a line.
TEST_F(SubfieldEditorsTest, FileRowsTakeOneFileAndItsTextOnOneLine) {
    const QString text = data_.path() + "/notes.txt";
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("a\tb\nc");
    file.close();
    const QString other = data_.path() + "/other.txt";
    QFile(other).open(QIODevice::WriteOnly);
    WsState().Record = recordOf({{910, "^aстарое"}});

    QString subfieldValue, subfieldName, tableValue;
    whenShown([] { return WSSForm; },
              [&] {
                  WSSForm->WSSStringGrid->setCurrentCell(1, 1);
                  WSSForm->WSSVarBitBtnClick();
                  subfieldValue = WSSForm->RowValue(1);
                  FileDialog::setNextFileNames({text, other});
                  WSSForm->WSSStringGrid->setCurrentCell(2, 1);
                  WSSForm->WSSVarBitBtnClick();
                  subfieldName = WSSForm->RowValue(2);
              });
    FileDialog::resetForTest();
    FileDialog::setNextFileNames({text, other});
    openSubfieldEditor("TFILE.wss");
    EXPECT_EQ(subfieldValue, QStringLiteral("a b  c"));
    EXPECT_EQ(subfieldName, QStringLiteral("notes.txt"));
    ASSERT_EQ(FileDialog::shown().size(), 2);
    EXPECT_EQ(FileDialog::shown()[0].kind, FileDialog::OpenFile);
    EXPECT_EQ(FileDialog::shown()[1].kind, FileDialog::OpenFile);

    std::vector<QString> rows, names;
    whenShown([] { return TBIForm; },
              [&] {
                  TTBIForm &form = *TBIForm;
                  form.EnterCell(1, 1);
                  form.TBIVarBitBtnClick();
                  tableValue = form.Table().Cell(1, 1);
                  FileDialog::setNextFileNames({text});
                  form.MultiRowInput();
                  for (int r = 2; r <= form.Table().RowCount(); ++r)
                      rows.push_back(form.Table().Cell(1, r));
                  form.EnterCell(2, 1);
                  FileDialog::setNextFileNames({text, other});
                  form.MultiRowInput();
                  for (int r = 4; r <= form.Table().RowCount(); ++r)
                      names.push_back(form.Table().Cell(2, r));
              });
    FileDialog::resetForTest();
    FileDialog::setNextFileNames({text, other});
    openTableInput("TFILE.wss");
    const QList<FileDialog::Request> shown = FileDialog::shown();
    FileDialog::resetForTest();
    EXPECT_EQ(tableValue, QStringLiteral("a b  c"));
    EXPECT_EQ(rows, (std::vector<QString>{"a b", "c"}));
    EXPECT_EQ(names, (std::vector<QString>{"notes.txt", "other.txt"}));
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[0].kind, FileDialog::OpenFile);
    EXPECT_EQ(shown[1].kind, FileDialog::OpenFiles);
    EXPECT_EQ(shown[2].kind, FileDialog::OpenFiles);
}

TEST_F(SubfieldEditorsTest, TableInputSortsUndoesDeletesAndWritesBack) {
    WsState().Record = recordOf({{10, "x"}, {910, "^aв^zQ"}, {910, "^aа"}, {910, "^aб"}});
    std::vector<QString> sorted;
    bool undoEnabled = false;
    whenShown([] { return TBIForm; },
              [&] {
                  TBIForm->SortByColumn(2);
                  TBIForm->SortByColumn(2);
                  for (int r = 1; r <= 3; ++r)
                      sorted.push_back(TBIForm->TBIStringGrid->Cells(2, r));
                  TBIForm->UndoSpeedButtonClick(); // back to ascending
                  undoEnabled = TBIForm->UndoSpeedButton->isEnabled();
                  TBIForm->EnterCell(2, 1);
                  TBIForm->DelRowBitRtn->click(); // "а"
                  TBIForm->OKBitBtn->click();
              });
    TPickerCall call;
    call.InputParam = "T910.wss";
    call.FieldTag = 910;
    EXPECT_EQ(OpenPicker(TPickerKind::TableInput, call, nullptr), 1);
    EXPECT_EQ(sorted, (std::vector<QString>{"в", "б", "а"}));
    EXPECT_TRUE(undoEnabled);
    EXPECT_EQ(occurrences(WsState().Record, 910), (std::vector<std::string>{"^aб", "^aв^zQ"}));
    EXPECT_EQ(GetFieldTag(WsState().Record, 3), 10);
}

// Both forms of the library over one occurrence (the first of field 910),
// each case through the subfield editor and through row 1 of the table input,
// whose second row is deleted so that the table is written back.
TEST_F(SubfieldEditorsTest, BothFormsBuildTheOccurrenceAgainstWhatItHeld) {
    struct Case {
        const char *what;
        const char *worksheet;
        std::string original;
        std::vector<std::pair<int, QString>> edits; // row (column) and its new value
        std::vector<std::string> expected;          // the occurrences of 910 after OK
    };
    const std::vector<Case> cases = {
        {"a hidden subfield stays", "CA.wss", "txt^A1^Zkeep", {{1, "2"}}, {"txt^A2^Zkeep"}},
        {"unchanged rows give the occurrence back",
         "CAS.wss",
         "txt^A1^Zkeep",
         {},
         {"txt^A1^Zkeep"}},
        {"the introduction comes first", "CAS.wss", "^A1", {{2, "x"}}, {"x^A1"}},
        {"rows of one code keep their subfields", "CAA.wss", "^AX^AY", {{2, "Z"}}, {"^AX^AZ"}},
        {"an occurrence no row shows stays", "CAB.wss", "^QHIDDEN", {}, {"^QHIDDEN"}},
        {"emptying the shown row keeps what no row shows",
         "CA.wss",
         "^aX^zHIDDEN",
         {{1, ""}},
         {"^zHIDDEN"}},
        // A changed value stays in its place, not in the rows' order; repeated
        // codes keep their pairing.
        {"a change between repeated codes", "CAAB.wss", "^aX^bY^aZ", {{3, "Y2"}}, {"^aX^bY2^aZ"}},
        {"a change beside 0x1E and 0x1F",
         "CAAB.wss",
         "^aX\x1E^bY^aZ\x1F",
         {{3, "Y2"}},
         {"^aX\x1E^bY2^aZ\x1F"}},
        {"a change beside a value over 32,767 characters",
         "CAAB.wss",
         "^a" + std::string(40000, 'x') + "^bY^aZ",
         {{3, "Y2"}},
         {"^a" + std::string(40000, 'x') + "^bY2^aZ"}},
        {"a change under a Cyrillic code", "CYR.wss", "^дX^bY^дZ", {{3, "Y2"}}, {"^дX^bY2^дZ"}},
        {"empty subfields and a bare mark stay in their places",
         "CABC.wss",
         "^a^^bY^c",
         {{2, "Y2"}},
         {"^a^^bY2^c"}},
        // The radio row, current at opening, shows no button checked for a
        // code its menu lacks or a code the stored occurrence lacks, and
        // writes nothing until a button is chosen.
        {"a radio code not in the menu stays", "CSA.wss", "^sQ^aX", {}, {"^sQ^aX"}},
        {"a missing radio code stays missing", "CSA.wss", "^aX", {}, {"^aX"}},
    };
    for (const Case &c : cases) {
        WsState().Record = recordOf({{910, c.original.c_str()}, {10, "x"}});
        whenShown([] { return WSSForm; },
                  [&] {
                      for (const auto &[row, value] : c.edits) {
                          WSSForm->WSSStringGrid->setCurrentCell(row, 1);
                          WSSForm->WSSVarEdit->setText(value);
                      }
                      WSSForm->OKBitBtn->click();
                  });
        EXPECT_EQ(openSubfieldEditor(c.worksheet), 1) << c.what;
        EXPECT_EQ(occurrences(WsState().Record, 910), c.expected) << "subfield editor: " << c.what;

        WsState().Record = recordOf({{910, c.original.c_str()}, {910, "^Ascratch"}});
        whenShown([] { return TBIForm; },
                  [&] {
                      for (const auto &[column, value] : c.edits) {
                          TBIForm->EnterCell(column, 1);
                          TBIForm->TBIVarEdit->setText(value);
                      }
                      TBIForm->EnterCell(1, 2);
                      TBIForm->DelRowBitRtn->click();
                      TBIForm->OKBitBtn->click();
                  });
        EXPECT_EQ(openTableInput(c.worksheet), 1) << c.what;
        EXPECT_EQ(occurrences(WsState().Record, 910), c.expected) << "table input: " << c.what;
    }
}

// Shown again over the same worksheet, the editor marks the first row's name
// alone as current, whatever row was current when it closed; its title row is
// white on grey.
TEST_F(SubfieldEditorsTest, ShownAgainOnlyTheFirstNameIsMarkedCurrent) {
    WsState().Record = recordOf({{910, "^aA^bB^cC"}});
    const auto markedNames = [] {
        QList<int> rows;
        for (int r = 1; r < WSSForm->WSSStringGrid->RowCount(); ++r)
            if (WSSForm->WSSStringGrid->item(r, 0)->background().color() != QColor(192, 192, 192))
                rows << r;
        return rows;
    };
    QList<int> first, second;
    whenShown([] { return WSSForm; },
              [&] {
                  press(WSSForm->WSSVarEdit, Qt::Key_Down);
                  press(WSSForm->WSSVarEdit, Qt::Key_Down);
                  first = markedNames();
              });
    EXPECT_EQ(openSubfieldEditor("CABC.wss"), 2);
    QImage shown;
    QRect title, band2, band3;
    whenShown([] { return WSSForm; },
              [&] {
                  second = markedNames();
                  shown = WSSForm->WSSStringGrid->viewport()->grab().toImage();
                  title = WSSForm->WSSStringGrid->CellRect(0, 0);
                  band2 = WSSForm->WSSStringGrid->CellRect(1, 2);
                  band3 = WSSForm->WSSStringGrid->CellRect(1, 3);
                  WSSForm->grab().save(ScreenshotPath("subfield-editor-shown-again.png"));
              });
    EXPECT_EQ(openSubfieldEditor("CABC.wss"), 2);
    EXPECT_EQ(first, QList<int>{3});
    EXPECT_EQ(second, QList<int>{1});
    ASSERT_FALSE(shown.isNull());
    ExpectWhiteOnTitleGrey(shown, title);
    // The value cells of the rows below the current one alternate two colours.
    EXPECT_NE(shown.pixelColor(band2.right() - 2, band2.center().y()),
              shown.pixelColor(band3.right() - 2, band3.center().y()));
}

// Cancel in the record editor's subfield editor and table input: without an
// OK the record and its changed flag stay as they were, and after an OK the
// format control refused the record is given back as it was before.
TEST_F(SubfieldEditorsTest, CancelLeavesTheRecordAsItWas) {
    TStringList record = recordOf({{920, "TEST"}, {910, "^aСтарый^bB1"}});
    std::string start;
    struct Seen {
        std::string record;
        bool changed = true;
        int shows = 0;
    } sorted, tableRefused, subfieldsRefused;
    const auto seen = [](Seen &out) {
        out.record = WsState().Record.Text();
        out.changed = WsState().RecordChanged;
    };
    whenShown([] { return WSForm; },
              [&] {
                  start = WsState().Record.Text();
                  const auto toField = [] {
                      TMyAdvStringGrid *grid = WSForm->CurrentGrid();
                      for (int r = 1; r < grid->RowCount(); ++r)
                          if (grid->Cells(1, r) == QStringLiteral("Экземпляр"))
                              WSForm->GoToRow(r);
                  };
                  toField();
                  // Only a title click, then Cancel.
                  whenShown([] { return TBIForm; },
                            [&] {
                                ++sorted.shows;
                                TBIForm->SortByColumn(2);
                                TBIForm->reject();
                            });
                  QTest::keyClick(WSForm->WSVarEdit, Qt::Key_F3);
                  seen(sorted);

                  // A value the check refuses, then Cancel on the table shown again
                  // (a window left open by its steps is closed with Cancel).
                  toField();
                  whenShown([] { return TBIForm; },
                            [&] {
                                ++tableRefused.shows;
                                whenShown([] { return TBIForm; }, [&] { ++tableRefused.shows; });
                                TBIForm->EnterCell(3, 1);
                                TBIForm->TBIVarEdit->setText(QStringLiteral("плохо"));
                                TBIForm->OKBitBtn->click();
                            });
                  QTest::keyClick(WSForm->WSVarEdit, Qt::Key_F3);
                  seen(tableRefused);

                  toField();
                  whenShown([] { return WSSForm; },
                            [&] {
                                ++subfieldsRefused.shows;
                                whenShown([] { return WSSForm; },
                                          [&] { ++subfieldsRefused.shows; });
                                WSSForm->WSSStringGrid->setCurrentCell(3, 1);
                                WSSForm->WSSVarEdit->setText(QStringLiteral("плохо"));
                                WSSForm->OKBitBtn->click();
                            });
                  WSForm->WSVarBitBtn1->click();
                  seen(subfieldsRefused);
                  WSForm->done(kWsExit);
              });
    library_->WsEditRecords("kvcat", "TESTCHK", "", record, QString());

    for (const Seen *s : {&sorted, &tableRefused, &subfieldsRefused}) {
        EXPECT_EQ(s->record, start);
        EXPECT_FALSE(s->changed);
    }
    EXPECT_EQ(sorted.shows, 1);
    EXPECT_EQ(tableRefused.shows, 2) << "the refused table is shown again";
    EXPECT_EQ(subfieldsRefused.shows, 2) << "the refused subfield editor is shown again";
}

// A radio-choice row or column is wide enough for its buttons' whole captions.
TEST_F(SubfieldEditorsTest, RadioChoiceCellsShowTheirWholeCaptions) {
    const MessagesScope messages;
    WsState().Record = recordOf({{910, "^AU^B1001"}, {910, "^AC^B1002"}});
    QString otherRow;
    whenShown([] { return TBIForm; },
              [&] {
                  TBIForm->EnterCell(1, 1);
                  ExpectRadioCaptionsFit(TBIForm->PanelTBIVarMRG, "table input", 3);
                  const auto *cells = dynamic_cast<const TRadioCellDelegate *>(
                      TBIForm->TBIStringGrid->itemDelegate());
                  ASSERT_NE(cells, nullptr);
                  otherRow = cells->ShownText(TBIForm->TBIStringGrid->model()->index(2, 1));
                  TBIForm->grab().save(QStringLiteral(KV_BINARY_DIR "/table-input-radio.png"));
              });
    openTableInput("TRADIO.wss");
    EXPECT_EQ(otherRow, QStringLiteral("Экземпляры филиала")) << "the caption, not the code C";
    whenShown([] { return WSSForm; },
              [&] {
                  ExpectRadioCaptionsFit(WSSForm->PanelWSSVarMRG, "subfield editor", 3);
                  const auto *cells = dynamic_cast<const TRadioCellDelegate *>(
                      WSSForm->WSSStringGrid->itemDelegate());
                  ASSERT_NE(cells, nullptr);
                  const QAbstractItemModel *model = WSSForm->WSSStringGrid->model();
                  EXPECT_EQ(cells->ShownText(model->index(1, 1)), QStringLiteral("Групповой учёт"))
                      << "the caption, not the code U";
                  EXPECT_EQ(cells->ShownText(model->index(2, 1)), QStringLiteral("1001"));
                  WSSForm->grab().save(QStringLiteral(KV_BINARY_DIR "/subfield-editor-radio.png"));
              });
    openSubfieldEditor("TRADIO.wss");
}

// A navigator column of the table input: the tool button and F3 both start
// the navigator at the address the column's format gives, and leave it the
// page it was last on.
TEST_F(SubfieldEditorsTest, TableNavigatorColumnStartsAtTheFormatsAddress) {
    std::vector<std::string> starts;
    int keptLastPage = 0;
    RegisterPicker(TPickerKind::Navigator, [&](TPickerCall &call, QWidget *) {
        starts.push_back(call.StartUrl);
        keptLastPage += call.KeepLastUrl ? 1 : 0;
        call.SelectedValues = {"one", "two"};
        return 1;
    });
    WsState().Record = recordOf({{910, "^aX"}});
    whenShown([] { return TBIForm; },
              [] {
                  TBIForm->EnterCell(2, 1);
                  TBIForm->TBIVarBitBtnClick();
                  press(TBIForm->TBIVarEdit, Qt::Key_F3);
                  TBIForm->OKBitBtn->click();
              });
    EXPECT_EQ(openTableInput("TNAV.wss"), 1);
    EXPECT_EQ(starts, (std::vector<std::string>{"KVORN:page", "KVORN:page"}));
    EXPECT_EQ(keptLastPage, 2);
    // The button's value in the row, F3's values in rows of their own.
    EXPECT_EQ(occurrences(WsState().Record, 910),
              (std::vector<std::string>{"^aX^bone", "^bone", "^btwo"}));
}

// A navigator row's Cyrillic start address reaches the navigator in UTF-8,
// given by the worksheet (code page 1251) or by a format: the subfield
// editor's tool button, the table input's tool button and F3.
TEST_F(SubfieldEditorsTest, NavigatorRowsCyrillicAddressesArriveWhole) {
    std::vector<std::string> starts;
    RegisterPicker(TPickerKind::Navigator, [&](TPickerCall &call, QWidget *) {
        starts.push_back(call.StartUrl);
        call.SelectedValues = {"x"};
        return 1;
    });
    WsState().Record = recordOf({{910, "^aX"}});
    whenShown([] { return WSSForm; },
              [] {
                  for (int row = 1; row <= 2; ++row) {
                      WSSForm->WSSStringGrid->setCurrentCell(row, 1);
                      WSSForm->WSSVarBitBtnClick();
                  }
                  WSSForm->OKBitBtn->click();
              });
    EXPECT_EQ(openSubfieldEditor("TNAVCYR.wss"), 1);
    whenShown([] { return TBIForm; },
              [] {
                  TBIForm->EnterCell(1, 1);
                  TBIForm->TBIVarBitBtnClick();
                  TBIForm->EnterCell(2, 1);
                  press(TBIForm->TBIVarEdit, Qt::Key_F3);
                  TBIForm->OKBitBtn->click();
              });
    EXPECT_EQ(openTableInput("TNAVCYR.wss"), 1);
    EXPECT_EQ(starts, (std::vector<std::string>{"KVORN:поиск", "KVORN:страница", "KVORN:поиск",
                                                "KVORN:страница"}));
}

// A row whose format names its tool (input mode 17) opens that tool with the
// parameter the format gives, not with the format: the tool button of both
// editors and F3 of the table input.
TEST_F(SubfieldEditorsTest, AToolAFormatNamesGetsTheParameterTheFormatGives) {
    std::vector<std::string> menus, authorities, starts;
    RegisterPicker(TPickerKind::MultiMenu, [&](TPickerCall &call, QWidget *) {
        menus.push_back(call.InputParam);
        call.SelectedValues = {"X"};
        return 1;
    });
    RegisterPicker(TPickerKind::Authority, [&](TPickerCall &call, QWidget *) {
        authorities.push_back(call.InputParam);
        call.SelectedValues = {"Y"};
        return 1;
    });
    RegisterPicker(TPickerKind::Navigator, [&](TPickerCall &call, QWidget *) {
        starts.push_back(call.StartUrl);
        call.SelectedValues = {"Z"};
        return 1;
    });
    WsState().Record = recordOf({{910, "^aA"}});
    whenShown([] { return WSSForm; },
              [] {
                  for (int row = 1; row <= 3; ++row) {
                      WSSForm->WSSStringGrid->setCurrentCell(row, 1);
                      WSSForm->WSSVarBitBtnClick();
                  }
                  WSSForm->OKBitBtn->click();
              });
    EXPECT_EQ(openSubfieldEditor("TM17.wss"), 1);
    EXPECT_EQ(occurrences(WsState().Record, 910), std::vector<std::string>{"^aX^bY^cZ"});
    whenShown([] { return TBIForm; },
              [] {
                  TBIForm->EnterCell(1, 1);
                  TBIForm->TBIVarBitBtnClick();
                  press(TBIForm->TBIVarEdit, Qt::Key_F3);
                  TBIForm->EnterCell(3, 1);
                  press(TBIForm->TBIVarEdit, Qt::Key_F3);
                  TBIForm->OKBitBtn->click();
              });
    EXPECT_EQ(openTableInput("TM17.wss"), 1);
    EXPECT_EQ(menus, (std::vector<std::string>{"real.mnu", "real.mnu", "real.mnu"}));
    EXPECT_EQ(authorities, std::vector<std::string>{"ATHRA"});
    EXPECT_EQ(starts, (std::vector<std::string>{"KVORN:real", "KVORN:real"}));
}

// A format that answers a mode number alone, without a ",": the subfield
// editor opens that tool with an empty parameter; the table input opened by
// F3 of the record editor opens nothing, from the tool button or F3, after
// the warning of mode -1. A column format there reads the record editor's
// value edit, the field's first occurrence, as field 1001.
TEST_F(SubfieldEditorsTest, FormatsNamingAModeAloneOpenItOnlyInTheSubfieldEditor) {
    std::vector<std::string> thesaurus, authorities;
    std::vector<int> choiceModes;
    RegisterPicker(TPickerKind::Thesaurus, [&](TPickerCall &call, QWidget *) {
        thesaurus.push_back(call.InputParam);
        call.SelectedValues = {"T" + std::to_string(thesaurus.size())};
        return 1;
    });
    RegisterPicker(TPickerKind::ValueChoice, [&](TPickerCall &call, QWidget *) {
        choiceModes.push_back(call.InputMode);
        call.AdvMemo = "M";
        return 1;
    });
    RegisterPicker(TPickerKind::Authority, [&](TPickerCall &call, QWidget *) {
        authorities.push_back(call.InputParam);
        call.SelectedValues = {"A"};
        return 1;
    });
    WsState().Record = recordOf({{910, "^aA"}});
    whenShown([] { return WSSForm; },
              [] {
                  for (int row = 1; row <= 2; ++row) {
                      WSSForm->WSSStringGrid->setCurrentCell(row, 1);
                      WSSForm->WSSVarBitBtnClick();
                  }
                  WSSForm->OKBitBtn->click();
              });
    EXPECT_EQ(openSubfieldEditor("TM17N.wss"), 1);
    EXPECT_EQ(occurrences(WsState().Record, 910), std::vector<std::string>{"^aT1^bM"});
    EXPECT_EQ(thesaurus, std::vector<std::string>{""});
    EXPECT_EQ(choiceModes, std::vector<int>{4});
    EXPECT_TRUE(msgbox::shown().isEmpty()) << msgbox::shown().first().text.toStdString();

    TStringList record = recordOf({{920, "TEST"}, {910, "^aПервый^cC1"}, {910, "^aВторой"}});
    std::vector<std::string> after;
    whenShown([] { return WSForm; },
              [&, this] {
                  TMyAdvStringGrid *grid = WSForm->CurrentGrid();
                  for (int r = grid->RowCount() - 1; r >= 1; --r)
                      if (grid->Cells(1, r) == "Экземпляр")
                          WSForm->GoToRow(r);
                  whenShown([] { return TBIForm; },
                            [] {
                                TBIForm->EnterCell(1, 1);
                                TBIForm->TBIVarBitBtnClick();
                                press(TBIForm->TBIVarEdit, Qt::Key_F3);
                                TBIForm->EnterCell(2, 2);
                                TBIForm->TBIVarBitBtnClick();
                                TBIForm->EnterCell(3, 2);
                                TBIForm->TBIVarBitBtnClick();
                                TBIForm->OKBitBtn->click();
                            });
                  QTest::keyClick(WSForm->WSVarEdit, Qt::Key_F3);
                  after = occurrences(WsState().Record, 910);
                  WSForm->done(kWsExit);
              });
    library_->WsEditRecords("kvcat", "TEST17", "", record, QString());
    EXPECT_EQ(thesaurus.size(), 1u);
    EXPECT_EQ(choiceModes.size(), 1u);
    // The format's answer is 8-bit text.
    EXPECT_EQ(authorities, std::vector<std::string>{Utf8ToAnsiText("Первый")});
    EXPECT_EQ(after, (std::vector<std::string>{"^aПервый^cC1", "^aВторой^cA"}));
    std::vector<std::string> warnings;
    for (const msgbox::Request &box : msgbox::shown())
        warnings.push_back(box.text.toStdString());
    EXPECT_EQ(warnings, std::vector<std::string>(3, "Недопустимый метод ввод - -1"));
}

// With [Main] AdvEntry every cell of the table input is protected: a typed
// character opens the column's tool (or is dropped where there is none),
// Backspace does nothing, and a double click still takes the value above.
TEST_F(SubfieldEditorsTest, ProtectedTableCellsTakeValuesOnlyFromToolsAndTheRowAbove) {
    WsState().Settings.AdvEntry = true;
    g_choice = "С";
    WsState().Record = recordOf({{910, "^aВ^bB1"}, {910, "^aУ"}});
    std::vector<QString> seen;
    whenShown([] { return TBIForm; },
              [&] {
                  TTBIForm &form = *TBIForm;
                  form.EnterCell(2, 1); // a menu: the letter opens it
                  press(form.TBIVarEdit, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
                  press(form.TBIVarEdit, Qt::Key_Backspace);
                  seen.push_back(form.Table().Cell(2, 1));
                  form.EnterCell(3, 1); // no tool: the letter goes nowhere
                  press(form.TBIVarEdit, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
                  // Nor can the edit's own context menu cut or delete its text.
                  form.TBIVarEdit->selectAll();
                  std::unique_ptr<QMenu> menu(form.TBIVarEdit->createStandardContextMenu());
                  QStringList changing;
                  for (QAction *action : menu->actions()) {
                      const QString name = action->text().section(u'\t', 0, 0).remove(u'&');
                      if (action->isEnabled() &&
                          (name == QStringLiteral("Cut") || name == QStringLiteral("Delete") ||
                           name == QStringLiteral("Paste")))
                          changing << name;
                  }
                  EXPECT_TRUE(changing.isEmpty()) << changing.join(u' ').toStdString();
                  seen.push_back(form.Table().Cell(3, 1));
                  form.EnterCell(3, 2);
                  QTest::mouseDClick(form.TBIVarEdit, Qt::LeftButton);
                  seen.push_back(form.Table().Cell(3, 2));
                  form.OKBitBtn->click();
              });
    EXPECT_EQ(openTableInput("T910.wss"), 1);
    EXPECT_EQ(seen, (std::vector<QString>{"С", "B1", "B1"}));
    EXPECT_EQ(occurrences(WsState().Record, 910), (std::vector<std::string>{"^aС^bB1", "^aУ^bB1"}));
}

// The cell editor stays in its cell when the user resizes its column or row.
TEST_F(SubfieldEditorsTest, TableCellEditorFollowsItsResizedCell) {
    WsState().Record = recordOf({{910, "Вв^aВ^bB1"}});
    QRect editor, cell;
    whenShown([] { return TBIForm; },
              [&] {
                  TMyAdvStringGrid *grid = TBIForm->TBIStringGrid;
                  TBIForm->EnterCell(2, 1);
                  grid->setColumnWidth(2, grid->columnWidth(2) + 60);
                  grid->setRowHeight(1, grid->rowHeight(1) + 10);
                  editor = TBIForm->PanelTBIVarEdit->geometry();
                  cell = grid->visualRect(grid->model()->index(1, 2));
              });
    openTableInput("T910.wss");
    EXPECT_EQ(editor, cell);
}

// A press of the left button on a data cell of the table input, or on a row
// of the subfield editor, makes it current; a click or a double click of the
// middle button, and a click of any button on a title, leave the current cell
// where it was.
TEST_F(SubfieldEditorsTest, OnlyTheLeftAndRightButtonsEnterATableCell) {
    struct Case {
        const char *window;
        std::function<QWidget *()> shown;
        std::function<TMyAdvStringGrid *()> grid;
        std::function<void()> enterStart; // makes the start cell current
        QPoint start, target;             // column and row
        std::function<int()> open;
    };
    const Case cases[] = {
        {"table input", [] { return TBIForm; }, [] { return TBIForm->TBIStringGrid; },
         [] { TBIForm->EnterCell(1, 1); }, QPoint(1, 1), QPoint(2, 2),
         [] { return openTableInput("T910.wss"); }},
        {"subfield editor", [] { return WSSForm; }, [] { return WSSForm->WSSStringGrid; },
         [] { WSSForm->WSSStringGrid->setCurrentCell(1, 1); }, QPoint(1, 1), QPoint(1, 3),
         [] { return openSubfieldEditor("T910.wss"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.window);
        WsState().Record = recordOf({{910, "Вв^aВ^bB1"}, {910, "Гг^aГ^bB2"}});
        QPoint afterMiddle, afterTitle, afterLeft;
        whenShown(c.shown, [&] {
            TMyAdvStringGrid *grid = c.grid();
            c.enterStart();
            const QPoint target =
                grid->visualRect(grid->model()->index(c.target.y(), c.target.x())).center();
            QTest::mouseClick(grid->viewport(), Qt::MiddleButton, Qt::NoModifier, target);
            QTest::mouseDClick(grid->viewport(), Qt::MiddleButton, Qt::NoModifier, target);
            afterMiddle = QPoint(grid->Col(), grid->Row());
            const QPoint title = grid->CellRect(c.start.x(), 0).center();
            for (const Qt::MouseButton button :
                 {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
                QTest::mouseClick(grid->viewport(), button, Qt::NoModifier, title);
            afterTitle = QPoint(grid->Col(), grid->Row());
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, target);
            afterLeft = QPoint(grid->Col(), grid->Row());
        });
        c.open();
        EXPECT_EQ(afterMiddle, c.start);
        EXPECT_EQ(afterTitle, c.start);
        EXPECT_EQ(afterLeft, c.target);
    }
}

// A table wider than its window scrolls sideways under the number column,
// which stays at the left with the titles; the cell editor stays in its cell.
TEST_F(SubfieldEditorsTest, TableScrolledSidewaysKeepsItsNumberColumn) {
    WsState().Record =
        recordOf({{910, "Введение к первому экземпляру учебника^aВ^bНомер первого экземпляра"},
                  {910, "Введение ко второму экземпляру^aУ^bНомер второго экземпляра"}});
    QRect numbers, editor, cell, shown;
    int scrolled = 0, column = 0;
    whenShown([] { return TBIForm; },
              [&] {
                  TMyAdvStringGrid *grid = TBIForm->TBIStringGrid;
                  TBIForm->resize(260, TBIForm->height());
                  QApplication::processEvents();
                  TBIForm->EnterCell(1, 2);
                  for (int i = 0; i < 2; ++i)
                      press(TBIForm->TBIVarEdit, Qt::Key_Right, Qt::ControlModifier);
                  QApplication::processEvents();
                  column = grid->Col();
                  scrolled = grid->horizontalScrollBar()->value();
                  numbers = grid->CellRect(0, 2);
                  editor = TBIForm->PanelTBIVarEdit->geometry();
                  cell = grid->CellRect(3, 2);
                  shown = grid->ScrolledArea();
                  TBIForm->grab().save(ScreenshotPath(QStringLiteral("table-input-scrolled.png")));
              });
    openTableInput("T910.wss");
    EXPECT_EQ(column, 3);
    EXPECT_GT(scrolled, 0);
    EXPECT_EQ(numbers.left(), 0);
    EXPECT_EQ(shown.left(), numbers.width() + 1); // the number column and its grid line
    EXPECT_TRUE(shown.contains(cell));
    EXPECT_EQ(editor, cell);
}

// The table input takes the library's font name and, when it is not 8
// points, its size for the table and the cell editors.
TEST_F(SubfieldEditorsTest, TableInputTakesTheLibrarysFont) {
    const MessagesScope messages;
    WsState().Settings.FontName = QStringLiteral("DejaVu Serif");
    WsState().Settings.FontSize = 12;
    WsState().Record = recordOf({{910, "Вв^aВ^bB1"}, {910, "^aС"}});
    std::map<std::string, QFont> fonts;
    whenShown([] { return TBIForm; },
              [&] {
                  TBIForm->EnterCell(2, 1);
                  fonts["grid"] = TBIForm->TBIStringGrid->font();
                  fonts["title"] = TBIForm->TBIStringGrid->item(0, 2)->font();
                  fonts["text editor"] = TBIForm->TBIVarEdit->font();
                  fonts["mask"] = TBIForm->TBIVarMask->font();
                  fonts["radio"] = TBIForm->PanelTBIVarMRG->font();
                  TBIForm->grab().save(ScreenshotPath(QStringLiteral("table-input-font-12.png")));
              });
    openTableInput("T910.wss");
    for (const auto &[what, font] : fonts) {
        EXPECT_EQ(font.pointSize(), 12) << what;
        EXPECT_EQ(font.family(), QStringLiteral("DejaVu Serif")) << what;
    }
}

TEST_F(SubfieldEditorsTest, BadWorksheetsAreReportedAndChangeNothing) {
    const TStringList before = recordOf({{910, "^aA^zZ"}});
    WsState().Record = before;
    // A count that is no number: a message, and OK writes nothing.
    whenShown([] { return WSSForm; }, [] { WSSForm->OKBitBtn->click(); });
    EXPECT_EQ(openSubfieldEditor("BADCOUNT.wss"), 2);
    ASSERT_FALSE(msgbox::shown().isEmpty());
    EXPECT_TRUE(msgbox::shown().last().text.contains(QStringLiteral("два")));
    // A missing worksheet: message 313; the table has nothing to edit.
    msgbox::resetForTest();
    whenShown([] { return TBIForm; }, [] { TBIForm->OKBitBtn->click(); });
    TPickerCall call;
    call.InputParam = "MISSING.wss";
    call.FieldTag = 910;
    EXPECT_EQ(OpenPicker(TPickerKind::TableInput, call, nullptr), 1);
    EXPECT_EQ(msgbox::shown().size(), 1);
    EXPECT_EQ(WsState().Record.Text(), before.Text());
}

TEST_F(SubfieldEditorsTest, TablePromptAndPlugInFunctionsFillTheCells) {
    const MessagesScope messages;
    WsState().Record = recordOf({{910, "^aВ^bB1"}});
    QRect panel, cell;
    QString chosen, echo;
    std::vector<QString> spread;
    int rowsAfterLines = 0;
    bool fileTool = true;
    whenShown([] { return TBIForm; },
              [&] {
                  TTBIForm &form = *TBIForm;
                  form.EnterCell(1, 1);
                  press(form.TBIVarEdit, Qt::Key_F2, Qt::AltModifier);
                  panel =
                      form.TBINewAdvPanel->isVisible() ? form.TBINewAdvPanel->geometry() : QRect();
                  cell = form.TBIStringGrid->visualRect(form.TBIStringGrid->model()->index(1, 1))
                             .translated(form.TBIStringGrid->viewport()->mapTo(&form, QPoint()));
                  QApplication::processEvents();
                  form.grab().save(ScreenshotPath(QStringLiteral("table-prompt.png")));
                  TMyAdvStringGrid *list = AdvEntryForm()->MNUStringGrid;
                  press(form.TBIVarEdit, Qt::Key_PageDown); // makes the list active
                  press(form.TBIVarEdit, Qt::Key_PageDown);
                  chosen = list->Cells(0, list->Row());
                  press(form.TBIVarEdit, Qt::Key_Return);
                  // Mode 14: the echo of the current value and the request code
                  // "2" + row; a field spread over the row; lines as new rows.
                  form.EnterCell(3, 1);
                  form.TBIVarBitBtnClick();
                  echo = form.Table().Cell(3, 1);
                  form.EnterCell(4, 1);
                  form.TBIVarBitBtnClick();
                  for (int c = 1; c <= 4; ++c)
                      spread.push_back(form.Table().Cell(c, 1));
                  form.EnterCell(5, 1);
                  press(form.TBIVarEdit, Qt::Key_F3);
                  rowsAfterLines = form.Table().RowCount();
                  form.EnterCell(7, 1);
                  fileTool = form.TBIVarBitBtn->isVisible();
                  // A mode-17 format may name the plug-in function.
                  form.EnterCell(8, 1);
                  form.TBIVarBitBtnClick();
                  // A double click in an empty cell takes the value above it.
                  form.EnterCell(2, 2);
                  QTest::mouseDClick(form.TBIVarEdit, Qt::LeftButton);
                  form.OKBitBtn->click();
              });
    EXPECT_EQ(openTableInput("TKEYS.wss"), 1);
    ASSERT_TRUE(panel.isValid());
    // Beside the cell: under it, or above it when there is more room there.
    EXPECT_TRUE(panel.top() == cell.bottom() + 1 || panel.bottom() + 1 == cell.top());
    EXPECT_TRUE(panel.left() == cell.left() || panel.right() == cell.right());
    EXPECT_FALSE(chosen.isEmpty());
    EXPECT_EQ(echo, QStringLiteral("|21"));
    EXPECT_EQ(spread, (std::vector<QString>{"X", "Y", "|21", "^zZ"}));
    EXPECT_EQ(rowsAfterLines, 3); // the first row holds text: two new rows
    EXPECT_FALSE(fileTool);       // the table input has no server file list
    EXPECT_EQ(occurrences(WsState().Record, 910),
              (std::vector<std::string>{"^aX^bY^c|21^d^zZ^h|21", "^bY^efirst", "^esecond"}));
}

// While the prompt is open beside a cell, every change of the cell's text
// reaches its search: typed, and also the row above's value taken by a double
// click and the case turned by F7.
TEST_F(SubfieldEditorsTest, TablePromptFollowsEveryChangeOfTheCell) {
    struct Case {
        const char *name;
        std::function<void(TTBIForm &)> change;
        QString text;
    };
    const std::vector<Case> cases{
        {"typed", [](TTBIForm &form) { form.TBIVarEdit->insert(QStringLiteral("ут")); }, "ут"},
        {"double click",
         [](TTBIForm &form) { QTest::mouseDClick(form.TBIVarEdit, Qt::LeftButton); }, "Утерян"},
        {"F7",
         [](TTBIForm &form) {
             form.TBIVarEdit->insert(QStringLiteral("ут"));
             press(form.TBIVarEdit, Qt::Key_F7);
         },
         "УТ"}};
    for (const Case &c : cases) {
        WsState().Record = recordOf({{910, "^aУтерян^b1"}, {910, "^b2"}});
        bool docked = false;
        QString text, searched;
        whenShown([] { return TBIForm; },
                  [&] {
                      TTBIForm &form = *TBIForm;
                      form.EnterCell(2, 2); // the menu column, empty
                      press(form.TBIVarEdit, Qt::Key_F2, Qt::AltModifier);
                      c.change(form);
                      docked = form.TBINewAdvPanel->isVisible();
                      text = form.TBIVarEdit->text();
                      searched = AdvEntryForm()->KeyEdit->text();
                      form.CancelBitBtn->click();
                  });
        openTableInput("T910.wss");
        EXPECT_TRUE(docked) << c.name;
        EXPECT_EQ(text, c.text) << c.name;
        EXPECT_EQ(searched, c.text) << c.name;
    }
}

// The prompt stands beside its cell as the cell stood when it opened: a
// scroll of the grid or a resized column that moves the cell, and any resize
// of the window (also one that leaves the cell where it was), close it for
// the cell; the focus and the typed text stay in the cell's editor.
TEST_F(SubfieldEditorsTest, TablePromptClosesWhenItsCellMovesOrTheWindowIsResized) {
    const struct {
        const char *what;
        void (*change)(TTBIForm &);
        bool cellMoves; // the cell's editor moved or sized by the change
    } cases[] = {
        {"a step of the scroll bar",
         [](TTBIForm &form) {
             form.TBIStringGrid->verticalScrollBar()->triggerAction(
                 QAbstractSlider::SliderSingleStepAdd);
         },
         true},
        {"a wider column on its left",
         [](TTBIForm &form) {
             form.TBIStringGrid->setColumnWidth(1, form.TBIStringGrid->columnWidth(1) + 40);
         },
         true},
        {"a wider window", [](TTBIForm &form) { form.resize(form.width() + 200, form.height()); },
         false},
        {"a lower window", [](TTBIForm &form) { form.resize(form.width(), form.height() - 30); },
         false},
    };
    WsState().Record = recordOf({});
    for (int k = 1; k <= 30; ++k)
        AddField(WsState().Record, 910, -1, ("^b" + std::to_string(k)).c_str());
    bool done = false;
    whenShown([] { return TBIForm; },
              [&] {
                  TTBIForm &form = *TBIForm;
                  QScrollBar *bar = form.TBIStringGrid->verticalScrollBar();
                  for (const auto &c : cases) {
                      SCOPED_TRACE(c.what);
                      // A window too low for its thirty rows, so that the grid scrolls.
                      form.resize(500, 300);
                      QApplication::processEvents();
                      ASSERT_GT(bar->maximum(), 0);
                      bar->setValue(0);
                      form.EnterCell(2, 3); // the menu column
                      press(form.TBIVarEdit, Qt::Key_F2, Qt::AltModifier);
                      ASSERT_TRUE(form.TBINewAdvPanel->isVisible());
                      form.TBIVarEdit->insert(QStringLiteral("В"));
                      ASSERT_TRUE(form.TBINewAdvPanel->isVisible());
                      const QRect before = form.PanelTBIVarEdit->geometry();
                      c.change(form);
                      QApplication::processEvents();
                      // The cell's editor still shows.
                      ASSERT_TRUE(form.TBIVarEdit->isVisible());
                      ASSERT_EQ(form.PanelTBIVarEdit->geometry() != before, c.cellMoves);
                      EXPECT_FALSE(form.TBINewAdvPanel->isVisible());
                      EXPECT_FALSE(AdvEntryForm()->InlineDocked);
                      EXPECT_EQ(QApplication::focusWidget(), form.TBIVarEdit);
                      EXPECT_EQ(form.TBIVarEdit->text(), QStringLiteral("В"));
                      // Closed for the cell: typing on does not bring it back.
                      press(form.TBIVarEdit, Qt::Key_Z, Qt::NoModifier, QStringLiteral("z"));
                      EXPECT_TRUE(QTest::qWaitFor([&] { return !form.NewAdvTimer->isActive(); }));
                      EXPECT_FALSE(form.TBINewAdvPanel->isVisible());
                      form.TBIVarEdit->clear();
                  }
                  done = true;
              });
    openTableInput("T910.wss");
    EXPECT_TRUE(done);
}

TEST_F(SubfieldEditorsTest, SubfieldEditorPromptKeysAndTheRecordEditorsContextMenu) {
    const MessagesScope messages;
    // Private value 3 for Alt+3; the menu of menus answers "из меню".
    class Values : public TWsPrivateValues {
    public:
        QString Value(int n) override { return n == 3 ? QStringLiteral("личное") : QString(); }
        bool Choose(QString &) override { return false; }
    } values;
    library_.reset();
    library_ = std::make_unique<TWorksheetLibraryImpl>(&values);
    ASSERT_EQ(library_->WsInit(ini_), 0);
    RegisterPicker(TPickerKind::UpMenu, [](TPickerCall &call, QWidget *) {
        call.CurrentValue = "из меню";
        return 1;
    });
    g_choice = "^bИнструмент";
    TStringList record = recordOf({{920, "TEST"}, {910, "^aВ^bB1^fС"}});
    bool opened = false, reopened = false, byAltF2 = false, closedAfterAccept = false;
    std::vector<QString> searched;
    QRect panel, cell;
    QString chosen;
    int rowAfterEnter = 0;
    QString afterAlt, afterCtrl, afterF4, pasted, tablePasted, afterF12, fileValue;
    int rowAfterF12 = 0, rowAfterWheel = 0;
    int situation = 0, radioSituation = 0;
    std::vector<std::string> afterSubfields;
    std::map<std::string, bool> enabled, enabledProtected, enabledRadio;
    const auto menuState = [](std::map<std::string, bool> &out) {
        for (QAction *item : WSForm->EntryPopupMenu->actions())
            if (!item->objectName().isEmpty())
                out[item->objectName().toStdString()] = item->isEnabled();
    };
    QApplication::clipboard()->setText(QStringLiteral("вставка\nвторая строка"));
    whenShown(
        [] { return WSForm; },
        [&] {
            whenShown(
                [] { return WSSForm; },
                [&] {
                    TWSSForm &form = *WSSForm;
                    // A letter typed in the menu row opens the prompt under it.
                    form.WSSStringGrid->setCurrentCell(1, 1);
                    form.WSSVarEdit->clear();
                    form.WSSVarEdit->setFocus();
                    press(form.WSSVarEdit, 0x0421, Qt::NoModifier, QStringLiteral("С"));
                    opened =
                        QTest::qWaitFor([&] { return form.WSSNewAdvPanel->isVisible(); }, 3000);
                    panel = form.WSSNewAdvPanel->geometry();
                    cell = form.WSSStringGrid->visualRect(form.WSSStringGrid->model()->index(1, 1))
                               .translated(form.WSSStringGrid->viewport()->mapTo(&form, QPoint()));
                    QApplication::processEvents();
                    form.grab().save(ScreenshotPath(QStringLiteral("subfield-prompt.png")));
                    // Esc closes it; further typing in the row leaves it
                    // closed; Alt+F2 opens it again.
                    press(form.WSSVarEdit, Qt::Key_Escape);
                    press(form.WSSVarEdit, 0x0423, Qt::NoModifier, QStringLiteral("у"));
                    EXPECT_TRUE(QTest::qWaitFor([&] { return !form.NewAdvTimer->isActive(); }));
                    QApplication::processEvents();
                    reopened = form.WSSNewAdvPanel->isVisible();
                    press(form.WSSVarEdit, Qt::Key_F2, Qt::AltModifier);
                    byAltF2 = form.WSSNewAdvPanel->isVisible();
                    // Every change of the text reaches the prompt's search,
                    // also a key's: F7 turns the case of the whole text, and back.
                    press(form.WSSVarEdit, Qt::Key_F7);
                    searched.push_back(AdvEntryForm()->KeyEdit->text());
                    press(form.WSSVarEdit, Qt::Key_F7);
                    searched.push_back(AdvEntryForm()->KeyEdit->text());
                    // The first Down makes the list active, the second moves in
                    // it; Enter takes its value and moves to the next row.
                    TMyAdvStringGrid *list = AdvEntryForm()->MNUStringGrid;
                    press(form.WSSVarEdit, Qt::Key_Down);
                    press(form.WSSVarEdit, Qt::Key_Down);
                    chosen = list->Cells(0, list->Row());
                    press(form.WSSVarEdit, Qt::Key_Return);
                    closedAfterAccept = !form.WSSNewAdvPanel->isVisible();
                    rowAfterEnter = form.CurrentRow();

                    // Alt+3, Ctrl+4, Alt+0, F4 and Shift+Insert in the text row.
                    press(form.WSSVarEdit, Qt::Key_3, Qt::AltModifier);
                    afterAlt = form.RowValue(2);
                    press(form.WSSVarEdit, Qt::Key_4, Qt::ControlModifier);
                    press(form.WSSVarEdit, Qt::Key_0, Qt::AltModifier);
                    afterCtrl = form.RowValue(2);
                    form.WSSVarEdit->setCursorPosition(0);
                    press(form.WSSVarEdit, Qt::Key_F4);
                    afterF4 = form.RowValue(2);
                    form.WSSVarEdit->setText(QString());
                    press(form.WSSVarEdit, Qt::Key_Insert, Qt::ShiftModifier);
                    pasted = form.RowValue(2);
                    // F12: the scanned code at the caret, then the next row;
                    // the wheel moves on by one more.
                    form.WSSVarEdit->end(false);
                    whenShown([] { return BarForm; },
                              [] {
                                  BarForm->BarEdit->setText("4600000000001");
                                  BarForm->accept();
                              });
                    press(form.WSSVarEdit, Qt::Key_F12);
                    afterF12 = form.RowValue(2);
                    rowAfterF12 = form.CurrentRow();
                    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120),
                                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                    QApplication::sendEvent(form.WSSStringGrid->viewport(), &wheel);
                    rowAfterWheel = form.CurrentRow();
                    // Mode 16: a file of the server's list.
                    form.WSSStringGrid->setCurrentCell(7, 1);
                    form.WSSVarBitBtnClick();
                    fileValue = form.RowValue(7);
                    // F8 prepares the record editor's menu for the text row.
                    form.WSSStringGrid->setCurrentCell(2, 1);
                    form.WSSVarEdit->selectAll();
                    press(form.WSSVarEdit, Qt::Key_F8);
                    situation = WSForm->EntryMenuSituation;
                    menuState(enabled);
                    WSForm->EntryPopupMenu->hide();
                    form.WSSStringGrid->setCurrentCell(6, 1);
                    form.WSSVarEditKeyDown(Qt::Key_F8, Qt::NoModifier);
                    radioSituation = WSForm->EntryMenuSituation;
                    menuState(enabledRadio);
                    WSForm->EntryPopupMenu->hide();
                    // Its tool command reaches the menu row's tool.
                    form.WSSStringGrid->setCurrentCell(1, 1);
                    WSForm->EntryPopupMenuPopup(form.WSSVarEdit);
                    WSForm->EntryToolMenuItem->trigger();
                    form.OKBitBtn->click();
                });
            TPickerCall call;
            call.SubWorksheet = "TKEYS.wss";
            call.FieldTag = 910;
            call.Occurrence = 1;
            call.Database = "KVCAT";
            OpenPicker(TPickerKind::SubfieldEditor, call, WSForm);
            afterSubfields = occurrences(WsState().Record, 910);
            // The table input takes only the first line of the clipboard.
            whenShown([] { return TBIForm; },
                      [&] {
                          TBIForm->EnterCell(2, 1);
                          TBIForm->TBIVarEdit->setText(QString());
                          press(TBIForm->TBIVarEdit, Qt::Key_V, Qt::ControlModifier);
                          tablePasted = TBIForm->Table().Cell(2, 1);
                          TBIForm->reject();
                      });
            TPickerCall table;
            table.InputParam = "TKEYS.wss";
            table.FieldTag = 910;
            OpenPicker(TPickerKind::TableInput, table, WSForm);
            WSForm->done(kWsExit);
        });
    library_->WsEditRecords("kvcat", "TESTSUB", "", record, QString());

    EXPECT_TRUE(opened);
    EXPECT_FALSE(reopened);
    EXPECT_TRUE(byAltF2);
    EXPECT_EQ(searched, (std::vector<QString>{"сУ", "Су"}));
    // Below the row (there is more room below), at most 163 pixels high.
    EXPECT_EQ(panel.top(), cell.bottom() + 1);
    EXPECT_LE(panel.height(), 163);
    EXPECT_FALSE(chosen.isEmpty());
    EXPECT_TRUE(closedAfterAccept);
    EXPECT_EQ(rowAfterEnter, 2);

    EXPECT_EQ(afterAlt, QStringLiteral("личное"));
    EXPECT_EQ(afterCtrl, QStringLiteral("личное")); // Ctrl+digit and Alt+0 do nothing here
    EXPECT_EQ(afterF4, QStringLiteral("из менюличное"));
    EXPECT_EQ(pasted, QStringLiteral("вставка"));
    EXPECT_EQ(tablePasted, QStringLiteral("вставка"));
    EXPECT_EQ(afterF12, QStringLiteral("вставка4600000000001"));
    EXPECT_EQ(rowAfterF12, 3);
    EXPECT_EQ(rowAfterWheel, 4);
    EXPECT_EQ(fileValue, QStringLiteral("plan.wss"));
    // A text row without a tool: no tool command, the record's items off.
    EXPECT_EQ(situation, 5);
    EXPECT_FALSE(enabled["EntryToolMenuItem"]);
    EXPECT_TRUE(enabled["EntryCutMenuItem"]);
    EXPECT_TRUE(enabled["EntryInsertMenuItem"]);
    EXPECT_TRUE(enabled["EntryUpMnuMenuItem"]);
    EXPECT_FALSE(enabled["EntryCopyRecBufMenuItem"]);
    EXPECT_FALSE(enabled["EntryDeleteMarkedFieldsMenuItem"]);
    // The protected radio row: nothing but help.
    EXPECT_EQ(radioSituation, 4);
    EXPECT_FALSE(enabledRadio["EntryCopyMenuItem"]);
    EXPECT_FALSE(enabledRadio["EntryInsertMenuItem"]);
    EXPECT_FALSE(enabledRadio["EntryFreeMenuItem"]);
    // The menu's tool command opened the menu row's tool, whose value went by code.
    EXPECT_EQ(afterSubfields,
              std::vector<std::string>{"^a" + chosen.toStdString() + "^bИнструмент^fС^gplan.wss"});
    delete BarForm;
}

// Digits typed into a mask row arrive, in each editor of the library: the row
// is reached with the editor's own keys and the digits go where the focus is
// (the caret once stood after the mask's last slot and took nothing). With
// [Main] AdvEntry too, as a mask row has no tool to fill it; only a mask row
// its worksheet protects takes none.
TEST_F(SubfieldEditorsTest, DigitsTypedIntoAMaskRowArrive) {
    const MessagesScope messages;
    TStringList record;
    struct Case {
        const char *editor;
        std::function<QDialog *()> window;
        TKeyMoves moves; // from the cell current at opening to the mask's
        QString typed;
        std::function<void()> open;
        std::function<std::vector<std::string>()> stored;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"record-editor",
         [] { return WSForm; },
         {{Qt::Key_Down, Qt::NoModifier}},
         "12",
         [&] {
             record = recordOf({{920, "TEST"}});
             library_->WsEditRecords("kvcat", "TMASK", "", record, QString());
         },
         [&] { return occurrences(record, 215); },
         {"12"}},
        {"subfield-editor",
         [] { return WSSForm; },
         {{Qt::Key_Down, Qt::NoModifier}, {Qt::Key_Down, Qt::NoModifier}},
         "12",
         [] {
             WsState().Record = recordOf({{910, "^AU^B1001"}});
             openSubfieldEditor("910.wss");
         },
         [] { return occurrences(WsState().Record, 910); },
         {"^AU^B1001^112"}},
        {"table-input",
         [] { return TBIForm; },
         {{Qt::Key_Right, Qt::ControlModifier},
          {Qt::Key_Right, Qt::ControlModifier},
          {Qt::Key_Down, Qt::NoModifier}},
         "7",
         [] {
             WsState().Record = recordOf({{910, "^AU^B1001"}, {910, "^AC^B1002"}});
             openTableInput("910.wss");
         },
         [] { return occurrences(WsState().Record, 910); },
         {"^AU^B1001", "^AC^B1002^17"}},
        {"subfield-editor-protected-row",
         [] { return WSSForm; },
         {{Qt::Key_Down, Qt::NoModifier}},
         "12",
         [] {
             WsState().Record = recordOf({{910, "^AU"}});
             openSubfieldEditor("TPMASK.wss");
         },
         [] { return occurrences(WsState().Record, 910); },
         {"^AU"}},
    };
    for (const bool advEntry : {false, true}) {
        WsState().Settings.AdvEntry = advEntry;
        for (const Case &c : cases) {
            const QString name =
                QLatin1String(c.editor) + (advEntry ? QStringLiteral("-advEntry") : QString());
            whenShown(c.window, [&] {
                QDialog *window = c.window();
                EXPECT_TRUE(QTest::qWaitForWindowActive(window, kActiveWaitMs)) << c.editor;
                keysToFocus(c.moves);
                typeToFocus(c.typed);
                window->grab().save(ScreenshotPath(QStringLiteral("mask-row-%1.png").arg(name)));
                if (window == WSForm)
                    WSForm->EntrySaveToolButton->click();
                else if (window == WSSForm)
                    WSSForm->OKBitBtn->click();
                else
                    TBIForm->OKBitBtn->click();
            });
            c.open();
            EXPECT_EQ(c.stored(), c.expected) << name.toStdString();
        }
    }
}

// A protected row of the subfield editor changes only through its tool: a
// drop, the record editor's context menu, X11's middle-button paste of the
// selection and Qt's own deleting keys bring it nothing, with [Main] AdvEntry
// also on a mask row that takes typed digits. The open rows take the drop and
// the menu's paste (the simulation reaches the editors).
TEST_F(SubfieldEditorsTest, AProtectedRowTakesNoTextFromADropTheMenuOrTheSelection) {
    const MessagesScope messages;
    const std::string stored = "^AOLD^112^BOLD^234";
    TStringList record = recordOf({{920, "TEST"}, {910, stored.c_str()}});
    QApplication::clipboard()->setText(QStringLiteral("77"));
    const bool selection = QApplication::clipboard()->supportsSelection();
    std::vector<std::string> results;
    whenShown([] { return WSForm; },
              [&] {
                  for (const bool advEntry : {false, true}) {
                      WsState().Settings.AdvEntry = advEntry;
                      whenShown(
                          [] { return WSSForm; },
                          [&] {
                              TWSSForm &form = *WSSForm;
                              for (int row = 1; row <= 4; ++row) {
                                  const std::string where = "row " + std::to_string(row) +
                                                            (advEntry ? " with AdvEntry" : "");
                                  form.WSSStringGrid->setCurrentCell(row, 1);
                                  ASSERT_EQ(form.CurrentRow(), row) << where;
                                  QLineEdit *edit = form.WSSVarMask->isVisible() ? form.WSSVarMask
                                                                                 : form.WSSVarEdit;
                                  ASSERT_TRUE(edit->isVisible()) << where;
                                  const bool locked = advEntry || row <= 2;
                                  const QString before = form.RowValue(row);

                                  // At the first character: a mask edit takes nothing
                                  // after its last slot.
                                  const QPoint at(3, edit->height() / 2);
                                  DropText(edit, at, QStringLiteral("55"));
                                  const QString afterDrop = form.RowValue(row);

                                  // F8 prepares and opens the menu over the editor.
                                  edit->setCursorPosition(0);
                                  form.WSSVarEditKeyDown(Qt::Key_F8, Qt::NoModifier);
                                  const bool pasteOffered =
                                      WSForm->EntryInsertMenuItem->isEnabled();
                                  if (pasteOffered)
                                      WSForm->EntryInsertMenuItem->trigger();
                                  WSForm->EntryPopupMenu->hide();
                                  const QString afterMenu = form.RowValue(row);

                                  if (selection) {
                                      QApplication::clipboard()->setText(QStringLiteral("88"),
                                                                         QClipboard::Selection);
                                      QTest::mouseClick(edit, Qt::MiddleButton, Qt::NoModifier, at);
                                  }
                                  if (locked) {
                                      edit->setCursorPosition(0);
                                      press(edit, Qt::Key_K, Qt::ControlModifier);
                                      press(edit, Qt::Key_U, Qt::ControlModifier);
                                      EXPECT_FALSE(pasteOffered) << where;
                                      EXPECT_EQ(form.RowValue(row), before) << where;
                                  } else {
                                      EXPECT_NE(afterDrop, before) << where;
                                      EXPECT_TRUE(pasteOffered) << where;
                                      EXPECT_NE(afterMenu, afterDrop) << where;
                                  }
                              }
                              form.OKBitBtn->click();
                          });
                      TPickerCall call;
                      call.SubWorksheet = "TPDROP.wss";
                      call.FieldTag = 910;
                      call.Occurrence = 1;
                      call.Database = "KVCAT";
                      OpenPicker(TPickerKind::SubfieldEditor, call, WSForm);
                      const std::string field = GetFieldValue(
                          WsState().Record, FindFieldOccurrence(WsState().Record, 910, 1), "");
                      results.push_back(GetSubfield(field, "A") + "|" + GetSubfield(field, "1"));
                      if (advEntry)
                          results.push_back(field);
                      // The next round starts from the stored occurrence again.
                      StoreFieldOccurrence(WsState().Record, 910, 1, stored);
                  }
                  WsState().Settings.AdvEntry = false;
                  WSForm->done(kWsExit);
              });
    library_->WsEditRecords("kvcat", "TESTSUB", "", record, QString());
    EXPECT_EQ(results, (std::vector<std::string>{"OLD|12", "OLD|12", stored}));
    QApplication::clipboard()->clear();
}

// A row inserted into the table input and left as the column defaults fill
// it changes nothing: OK leaves the record, field order included, as it was.
TEST_F(SubfieldEditorsTest, AnInsertedRowAloneLeavesTheRecordAsItWas) {
    const TStringList before = recordOf({{910, "^aA1^bB1"}, {200, "x"}, {910, "^aA2^bB2"}});
    WsState().Record = before;
    whenShown([] { return TBIForm; },
              [] {
                  TBIForm->EnterCell(1, 1);
                  TBIForm->InsertRowAfter(1, 1);
                  EXPECT_EQ(TBIForm->Table().RowCount(), 3);
                  TBIForm->OKBitBtn->click();
              });
    openTableInput("T910.wss");
    ASSERT_EQ(WsState().Record.Count(), before.Count());
    for (int i = 0; i < before.Count(); ++i)
        EXPECT_EQ(WsState().Record[i], before[i]) << "line " << i;
}

// The table input alike: a protected column's cells change only through
// their tools (a protected mask cell still takes typed digits). A drop, the
// selection's middle-button paste, the mask edit's menu and Qt's deleting
// keys bring them nothing; the open columns take the drop.
TEST_F(SubfieldEditorsTest, AProtectedColumnOfTheTableInputTakesNoDroppedText) {
    const std::string stored = "^AOLD^112^BOLD^234";
    WsState().Record = recordOf({{910, stored.c_str()}});
    const bool selection = QApplication::clipboard()->supportsSelection();
    std::vector<std::string> menus;
    whenShown(
        [] { return TBIForm; },
        [&] {
            TTBIForm &form = *TBIForm;
            for (int column = 1; column <= 4; ++column) {
                form.EnterCell(column, 1);
                const bool mask = form.TBIVarMask->isVisible();
                QLineEdit *edit = mask ? form.TBIVarMask : form.TBIVarEdit;
                ASSERT_TRUE(edit->isVisible()) << column;
                const QPoint at(3, edit->height() / 2);
                DropText(edit, at, QStringLiteral("55"));
                if (selection) {
                    QApplication::clipboard()->setText(QStringLiteral("88"), QClipboard::Selection);
                    QTest::mouseClick(edit, Qt::MiddleButton, Qt::NoModifier, at);
                }
                if (column <= 2) {
                    edit->setCursorPosition(0);
                    press(edit, Qt::Key_K, Qt::ControlModifier);
                    press(edit, Qt::Key_U, Qt::ControlModifier);
                }
                if (mask) {
                    QApplication::clipboard()->setText(QStringLiteral("77"));
                    QContextMenuEvent request(QContextMenuEvent::Mouse, at, edit->mapToGlobal(at));
                    QApplication::sendEvent(edit, &request);
                    // The edit's menu is its child while it shows.
                    QMenu *menu = nullptr;
                    for (QMenu *child : edit->findChildren<QMenu *>())
                        if (child->isVisible())
                            menu = child;
                    std::string enabled = menu ? "menu:" : "no menu";
                    for (QAction *item : menu ? menu->actions() : QList<QAction *>())
                        if (item->isEnabled() && !item->isSeparator())
                            enabled +=
                                " " + item->text().remove(u'&').section(u'\t', 0, 0).toStdString();
                    menus.push_back(enabled);
                    if (menu)
                        menu->close();
                }
            }
            form.OKBitBtn->click();
        });
    openTableInput("TPDROP.wss");
    const std::vector<std::string> field = occurrences(WsState().Record, 910);
    ASSERT_EQ(field.size(), 1u);
    EXPECT_EQ(GetSubfield(field[0], "A"), "OLD");
    EXPECT_EQ(GetSubfield(field[0], "1"), "12");
    EXPECT_NE(GetSubfield(field[0], "B"), "OLD");
    EXPECT_NE(GetSubfield(field[0], "2"), "34");
    ASSERT_EQ(menus.size(), 2u);
    EXPECT_EQ(menus[0], "menu: Select All");
    EXPECT_NE(menus[1].find("Paste"), std::string::npos) << menus[1];
    QApplication::clipboard()->clear();
}

// The value editors of the subfield editor and the table input take no line
// break: text of two lines dropped on them, pasted by the table input's own
// menu or by any key the desktop binds to pasting, goes in as its first line
// and is stored so. F18 (the Paste key) pastes only where the desktop binds
// it (X11): the keys are taken by the binding, not by a list.
TEST_F(SubfieldEditorsTest, TheValueEditorsTakeTheFirstLineOfADropOrTheMenusPaste) {
    const struct {
        const char *what;
        bool table, menu, keys;
    } cases[] = {
        {"subfield editor, drop", false, false, false},
        {"table input, drop", true, false, false},
        {"table input, menu Paste", true, true, false},
        {"subfield editor, paste keys", false, false, true},
        {"table input, paste keys", true, false, true},
    };
    std::vector<QKeyCombination> pasteKeys;
    for (const QKeySequence &binding : QKeySequence::keyBindings(QKeySequence::Paste))
        pasteKeys.push_back(binding[0]);
    pasteKeys.emplace_back(Qt::Key_F18);
    // Each key that pastes puts one "X" before the old value.
    QString pasted;
    for (const QKeyCombination &k : pasteKeys)
        if (QKeyEvent(QEvent::KeyPress, k.key(), k.keyboardModifiers())
                .matches(QKeySequence::Paste))
            pasted += u'X';
    QApplication::clipboard()->setText(QStringLiteral("X\r\nY"));
    for (const auto &c : cases) {
        WsState().Record = recordOf({{910, "^AOLD^112^BOLD^234"}});
        whenShown(
            [&c]() -> QDialog * {
                return c.table ? static_cast<QDialog *>(TBIForm) : static_cast<QDialog *>(WSSForm);
            },
            [&] {
                QLineEdit *edit = c.table ? TBIForm->TBIVarEdit : WSSForm->WSSVarEdit;
                if (c.table)
                    TBIForm->EnterCell(3, 1);
                else
                    WSSForm->WSSStringGrid->setCurrentCell(3, 1);
                ASSERT_TRUE(edit->isVisible()) << c.what;
                edit->setCursorPosition(0);
                if (c.menu) {
                    const QPoint at(3, edit->height() / 2);
                    QContextMenuEvent request(QContextMenuEvent::Mouse, at, edit->mapToGlobal(at));
                    QApplication::sendEvent(edit, &request);
                    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                    ASSERT_TRUE(menu) << c.what;
                    for (QAction *action : menu->actions())
                        if (action->text().section(u'\t', 0, 0).remove(u'&') ==
                            QStringLiteral("Paste"))
                            action->trigger();
                    menu->close();
                } else if (c.keys) {
                    for (const QKeyCombination &k : pasteKeys) {
                        edit->setCursorPosition(0);
                        QTest::keyClick(edit, k.key(), k.keyboardModifiers());
                    }
                } else {
                    DropText(edit, QPoint(3, edit->height() / 2), QStringLiteral("X\r\nY"));
                }
                (c.table ? TBIForm->OKBitBtn : WSSForm->OKBitBtn)->click();
            });
        if (c.table)
            openTableInput("TPDROP.wss");
        else
            openSubfieldEditor("TPDROP.wss");
        const std::vector<std::string> field = occurrences(WsState().Record, 910);
        ASSERT_EQ(field.size(), 1u) << c.what;
        EXPECT_EQ(GetSubfield(field[0], "B"), (c.keys ? pasted.toStdString() : "X") + "OLD")
            << c.what;
    }
    QApplication::clipboard()->clear();
}

// Esc on a changed radio row or mask row (cell) of the library's subfield
// editor and table input gives that row its value back and the editor stays
// open: what was typed in another row is kept and stored by OK.
TEST_F(SubfieldEditorsTest, EscRestoresOneRowAndKeepsTheOthers) {
    struct Case {
        const char *what;
        bool table, radio;
    };
    for (const Case &c : {Case{"subfield editor, radio row", false, true},
                          Case{"subfield editor, mask row", false, false},
                          Case{"table input, radio cell", true, true},
                          Case{"table input, mask cell", true, false}}) {
        WsState().Record = recordOf({{910, "^AU^B1001^15"}});
        QDialog *shownWindow = nullptr;
        QString changed, restored;
        bool openAfterEsc = false;
        const auto value = [&c]() -> QString {
            return c.table ? TBIForm->Table().Cell(TBIForm->TBIStringGrid->Col(),
                                                   TBIForm->TBIStringGrid->Row())
                           : WSSForm->RowValue(WSSForm->CurrentRow());
        };
        whenShown(
            [&c]() -> QDialog * {
                return c.table ? static_cast<QDialog *>(TBIForm) : static_cast<QDialog *>(WSSForm);
            },
            [&] {
                shownWindow =
                    c.table ? static_cast<QDialog *>(TBIForm) : static_cast<QDialog *>(WSSForm);
                EXPECT_TRUE(QTest::qWaitForWindowActive(shownWindow, kActiveWaitMs)) << c.what;
                // The number typed on, then the row to restore.
                if (c.table)
                    keyToFocus(Qt::Key_Right, Qt::ControlModifier);
                else
                    keyToFocus(Qt::Key_Down);
                typeToFocus(QStringLiteral("9"));
                if (c.table)
                    keyToFocus(c.radio ? Qt::Key_Left : Qt::Key_Right, Qt::ControlModifier);
                else
                    keyToFocus(c.radio ? Qt::Key_Up : Qt::Key_Down);
                if (c.radio) {
                    QWidget *panel = c.table ? TBIForm->PanelTBIVarMRG : WSSForm->PanelWSSVarMRG;
                    auto *second = panel->findChild<QRadioButton *>(QStringLiteral("RadioChoice1"));
                    ASSERT_NE(second, nullptr);
                    QTest::mouseClick(second, Qt::LeftButton);
                } else {
                    typeToFocus(QStringLiteral("7"));
                }
                changed = value();
                keyToFocus(Qt::Key_Escape);
                openAfterEsc = shownWindow->isVisible();
                if (!openAfterEsc)
                    return;
                restored = value();
                if (c.table)
                    TBIForm->OKBitBtn->click();
                else
                    WSSForm->OKBitBtn->click();
            });
        const int result = c.table ? openTableInput("910.wss") : openSubfieldEditor("910.wss");
        EXPECT_EQ(changed, c.radio ? QStringLiteral("C") : QStringLiteral("7")) << c.what;
        EXPECT_TRUE(openAfterEsc) << c.what;
        EXPECT_EQ(restored, c.radio ? QStringLiteral("U") : QStringLiteral("5")) << c.what;
        EXPECT_EQ(result, 1) << c.what;
        EXPECT_EQ(occurrences(WsState().Record, 910), std::vector<std::string>{"^AU^B10019^15"})
            << c.what;
    }
}

// The record editor's mask line alike: Esc undoes what was typed since the
// line was entered, and the window keeps what was typed in the line above.
TEST_F(SubfieldEditorsTest, EscInTheRecordEditorsMaskLineUndoesItsTyping) {
    TStringList record = recordOf({{920, "TEST"}, {215, "5"}});
    QString changed, restored;
    bool openAfterEsc = false, leftToPost = true;
    whenShown([] { return WSForm; },
              [&] {
                  EXPECT_TRUE(QTest::qWaitForWindowActive(WSForm, kActiveWaitMs));
                  typeToFocus(QStringLiteral("9"));
                  keyToFocus(Qt::Key_Down);
                  typeToFocus(QStringLiteral("7"));
                  TMyAdvStringGrid *grid = WSForm->CurrentGrid();
                  changed = grid->Cells(3, grid->Row());
                  keyToFocus(Qt::Key_Escape);
                  openAfterEsc = WSForm->isVisible();
                  restored = grid->Cells(3, grid->Row());
                  leftToPost = WsState().CellChanged;
                  WSForm->EntrySaveToolButton->click();
              });
    EXPECT_EQ(library_->WsEditRecords("kvcat", "TMASK", "", record, QString()), kWsSave);
    EXPECT_EQ(changed, QStringLiteral("7"));
    EXPECT_TRUE(openAfterEsc);
    EXPECT_EQ(restored, QStringLiteral("5"));
    EXPECT_FALSE(leftToPost) << "the line is as the record holds it";
    EXPECT_EQ(occurrences(record, 920), std::vector<std::string>{"TEST9"});
    EXPECT_EQ(occurrences(record, 215), std::vector<std::string>{"5"});
}

// The tests above on a real X display with a window manager, where the focus
// goes as on a user's desktop.
TEST(SubfieldEditorsUnderAWindowManager, MaskRowsTakeDigitsAndEscRestoresOneRow) {
    KV_EXPECT_PASSED_UNDER_A_WINDOW_MANAGER(
        QStringLiteral("SubfieldEditorsTest.DigitsTypedIntoAMaskRowArrive:"
                       "SubfieldEditorsTest.EscRestoresOneRowAndKeepsTheOthers:"
                       "SubfieldEditorsTest.EscInTheRecordEditorsMaskLineUndoesItsTyping:"
                       "SubfieldEditorsTest.AProtectedRowTakesNoTextFromADropTheMenuOrTheSelection:"
                       "SubfieldEditorsTest.AProtectedColumnOfTheTableInputTakesNoDroppedText"));
}

// A new row or occurrence stores the status its checked button shows (the
// first, as the radio choice offers it); a stored code the menu lacks shows
// no button checked and stays as it is.
TEST_F(SubfieldEditorsTest, RadioRowsStoreTheStatusTheyShow) {
    struct Case {
        const char *what;
        const char *editor; // "table", "subfields" or "record"
        std::vector<std::pair<int, const char *>> fields;
        int occurrence;
        TKeyMoves toRadio, toNumber; // from the cell current at opening
        QString typed;
        bool firstChecked;
        std::vector<std::string> expected; // of 910, or of 901 for the record editor
    };
    const Case cases[] = {
        {"a new row of the table input",
         "table",
         {{910, "^AC^B1001"}},
         1,
         {{Qt::Key_Down, Qt::NoModifier}},
         {{Qt::Key_Right, Qt::ControlModifier}},
         "1035",
         true,
         {"^AC^B1001", "^AU^B1035"}},
        {"a new occurrence in the subfield editor",
         "subfields",
         {{910, "^AC^B1001"}},
         2,
         {},
         {{Qt::Key_Down, Qt::NoModifier}},
         "1035",
         true,
         {"^AC^B1001", "^AU^B1035"}},
        {"an unknown code in the subfield editor",
         "subfields",
         {{910, "^AQ^B1001"}},
         1,
         {},
         {{Qt::Key_Down, Qt::NoModifier}},
         "9",
         false,
         {"^AQ^B10019"}},
        {"an unknown code in the table input",
         "table",
         {{910, "^AQ^B1001"}},
         1,
         {},
         {{Qt::Key_Right, Qt::ControlModifier}},
         "9",
         false,
         {"^AQ^B10019"}},
        {"an empty radio line of the record editor",
         "record",
         {{920, "TEST"}},
         1,
         {{Qt::Key_Down, Qt::NoModifier}, {Qt::Key_Down, Qt::NoModifier}},
         {},
         "",
         true,
         {"U"}},
    };
    for (const Case &c : cases) {
        const std::string editor = c.editor;
        TStringList record = recordOf({});
        for (const auto &[tag, text] : c.fields)
            AddField(record, tag, -1, text);
        WsState().Record = record;
        bool firstChecked = !c.firstChecked, anyChecked = c.firstChecked;
        const auto window = [editor]() -> QDialog * {
            return editor == "table"       ? static_cast<QDialog *>(TBIForm)
                   : editor == "subfields" ? static_cast<QDialog *>(WSSForm)
                                           : static_cast<QDialog *>(WSForm);
        };
        whenShown(window, [&] {
            EXPECT_TRUE(QTest::qWaitForWindowActive(window(), kActiveWaitMs)) << c.what;
            keysToFocus(c.toRadio);
            QWidget *panel = editor == "table"       ? TBIForm->PanelTBIVarMRG
                             : editor == "subfields" ? WSSForm->PanelWSSVarMRG
                                                     : WSForm->WSVarPanel;
            const auto buttons = panel->findChildren<QRadioButton *>();
            auto *first = panel->findChild<QRadioButton *>(QStringLiteral("RadioChoice0"));
            firstChecked = first && first->isVisible() && first->isChecked();
            anyChecked = std::any_of(buttons.begin(), buttons.end(),
                                     [](QRadioButton *b) { return b->isChecked(); });
            window()->grab().save(
                ScreenshotPath(QStringLiteral("radio-row-%1.png")
                                   .arg(QString::fromUtf8(c.what).replace(u' ', u'-'))));
            keysToFocus(c.toNumber);
            typeToFocus(c.typed);
            if (editor == "table")
                TBIForm->OKBitBtn->click();
            else if (editor == "subfields")
                WSSForm->OKBitBtn->click();
            else
                WSForm->EntrySaveToolButton->click();
        });
        if (editor == "table") {
            EXPECT_EQ(openTableInput("910.wss"), 1) << c.what;
        } else if (editor == "subfields") {
            EXPECT_EQ(openSubfieldEditor("910.wss", c.occurrence), 1) << c.what;
        } else {
            EXPECT_EQ(library_->WsEditRecords("kvcat", "TMASK", "", record, QString()), kWsSave)
                << c.what;
            WsState().Record = record;
        }
        EXPECT_EQ(firstChecked, c.firstChecked) << c.what;
        EXPECT_EQ(anyChecked, c.firstChecked) << c.what;
        EXPECT_EQ(occurrences(WsState().Record, editor == "record" ? 901 : 910), c.expected)
            << c.what;
    }
}

// Ctrl+Left and Ctrl+Right on a radio button go to the editor's key handler
// and no further: the subfield editor has no use for them, the table input
// moves a column and the record editor a page when there is one that way.
// The checked button never moves with them, so the code stays.
TEST_F(SubfieldEditorsTest, CtrlLeftAndRightOnARadioCellKeepItsCode) {
    struct Case {
        const char *what;
        const char *editor; // "table", "subfields" or "record"
        const char *worksheet;
        const char *field; // 910, or 901 in the record editor
        TKeyMoves toRadio; // from the cell current at opening
        Qt::Key key;       // with Ctrl
        int place;         // the row, column or page current after the key
    };
    const Case cases[] = {
        {"subfield editor, Ctrl+Left", "subfields", "910.wss", "^AC^B1001", {}, Qt::Key_Left, 1},
        {"subfield editor, Ctrl+Right", "subfields", "910.wss", "^AC^B1001", {}, Qt::Key_Right, 1},
        {"table input, Ctrl+Left in the first column",
         "table",
         "910.wss",
         "^AC^B1001",
         {},
         Qt::Key_Left,
         1},
        {"table input, Ctrl+Right from the first column",
         "table",
         "910.wss",
         "^AC^B1001",
         {},
         Qt::Key_Right,
         2},
        {"table input, Ctrl+Right in the last column",
         "table",
         "CAS7.wss",
         "^a1001^sC",
         {{Qt::Key_Right, Qt::ControlModifier}},
         Qt::Key_Right,
         2},
        {"table input, Ctrl+Left from the last column",
         "table",
         "CAS7.wss",
         "^a1001^sC",
         {{Qt::Key_Right, Qt::ControlModifier}},
         Qt::Key_Left,
         1},
        {"record editor, Ctrl+Left on the first page",
         "record",
         "TRPAGES",
         "C",
         {{Qt::Key_Down, Qt::NoModifier}},
         Qt::Key_Left,
         0},
        {"record editor, Ctrl+Right to the next page",
         "record",
         "TRPAGES",
         "C",
         {{Qt::Key_Down, Qt::NoModifier}},
         Qt::Key_Right,
         1},
    };
    for (const Case &c : cases) {
        const std::string editor = c.editor;
        TStringList record = editor == "record" ? recordOf({{920, "TEST"}, {901, c.field}})
                                                : recordOf({{910, c.field}});
        WsState().Record = record;
        bool onRadio = false;
        int place = -1;
        std::vector<std::string> stored;
        const auto window = [editor]() -> QDialog * {
            return editor == "table"       ? static_cast<QDialog *>(TBIForm)
                   : editor == "subfields" ? static_cast<QDialog *>(WSSForm)
                                           : static_cast<QDialog *>(WSForm);
        };
        whenShown(window, [&] {
            EXPECT_TRUE(QTest::qWaitForWindowActive(window(), kActiveWaitMs)) << c.what;
            keysToFocus(c.toRadio);
            onRadio = qobject_cast<QRadioButton *>(QApplication::focusWidget()) != nullptr;
            keyToFocus(c.key, Qt::ControlModifier);
            if (editor == "table") {
                place = TBIForm->TBIStringGrid->Col();
                TBIForm->OKBitBtn->click();
            } else if (editor == "subfields") {
                place = WSSForm->CurrentRow();
                WSSForm->OKBitBtn->click();
            } else {
                // The record as the editor holds it, the line's value posted.
                place = WSForm->CurrentPage();
                EXPECT_TRUE(WSForm->PostCellToRecord()) << c.what;
                stored = occurrences(WsState().Record, 901);
                WSForm->done(kWsExit);
            }
        });
        if (editor == "table") {
            EXPECT_EQ(openTableInput(c.worksheet), 1) << c.what;
            stored = occurrences(WsState().Record, 910);
        } else if (editor == "subfields") {
            EXPECT_EQ(openSubfieldEditor(c.worksheet), 1) << c.what;
            stored = occurrences(WsState().Record, 910);
        } else {
            library_->WsEditRecords("kvcat", c.worksheet, "", record, QString());
        }
        EXPECT_TRUE(onRadio) << c.what;
        EXPECT_EQ(place, c.place) << c.what;
        EXPECT_EQ(stored, std::vector<std::string>{c.field}) << c.what;
    }
}

// A wheel step scrolls the grid of the subfield editor (over its scroll bar:
// over the rows the wheel moves between them) and of the table input (over
// the cells): the current cell's editor covers no title and no row number.
// Scrolled down, the first row goes wholly under the titles: its editor is
// hidden, and what is typed then reaches no cell. Scrolled sideways, the
// first column goes half under the row numbers: its radio editor shows in the
// other half. Scrolled back, the editor is over its cell with the focus.
TEST_F(SubfieldEditorsTest, AScrolledGridsEditorStaysOverItsShownCell) {
    struct Case {
        const char *what;
        bool table;
        Qt::Orientation axis;
        const char *worksheet;
        std::vector<std::pair<int, const char *>> fields;
    };
    const Case cases[] = {
        {"subfield editor scrolled down",
         false,
         Qt::Vertical,
         "TROWS.wss",
         {{910, "^aA1^bB1^cC1^dD1^eE1^fF1"}}},
        {"table input scrolled down",
         true,
         Qt::Vertical,
         "TROWS.wss",
         {{910, "^aA1"}, {910, "^aA2"}, {910, "^aA3"}, {910, "^aA4"}, {910, "^aA5"}}},
        {"table input scrolled sideways",
         true,
         Qt::Horizontal,
         "CSA.wss",
         {{910, "^sU^a1001"}, {910, "^sC^a1002"}}},
    };
    for (const Case &c : cases) {
        WsState().Record = recordOf({});
        for (const auto &[tag, text] : c.fields)
            AddField(WsState().Record, tag, -1, text);
        const auto window = [&c]() -> QDialog * {
            return c.table ? static_cast<QDialog *>(TBIForm) : static_cast<QDialog *>(WSSForm);
        };
        whenShown(window, [&] {
            QDialog *shown = window();
            EXPECT_TRUE(QTest::qWaitForWindowActive(shown, kActiveWaitMs)) << c.what;
            TMyAdvStringGrid *grid = c.table ? TBIForm->TBIStringGrid : WSSForm->WSSStringGrid;
            const bool down = c.axis == Qt::Vertical;
            const int extent = down ? GridExtent(grid, c.axis, 2) + grid->rowHeight(1) / 2
                                    : GridExtent(grid, c.axis, 1) + grid->columnWidth(0) / 2;
            ASSERT_TRUE(SizeGridViewport(shown, grid, c.axis, extent)) << c.what;
            QScrollBar *bar = down ? grid->verticalScrollBar() : grid->horizontalScrollBar();
            QWidget *wheelOver = c.table ? grid->viewport() : static_cast<QWidget *>(bar);
            const QString before = grid->Cells(grid->Col(), grid->Row());
            WheelSteps(wheelOver, c.axis);
            ASSERT_GT(bar->value(), 0) << c.what;
            ExpectEditorOverShownCell(grid, c.what);
            shown->grab().save(
                ScreenshotPath(QStringLiteral("scrolled-editor-%1.png")
                                   .arg(QString::fromUtf8(c.what).replace(u' ', u'-'))));
            if (down) {
                typeToFocus(QStringLiteral("xyz"));
                EXPECT_EQ(grid->Cells(grid->Col(), grid->Row()), before) << c.what;
            } else {
                ExpectEditorShownAndFocused(grid, c.what);
            }
            WheelSteps(wheelOver, c.axis, -1);
            ASSERT_EQ(bar->value(), 0) << c.what;
            ExpectEditorShownAndFocused(grid, std::string(c.what) + ", scrolled back");
        });
        if (c.table)
            openTableInput(c.worksheet);
        else
            openSubfieldEditor(c.worksheet);
    }
}

// A new occurrence or a row added below the last shows its radio row's first
// code checked; OK at once stores nothing of it: the new row gives no field,
// and the new occurrence is stored as with every row empty (an empty
// occurrence beside the tag's others). A button clicked makes the code the
// user's, stored as any value typed is.
TEST_F(SubfieldEditorsTest, OkAtOnceOverANewRadioRowStoresNothing) {
    struct Case {
        const char *what;
        bool table, click;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"subfield editor, a new occurrence", false, false, {"^AU^BX", ""}},
        {"table input, a row added below", true, false, {"^AU^BX"}},
        {"subfield editor, the first code clicked", false, true, {"^AU^BX", "^AU"}},
        {"table input, the first code clicked", true, true, {"^AU^BX", "^AU"}},
    };
    for (const Case &c : cases) {
        WsState().Record = recordOf({{910, "^AU^BX"}});
        const auto window = [&c]() -> QDialog * {
            return c.table ? static_cast<QDialog *>(TBIForm) : static_cast<QDialog *>(WSSForm);
        };
        QString shownCode;
        whenShown(window, [&] {
            EXPECT_TRUE(QTest::qWaitForWindowActive(window(), kActiveWaitMs)) << c.what;
            if (c.table)
                keyToFocus(Qt::Key_Down);
            TMyAdvStringGrid *grid = c.table ? TBIForm->TBIStringGrid : WSSForm->WSSStringGrid;
            shownCode = grid->Cells(grid->Col(), grid->Row());
            if (c.click) {
                QWidget *panel = c.table ? TBIForm->PanelTBIVarMRG : WSSForm->PanelWSSVarMRG;
                auto *first = panel->findChild<QRadioButton *>(QStringLiteral("RadioChoice0"));
                ASSERT_NE(first, nullptr);
                QTest::mouseClick(first, Qt::LeftButton);
            }
            if (c.table)
                TBIForm->OKBitBtn->click();
            else
                WSSForm->OKBitBtn->click();
        });
        const int result = c.table ? openTableInput("910.wss") : openSubfieldEditor("910.wss", 2);
        EXPECT_EQ(result, 1) << c.what;
        EXPECT_EQ(shownCode, QStringLiteral("U")) << c.what;
        EXPECT_EQ(occurrences(WsState().Record, 910), c.expected) << c.what;
    }
}

// A stored value longer than its mask ("12345" under "9999", which shows
// "1234"), typed over and given back with Esc, is stored whole, in the record
// editor, the subfield editor and the table input.
TEST_F(SubfieldEditorsTest, EscOverAValueLongerThanItsMaskKeepsIt) {
    struct Case {
        const char *editor;
        std::function<QDialog *()> window;
        TKeyMoves moves; // from the cell current at opening to the mask's
        std::function<void()> open;
        std::function<std::vector<std::string>()> stored;
        std::vector<std::string> expected;
    };
    TStringList record;
    const Case cases[] = {
        {"record editor",
         [] { return WSForm; },
         {{Qt::Key_Down, Qt::NoModifier}},
         [&] {
             record = recordOf({{920, "TEST"}, {215, "12345"}});
             library_->WsEditRecords("kvcat", "TMASK", "", record, QString());
         },
         [&] { return occurrences(record, 215); },
         {"12345"}},
        {"subfield editor",
         [] { return WSSForm; },
         {{Qt::Key_Down, Qt::NoModifier}, {Qt::Key_Down, Qt::NoModifier}},
         [] {
             WsState().Record = recordOf({{910, "^AU^B1001^112345"}});
             openSubfieldEditor("910.wss");
         },
         [] { return occurrences(WsState().Record, 910); },
         {"^AU^B1001^112345"}},
        {"table input",
         [] { return TBIForm; },
         {{Qt::Key_Right, Qt::ControlModifier}, {Qt::Key_Right, Qt::ControlModifier}},
         [] {
             WsState().Record = recordOf({{910, "^AU^B1001^112345"}});
             openTableInput("910.wss");
         },
         [] { return occurrences(WsState().Record, 910); },
         {"^AU^B1001^112345"}},
    };
    for (const Case &c : cases) {
        bool openAfterEsc = false;
        whenShown(c.window, [&] {
            QDialog *window = c.window();
            EXPECT_TRUE(QTest::qWaitForWindowActive(window, kActiveWaitMs)) << c.editor;
            keysToFocus(c.moves);
            typeToFocus(QStringLiteral("7"));
            keyToFocus(Qt::Key_Escape);
            openAfterEsc = window->isVisible();
            if (window == WSForm)
                WSForm->EntrySaveToolButton->click();
            else if (window == WSSForm)
                WSSForm->OKBitBtn->click();
            else if (window == TBIForm)
                TBIForm->OKBitBtn->click();
        });
        c.open();
        EXPECT_TRUE(openAfterEsc) << c.editor;
        EXPECT_EQ(c.stored(), c.expected) << c.editor;
    }
}

// The three tests above on a real X display with a window manager.
TEST(SubfieldEditorsUnderAWindowManager, ScrolledEditorsNewRadioRowsAndLongMaskValues) {
    KV_EXPECT_PASSED_UNDER_A_WINDOW_MANAGER(
        QStringLiteral("SubfieldEditorsTest.AScrolledGridsEditorStaysOverItsShownCell:"
                       "SubfieldEditorsTest.OkAtOnceOverANewRadioRowStoresNothing:"
                       "SubfieldEditorsTest.EscOverAValueLongerThanItsMaskKeepsIt"));
}

} // namespace
