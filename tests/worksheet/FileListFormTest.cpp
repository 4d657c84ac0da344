// The server file list over the test server: a folder's files by mask, the
// sorts, entering and leaving folders, making a folder and uploading a file,
// and the answer the pickers' table hands back.
#include "worksheet/ui/FileListForm.h"
#include "common/ClientConfig.h"
#include "common/Codecs.h"
#include "common/IniFile.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "controls/BarForm.h"
#include "controls/FileDialog.h"
#include "tests/server/WaitFormFixture.h"
#include "tests/support/DoubleClicks.h"
#include "tests/support/Screenshots.h"
#include "worksheet/ui/PickerCalls.h"
#include "worksheet/ui/VirtualKeyboards.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>

namespace {

class FileListTest : public TestServerWaitFormTest {
protected:
    void SetUp() override {
        TestServerWaitFormTest::SetUp();
        if (HasFatalFailure())
            return;
        logIn();
        // The sample message file, so that the buttons show their captions.
        TStringList messages;
        messages.LoadFromFile(KV_SOURCE_DIR "/testserver/data/system/KVORNMSG.TXT");
        for (int i = 0; i < messages.Count(); ++i)
            messages.Put(i, Utf8ToAnsiText(messages[i]));
        MessageTable().SetLines(messages);
        WorkstationIni().WriteBool("MAIN", "PUTFILEABLE", true);
        RegisterServerFileList();
    }
    void TearDown() override {
        delete FileListForm;
        FileListForm = nullptr;
        ClearPickersForTest();
        resetMessageTableForTest();
        TestServerWaitFormTest::TearDown();
    }
    static QStringList items() {
        QStringList texts;
        for (int i = 0; i < FileListForm->FileListBox->count(); ++i)
            texts << FileListForm->FileListBox->item(i)->data(Qt::UserRole).toString();
        return texts;
    }
    static void select(const QString &text, bool add = false) {
        QListWidget *list = FileListForm->FileListBox;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->data(Qt::UserRole).toString() == text) {
                list->setCurrentRow(i, add ? QItemSelectionModel::Select
                                           : QItemSelectionModel::ClearAndSelect);
                return;
            }
        ADD_FAILURE() << "no item " << text.toStdString();
    }
    // Opens the list through the pickers' table and runs the steps once it
    // has read its folder; a step left undone closes the list.
    int open(TPickerCall &call, std::function<void()> steps) {
        bool ran = false;
        QTimer timer;
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (!FileListForm || !FileListForm->isVisible() ||
                FileListForm->FileListBox->count() == 0)
                return;
            timer.stop();
            ran = true;
            steps();
            if (FileListForm->isVisible())
                FileListForm->done(2);
        });
        timer.start();
        const int result = OpenPicker(TPickerKind::FileList, call, nullptr);
        EXPECT_TRUE(ran);
        return result;
    }
    // Answers the next name prompt with the text. The prompt is the barcode
    // window in a fixed dialog frame whose title bar names what it asks for,
    // around an edit as high as the borderless scanner window's.
    static void answerPrompt(const QString &text) {
        auto *timer = new QTimer;
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [timer, text] {
            auto *prompt = qobject_cast<TBarForm *>(QApplication::activeModalWidget());
            if (!prompt)
                return;
            timer->stop();
            timer->deleteLater();
            EXPECT_EQ(prompt->windowTitle(), QStringLiteral("Имя папки"));
            const Qt::WindowFlags frame = prompt->windowFlags();
            EXPECT_FALSE(frame.testFlag(Qt::FramelessWindowHint));
            EXPECT_TRUE(frame.testFlag(Qt::WindowTitleHint));
            EXPECT_EQ(prompt->minimumSize(), prompt->maximumSize());
            TBarForm scanner;
            EXPECT_TRUE(scanner.windowFlags().testFlag(Qt::FramelessWindowHint));
            EXPECT_EQ(prompt->height(), scanner.sizeHint().height());
            prompt->grab().save(ScreenshotPath(QStringLiteral("file-list-folder-prompt.png")));
            prompt->BarEdit->setText(text);
            prompt->accept();
        });
        timer->start();
    }
};

} // namespace

TEST_F(FileListTest, FilesByMaskSortedAndChosen) {
    TPickerCall call;
    call.Masks = {"*.wss", "*.pft"};
    call.PathCode = 10;
    call.Database = "VUZ";
    QStringList byName, byExtension;
    QString status;
    QStringList menuTexts;
    QWidget *keyboardTarget = nullptr;
    QFont nameFont;
    const int result = open(call, [&] {
        // The on-screen keyboards type into the list while it is shown.
        keyboardTarget = KeyboardTarget();
        // The names are bold, 16 pixels high, whatever the library's size.
        nameFont = FileListForm->FileListBox->font();
        status = FileListForm->StatusPanels[0]->text();
        byName = items();
        FileListForm->SortExtMenuItem->trigger();
        byExtension = items();
        select(QStringLiteral("NewFak.wss"));
        FileListForm->SortNameMenuItem->trigger();
        FileListForm->grab().save(ScreenshotPath(QStringLiteral("file-list.png")));
        // The context menu shows its captions, not message numbers.
        QMenu *menu = FileListForm->PopupMenu;
        menu->popup(FileListForm->FileListBox->mapToGlobal(QPoint(20, 20)));
        QApplication::processEvents();
        menu->grab().save(ScreenshotPath(QStringLiteral("file-list-menu.png")));
        for (const QAction *action : menu->actions())
            menuTexts << action->text();
        menu->close();
        EXPECT_EQ(FileListForm->FileListBox->currentItem()->data(Qt::UserRole).toString(),
                  QStringLiteral("NewFak.wss"));
        // A double click chooses the file as OK does, by the left button only.
        QListWidget *list = FileListForm->FileListBox;
        const QModelIndex file = list->currentIndex();
        for (const Qt::MouseButton button : kNotLeftButtons) {
            DoubleClickItem(list, file, button);
            EXPECT_TRUE(FileListForm->isVisible()) << button;
        }
        DoubleClickItem(list, file, Qt::LeftButton);
        EXPECT_FALSE(FileListForm->isVisible());
    });
    EXPECT_EQ(keyboardTarget, FileListForm);
    EXPECT_NE(KeyboardTarget(), FileListForm);
    EXPECT_EQ(status, QStringLiteral("Папка: .."));
    EXPECT_EQ(menuTexts, (QStringList{"Порядок сортировки", "Количество колонок", "Обновить",
                                      "Создать папку", "Добавить файл"}));
    EXPECT_TRUE(byName.contains(QStringLiteral("NewFak.wss")));
    EXPECT_TRUE(byName.contains(QStringLiteral("OperStat.pft")));
    EXPECT_FALSE(byName.contains(QStringLiteral("..")));
    EXPECT_FALSE(byName.contains(QStringLiteral("PFT.MNU")));
    QStringList sorted = byName;
    std::sort(sorted.begin(), sorted.end(),
              [](const QString &a, const QString &b) { return a.toUpper() < b.toUpper(); });
    EXPECT_EQ(byName, sorted);
    // By extension every .pft comes before every .wss.
    const auto lastPft =
        std::find_if(byExtension.rbegin(), byExtension.rend(), [](const QString &s) {
            return s.endsWith(QStringLiteral(".pft"), Qt::CaseInsensitive);
        });
    const auto firstWss =
        std::find_if(byExtension.begin(), byExtension.end(), [](const QString &s) {
            return s.endsWith(QStringLiteral(".wss"), Qt::CaseInsensitive);
        });
    EXPECT_LT(std::distance(byExtension.begin(), lastPft.base()),
              std::distance(byExtension.begin(), firstWss) + 1);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(call.SelectedValues, std::vector<std::string>{"NewFak.wss"});
    EXPECT_EQ(call.ChosenSubFolder, "");
    EXPECT_TRUE(nameFont.bold());
    EXPECT_EQ(nameFont.pixelSize(), 16);
}

// The list has no default button: Enter in it chooses nothing and leaves the
// window open; Enter on a focused OK still takes the file.
TEST_F(FileListTest, EnterInTheListChoosesNothing) {
    TPickerCall call;
    call.Masks = {"*.wss"};
    call.PathCode = 10;
    call.Database = "VUZ";
    const int result = open(call, [&] {
        select(QStringLiteral("NewFak.wss"));
        const struct {
            const char *name;
            QWidget *focus;
            bool staysOpen;
        } cases[] = {
            {"list", FileListForm->FileListBox, true},
            {"OK focused", FileListForm->OKBitBtn, false},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.name);
            c.focus->setFocus();
            ASSERT_TRUE(QTest::qWaitFor([&c] { return c.focus->hasFocus(); }, 30000));
            QTest::keyClick(c.focus, Qt::Key_Return);
            EXPECT_EQ(FileListForm->isVisible(), c.staysOpen);
            if (!FileListForm->isVisible())
                return;
        }
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(call.SelectedValues, std::vector<std::string>{"NewFak.wss"});
}

// Only the left button chooses: a right press (which opens the menu) or a
// middle press on another file leaves the current and the selected files as
// they were, so OK returns what the left button chose.
TEST_F(FileListTest, ARightOrMiddlePressLeavesTheChosenFiles) {
    const struct {
        bool multiple;
        Qt::MouseButton button;
    } cases[] = {{false, Qt::RightButton},
                 {false, Qt::MiddleButton},
                 {true, Qt::RightButton},
                 {true, Qt::MiddleButton}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.multiple ? "multiple" : "single") + " button " +
                     std::to_string(c.button));
        TPickerCall call;
        call.Masks = {"*.wss"};
        call.PathCode = 10;
        call.Database = "VUZ";
        call.AllowMultiple = c.multiple;
        QStringList chosen;
        bool menuShown = false;
        const int result = open(call, [&] {
            QListWidget *list = FileListForm->FileListBox;
            ASSERT_GE(list->count(), 3);
            const QString first = list->item(0)->data(Qt::UserRole).toString();
            const QString second = list->item(1)->data(Qt::UserRole).toString();
            select(first);
            chosen << first;
            if (c.multiple) {
                select(second, true);
                chosen << second;
            }
            // The press and its release come through the window, as the
            // window system hands them in.
            QWindow *window = FileListForm->windowHandle();
            const QPoint at = window->mapFromGlobal(
                list->viewport()->mapToGlobal(list->visualItemRect(list->item(2)).center()));
            QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval;
            qt_handleMouseEvent(window, at, window->mapToGlobal(at), c.button, c.button,
                                QEvent::MouseButtonPress, {}, ++QTest::lastMouseTimestamp);
            qt_handleMouseEvent(window, at, window->mapToGlobal(at), Qt::NoButton, c.button,
                                QEvent::MouseButtonRelease, {}, ++QTest::lastMouseTimestamp);
            QApplication::processEvents();
            menuShown = FileListForm->PopupMenu->isVisible();
            FileListForm->PopupMenu->close();
            EXPECT_EQ(list->currentItem()->data(Qt::UserRole).toString().toStdString(),
                      chosen.last().toStdString());
            FileListForm->OKBitBtn->click();
        });
        EXPECT_EQ(result, 1);
        std::vector<std::string> expected;
        for (const QString &name : chosen)
            expected.push_back(name.toStdString());
        std::vector<std::string> got = call.SelectedValues;
        std::sort(got.begin(), got.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(got, expected);
        EXPECT_EQ(menuShown, c.button == Qt::RightButton);
    }
}

// Choosing the sort item that is already checked does nothing: the files
// selected stay selected, so OK returns them all.
TEST_F(FileListTest, TheCheckedSortItemLeavesTheChosenFiles) {
    for (const bool byExtension : {false, true}) {
        SCOPED_TRACE(byExtension ? "by extension" : "by name");
        TPickerCall call;
        call.Masks = {"*.wss", "*.pft"};
        call.PathCode = 10;
        call.Database = "VUZ";
        call.AllowMultiple = true;
        QStringList chosen, before, after;
        const int result = open(call, [&] {
            QAction *item =
                byExtension ? FileListForm->SortExtMenuItem : FileListForm->SortNameMenuItem;
            if (byExtension)
                item->trigger(); // checked now, the list sorted by it
            ASSERT_TRUE(item->isChecked());
            QListWidget *list = FileListForm->FileListBox;
            ASSERT_GE(list->count(), 2);
            chosen << items()[0] << items()[1];
            select(chosen[0]);
            select(chosen[1], true);
            before = items();
            item->trigger();
            after = items();
            EXPECT_TRUE(item->isChecked());
            EXPECT_EQ(list->selectedItems().size(), 2);
            FileListForm->OKBitBtn->click();
        });
        EXPECT_EQ(result, 1);
        EXPECT_EQ(after, before);
        std::vector<std::string> got = call.SelectedValues;
        std::sort(got.begin(), got.end());
        std::vector<std::string> expected{chosen.value(0).toStdString(),
                                          chosen.value(1).toStdString()};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(got, expected);
    }
}

TEST_F(FileListTest, AFolderMadeEnteredFilledAndLeft) {
    QTemporaryDir local;
    const QString upload = local.filePath(QStringLiteral("notes.txt"));
    {
        QFile file(upload);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("text");
    }
    TPickerCall call;
    call.Masks = {"*.*"};
    call.PathCode = 10;
    call.Database = "KVCAT";
    call.AllowMultiple = true;
    QStringList inside;
    QString status;
    bool putOffered = false;
    const int result = open(call, [&] {
        putOffered = FileListForm->FolderMenuItem->isEnabled();
        answerPrompt(QStringLiteral("new"));
        FileListForm->FolderMenuItem->trigger();
        select(QStringLiteral("\\new"));
        FileListForm->OKBitBtn->click();
        EXPECT_EQ(FileListForm->SubFolder, "\\new");
        FileDialog::setNextFileName(upload);
        FileListForm->FileMenuItem->trigger();
        inside = items();
        status = FileListForm->StatusPanels[0]->text();
        // Two items chosen with ".." among them: ".." is let go and the one
        // file left decides.
        select(QStringLiteral(".."));
        select(QStringLiteral("notes.txt"), true);
        FileListForm->OKBitBtn->click();
    });
    EXPECT_TRUE(putOffered);
    EXPECT_EQ(inside, (QStringList{QStringLiteral(".."), QStringLiteral("notes.txt")}));
    EXPECT_EQ(status, QStringLiteral("Папка: \\new"));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(call.SelectedValues, std::vector<std::string>{"notes.txt"});
    EXPECT_EQ(call.ChosenSubFolder, "\\new");

    // Up again, and Cancel answers nothing.
    WorkstationIni().WriteBool("MAIN", "PUTFILEABLE", false);
    TPickerCall again = call;
    bool offered = true;
    QStringList top;
    const int cancelled = open(again, [&] {
        offered = FileListForm->FileMenuItem->isEnabled();
        top = items();
        FileListForm->CancelBitBtn->click();
    });
    EXPECT_FALSE(offered);
    EXPECT_TRUE(top.contains(QStringLiteral("\\new")));
    EXPECT_EQ(cancelled, 2);
    EXPECT_TRUE(again.SelectedValues.empty());
}

// "&" separates a written file's name from its content on the wire: a folder
// "a&b" would become a text file "a", an upload of "R&D.txt" a file "R". Such
// names are refused with a box before anything is sent; a write the server
// refuses is shown with its code. The size of an upload is the server's to
// judge: a file beyond the bound of binary values read in formats is kept.
TEST_F(FileListTest, NamesThatCannotBeServerFilesAreRefusedAndRefusedWritesShown) {
    QTemporaryDir local;
    const auto localFile = [&](const QString &name) {
        const QString path = local.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("report body");
        return path;
    };
    const QString ampersand = localFile(QStringLiteral("R&D.txt"));
    const QString clash = localFile(QStringLiteral("taken"));
    // An ordinary picture's size, over [MAIN] MAXBINRESOURCE's 50 KB.
    const QString big = local.filePath(QStringLiteral("big.txt"));
    {
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(300 * 1024, 'x'));
    }
    msgbox::resetForTest();
    TPickerCall call;
    call.Masks = {"*"};
    call.PathCode = 10;
    call.Database = "KVCAT";
    QStringList after;
    QStringList boxes;
    open(call, [&] {
        answerPrompt(QStringLiteral("a&b"));
        FileListForm->FolderMenuItem->trigger();
        FileDialog::setNextFileName(ampersand);
        FileListForm->FileMenuItem->trigger();
        // A folder of the name takes the place the upload would write.
        answerPrompt(QStringLiteral("taken"));
        FileListForm->FolderMenuItem->trigger();
        FileDialog::setNextFileName(clash);
        FileListForm->FileMenuItem->trigger();
        FileDialog::setNextFileName(big);
        FileListForm->FileMenuItem->trigger();
        after = items();
        for (const auto &box : msgbox::shown())
            boxes << box.text;
    });
    for (const char *written : {"a", "\\a", "a&b", "R", "R&D.txt"})
        EXPECT_FALSE(after.contains(QString::fromUtf8(written))) << written;
    EXPECT_TRUE(after.contains(QStringLiteral("\\taken")));
    EXPECT_TRUE(after.contains(QStringLiteral("big.txt")));
    ASSERT_EQ(boxes.size(), 3) << boxes.join(u'|').toStdString();
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("\"a&b\""))) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[1].contains(QStringLiteral("\"R&D.txt\""))) << boxes[1].toStdString();
    EXPECT_TRUE(boxes[1].contains(QStringLiteral("\"&\""))) << boxes[1].toStdString();
    EXPECT_TRUE(boxes[2].startsWith(QStringLiteral("Файл taken не записан: ошибка -")))
        << boxes[2].toStdString();
}
