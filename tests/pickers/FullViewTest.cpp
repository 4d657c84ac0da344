#include "common/InterfaceFont.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "controls/HintComboBox.h"
#include "controls/HintWindow.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/RtfTextEdit.h"
#include "pickers/ui/AthrForm.h"
#include "pickers/ui/AthrFullForm.h"
#include "pickers/ui/TezForm.h"
#include "pickers/ui/TezFullForm.h"
#include "pickers/ui/ValuePickers.h"
#include "server/Commands.h"
#include "server/WaitForm.h"
#include "tests/pickers/PickerFixture.h"
#include "tests/server/TestPeer.h"
#include "tests/support/AnotherRequest.h"
#include "tests/support/DoubleClicks.h"
#include "tests/support/TextFit.h"
#include "worksheet/WsLibrary.h"
#include "worksheet/ui/PickerCalls.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <memory>
#include <string>

namespace {

// What a full view's list shows: heading lines by their text, the other rows
// by their heading or term.
QStringList rows(const TFullViewForm *view) {
    QStringList out;
    for (int r = 0; r < view->FullCheckListBox->count(); ++r)
        out << (view->IsHeadingLine(r) ? view->FullCheckListBox->item(r)->text()
                                       : view->ItemText(r));
    return out;
}

QString message(int n) {
    return MessageTable().Message(n);
}

// A left click on a row of a full view's list as the mouse gives it; then
// which row is current and which rows show selected.
std::string clickRow(QListWidget *list, int row) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(row)).center());
    QCoreApplication::processEvents();
    QStringList selected;
    for (const QListWidgetItem *item : list->selectedItems())
        selected << QString::number(list->row(item));
    return QStringLiteral("current %1, selected [%2]")
        .arg(list->currentRow())
        .arg(selected.join(QLatin1Char(' ')))
        .toStdString();
}

// A double click of the left button as the mouse makes it, sent through the
// list's window, x pixels from the left of a row.
void DoubleClickRowAt(QListWidget *list, int row, int x) {
    QWindow *window = list->window()->windowHandle();
    ASSERT_TRUE(window && list->isVisible()) << "the list's window is shown";
    const QPoint at(x, list->visualItemRect(list->item(row)).center().y());
    QTest::mouseDClick(window, Qt::LeftButton, {},
                       window->mapFromGlobal(list->viewport()->mapToGlobal(at)));
    QCoreApplication::processEvents();
}

int gridRow(const TMyAdvStringGrid *grid, const QString &text) {
    for (int r = 1; r < grid->RowCount(); ++r)
        if (grid->Cells(2, r) == text)
            return r;
    return -1;
}

// A format picked while another window's request runs: the list goes back to
// the format the record is shown in and the record stays as shown. Picked
// after the request, the format applies.
void ExpectFormatPickedWhileAnotherRequestRunsIsPutBack(TFullViewForm *view, int other) {
    THSHintComboBox *list = view->FullComboBox;
    ASSERT_GT(list->count(), other);
    const int inUse = list->currentIndex();
    ASSERT_NE(inUse, other);
    const QString shown = view->FullRichEdit->toPlainText();
    const auto pick = [list, other] {
        list->setCurrentIndex(other);
        emit list->activated(other);
    };
    EXPECT_TRUE(RunWhileAnotherRequestWaitsInAModalWindow(pick, SharedTestServer().portText()));
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(list->currentIndex(), inUse);
    EXPECT_EQ(view->FullRichEdit->toPlainText(), shown);
    EXPECT_TRUE(msgbox::shown().isEmpty()) << msgbox::shown().front().text.toStdString();
    pick();
    EXPECT_EQ(list->currentIndex(), other);
    EXPECT_NE(view->FullRichEdit->toPlainText(), shown);
}

class ThesaurusFullView : public PickerTest {
protected:
    void SetUp() override {
        PickerTest::SetUp();
        if (HasFatalFailure())
            return;
        WsState().Settings.Morphology = false;
        form_ = std::make_unique<TTezForm>();
        TezForm = form_.get();
        RegisterValuePickers();
    }
    void TearDown() override {
        TezForm = nullptr;
        form_.reset();
        ClearPickersForTest();
        PickerTest::TearDown();
    }
    std::unique_ptr<TTezForm> form_;
};

TEST_F(ThesaurusFullView, TermsChosenAndFollowedFromTheView) {
    TTezFullForm *view = form_->TezFullForm;
    TPickerCall call;
    call.AllowMultiple = true;
    call.ResultFormat = "R; ";
    DriveModal(
        form_.get(), [&] { return form_->TezTreeView->topLevelItemCount() == 2; },
        [&] {
            EXPECT_TRUE(form_->CompleteBitBtn->isVisibleTo(form_.get()));
            form_->TezTreeView->setCurrentItem(form_->NodeOfTerm(QStringLiteral("ИНФОРМАТИКА")));
            DriveModal(
                view, [&] { return view->FullCheckListBox->count() > 0; },
                [&] {
                    EXPECT_EQ(rows(view),
                              (QStringList{message(208) + " - " + message(835), "ИНФОРМАТИКА",
                                           message(838), "ПРОГРАММИРОВАНИЕ", "БАЗЫ ДАННЫХ"}));
                    EXPECT_EQ(view->FullCheckListBox->currentRow(), 1);
                    EXPECT_FALSE(view->RelBitBtn->isEnabled());
                    EXPECT_TRUE(view->TezTreeBitBtn->isEnabled());
                    EXPECT_EQ(view->FullRichEdit->toPlainText(), "ИНФОРМАТИКА");

                    // A tick here is the picker's choice.
                    view->FullCheckListBox->item(4)->setCheckState(Qt::Checked);
                    EXPECT_EQ(form_->SelectedValues.IndexOf("БАЗЫ ДАННЫХ"), 0);
                    EXPECT_TRUE(form_->SelectedBitBtn->text().endsWith("(1)"));
                    // A double click of the left button turns the tick over;
                    // the other buttons' double clicks leave it.
                    QListWidget *list = view->FullCheckListBox;
                    for (const Qt::MouseButton button : kNotLeftButtons) {
                        DoubleClickItem(list, list->model()->index(4, 0), button);
                        EXPECT_EQ(list->item(4)->checkState(), Qt::Checked) << button;
                    }
                    DoubleClickItem(list, list->model()->index(4, 0), Qt::LeftButton);
                    EXPECT_EQ(list->item(4)->checkState(), Qt::Unchecked);
                    EXPECT_EQ(form_->SelectedValues.Count(), 0);
                    // A quick double click on the tick box acts as its first
                    // click alone; one on the text turns the tick over once.
                    const QRect line = list->visualItemRect(list->item(4));
                    struct Case {
                        const char *where;
                        int x;
                        Qt::CheckState after;
                    };
                    for (const Case &c : {Case{"box", line.height() / 2, Qt::Checked},
                                          Case{"box", line.height() / 2, Qt::Unchecked},
                                          Case{"text", line.center().x(), Qt::Checked},
                                          Case{"text", line.center().x(), Qt::Unchecked}}) {
                        DoubleClickRowAt(list, 4, c.x);
                        EXPECT_EQ(list->item(4)->checkState(), c.after) << c.where;
                        EXPECT_EQ(form_->SelectedValues.IndexOf("БАЗЫ ДАННЫХ"),
                                  c.after == Qt::Checked ? 0 : -1)
                            << c.where;
                    }
                    list->item(4)->setCheckState(Qt::Checked);
                    // A single choice refuses a second tick with message 147.
                    form_->AllowMultiple = false;
                    view->FullCheckListBox->item(3)->setCheckState(Qt::Checked);
                    EXPECT_EQ(msgbox::shown().last().text, message(147));
                    EXPECT_EQ(view->FullCheckListBox->item(3)->checkState(), Qt::Unchecked);
                    EXPECT_EQ(form_->SelectedValues.Count(), 1);
                    form_->AllowMultiple = true;

                    // The selection steps over heading lines: the first one
                    // down, after Up another one up.
                    view->FullCheckListBox->setCurrentRow(0);
                    EXPECT_EQ(view->FullCheckListBox->currentRow(), 1);
                    view->FullCheckListBox->setCurrentRow(3);
                    QTest::keyClick(view->FullCheckListBox, Qt::Key_Up);
                    view->FullCheckListBox->setCurrentRow(2);
                    EXPECT_EQ(view->FullCheckListBox->currentRow(), 1);
                    // The same by the mouse: the row reached shows selected,
                    // not the heading line clicked.
                    EXPECT_EQ(clickRow(list, 2), "current 1, selected [1]");
                    QTest::keyClick(list, Qt::Key_Down);
                    EXPECT_EQ(clickRow(list, 0), "current 1, selected [1]");
                    EXPECT_EQ(clickRow(list, 2), "current 3, selected [3]");
                    // Only the left button makes a row current, the one the
                    // related-term button opens.
                    for (const Qt::MouseButton button : kNotLeftButtons) {
                        QTest::mouseClick(list->viewport(), button, {},
                                          list->visualItemRect(list->item(4)).center());
                        EXPECT_EQ(list->currentRow(), 3) << button;
                    }

                    // A narrower term's own record.
                    view->FullCheckListBox->setCurrentRow(4);
                    view->RelBitBtn->click();
                    EXPECT_EQ(rows(view), (QStringList{message(208) + " - " + message(835),
                                                       "БАЗЫ ДАННЫХ", message(837), "ИНФОРМАТИКА",
                                                       message(838), "СУБД", "ХРАНИЛИЩА ДАННЫХ"}));
                    EXPECT_EQ(view->FullCheckListBox->item(1)->checkState(), Qt::Checked);
                    // A narrower term without a record of its own goes nowhere.
                    view->FullCheckListBox->setCurrentRow(6);
                    view->RelBitBtn->click();
                    view->TezTreeBitBtn->click();
                    EXPECT_TRUE(view->isVisible());
                    EXPECT_EQ(view->RecordMfn, 4);

                    view->FullComboBox->setCurrentIndex(1);
                    emit view->FullComboBox->activated(1);
                    EXPECT_TRUE(view->FullRichEdit->toPlainText().contains(
                        QStringLiteral("Шире: ИНФОРМАТИКА")));
                    SaveScreenshot(view, "fullview-thesaurus.png");
                    // A format whose output begins with "{" is rich text.
                    view->FullComboBox->setCurrentIndex(2);
                    emit view->FullComboBox->activated(2);
                    const QString shown = view->FullRichEdit->toPlainText();
                    EXPECT_TRUE(shown.startsWith(QStringLiteral("БАЗЫ ДАННЫХ")))
                        << shown.toStdString();
                    EXPECT_FALSE(shown.contains(QStringLiteral("rtf1")));
                    view->FullComboBox->setCurrentIndex(0);

                    view->FullCheckListBox->setCurrentRow(5);
                    view->TezTreeBitBtn->click();
                });
            form_->CompleteBitBtnClick();
            // Shown in the tree: the picker's tree page with the term selected.
            EXPECT_EQ(form_->TezTabbedNotebook->currentIndex(), 1);
            ASSERT_NE(form_->TezTreeView->currentItem(), nullptr);
            EXPECT_EQ(form_->TezTreeView->currentItem()->text(0), QStringLiteral("СУБД"));
            ASSERT_NE(form_->NodeOfTerm(QStringLiteral("БАЗЫ ДАННЫХ")), nullptr);
            EXPECT_EQ(form_->NodeOfTerm(QStringLiteral("БАЗЫ ДАННЫХ"))->checkState(0), Qt::Checked);

            // A non-descriptor from the fragment page.
            form_->TezTabbedNotebook->setCurrentIndex(0);
            form_->FragComboBox->setEditText(QStringLiteral("данных"));
            form_->FragBitBtnClick();
            const int banks = gridRow(form_->FragStringGrid, QStringLiteral("БАНКИ ДАННЫХ"));
            ASSERT_GT(banks, 0);
            form_->FragStringGrid->FocusCell(2, banks);
            DriveModal(
                view, [&] { return view->ItemText(1) == QStringLiteral("БАНКИ ДАННЫХ"); },
                [&] {
                    EXPECT_EQ(rows(view),
                              (QStringList{message(208) + " - " + message(836), "БАНКИ ДАННЫХ",
                                           message(840), "БАЗЫ ДАННЫХ"}));
                    // The own term has no tick box and cannot be shown in the tree.
                    EXPECT_FALSE(view->FullCheckListBox->item(1)->flags() &
                                 Qt::ItemIsUserCheckable);
                    EXPECT_FALSE(view->TezTreeBitBtn->isEnabled());
                    EXPECT_EQ(view->FullCheckListBox->item(3)->checkState(), Qt::Checked);
                    view->FullCheckListBox->item(3)->setCheckState(Qt::Unchecked);
                    EXPECT_EQ(form_->SelectedValues.Count(), 0);
                    EXPECT_EQ(form_->NodeOfTerm(QStringLiteral("БАЗЫ ДАННЫХ"))->checkState(0),
                              Qt::Unchecked);
                    // Escape is Cancel: modal result 2.
                    QTest::keyClick(view, Qt::Key_Escape);
                });
            form_->CompleteBitBtnClick();
            EXPECT_EQ(view->result(), 2);
            EXPECT_EQ(form_->FragStringGrid->Cells(
                          0, gridRow(form_->FragStringGrid, QStringLiteral("БАЗЫ ДАННЫХ"))),
                      "0");

            // A record gone since the search: the server's code is shown, the view is empty.
            const int bases = gridRow(form_->FragStringGrid, QStringLiteral("БАЗЫ ДАННЫХ"));
            form_->FragStringGrid->SetObject(2, bases, 999);
            form_->FragStringGrid->FocusCell(2, bases);
            const qsizetype boxes = msgbox::shown().size();
            DriveModal(
                view, [&] { return msgbox::shown().size() > boxes; },
                [&] {
                    EXPECT_EQ(msgbox::shown().last().caption, message(140));
                    EXPECT_TRUE(msgbox::shown().last().text.contains(QStringLiteral("MFN 999")));
                    EXPECT_TRUE(msgbox::shown().last().text.contains(QStringLiteral("(-")))
                        << msgbox::shown().last().text.toStdString();
                    EXPECT_EQ(view->FullCheckListBox->count(), 0);
                    view->reject();
                });
            form_->CompleteBitBtnClick();
            form_->ToggleNode(form_->NodeOfTerm(QStringLiteral("СУБД")));
            form_->OKBitBtn->click();
        });
    EXPECT_EQ(OpenPicker(TPickerKind::Thesaurus, call, nullptr), 1);
    EXPECT_EQ(call.SelectedValues, std::vector<std::string>{"СУБД"});
}

TEST_F(ThesaurusFullView, AFormatPickedWhileAnotherWindowsRequestRunsIsPutBack) {
    TTezFullForm *view = form_->TezFullForm;
    TPickerCall call;
    DriveModal(
        form_.get(), [&] { return form_->TezTreeView->topLevelItemCount() == 2; },
        [&] {
            form_->TezTreeView->setCurrentItem(form_->NodeOfTerm(QStringLiteral("ИНФОРМАТИКА")));
            DriveModal(
                view, [&] { return view->FullCheckListBox->count() > 0; },
                [&] {
                    ExpectFormatPickedWhileAnotherRequestRunsIsPutBack(view, 1);
                    view->reject();
                });
            form_->CompleteBitBtnClick();
            form_->reject();
        });
    OpenPicker(TPickerKind::Thesaurus, call, nullptr);
}

// Every showing reads the record from the server: a term's record changed
// since its view was last shown is listed and formatted as it now is, after
// a search of the picker and without one alike.
TEST_F(ThesaurusFullView, ShowsTheRecordAsTheServerNowHoldsIt) {
    TTezFullForm *view = form_->TezFullForm;
    const QString added = QStringLiteral("НОВЫЙ ТЕРМИН");
    // Gives ИНФОРМАТИКА (MFN 1) the narrower term added, or takes it away.
    const auto setAdded = [&](bool present) {
        TStringList record, answer;
        ASSERT_EQ(RequestReadRecord("TEZ", 1, false, record), 1);
        for (int n = GetFieldCount(record); n >= 1; --n)
            if (GetFieldTag(record, n) == 5 && GetFieldValue(record, n, "") == added.toStdString())
                SetFieldValue(record, n, "");
        if (present)
            AddField(record, 5, -1, added.toStdString());
        ASSERT_EQ(RequestWriteRecord("TEZ", false, true, record, answer), 1);
    };
    // The view of the tree's current term: its rows, then its formatted record.
    const auto shown = [&] {
        QStringList out;
        view->FullCheckListBox->clear();
        DriveModal(
            view, [&] { return view->FullCheckListBox->count() > 0; },
            [&] {
                out = rows(view) << view->FullRichEdit->toPlainText();
                view->reject();
            });
        form_->CompleteBitBtnClick();
        return out;
    };
    TPickerCall call;
    DriveModal(
        form_.get(), [&] { return form_->TezTreeView->topLevelItemCount() == 2; },
        [&] {
            form_->TezTreeView->setCurrentItem(form_->NodeOfTerm(QStringLiteral("ИНФОРМАТИКА")));
            // The format that lists the narrower terms ("Уже: ").
            view->FullComboBox->setCurrentIndex(1);
            const QStringList before = shown();
            EXPECT_TRUE(before.last().contains(QStringLiteral("Уже: БАЗЫ ДАННЫХ")))
                << before.last().toStdString();
            setAdded(true);
            form_->FragComboBox->setEditText(QStringLiteral("информатика"));
            form_->FragBitBtnClick();
            QStringList now = shown();
            EXPECT_EQ(now.mid(2, 4),
                      (QStringList{message(838), "ПРОГРАММИРОВАНИЕ", "БАЗЫ ДАННЫХ", added}));
            EXPECT_TRUE(now.last().contains(QStringLiteral("Уже: ") + added))
                << now.last().toStdString();
            setAdded(false);
            now = shown();
            EXPECT_FALSE(now.contains(added));
            EXPECT_FALSE(now.last().contains(added)) << now.last().toStdString();
            form_->reject();
        });
    OpenPicker(TPickerKind::Thesaurus, call, nullptr);
    if (HasFailure())
        setAdded(false);
}

// The windows alone, without a server.
TEST(FullViews, ButtonsAndLabelsFitTheirTexts) {
    LoadSampleMessages();
    for (const int fontSize : {1, 4}) {
        // The library's dialogs take the library's size.
        WsState().Settings.FontSize = FontSizeToPoints(fontSize);
        TTezForm thesaurus;
        EXPECT_TEXTS_FIT(*thesaurus.TezFullForm);
        TAthrForm authority;
        EXPECT_TEXTS_FIT(*authority.AthrFullForm);
    }
    WsState().Settings = TWsSettings();
    resetMessageTableForTest();
}

// The fragment box of both word-search pickers is the tip combo box, still
// editable: a text of its history wider than the drop-down list shows whole
// as a tip over its item.
class PickerFragments : public PickerTest {};

TEST_F(PickerFragments, AHistoryTextWiderThanTheListShowsWholeAsATip) {
    TTezForm thesaurus;
    TAthrForm authority;
    for (QDialog *picker :
         {static_cast<QDialog *>(&thesaurus), static_cast<QDialog *>(&authority)}) {
        SCOPED_TRACE(picker->metaObject()->className());
        auto *combo = qobject_cast<THSHintTntComboBox *>(
            picker->findChild<QComboBox *>(QStringLiteral("FragComboBox")));
        ASSERT_NE(combo, nullptr);
        EXPECT_TRUE(combo->isEditable());
        const QString wide = QStringLiteral("базы данных и хранилища данных ").repeated(4);
        combo->addItem(QStringLiteral("данных"));
        combo->addItem(wide);
        picker->show();
        combo->showPopup();
        QAbstractItemView *list = combo->view();
        list->setFixedWidth(120);
        const auto moveOver = [&](int row) {
            // Over the item's start: the list shows as much of it as fits.
            const QPoint at(10, list->visualRect(combo->model()->index(row, 0)).center().y());
            QMouseEvent move(QEvent::MouseMove, at, list->viewport()->mapToGlobal(at), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(list->viewport(), &move);
        };
        moveOver(0);
        EXPECT_FALSE(combo->HintWindow()->isVisible());
        moveOver(1);
        EXPECT_TRUE(combo->HintWindow()->isVisible());
        EXPECT_EQ(combo->HintWindow()->text(), wide);
        combo->hidePopup();
        EXPECT_FALSE(combo->HintWindow()->isVisible());
        picker->hide();
    }
}

class AuthorityFullView : public PickerTest {
protected:
    void SetUp() override {
        PickerTest::SetUp();
        if (HasFatalFailure())
            return;
        WsState().Settings.Morphology = false;
        form_ = std::make_unique<TAthrForm>();
        AthrForm = form_.get();
        RegisterValuePickers();
    }
    void TearDown() override {
        AthrForm = nullptr;
        form_.reset();
        ClearPickersForTest();
        PickerTest::TearDown();
    }
    std::unique_ptr<TAthrForm> form_;
};

TEST_F(AuthorityFullView, HeadingsChosenAndFollowedFromTheView) {
    TAthrFullForm *view = form_->AthrFullForm;
    TMyAdvStringGrid *dict = form_->TRMStringGrid;
    TMyAdvStringGrid *frag = form_->FragStringGrid;
    TPickerCall call;
    call.InputParam = "ATHRA,A=,0,@athr";
    call.AllowMultiple = true;
    DriveModal(
        form_.get(), [&] { return !dict->Cells(2, 1).isEmpty(); },
        [&] {
            form_->AthrTabbedNotebook->setCurrentIndex(0);
            form_->FragComboBox->setEditText(QStringLiteral("пушкин"));
            form_->FragBitBtnClick();
            const int see = gridRow(frag, QStringLiteral("Pushkin, Aleksandr"));
            const int main = gridRow(frag, QStringLiteral("Пушкин, Александр Сергеевич"));
            ASSERT_GT(see, 0);
            ASSERT_GT(main, 0);
            frag->FocusCell(2, see);
            DriveModal(
                view, [&] { return view->FullCheckListBox->count() > 0; },
                [&] {
                    EXPECT_EQ(rows(view),
                              (QStringList{message(801), "Пушкин, Александр Сергеевич",
                                           message(802), "Pushkin, Aleksandr", "Пушкин, А. С.",
                                           message(804), "Белкин, Иван Петрович"}));
                    // Opened from a see reference: that reference is selected.
                    EXPECT_EQ(view->FullCheckListBox->currentRow(), 3);
                    EXPECT_FALSE(view->RelBitBtn->isEnabled());
                    EXPECT_EQ(view->FullRichEdit->toPlainText(), "Пушкин, Александр Сергеевич");

                    // Ticking the main heading marks its row in the picker.
                    view->FullCheckListBox->item(1)->setCheckState(Qt::Checked);
                    EXPECT_EQ(form_->SelectedValues.Count(), 1);
                    EXPECT_EQ(frag->Cells(0, main), "1");
                    EXPECT_TRUE(form_->SelectedBitBtn->text().endsWith("(1)"));
                    // A click on a heading line selects the heading below it.
                    EXPECT_EQ(clickRow(view->FullCheckListBox, 0), "current 1, selected [1]");
                    EXPECT_FALSE(view->RelBitBtn->isEnabled());
                    EXPECT_EQ(clickRow(view->FullCheckListBox, 5), "current 6, selected [6]");
                    SaveScreenshot(view, "fullview-authority.png");

                    // The linked heading's own record.
                    ASSERT_TRUE(view->RelBitBtn->isEnabled());
                    view->RelBitBtn->click();
                    EXPECT_EQ(view->RecordMfn, 5);
                    EXPECT_EQ(rows(view), (QStringList{message(801), "Белкин, Иван Петрович"}));
                    EXPECT_EQ(view->FullCheckListBox->currentRow(), 1);
                    EXPECT_FALSE(view->RelBitBtn->isEnabled());
                    view->CancelBitBtn->click();
                });
            form_->CompleteBitBtnClick();

            // A see-also heading without a record of its own: message 153.
            form_->AthrTabbedNotebook->setCurrentIndex(1);
            form_->KeyEdit->setText(QStringLiteral("Остр"));
            form_->KeyEditTimerTimer();
            ASSERT_EQ(dict->Cells(2, 1), QStringLiteral("Остроградский, Михаил Васильевич"));
            dict->FocusCell(2, 1);
            DriveModal(
                view, [&] { return view->RecordMfn == 8 && view->FullCheckListBox->count() == 4; },
                [&] {
                    view->FullCheckListBox->setCurrentRow(3);
                    EXPECT_EQ(view->ItemText(3), QStringLiteral("Эйлер, Леонард"));
                    view->RelBitBtn->click();
                    EXPECT_EQ(msgbox::shown().last().text, message(153));
                    EXPECT_EQ(msgbox::shown().last().caption, message(140));
                    EXPECT_EQ(view->RecordMfn, 8);
                    // The dictionary at that heading.
                    view->DicBitBtn->click();
                });
            form_->CompleteBitBtnClick();
            EXPECT_EQ(view->result(), 1);
            EXPECT_EQ(form_->AthrTabbedNotebook->currentIndex(), 1);
            // The key edit's change started the key timer.
            EXPECT_TRUE(form_->KeyEditTimer->isActive());
            form_->KeyEditTimerTimer();
            EXPECT_EQ(dict->Cells(2, 1), QStringLiteral("Эйлер, Леонард"));
            form_->OKBitBtn->click();
        });
    EXPECT_EQ(OpenPicker(TPickerKind::Authority, call, nullptr), 1);
    EXPECT_EQ(call.SelectedValues, std::vector<std::string>{"Пушкин, Александр Сергеевич"});
}

// Every showing takes the record from the picker's record cache or reads it:
// a heading's record changed since its view was last shown is listed and
// formatted as the picker has read it again with its dictionary.
TEST_F(AuthorityFullView, ShowsTheRecordAsThePickerReadItLast) {
    TAthrFullForm *view = form_->AthrFullForm;
    TMyAdvStringGrid *dict = form_->TRMStringGrid;
    const QString added = QStringLiteral("Fomin, Vladimir");
    // Gives Фомин, Владимир Петрович (MFN 1) the see reference added, or takes it away.
    const auto setAdded = [&](bool present) {
        TStringList record, answer;
        ASSERT_EQ(RequestReadRecord("ATHRA", 1, false, record), 1);
        for (int n = GetFieldCount(record); n >= 1; --n)
            if (GetFieldTag(record, n) == 410 &&
                GetFieldValue(record, n, "") == added.toStdString())
                SetFieldValue(record, n, "");
        if (present)
            AddField(record, 410, -1, added.toStdString());
        ASSERT_EQ(RequestWriteRecord("ATHRA", false, true, record, answer), 1);
    };
    // The dictionary read again from its start, the records of its terms with it;
    // then the view of the record's first see reference: its rows and its text.
    const auto shown = [&] {
        form_->KeyEdit->clear();
        form_->KeyEditTimerTimer();
        const int row = gridRow(dict, QStringLiteral("Fomin, V. P."));
        EXPECT_GT(row, 0);
        dict->FocusCell(2, row);
        QStringList out;
        view->FullCheckListBox->clear();
        DriveModal(
            view, [&] { return view->FullCheckListBox->count() > 0; },
            [&] {
                out = rows(view) << view->FullRichEdit->toPlainText();
                view->reject();
            });
        form_->CompleteBitBtnClick();
        return out;
    };
    TPickerCall call;
    call.InputParam = "ATHRA,A=,0,@athr";
    DriveModal(
        form_.get(), [&] { return !dict->Cells(2, 1).isEmpty(); },
        [&] {
            // The format that lists the see references ("См.: ").
            view->FullComboBox->setCurrentIndex(1);
            const QStringList before = shown();
            EXPECT_EQ(before.mid(0, 4), (QStringList{message(801), "Фомин, Владимир Петрович",
                                                     message(802), "Fomin, V. P."}));
            EXPECT_FALSE(before.last().contains(added)) << before.last().toStdString();
            setAdded(true);
            QStringList now = shown();
            EXPECT_EQ(now.mid(0, 5), (QStringList{message(801), "Фомин, Владимир Петрович",
                                                  message(802), "Fomin, V. P.", added}));
            EXPECT_TRUE(now.last().contains(added)) << now.last().toStdString();
            setAdded(false);
            now = shown();
            EXPECT_FALSE(now.contains(added));
            EXPECT_FALSE(now.last().contains(added)) << now.last().toStdString();
            form_->reject();
        });
    OpenPicker(TPickerKind::Authority, call, nullptr);
    if (HasFailure())
        setAdded(false);
}

TEST_F(AuthorityFullView, AFormatPickedWhileAnotherWindowsRequestRunsIsPutBack) {
    TAthrFullForm *view = form_->AthrFullForm;
    TMyAdvStringGrid *frag = form_->FragStringGrid;
    TPickerCall call;
    call.InputParam = "ATHRA,A=,0,@athr";
    DriveModal(
        form_.get(), [&] { return !form_->TRMStringGrid->Cells(2, 1).isEmpty(); },
        [&] {
            form_->AthrTabbedNotebook->setCurrentIndex(0);
            form_->FragComboBox->setEditText(QStringLiteral("пушкин"));
            form_->FragBitBtnClick();
            const int main = gridRow(frag, QStringLiteral("Пушкин, Александр Сергеевич"));
            ASSERT_GT(main, 0);
            frag->FocusCell(2, main);
            DriveModal(
                view, [&] { return view->FullCheckListBox->count() > 0; },
                [&] {
                    ExpectFormatPickedWhileAnotherRequestRunsIsPutBack(view, 1);
                    view->reject();
                });
            form_->CompleteBitBtnClick();
            form_->reject();
        });
    OpenPicker(TPickerKind::Authority, call, nullptr);
}

} // namespace
