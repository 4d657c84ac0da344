// The pickers' tests: the test server program beside the request window, the
// library state on a database, and a driver for a picker shown modally.
#pragma once

#include "common/MessageTable.h"
#include "controls/BarForm.h"
#include "controls/WindowHelpers.h"
#include "server/ServerFiles.h"
#include "tests/server/WaitFormFixture.h"
#include "worksheet/WsLibrary.h"

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

// One test server for the whole test program: starting it is the slow part.
TestServerProcess &SharedTestServer();

// The sample message file (kept in UTF-8), so that the forms show their texts.
inline void LoadSampleMessages() {
    TStringList messages;
    messages.LoadFromFile(KV_SOURCE_DIR "/testserver/data/system/KVORNMSG.TXT");
    for (int i = 0; i < messages.Count(); ++i)
        messages.Put(i, Utf8ToAnsiText(messages[i]));
    MessageTable().SetLines(messages);
}

class PickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SharedTestServer().running()) << SharedTestServer().problem().toStdString();
        msgbox::resetForTest();
        ClearServerFileCache();
        TWaitForm::setProgramTerminator([] {});
        window_ = std::make_unique<TWaitForm>();
        WaitForm = window_.get();
        TStringList answer;
        ASSERT_EQ(ConnectToServer("127.0.0.1", SharedTestServer().portText(), "K", "LIBRARIAN",
                                  "lib", answer),
                  1);
        resetWsStateForTest();
        WsState().CurrentDatabase = "VUZ";
        // The alphabet WsInit makes from the sample table: the bytes from 128
        // on, the digits and the Latin letters.
        for (std::size_t bit = 0; bit < 256; ++bit)
            if (bit >= 128 || (bit >= '0' && bit <= '9') || (bit >= 'A' && bit <= 'Z') ||
                (bit >= 'a' && bit <= 'z'))
                WsState().Alphabet.set(bit);
        LoadSampleMessages();
    }
    void TearDown() override {
        resetMessageTableForTest();
        resetWsStateForTest();
        WaitForm = nullptr;
        ClearServerFileCache();
        msgbox::resetForTest();
    }

    // Writes a text file (lines in UTF-8, stored in code page 1251).
    void putFile(const std::string &pathCode, const std::string &database, const std::string &name,
                 std::initializer_list<std::string> lines) {
        TStringList text, answer;
        for (const std::string &line : lines)
            text.Append(Utf8ToAnsiText(line));
        ASSERT_EQ(PutServerTextFile(pathCode, database, name, text, answer), 1);
        ClearServerFileCache();
    }

    std::unique_ptr<TWaitForm> window_;
};

// Saves what the user sees of a window into the folder KV_SCREENSHOT_DIR names
// (nothing when it is unset), for the pictures of the documentation.
inline void SaveScreenshot(QWidget *window, const char *fileName) {
    const QByteArray folder = qgetenv("KV_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        window->grab().save(QString::fromLocal8Bit(folder) + QLatin1Char('/') +
                            QLatin1String(fileName));
}

// A double click on a grid's cell as the mouse makes it, sent through the
// grid's window (which must be shown): the grid sees a press, a release, the
// double click and a second release.
inline void DoubleClickCell(QTableWidget *grid, int row, int column,
                            Qt::MouseButton button = Qt::LeftButton) {
    QWindow *window = grid->window()->windowHandle();
    ASSERT_TRUE(window && grid->isVisible()) << "the grid's window is shown";
    const QPoint at = grid->visualRect(grid->model()->index(row, column)).center();
    QTest::mouseDClick(window, button, {},
                       window->mapFromGlobal(grid->viewport()->mapToGlobal(at)));
}

// Moves the mouse over a cell of a grid or an item of a list (the row's
// centre); the control's hint afterwards.
inline QString HintAt(QAbstractItemView *view, const QModelIndex &index) {
    const QPoint at = view->visualRect(index).center();
    QMouseEvent move(QEvent::MouseMove, at, view->viewport()->mapToGlobal(at), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &move);
    return view->toolTip();
}
inline QString HintOverCell(QTableWidget *grid, int row, int column) {
    return HintAt(grid, grid->model()->index(row, column));
}

// Answers the next barcode window with the text, as a scanner would (gives up
// after ten seconds).
inline void ScanNextBarcode(const QString &text) {
    auto *scanner = new QTimer;
    auto ticks = std::make_shared<int>(0);
    scanner->setInterval(10);
    QObject::connect(scanner, &QTimer::timeout, [=] {
        auto *bar = qobject_cast<TBarForm *>(QApplication::activeModalWidget());
        if (!bar && ++*ticks < 1000)
            return;
        scanner->stop();
        scanner->deleteLater();
        if (bar) {
            bar->BarEdit->setText(text);
            bar->accept();
        }
    });
    scanner->start();
}

// Runs act on the modal window that the opener shows, once it is visible,
// ready (ready() true) and no request runs; closes it after ten seconds if
// the step never came, so that a failure fails instead of hanging.
inline void DriveModal(QDialog *dialog, std::function<bool()> ready, std::function<void()> act) {
    auto *timer = new QTimer;
    auto ticks = std::make_shared<int>(0);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [=] {
        ++*ticks;
        QWidget *modal = QApplication::activeModalWidget();
        if (modal == dialog && dialog->isVisible() && !IsRequestInProgressMy() && ready()) {
            timer->stop();
            timer->deleteLater();
            act();
        } else if (*ticks > 1000) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "the picker was never ready";
            if (dialog->isVisible())
                dialog->reject();
        }
    });
    timer->start();
}
