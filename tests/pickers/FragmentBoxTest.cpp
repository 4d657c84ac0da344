// The fragment box of the thesaurus and authority pickers: what in it starts
// a fragment search. Both texts of each picker find nothing, so that every
// search shows message 154 once and the boxes count the searches.
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "controls/MyAdvStringGrid.h"
#include "pickers/ui/AthrForm.h"
#include "pickers/ui/TezForm.h"
#include "pickers/ui/ValuePickers.h"
#include "tests/pickers/PickerFixture.h"
#include "worksheet/ui/PickerCalls.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <memory>

namespace {

// One picker's window with the controls the tests drive.
struct FragmentPicker {
    // The form owns the window. The other pointers are its controls and stay valid only while it
    // lives.
    std::unique_ptr<QDialog> form;
    QComboBox *box = nullptr;
    QPushButton *search = nullptr;
    QTabWidget *pages = nullptr;
    QWidget *grid = nullptr;
    QPushButton *cancel = nullptr;
    // DriveModal waits for this before acting. The thesaurus tree must show two top-level items,
    // or the authority dictionary grid's first row must have text.
    std::function<bool()> ready;
};

// Each picker's parameters. make builds the window and publishes it through the picker's global,
// forget clears that global, and texts are the two searches driven into the box.
struct FragmentCase {
    const char *name;
    TPickerKind kind;
    const char *inputParam;
    FragmentPicker (*make)();
    void (*forget)();
    const char *texts[2];
};

FragmentPicker makeThesaurus() {
    auto form = std::make_unique<TTezForm>();
    // forget resets this global in TearDown, before the form is destroyed.
    TezForm = form.get();
    TTezForm *tez = form.get();
    return {std::move(form),
            tez->FragComboBox,
            tez->FragBitBtn,
            tez->TezTabbedNotebook,
            tez->FragStringGrid,
            tez->CancelBitBtn,
            [tez] { return tez->TezTreeView->topLevelItemCount() == 2; }};
}

FragmentPicker makeAuthority() {
    auto form = std::make_unique<TAthrForm>();
    AthrForm = form.get();
    TAthrForm *athr = form.get();
    return {std::move(form),
            athr->FragComboBox,
            athr->FragBitBtn,
            athr->AthrTabbedNotebook,
            athr->FragStringGrid,
            athr->CancelBitBtn,
            [athr] { return !athr->TRMStringGrid->Cells(2, 1).isEmpty(); }};
}

const FragmentCase kPickers[] = {
    {"Thesaurus",
     TPickerKind::Thesaurus,
     "",
     makeThesaurus,
     [] { TezForm = nullptr; },
     {"1812", "Война 1812 года"}},
    {"Authority",
     TPickerKind::Authority,
     "ATHRA,A=,0,@athr",
     makeAuthority,
     [] { AthrForm = nullptr; },
     {"нетакогослова", "Пушкин 1799"}},
};

// Lets gtest print a parameter by its name.
void PrintTo(const FragmentCase &picker, std::ostream *out) {
    *out << picker.name;
}

class FragmentBox : public PickerTest, public ::testing::WithParamInterface<FragmentCase> {
protected:
    void SetUp() override {
        PickerTest::SetUp();
        // A fatal failure in the base setup leaves the picker unbuilt. TearDown still calls forget
        // and resets the empty form.
        if (HasFatalFailure())
            return;
        WsState().Settings.Morphology = false;
        picker_ = GetParam().make();
        RegisterValuePickers();
        call_.InputParam = GetParam().inputParam;
    }
    void TearDown() override {
        // The global is cleared before the form goes, so it never points at a destroyed window.
        GetParam().forget();
        picker_.form.reset();
        ClearPickersForTest();
        PickerTest::TearDown();
    }

    // Shows the picker on its fragment page with both texts in the box's
    // history (searched by the button), runs act and closes it.
    void drive(std::function<void()> act) {
        // The action is registered first. OpenPicker then runs the modal loop and only returns
        // after cancel closes the window.
        DriveModal(picker_.form.get(), picker_.ready, [&] {
            picker_.pages->setCurrentIndex(0);
            // Each search adds its text to the box's history, which is why the count of two is
            // checked.
            for (const char *text : GetParam().texts) {
                picker_.box->setEditText(QString::fromUtf8(text));
                picker_.search->click();
            }
            EXPECT_EQ(picker_.box->count(), 2);
            act();
            picker_.cancel->click();
        });
        OpenPicker(GetParam().kind, call_, nullptr);
    }
    // How many searches act ran: each shows message 154.
    static int searches(const std::function<void()> &act) {
        // Only boxes shown after this point count. processEvents lets handling queued by act run
        // first. For example, five earlier boxes plus one new message 154 returns 1.
        const auto shown = msgbox::shown().size();
        act();
        QApplication::processEvents();
        int found = 0;
        for (auto i = shown; i < msgbox::shown().size(); ++i)
            found += msgbox::shown()[i].text == MessageTable().Message(154);
        return found;
    }
    // A history text that is not the box's current item: the one the box
    // itself reports as activated when its line edit finishes on it.
    QString otherHistoryText() const {
        // With the two history items, this always gives the item that is not current.
        return picker_.box->itemText(picker_.box->currentIndex() == 0 ? 1 : 0);
    }
    void openList() {
        picker_.box->showPopup();
        // The ASSERT returns from openList only, so callers carry on into act.
        ASSERT_TRUE(QTest::qWaitFor([&] { return picker_.box->view()->isVisible(); }));
    }

    FragmentPicker picker_;
    TPickerCall call_;
};

TEST_P(FragmentBox, EnterSearchesOnceAndLeavingTheBoxSearchesNothing) {
    // The -1 starting values show whether act ever ran.
    int enter = -1, leaving = -1;
    bool focused = false;
    drive([&] {
        QComboBox *box = picker_.box;
        box->setFocus();
        // This text is one QComboBox itself matches on Return, so Enter reaches both the line edit
        // and the activated path. Only one search may result.
        box->setEditText(otherHistoryText());
        enter = searches([&] { QTest::keyClick(box->lineEdit(), Qt::Key_Return); });
        box->setFocus();
        box->setEditText(otherHistoryText());
        // Checked so that a count of zero when leaving cannot come from a box that never had the
        // focus.
        focused = box->hasFocus();
        // The line edit finishes editing as the focus moves to the grid.
        leaving = searches([&] { picker_.grid->setFocus(); });
    });
    EXPECT_EQ(enter, 1) << "Enter in the box's line edit";
    ASSERT_TRUE(focused) << "the box had the focus to lose";
    EXPECT_EQ(leaving, 0) << "the focus leaving the box with a history text typed";
}

TEST_P(FragmentBox, AnItemPickedFromTheListSearchesOnceAndTheArrowKeysNothing) {
    int clicked = -1, entered = -1, arrows = -1;
    QString clickedText, shownText;
    int before = -1, after = -1;
    drive([&] {
        QComboBox *box = picker_.box;
        QAbstractItemView *list = box->view();
        clicked = searches([&] {
            openList();
            // Row 1 is clicked, and the text shown must become that item's text.
            const QModelIndex item = list->model()->index(1, 0);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualRect(item).center());
        });
        clickedText = box->itemText(1);
        shownText = box->currentText();
        entered = searches([&] {
            openList();
            // Row 0 is made current inside the open list, so Enter picks a known item.
            list->setCurrentIndex(list->model()->index(0, 0));
            QTest::keyClick(list, Qt::Key_Return);
        });
        // Over the closed box the arrow keys move through the history only.
        box->setFocus();
        before = box->currentIndex();
        arrows = searches([&] {
            // The direction always moves to the other item: Down from 0, Up from 1.
            QTest::keyClick(box, before == 0 ? Qt::Key_Down : Qt::Key_Up);
            after = box->currentIndex();
        });
    });
    EXPECT_EQ(clicked, 1) << "a click on an item of the open list";
    EXPECT_EQ(shownText, clickedText);
    EXPECT_EQ(entered, 1) << "Enter in the open list";
    EXPECT_NE(before, after) << "the key moved to the other text";
    EXPECT_EQ(arrows, 0) << "an arrow key over the closed box";
}

// One instance per kPickers entry, with tests named after each entry's name.
INSTANTIATE_TEST_SUITE_P(Pickers, FragmentBox, ::testing::ValuesIn(kPickers),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
