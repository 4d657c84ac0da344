// User modes of the main window against the test server and the plug-in
// library of tests/main/plugin, which keeps what it was given.
#include "MainWindowFixture.h"

#include "common/MessageBox.h"
#include "common/RecordList.h"
#include "controls/MyAdvStringGrid.h"
#include "server/Commands.h"

#include <QAction>
#include <QFrame>
#include <QMenu>
#include <QToolButton>

#include <dlfcn.h>

namespace {

// The plug-in library as the tests reach it: the same loaded library as the window's.
struct PluginProbe {
    void *handle = dlopen(KV_USERMODE_PLUGIN, RTLD_NOW | RTLD_LOCAL);
    std::string input() const {
        return reinterpret_cast<const char *(*)()>(dlsym(handle, "RecordedInput"))();
    }
    int size() const { return reinterpret_cast<int (*)()>(dlsym(handle, "RecordedSize"))(); }
    int calls() const { return reinterpret_cast<int (*)()>(dlsym(handle, "Calls"))(); }
    ~PluginProbe() { dlclose(handle); }
};

// One record read as the user mode reads it: its lines, each followed by CR LF, as a wire line.
std::string recordLine(const std::string &database, int mfn) {
    TStringList record;
    RequestReadRecord(database, mfn, false, record);
    return EncodeLineBreaks(record.Text());
}

class UserPluginsTest : public MainWindowTest {
protected:
    QToolButton *button(int n) const {
        return form_->UserModeToolBar->findChild<QToolButton *>(
            QStringLiteral("UserModeButton%1").arg(n));
    }
    void leftTable(std::initializer_list<int> mfns) {
        form_->StrG1->hide();
        form_->StrgTab->show();
        TPaneMarks &marks = form_->State().Marks[kLeftPane];
        marks.MarkedMfns.Clear();
        marks.MarkCounts.Clear();
        for (const int mfn : mfns) {
            marks.MarkedMfns.Add(mfn);
            marks.MarkCounts.Add(1);
        }
        form_->State().ActivePane = kLeftPane;
    }
};

TEST_F(UserPluginsTest, NoEntriesNoToolBar) {
    // An entry without its function does not count.
    data_.setIni("USERMODE", "UMNUMB", "1");
    data_.setIni("USERMODE", "UMDLL0", KV_USERMODE_PLUGIN);
    start();
    ASSERT_TRUE(form_->Started());
    EXPECT_TRUE(form_->UserModeToolBar->isHidden());
    EXPECT_FALSE(form_->UserModeToolItem->isVisible());
    EXPECT_TRUE(form_->UserModeToolBar->findChildren<QToolButton *>().isEmpty());
    EXPECT_TRUE(form_->UserModes().empty());
}

TEST_F(UserPluginsTest, EntriesCallTheirFunctions) {
    const QString library = QStringLiteral(KV_USERMODE_PLUGIN);
    const std::pair<const char *, QString> ini[] = {
        {"UMNUMB", "6"},
        {"BUFSIZE", "64"},
        {"UMDLL0", library},
        {"UMFUNCTION0", "Record"},
        {"UMGROUP0", "0"},
        {"UMNAME0", "Записать"},
        // The same library with the register convention's mark.
        {"UMDLL1", "*" + library},
        {"UMFUNCTION1", "Record"},
        {"UMGROUP1", "1"},
        {"UMNAME1", "Ещё раз"},
        {"UMDLL2", library},
        {"UMFUNCTION2", "FillAll"},
        {"UMGROUP2", "2"},
        {"UMDLL3", "no_such_usermode_library.so"},
        {"UMFUNCTION3", "Record"},
        {"UMDLL4", library},
        {"UMFUNCTION4", "NoSuchFunction"},
        // No library: skipped.
        {"UMFUNCTION5", "Record"},
    };
    for (const auto &[key, value] : ini)
        data_.setIni(QStringLiteral("USERMODE"), QString::fromLatin1(key), value);
    start();
    ASSERT_TRUE(form_->Started());
    ASSERT_EQ(form_->UserModes().size(), 5u);
    EXPECT_FALSE(form_->UserModeToolBar->isHidden());
    EXPECT_TRUE(form_->UserModeToolItem->isChecked());
    ASSERT_NE(button(4), nullptr);
    EXPECT_EQ(button(0)->toolTip(), QStringLiteral("Записать"));
    // Group 0: the Service menu, group 1: the Help menu, after a separator;
    // other groups: the tool bar only.
    const QAction *service = form_->findChild<QAction *>(QStringLiteral("UserModeItem0"));
    const QAction *help = form_->findChild<QAction *>(QStringLiteral("UserModeItem1"));
    ASSERT_NE(service, nullptr);
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(service->text(), QStringLiteral("Записать"));
    const QList<QAction *> serviceItems = form_->MainMemuService->actions();
    ASSERT_GE(serviceItems.size(), 2);
    EXPECT_EQ(serviceItems.last(), service);
    EXPECT_TRUE(serviceItems[serviceItems.size() - 2]->isSeparator());
    EXPECT_EQ(form_->MainMenuHelp->actions().last(), help);
    EXPECT_EQ(form_->findChild<QAction *>(QStringLiteral("UserModeItem2")), nullptr);

    PluginProbe plugin;
    ASSERT_NE(plugin.handle, nullptr);
    TBooksState &state = form_->State();
    // Two chosen records, one wire line each.
    leftTable({3, 5});
    button(0)->click();
    EXPECT_EQ(plugin.calls(), 1);
    EXPECT_EQ(plugin.size(), 64);
    EXPECT_EQ(plugin.input(), recordLine("VUZ", 3) + "\r\n" + recordLine("VUZ", 5) + "\r\n");
    EXPECT_EQ(state.Scratch[1].Count(), 2);
    EXPECT_EQ(state.Scratch[1][0], "seen");
    EXPECT_EQ(state.Views.RecordSourceKind, 1);

    // Both entries reach the one loaded library; the menu item runs the same call.
    leftTable({});
    button(1)->click();
    EXPECT_EQ(plugin.calls(), 2);
    EXPECT_EQ(plugin.input(), "");
    form_->findChild<QAction *>(QStringLiteral("UserModeItem1"))->trigger();
    EXPECT_EQ(plugin.calls(), 3);

    // A query hands over its first hits, each as the record the server formatted.
    form_->StrgTab->hide();
    form_->StrG1->show();
    state.Marks[kLeftPane].MarkedTermQuery = TSearchQuery("\"V=FAK\"");
    button(0)->click();
    TStringList lines;
    lines.SetText(plugin.input());
    ASSERT_EQ(lines.Count(), 4); // the four faculty records of the sample
    EXPECT_EQ(DecodeLineBreaks(lines[0]).substr(0, 6), "0\r\n0\r\n");

    // A function that fills the whole buffer without a terminator.
    button(2)->click();
    ASSERT_EQ(state.Scratch[1].Count(), 1);
    EXPECT_EQ(state.Scratch[1][0], std::string(64, 'x'));

    EXPECT_TRUE(msgbox::shown().isEmpty());
    button(3)->click();
    button(4)->click();
    ASSERT_EQ(msgbox::shown().size(), 2);
    EXPECT_EQ(msgbox::shown()[0].text,
              QStringLiteral("no_such_usermode_library.so - DLL not found"));
    EXPECT_EQ(msgbox::shown()[1].text, QStringLiteral("NoSuchFunction - Function not found"));

    // A read-only database is refused; nothing is called.
    const int calls = plugin.calls();
    state.DatabaseList.PutObject(state.DatabaseList.IndexOf("VUZ"), -1);
    button(0)->click();
    EXPECT_EQ(plugin.calls(), calls);
    ASSERT_EQ(msgbox::shown().size(), 3);
    EXPECT_EQ(msgbox::shown()[2].text, QStringLiteral("База данных недоступна для изменения"));

    // The Help menu's item hides and shows the tool bar.
    form_->UserModeToolItem->trigger();
    EXPECT_TRUE(form_->UserModeToolBar->isHidden());
    EXPECT_FALSE(form_->UserModeToolItem->isChecked());
    form_->UserModeToolItem->trigger();
    EXPECT_FALSE(form_->UserModeToolBar->isHidden());
}

} // namespace
