// Every window of the program takes its font when it is made: the face on its
// text controls and, on the controls its creation names, the size. The
// program's own windows take the interface font of the client ini; the
// record-entry library's dialogs take the library's font, which the library
// reads from the workstation ini. Both faces are names no default resolves
// to, so a control that kept the toolkit's default shows at once.
#include "batch/BatchState.h"
#include "batch/ui/FormGlobMy.h"
#include "batch/ui/FormShowBuf.h"
#include "batch/ui/FormaskLink.h"
#include "common/ClientConfig.h"
#include "common/Codecs.h"
#include "common/IniFile.h"
#include "common/InterfaceFont.h"
#include "common/MessageTable.h"
#include "common/StringList.h"
#include "controls/BarForm.h"
#include "controls/BarFormMy.h"
#include "controls/Form2.h"
#include "controls/Form3.h"
#include "controls/Form4.h"
#include "controls/FormLog.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/UnicodeForm.h"
#include "curriculum/ui/FormEntryTab.h"
#include "curriculum/ui/FormForTree.h"
#include "curriculum/ui/FormListBoxMove.h"
#include "entry/ui/AdvEntryFormMy.h"
#include "entry/ui/MultiMnuFormMy.h"
#include "entry/ui/MultiTreFormMy.h"
#include "entry/ui/MultiTrmFormMy.h"
#include "entry/ui/TBIFormMy.h"
#include "entry/ui/UpMnuFormMy.h"
#include "entry/ui/WSSFormMy.h"
#include "entry/ui/WsFormMy.h"
#include "import/ui/FormExcelFst.h"
#include "import/ui/FormGenMnu.h"
#include "import/ui/FormTabConvert.h"
#include "import/ui/FormXML.h"
#include "main/BooksState.h"
#include "main/ui/FormBooks.h"
#include "main/ui/FormComplSch.h"
#include "main/ui/FormLookLog.h"
#include "main/ui/FormMaskLog.h"
#include "main/ui/FormShowTab.h"
#include "main/ui/LabelForm.h"
#include "main/ui/MaskForm.h"
#include "main/ui/MnuPrivateForm.h"
#include "main/ui/SetPrivateForm.h"
#include "pickers/ui/AthrForm.h"
#include "pickers/ui/AthrFullForm.h"
#include "pickers/ui/MultiMnuForm.h"
#include "pickers/ui/MultiRubForm.h"
#include "pickers/ui/MultiTreForm.h"
#include "pickers/ui/MultiTrmForm.h"
#include "pickers/ui/RubDialogs.h"
#include "pickers/ui/TBIForm.h"
#include "pickers/ui/TezForm.h"
#include "pickers/ui/TezFullForm.h"
#include "pickers/ui/UpMnuForm.h"
#include "provision/ui/FormAnalog.h"
#include "provision/ui/FormFilial.h"
#include "provision/ui/FormPageSize.h"
#include "provision/ui/FormReport.h"
#include "server/WaitForm.h"
#include "server/ui/ConnectForm.h"
#include "server/ui/WaitWindow.h"
#include "tests/support/Screenshots.h"
#include "viewer/ui/FormForEntryMemo.h"
#include "viewer/ui/FormLookRead.h"
#include "viewer/ui/FullTextForm.h"
#include "viewer/ui/OperstatForm.h"
#include "viewer/ui/WebNavigatorForm.h"
#include "worksheet/WsLibrary.h"
#include "worksheet/ui/AdvEntryForm.h"
#include "worksheet/ui/ExtInputForm.h"
#include "worksheet/ui/FileListForm.h"
#include "worksheet/ui/RecBufForm.h"
#include "worksheet/ui/VirtualKeyboards.h"
#include "worksheet/ui/WSForm.h"
#include "worksheet/ui/WSSForm.h"

#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

namespace {

// checkWindow compares each control's family string with this exact text, so the face has to reach
// the controls unchanged from the client ini.
const QString kInterfaceFace = QStringLiteral("Kvorn Interface Face");
const QString kLibraryFace = QStringLiteral("Kvorn Library Face");
// The client ini is written with FontSize=4, yet readClientIni asserts the interface font comes
// out at 12 points, while the library is given 12 directly. Because 12 differs from 8, a control
// in keepSize that wrongly took the size fails its EXPECT_NE.
constexpr int kPoints = 12;

// Chooses which of the two faces checkWindow expects for a row: the client ini's or the library's.
enum class Face { Interface, Library };

using Check = std::function<void(QWidget *)>;

// One row per window. The make function owns the window's lifetime, so checkWindow sees the window
// only while make's lambda is running. Rows that end early take the defaults of the trailing
// fields: no ownFace, no keepSize, no screenshot.
struct WindowFonts {
    const char *window;
    Face face;
    // The controls that take the size when it is not 8 points.
    QStringList sized;
    // Builds the window (with what it needs) and hands it to the check.
    std::function<void(const Check &)> make;
    // Controls with a face of their own.
    QStringList ownFace = {};
    // Controls that keep the size the window gives them.
    QStringList keepSize = {};
    // When set, checkWindow saves a picture of the window after its checks, for example
    // "font-TFormLog-12pt.png".
    bool screenshot = false;
};

// The controls that show the face: labels, buttons, check boxes and radio
// buttons, edits, combo boxes, frames (grids, lists, trees, memos, panels),
// group boxes and the tabs of page controls, leaving out those of the windows
// the window holds.
bool takesFace(const QWidget *w) {
    // QLabel and the item views and text edits are also QFrames, the views through their
    // scroll-area base, so the QFrame test reaches them. QGroupBox, QLineEdit, QComboBox,
    // QTabWidget and QTabBar are not frames and need tests of their own.
    return qobject_cast<const QLabel *>(w) || qobject_cast<const QAbstractButton *>(w) ||
           qobject_cast<const QLineEdit *>(w) || qobject_cast<const QComboBox *>(w) ||
           qobject_cast<const QFrame *>(w) || qobject_cast<const QGroupBox *>(w) ||
           qobject_cast<const QTabWidget *>(w) || qobject_cast<const QTabBar *>(w);
}

// Walks depth-first over direct children only. A child window is skipped together with everything
// under it, because the continue comes before the recursion. Containers that show no face
// themselves are still descended into. The window passed in is never added to the list.
void collectTextControls(QWidget *parent, QList<QWidget *> &out) {
    for (QWidget *child : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow())
            continue;
        // Controls set in Wingdings, a symbol face, are left out of the face check.
        if (takesFace(child) && child->font().family() != QLatin1String("Wingdings"))
            out << child;
        collectTextControls(child, out);
    }
}

// Names a control in failure messages. An unnamed control is written as class@parent, for example
// "QLabel@HelpPanel". Every collected control is a non-window child of some parent, so
// parentWidget() is not null here.
QString nameOf(const QWidget *w) {
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) + "@" +
                                           w->parentWidget()->objectName()
                                     : w->objectName();
}

// The window's own control of that name (windows it holds may have one too).
QWidget *namedControl(QWidget *parent, const QString &name) {
    // Tests the parent itself before its children, so a window can be found by its own name. The
    // search goes depth-first in child order and takes the first match. It does not enter child
    // windows, so a control of the same name inside a held dialog is never returned.
    if (parent->objectName() == name)
        return parent;
    for (QWidget *child : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow())
            if (QWidget *found = namedControl(child, name))
                return found;
    return nullptr;
}

// Makes three checks on a built window: the face on every text control, the 12-point size and face
// on the sized controls, and any size other than 12 on the keepSize controls.
void checkWindow(const WindowFonts &row, QWidget *window) {
    // A fatal assertion here returns from checkWindow only. Whatever the row's make lambda does
    // after the check still runs.
    ASSERT_NE(window, nullptr);
    const QString face = row.face == Face::Interface ? kInterfaceFace : kLibraryFace;
    QList<QWidget *> controls;
    collectTextControls(window, controls);
    // A window whose controls all sit in held windows would otherwise pass the face check with
    // nothing checked.
    EXPECT_FALSE(controls.isEmpty());
    QStringList wrongFace;
    // ownFace is matched by objectName, so only named controls can be exempted from the face
    // check.
    for (QWidget *w : controls)
        if (!row.ownFace.contains(w->objectName()) && w->font().family() != face)
            wrongFace << nameOf(w) + ": " + w->font().family();
    EXPECT_TRUE(wrongFace.isEmpty()) << wrongFace.join("\n").toStdString();
    for (const QString &name : row.sized) {
        QWidget *control = namedControl(window, name);
        // A sized name that is missing ends this window's remaining checks, including keepSize and
        // the screenshot.
        ASSERT_NE(control, nullptr) << name.toStdString();
        EXPECT_EQ(control->font().pointSize(), kPoints) << name.toStdString();
        EXPECT_EQ(control->font().family().toStdString(), face.toStdString()) << name.toStdString();
    }
    for (const QString &name : row.keepSize) {
        QWidget *control = namedControl(window, name);
        ASSERT_NE(control, nullptr) << name.toStdString();
        EXPECT_NE(control->font().pointSize(), kPoints) << name.toStdString();
    }
    // The picture is taken after the assertions, so it shows the fonts that were just checked.
    if (row.screenshot)
        window->grab().save(
            ScreenshotPath(QStringLiteral("font-%1-%2pt.png").arg(row.window).arg(kPoints)));
}

// The sample message file (kept in UTF-8), so that the pictures show texts.
void loadSampleMessages() {
    // The message file is stored in UTF-8. Each line is converted to the ANSI text that
    // MessageTable holds before the lines replace the table's contents.
    TStringList messages;
    messages.LoadFromFile(KV_SOURCE_DIR "/testserver/data/system/KVORNMSG.TXT");
    for (int i = 0; i < messages.Count(); ++i)
        messages.Put(i, Utf8ToAnsiText(messages[i]));
    MessageTable().SetLines(messages);
}

// Rows of cell texts, the first a title row.
void fillGrid(TMyAdvStringGrid *grid, const std::vector<QStringList> &rows) {
    // The column count is taken from the first row, which is the title row. Cells are set column
    // first, as (c, r).
    grid->SetRowCount(static_cast<int>(rows.size()));
    grid->SetColCount(static_cast<int>(rows.front().size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r)
        for (int c = 0; c < rows[static_cast<std::size_t>(r)].size(); ++c)
            grid->SetCellText(c, r, rows[static_cast<std::size_t>(r)][c]);
    // Columns are fitted to the texts before the check runs and before any screenshot is taken.
    grid->resizeColumnsToContents();
}

// The window is a local inside the lambda and is destroyed when check returns, so no window
// outlives its own row.
template <typename W> std::function<void(const Check &)> plain() {
    return [](const Check &check) {
        W window;
        check(&window);
    };
}

// The state is declared before the window, so it is destroyed after the window that was given it.
template <typename W> std::function<void(const Check &)> withState() {
    return [](const Check &check) {
        TBooksState state;
        W window(state);
        check(&window);
    };
}

// Declaration order keeps both states alive until the window holding them has been destroyed.
template <typename W> std::function<void(const Check &)> withBatch() {
    return [](const Check &check) {
        TBooksState state;
        TBatchState batch;
        W window(state, batch);
        check(&window);
    };
}

// The rows come in groups: the program's own windows expect the interface face and the
// record-entry library's dialogs expect the library face. A dialog held by another window gets a
// row of its own, because collectTextControls never enters held windows.
std::vector<WindowFonts> windows() {
    using S = QStringList;
    return {
        // The start-up and the main window.
        {"TLabelForm",
         Face::Interface,
         {},
         [](const Check &check) {
             // The splash form takes its texts and font when it is shown.
             TLabelForm splash({});
             splash.show();
             check(&splash);
             // The splash form read the (missing) message file again.
             loadSampleMessages();
         }},
        {"TFormBooks", Face::Interface,
         S{"StrG1", "StrG2", "StrgLink", "StrgTab", "StrgTab2", "StrgTabLink", "ComboBoxDbName1",
           "ComboBoxSchType1", "ComboBoxDbName2", "ComboBoxSchType2", "ComboBoxLink",
           "FindKeyEdit2", "FindKeyEdit", "FindKeyLink", "VarListBox"},
         [](const Check &check) {
             // Timer1 is stopped as soon as the form exists, so its timeout plays no part in what
             // the check sees.
             TFormBooks books;
             books.Timer1->stop();
             check(&books);
         },
         {},
         S{"LabelDbn1", "LabelLinkTop", "Label1", "SpeedButtonMove", "ToolButtonKum",
           "StatusBarLink"}},
        // The login dialog sizes none of its controls.
        {"TConnectForm",
         Face::Interface,
         {},
         plain<TConnectForm>(),
         {},
         S{"UserLabel", "PasswordLabel", "UserEdit", "PasswordEdit", "OKBitBtn", "CancelBitBtn"}},
        {"TWaitWindow",
         Face::Interface,
         {},
         [](const Check &check) {
             TWaitForm wait;
             // The wait window is given the wait form, which is declared first and so outlives it.
             TWaitWindow window(wait);
             check(&window);
         }},
        {"TMaskForm", Face::Interface,
         S{"StrgMask", "StrgMask2", "StrgMaskLink", "StrgBooks", "VarEdit"}, plain<TMaskForm>()},
        {"TFormShowTab", Face::Interface, {}, withState<TFormShowTab>()},
        {"TFormLookLog", Face::Interface, {}, withState<TFormLookLog>()},
        {"TFormComplSch", Face::Interface, {}, plain<TFormComplSch>()},
        {"TFormMaskLog", Face::Interface, {}, plain<TFormMaskLog>()},
        {"TSetPrivateForm", Face::Interface,
         S{"WSSStringGrid", "SetUnnamedStringGrid", "WSSVarEdit", "WSSVarPanel", "HelpLabel"},
         withState<TSetPrivateForm>()},
        {"TMnuPrivateForm",
         Face::Interface,
         {},
         [](const Check &check) {
             TMyAdvStringGrid source;
             // The form is given the address of a source grid. The grid is declared first, so it
             // lives longer than the form.
             TMnuPrivateForm window(&source);
             check(&window);
         }},
        // The shared small windows.
        {"TFormLog",
         Face::Interface,
         S{"LogMemo"},
         [](const Check &check) {
             TFormLog log;
             // Two lines of sample protocol text, so the screenshot shows the memo's face.
             log.LogMemo->setPlainText(
                 QStringLiteral("MFN=12 Изменена запись\nMFN=13 Изменена запись"));
             check(&log);
             // The protocol shows in the interface face, bold.
             EXPECT_TRUE(log.LogMemo->font().bold());
         },
         {},
         {},
         true},
        {"TUnicodeForm",
         Face::Interface,
         {},
         plain<TUnicodeForm>(),
         S{"BufEdit", "UnicodeStringGrid"}},
        {"TBarFormMy", Face::Interface, {}, plain<TBarFormMy>()},
        {"TBarForm", Face::Interface, {}, plain<TBarForm>()},
        {"TForm2", Face::Interface, {}, plain<TForm2>()},
        {"TForm3", Face::Interface, {}, plain<TForm3>()},
        {"TForm4", Face::Interface, {}, plain<TForm4>()},
        // Book provision.
        {"TFormReport", Face::Interface,
         S{"TreeView1", "PrintRichEdit", "WSSVarPanel", "WSSVarEdit", "WSSStringGrid", "MemoHelp",
           "PanelTreeTop", "PanelSelectTop1", "PanelSelectTop2", "PanelSortTop", "RadioChoice0"},
         withState<TFormReport>()},
        {"TFormPageSize", Face::Interface, {}, plain<TFormPageSize>()},
        {"TFormFilial", Face::Interface, {}, plain<TFormFilial>()},
        {"TFormAnalog", Face::Interface, S{"StringGrid1", "StringGrid2", "EntryMemo"},
         withState<TFormAnalog>()},
        // The program's entry forms.
        {"TWSSFormMy", Face::Interface,
         S{"WSSStringGrid", "WSSVarEdit", "WSSVarMask", "WSSVarPanel", "HelpPanel", "RadioChoice0"},
         plain<TWSSFormMy>()},
        {"TWsFormMy", Face::Interface, {}, plain<TWsFormMy>()},
        {"TTBIFormMy",
         Face::Interface,
         S{"TBIStringGrid", "TBIVarEdit", "TBIVarMask", "TBIVarPanel", "RadioChoice0"},
         [](const Check &check) {
             TTBIFormMy table;
             // Three rows, the title row included, are filled so the grid's cells carry text in
             // the picture.
             fillGrid(table.TBIStringGrid, {{"№", "Фамилия", "Инициалы"},
                                            {"1", "Иванов", "И. И."},
                                            {"2", "Петров", "П. П."}});
             check(&table);
         },
         {},
         {},
         true},
        {"TAdvEntryFormMy",
         Face::Interface,
         S{"MNUStringGrid", "TRMStringGrid", "KeyEdit", "AdvMemo"},
         [](const Check &check) {
             TAdvEntryFormMy choice;
             fillGrid(choice.MNUStringGrid,
                      {{"Код", "Значение"}, {"О", "Очная"}, {"З", "Заочная"}, {"В", "Вечерняя"}});
             check(&choice);
         },
         {},
         {},
         true},
        {"TUpMnuFormMy", Face::Interface, {}, plain<TUpMnuFormMy>()},
        {"TMultiMnuFormMy", Face::Interface, {}, plain<TMultiMnuFormMy>()},
        {"TMultiMNUSelectFormMy", Face::Interface, {}, plain<TMultiMNUSelectFormMy>()},
        {"TMultiTrmFormMy", Face::Interface, {}, plain<TMultiTrmFormMy>()},
        {"TMultiTRMSelectFormMy", Face::Interface, {}, plain<TMultiTRMSelectFormMy>()},
        {"TMultiTreFormMy", Face::Interface, {}, plain<TMultiTreFormMy>()},
        // Curriculum and import.
        {"TFormForTree",
         Face::Interface,
         S{"TntTreeView1", "TreeViewKaf", "ListBoxFak", "ListBoxSpec", "ListBoxDisc", "ListBoxKaf",
           "KeyFakEdit", "KeySpecEdit", "KeyDiscEdit", "KeyKafEdit"},
         [](const Check &check) {
             TBooksState state;
             TFormForTree editor(state);
             // Sample items fill the faculty and speciality lists and the first tree page, so the
             // screenshot shows text. The nine other tree pages are listed in keepSize.
             editor.ListBoxFak->addItems(
                 {QStringLiteral("Экономический"), QStringLiteral("Юридический")});
             editor.ListBoxSpec->addItems({QStringLiteral("Бухгалтерский учёт")});
             // Built with the tree as its parent, the item is inserted into that tree and owned by
             // it, so it is freed along with the editor.
             new QTreeWidgetItem(editor.PageTrees[0], {QStringLiteral("Экономический факультет")});
             check(&editor);
         },
         {},
         S{"TntTreeView12", "TntTreeView13", "TntTreeView14", "TntTreeView15", "TntTreeView16",
           "TntTreeView17", "TntTreeView18", "TntTreeView19", "TntTreeView110"},
         true},
        {"TFormListBoxMove", Face::Interface, {}, plain<TFormListBoxMove>()},
        {"TFormEntryTab", Face::Interface, {}, plain<TFormEntryTab>()},
        {"TFormXML", Face::Interface, S{"StringGridXml", "StringGridCsv", "StringGridExcel"},
         [](const Check &check) {
             TBooksState state;
             TFormXML window(state, nullptr);
             check(&window);
         }},
        {"TFormTabConvert", Face::Interface, {}, withState<TFormTabConvert>()},
        {"TFormExcelFst", Face::Interface,
         S{"Label1", "Label2", "Label3", "Label4", "Edit1", "Edit2", "Edit3"},
         plain<TFormExcelFst>()},
        {"TFormGenMnu", Face::Interface, {}, withState<TFormGenMnu>()},
        {"TFormGenMnuSave", Face::Interface, {}, plain<TFormGenMnuSave>()},
        // Batch jobs.
        {"TFormGlobMy", Face::Interface, S{"TaskStringGrid"}, withBatch<TFormGlobMy>()},
        {"TFormaskLink", Face::Interface, S{"RadioGroup1"}, withBatch<TFormaskLink>()},
        {"TFormShowBuf", Face::Interface, S{"StringGrid1", "StringGrid2"}, plain<TFormShowBuf>()},
        // The viewers.
        {"TFormForEntryMemo", Face::Interface, S{"EntryMemo", "DisplayRichEdit", "FormatComboBox"},
         plain<TFormForEntryMemo>()},
        {"TFormLookRead", Face::Interface, S{"EntryMemoTemp", "DisplayRichEdit"},
         plain<TFormLookRead>()},
        {"TFullTextForm", Face::Interface, S{"RichEdit1"}, plain<TFullTextForm>()},
        {"TFullTextForm.FindDialog1",
         Face::Interface,
         {},
         [](const Check &check) {
             TFullTextForm viewer;
             // The find dialog is a separate window and would be skipped by a walk started at the
             // viewer, so the check is handed the dialog itself.
             check(viewer.FindDialog1);
         }},
        {"TOperstatForm", Face::Interface, {}, plain<TOperstatForm>()},
        {"TWebNavigatorForm", Face::Interface, {}, plain<TWebNavigatorForm>()},
        // The record-entry library.
        {"TWSForm", Face::Library,
         S{"WSVarEdit", "WSVarMask", "WSVarPanel", "WSTabSet", "RadioChoice0"},
         [](const Check &check) {
             TIniFile ini;
             // The form's settings are read through WsState().Ini, so an empty local ini is
             // installed before construction and before ApplySettings. It is cleared afterwards so
             // that no pointer to the destroyed local remains. A failed assertion inside the check
             // does not skip this reset.
             WsState().Ini = &ini;
             TWSForm window;
             window.ApplySettings();
             check(&window);
             WsState().Ini = nullptr;
         }},
        {"TWSSForm", Face::Library,
         S{"WSSStringGrid", "WSSVarEdit", "WSSVarMask", "PanelWSSVarMRG", "RadioChoice0"},
         plain<TWSSForm>()},
        {"TAdvEntryForm", Face::Library,
         S{"TRMStringGrid", "MNUStringGrid", "AdvMemo", "AdvTreeView", "KeyEdit"},
         plain<TAdvEntryForm>()},
        {"TTBIForm", Face::Library,
         S{"TBIStringGrid", "TBIVarEdit", "TBIVarMask", "PanelTBIVarMRG", "RadioChoice0"},
         plain<TTBIForm>()},
        {"TMultiTrmForm", Face::Library, S{"TRMStringGrid", "KeyEdit"}, plain<TMultiTrmForm>()},
        {"TMultiTRMSelectForm", Face::Library, S{"TRMSelectListBox"},
         [](const Check &check) {
             TMultiTrmForm picker;
             // The selection form is held by the picker as a window of its own, so it is checked
             // on its own row.
             check(picker.SelectForm);
         }},
        {"TMultiMnuForm", Face::Library, S{"MNUStringGrid", "KeyEdit"}, plain<TMultiMnuForm>()},
        {"TMultiMNUSelectForm", Face::Library, S{"MNUSelectListBox"},
         [](const Check &check) {
             TMultiMnuForm picker;
             check(picker.SelectForm);
         }},
        {"TMultiTreForm", Face::Library, S{"TreeView"}, plain<TMultiTreForm>()},
        {"TUpMnuForm", Face::Library, {}, plain<TUpMnuForm>()},
        {"TTezForm", Face::Library, S{"FragStringGrid", "TezTreeView", "FragComboBox", "KeyEdit"},
         plain<TTezForm>()},
        {"TTezSelForm", Face::Library, S{"SelListBox"},
         [](const Check &check) {
             TTezForm picker;
             // The picker's held windows are checked one per row, each on a fresh picker.
             check(picker.TezSelForm);
         }},
        {"TTezFullForm", Face::Library, S{"FullCheckListBox", "FullRichEdit"},
         [](const Check &check) {
             TTezForm picker;
             check(picker.TezFullForm);
         }},
        {"TAthrForm", Face::Library,
         S{"FragStringGrid", "TRMStringGrid", "FragComboBox", "KeyEdit"}, plain<TAthrForm>()},
        {"TAthrSelForm", Face::Library, S{"SelListBox"},
         [](const Check &check) {
             TAthrForm picker;
             check(picker.AthrSelForm);
         }},
        {"TAthrFullForm", Face::Library, S{"FullCheckListBox", "FullRichEdit"},
         [](const Check &check) {
             TAthrForm picker;
             check(picker.AthrFullForm);
         }},
        {"TMultiRubForm", Face::Library, S{"RubFragCheckListBox", "RubTreeView", "FindKeyEdit"},
         plain<TMultiRubForm>()},
        {"TRubSelectForm", Face::Library, S{"SelectedRubListBox"}, plain<TRubSelectForm>()},
        {"TRubSeeAlsoForm", Face::Library, S{"RubSeeAlsoCheckListBox"},
         [](const Check &check) {
             TRubSelectForm selection;
             // The see-also form is given the selection form's address. The selection form is
             // declared first, so it outlives the see-also form.
             TRubSeeAlsoForm window(&selection);
             check(&window);
         }},
        {"TRubFragForm", Face::Library, {}, plain<TRubFragForm>()},
        {"TExtInputForm", Face::Library, {}, plain<TExtInputForm>()},
        {"TRecBufForm", Face::Library, {}, plain<TRecBufForm>()},
        {"TFileListForm", Face::Library, {}, plain<TFileListForm>(), {}, S{"FileListBox"}},
        {"TKBVirtualForm",
         Face::Library,
         {},
         [](const Check &check) {
             TKBVirtualForm window;
             // The check walks KBPanel0, the keyboard's panel, rather than the form object itself.
             check(window.KBPanel0);
         }},
        {"TCodeKeyboard", Face::Library, {}, plain<TCodeKeyboard>()},
    };
}

class WindowFontsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The directory in use before the test is kept so that TearDown can restore it.
        previous_ = QDir::currentPath();
        QDir::setCurrent(home_.path());
        // The client ini names the interface font: a face and FontSize 4.
        std::ofstream(home_.filePath("ckvornk.ini").toStdString(), std::ios::binary)
            << "[Main]\r\nFontName=" << kInterfaceFace.toStdString() << "\r\nFontSize=4\r\n";
        readClientIni();
        // The workstation ini names the library's font the same way.
        library_ = WsState().Settings;
        WsState().Settings.FontName = kLibraryFace;
        WsState().Settings.FontSize = kPoints;
    }
    void TearDown() override {
        WsState().Settings = library_;
        QDir::setCurrent(previous_);
        // The client configuration, the message table and the interface font that SetUp filled are
        // reset, so later tests start without them.
        resetClientConfigurationForTest();
        resetMessageTableForTest();
        resetInterfaceFontForTest();
    }
    // The splash form reads the client ini, as at start-up.
    static void readClientIni() {
        TLabelForm splash({});
        // The splash form left the message table without the sample texts, so they are loaded
        // again after it.
        loadSampleMessages();
        ASSERT_EQ(InterfaceFont().name, kInterfaceFace);
        ASSERT_EQ(InterfaceFont().pointSize, kPoints);
    }

    // Removed when the fixture is destroyed, which happens after TearDown has restored the
    // previous directory.
    QTemporaryDir home_;
    QString previous_;
    TWsSettings library_;
};

TEST_F(WindowFontsTest, EveryWindowTakesItsFaceAndTheNamedControlsItsSize) {
    // The vector returned by windows() lives for the whole loop, so the row that the lambda
    // captures by reference stays valid during make.
    for (const WindowFonts &row : windows()) {
        SCOPED_TRACE(row.window);
        // A fatal failure inside one window's check ends only that checkWindow call. The loop goes
        // on to the next row.
        row.make([&row](QWidget *window) { checkWindow(row, window); });
    }
}

} // namespace
