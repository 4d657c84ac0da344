/*
 * Lets the user pick files from one server folder and returns the chosen names and the sub-folder
 * they were chosen in. The registered opener makes the window on first use and then reuses it:
 * each call resets the masks, path code, database and selection mode, sets SubFolder to the top
 * folder and shows the window modally. A show started by the program schedules LoadFolder, which
 * asks the server for the folder's entries, fills the list and sorts it. OK either ends the dialog
 * with the chosen files or moves into or out of a folder and loads again. The two write items send
 * a new folder or a local file to the server and then reload the list. A folder's item shows its
 * name but keeps the server text, with its leading backslash, as data, so every test reads
 * itemText and not the shown text.
 */
#include "worksheet/ui/FileListForm.h"
#include "worksheet/ui/VirtualKeyboards.h"

#include "common/ClientConfig.h"
#include "common/Codecs.h"
#include "common/IniFile.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/ServerValues.h"
#include "common/TextUtils.h"
#include "controls/BarForm.h"
#include "controls/FileDialog.h"
#include "controls/LeftButtonSelects.h"
#include "controls/LeftDoubleClick.h"
#include "controls/Localize.h"
#include "controls/ProgramShow.h"
#include "server/Commands.h"
#include "server/ServerFiles.h"
#include "worksheet/ui/DialogHelpers.h"
#include "worksheet/ui/PickerCalls.h"

#include <QActionGroup>
#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

// Null until the opener first runs; every later call reuses this same window.
TFileListForm *FileListForm = nullptr;

namespace {

// Used both as each item's height and as the grid cell height in several columns, so the rows line
// up across columns.
constexpr int kItemHeight = 20;
// The parent-folder entry, and also the folder name the status bar shows for the top folder.
const QString kUp = QStringLiteral("..");

// Tests the item data, e.g. "\Images", which addItem shows as "Images" with a folder icon.
bool isFolderText(const QString &text) {
    return text.startsWith(QLatin1Char('\\'));
}

// A name the server is asked to write (8-bit): false, with a box that names
// it and says why, when it cannot be one.
bool acceptedName(const std::string &name) {
    // The refusal text comes from the checked value itself, so the box says why the name was
    // refused.
    const TServerValue checked = ServerFileName(name);
    if (!checked.Ok())
        msgbox::error(MessageCaption(140, false), ValueRefusalText(checked, false));
    return checked.Ok();
}

// The server's answer to a write: a refusal or a failed request is shown
// with its code.
void showWriteRefusal(int request, const TStringList &answer, const QString &what) {
    // Request 1 with a first answer line that is a non-negative integer counts as success and
    // shows nothing: "0" is silent, "-3" shows a box.
    int code = 0;
    if (request == 1 && !answer.IsEmpty() && tryStrToInt(answer[0], code) && code >= 0)
        return;
    // An upload whose file could not be read whole has said so, naming the file.
    if (request == 0 && !answer.IsEmpty() && answer[0] == kUploadNotRead)
        return;
    // Every other outcome, including request 0 with any other answer, shows the code that
    // ServerAnswerCode derives from the request and the answer.
    msgbox::error(MessageCaption(140, false),
                  what + QStringLiteral(": ошибка ") +
                      QString::fromStdString(ServerAnswerCode(request, answer)));
}

} // namespace

// Builds the list, the status bar, the buttons and the right-click menu, then connects them;
// column and sort choices go through action groups, so only one item of each group is checked.
TFileListForm::TFileListForm(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FileListForm"));
    setWindowTitle(QStringLiteral("Список файлов"));
    FileListBox = new QListWidget(this);
    FileListBox->setObjectName(QStringLiteral("FileListBox"));
    FileListBox->setUniformItemSizes(true);
    FileListBox->setContextMenuPolicy(Qt::CustomContextMenu);
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    for (int i = 0; i < 2; ++i) {
        StatusPanels[i] = new QLabel(StatusBar);
        StatusPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    }
    // The first panel stretches and holds the current folder; the second panel holds the fixed
    // hint.
    StatusPanels[0]->setMinimumWidth(230);
    StatusPanels[1]->setText(QStringLiteral("Управление - правая кнопка мыши"));
    StatusBar->addWidget(StatusPanels[0], 1);
    StatusBar->addWidget(StatusPanels[1]);
    OKBitBtn = new QPushButton(QStringLiteral("@482"), this);
    OKBitBtn->setObjectName(QStringLiteral("OKBitBtn"));
    CancelBitBtn = new QPushButton(QStringLiteral("@92"), this);
    CancelBitBtn->setObjectName(QStringLiteral("CancelBitBtn"));
    // Neither is the default button: Enter in the list chooses nothing (a
    // double click does; Enter on a focused button still clicks it).
    OKBitBtn->setAutoDefault(false);
    CancelBitBtn->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBitBtn);
    buttons->addWidget(CancelBitBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FileListBox, 1);
    layout->addWidget(StatusBar);
    layout->addLayout(buttons);

    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    QMenu *sort = PopupMenu->addMenu(QStringLiteral("@326"));
    sort->setObjectName(QStringLiteral("SortMenuItem"));
    auto *sortGroup = new QActionGroup(this);
    SortNameMenuItem = sort->addAction(QStringLiteral("по имени"));
    SortExtMenuItem = sort->addAction(QStringLiteral("по расширению"));
    // The group makes the two sort items exclusive; the handlers still call setChecked themselves.
    for (QAction *a : {SortNameMenuItem, SortExtMenuItem}) {
        a->setCheckable(true);
        sortGroup->addAction(a);
    }
    SortNameMenuItem->setObjectName(QStringLiteral("SortNameMenuItem"));
    SortExtMenuItem->setObjectName(QStringLiteral("SortExtMenuItem"));
    SortNameMenuItem->setChecked(true);
    QMenu *columns = PopupMenu->addMenu(QStringLiteral("Количество колонок"));
    columns->setObjectName(QStringLiteral("ColumnMenuItem"));
    auto *columnGroup = new QActionGroup(this);
    Column1MenuItem = columns->addAction(QStringLiteral("1"));
    Column2MenuItem = columns->addAction(QStringLiteral("2"));
    Column3MenuItem = columns->addAction(QStringLiteral("3"));
    int n = 1;
    for (QAction *a : {Column1MenuItem, Column2MenuItem, Column3MenuItem}) {
        a->setCheckable(true);
        a->setObjectName(QStringLiteral("Column%1MenuItem").arg(n));
        columnGroup->addAction(a);
        // The count is captured by value, so the three actions set 1, 2 and 3 columns.
        const int count = n++;
        connect(a, &QAction::triggered, this, [this, count] { setColumns(count); });
    }
    Column1MenuItem->setChecked(true);
    RefreshMenuItem = PopupMenu->addAction(QStringLiteral("@104"));
    RefreshMenuItem->setObjectName(QStringLiteral("RefreshMenuItem"));
    FolderMenuItem = PopupMenu->addAction(QStringLiteral("Создать папку"));
    FolderMenuItem->setObjectName(QStringLiteral("FolderMenuItem"));
    FileMenuItem = PopupMenu->addAction(QStringLiteral("Добавить файл"));
    FileMenuItem->setObjectName(QStringLiteral("FileMenuItem"));

    connect(SortNameMenuItem, &QAction::triggered, this, &TFileListForm::SortByName);
    connect(SortExtMenuItem, &QAction::triggered, this, &TFileListForm::SortByExtension);
    connect(RefreshMenuItem, &QAction::triggered, this, &TFileListForm::LoadFolder);
    connect(FolderMenuItem, &QAction::triggered, this, &TFileListForm::FolderMenuItemClick);
    connect(FileMenuItem, &QAction::triggered, this, &TFileListForm::FileMenuItemClick);
    connect(OKBitBtn, &QPushButton::clicked, this, &TFileListForm::OKBitBtnClick);
    // Any result other than 1 makes the opener skip the results, so Cancel leaves SelectedValues
    // empty.
    connect(CancelBitBtn, &QPushButton::clicked, this, [this] { done(2); });
    // Only the left button chooses files: the right one opens the menu and
    // leaves the current and the selected files as they are.
    new TLeftButtonSelectsFilter(FileListBox);
    new TLeftDoubleClick(FileListBox, [this](const QModelIndex &) { OKBitBtnClick(); });
    connect(FileListBox, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenu->popup(FileListBox->mapToGlobal(at)); });
    SetFormPopupMenu(this, PopupMenu);
    localizeLibraryForm(this);
    // The names are bold and 16 pixels high in the library's face, whatever
    // its size.
    QFont names = FileListBox->font();
    names.setBold(true);
    names.setPixelSize(16);
    FileListBox->setFont(names);
    resize(420, 440);
}

void TFileListForm::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (!ShownByProgram(event))
        return;
    AttachVirtualKeyboards(this);
    // With the key missing, the default false leaves both write items disabled.
    const bool putAllowed = WorkstationIni().ReadBool("MAIN", "PUTFILEABLE", false);
    FolderMenuItem->setEnabled(putAllowed);
    FileMenuItem->setEnabled(putAllowed);
    // The folder is read once the window is on screen.
    loadOnActivate_ = true;
    // A zero-delay timer runs after the show event returns; the flag makes several shows queued
    // before the timer runs load the folder only once.
    QTimer::singleShot(0, this, [this] {
        if (!loadOnActivate_)
            return;
        loadOnActivate_ = false;
        LoadFolder();
    });
}

void TFileListForm::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    // Cell widths depend on the viewport width, so they are worked out again on every resize.
    setColumns(columns_);
}

QString TFileListForm::itemText(const QListWidgetItem *item) {
    // A null item gives an empty string, so a caller without a current item compares against "".
    return item ? item->data(Qt::UserRole).toString() : QString();
}

void TFileListForm::addItem(const QString &text) {
    auto *item = new QListWidgetItem(FileListBox);
    // The raw server text stays in the item data; only the shown text loses the backslash.
    item->setData(Qt::UserRole, text);
    item->setSizeHint(QSize(0, kItemHeight));
    if (isFolderText(text)) {
        item->setText(text.mid(1));
        item->setIcon(style()->standardIcon(QStyle::SP_DirIcon));
    } else {
        item->setText(text);
    }
}

void TFileListForm::LoadFolder() {
    FileListBox->clear();
    TStringList answer;
    // The answer lines are joined with CRLF and passed through DecodeLineBreaksAll, then split
    // again, so each resulting line becomes one entry; empty lines are skipped.
    RequestListFilesEx(std::to_string(PathCode), SubFolder, DatabaseName, &FileMasks, answer);
    std::string joined;
    for (int i = 0; i < answer.Count(); ++i)
        joined += (i > 0 ? "\r\n" : "") + answer[i];
    TStringList lines;
    lines.SetText(DecodeLineBreaksAll(joined));
    // ".." is added first, and only below the top folder.
    if (!SubFolder.empty())
        addItem(kUp);
    for (int i = 0; i < lines.Count(); ++i)
        if (!lines[i].empty())
            addItem(AnsiToWide(lines[i]));
    StatusPanels[0]->setText(QStringLiteral("Папка: ") +
                             (SubFolder.empty() ? kUp : AnsiToWide(SubFolder)));
    // Row 0 is made current before sorting; sortItems keeps that same entry current by its text.
    if (FileListBox->count() > 0)
        FileListBox->setCurrentRow(0);
    // A reload follows the order checked in the menu, so the chosen sort survives a refresh.
    sortItems(SortExtMenuItem->isChecked());
}

// A sort item acts only when it was not checked: choosing the order the list
// already has leaves the list, its current and its selected files alone.
void TFileListForm::SortByName() {
    SortNameMenuItem->setChecked(true);
    // byExtension_ records the order the list is actually in, which is not always the checked
    // item.
    if (!byExtension_)
        return;
    byExtension_ = false;
    sortItems(false);
}

void TFileListForm::SortByExtension() {
    SortExtMenuItem->setChecked(true);
    if (byExtension_)
        return;
    byExtension_ = true;
    sortItems(true);
}

// Only files are sorted; ".." and the folders keep the server's order ahead of them. Sorting by
// name compares the upper-cased names, so "Alpha.doc" comes before "readme". Sorting by extension
// compares the upper-cased text from the last dot on, so a name without a dot gets an empty key
// and comes first. stable_sort keeps files with equal keys in their previous order, e.g. "b.txt"
// stays before "a.TXT".
void TFileListForm::sortItems(bool byExtension) {
    const QString current = itemText(FileListBox->currentItem());
    const bool hadCurrent = FileListBox->currentItem() != nullptr;
    QStringList leading, files;
    for (int i = 0; i < FileListBox->count(); ++i) {
        const QString text = itemText(FileListBox->item(i));
        (text == kUp || isFolderText(text) ? leading : files).append(text);
    }
    const auto key = [byExtension](const QString &name) {
        if (!byExtension)
            return name.toUpper();
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        return dot < 0 ? QString() : name.mid(dot).toUpper();
    };
    std::stable_sort(files.begin(), files.end(),
                     [&](const QString &a, const QString &b) { return key(a) < key(b); });
    // The blocker holds back current-item signals while the list is rebuilt and the current row is
    // restored.
    const QSignalBlocker block(FileListBox);
    FileListBox->clear();
    for (const QString &text : leading)
        addItem(text);
    for (const QString &text : files)
        addItem(text);
    if (!hadCurrent)
        return;
    // The first item with the old current text becomes current. The first call moves the current
    // row without touching the selection; the second call lets the selection follow.
    for (int i = 0; i < FileListBox->count(); ++i)
        if (itemText(FileListBox->item(i)) == current) {
            FileListBox->setCurrentRow(i, QItemSelectionModel::NoUpdate);
            FileListBox->setCurrentRow(i);
            break;
        }
}

void TFileListForm::setColumns(int columns) {
    columns_ = columns;
    // With one column there is no wrapping and no fixed grid, so the list is a plain vertical
    // list.
    if (columns <= 1) {
        FileListBox->setFlow(QListView::TopToBottom);
        FileListBox->setWrapping(false);
        FileListBox->setGridSize(QSize());
        return;
    }
    FileListBox->setFlow(QListView::TopToBottom);
    FileListBox->setWrapping(true);
    // Items fill one column top to bottom and then wrap into the next. A 400-pixel viewport with 3
    // columns gives 400/3 - 2 = 131-pixel cells; cells are never narrower than 40 pixels.
    const int width = std::max(40, FileListBox->viewport()->width() / columns - 2);
    FileListBox->setGridSize(QSize(width, kItemHeight));
}

TStringList TFileListForm::ChosenItems() const {
    TStringList chosen;
    const QList<QListWidgetItem *> selected = FileListBox->selectedItems();
    // With several items selected, they are collected in list order rather than in the order they
    // were clicked; otherwise the current item is taken even when it is not selected. Names are
    // converted back to 8-bit.
    if (selected.size() > 1) {
        for (int i = 0; i < FileListBox->count(); ++i)
            if (FileListBox->item(i)->isSelected())
                chosen.Add(WideToAnsi(itemText(FileListBox->item(i))));
    } else if (FileListBox->currentItem()) {
        chosen.Add(WideToAnsi(itemText(FileListBox->currentItem())));
    }
    return chosen;
}

void TFileListForm::OKBitBtnClick() {
    QListWidgetItem *current = FileListBox->currentItem();
    // Without a current item, OK does nothing.
    if (!current)
        return;
    // In a multiple selection, ".." and folders are deselected. If more than one file is still
    // selected, the dialog accepts; otherwise the current item decides what happens.
    if (FileListBox->selectedItems().size() > 1) {
        for (QListWidgetItem *item : FileListBox->selectedItems()) {
            const QString text = itemText(item);
            if (text == kUp || isFolderText(text))
                item->setSelected(false);
        }
        if (FileListBox->selectedItems().size() > 1) {
            done(1);
            return;
        }
    }
    const QString text = itemText(current);
    if (text != kUp && !isFolderText(text)) {
        done(1);
        return;
    }
    // A trailing backslash is dropped before the path is joined. Going up cuts at the last
    // backslash: "\A\B" becomes "\A", and "\A" becomes "" (top), because the backslash is at 0.
    // Going down appends the folder's data, so "" + "\Images" gives "\Images".
    if (!SubFolder.empty() && SubFolder.back() == '\\')
        SubFolder.pop_back();
    if (text == kUp) {
        const std::size_t slash = SubFolder.rfind('\\');
        SubFolder =
            slash == std::string::npos || slash == 0 ? std::string() : SubFolder.substr(0, slash);
    } else {
        SubFolder += WideToAnsi(text);
    }
    LoadFolder();
}

void TFileListForm::FolderMenuItemClick() {
    TBarForm prompt(this);
    prompt.UseAsNamePrompt(QStringLiteral("Имя папки"));
    if (prompt.exec() != QDialog::Accepted)
        return;
    // The name is trimmed and converted to 8-bit; an empty or refused name ends the command
    // silently.
    const std::string name = WideToAnsi(prompt.BarEdit->text().trimmed());
    if (name.empty() || !acceptedName(name))
        return;
    TStringList answer;
    // A folder is created by writing a path that ends in a backslash with no local file, e.g.
    // SubFolder "\A" and name "New" give "\A\New\".
    const int request =
        PutServerFileFromDisk(std::to_string(PathCode), DatabaseName,
                              SubFolder + "\\" + name + "\\", std::string(), answer);
    showWriteRefusal(request, answer,
                     QStringLiteral("Папка ") + AnsiToWide(name) + QStringLiteral(" не создана"));
    // The list is reloaded whether the write succeeded or not.
    LoadFolder();
}

void TFileListForm::FileMenuItemClick() {
    QStringList filters;
    // Each mask becomes its own filter, e.g. "*.pdf (*.pdf)".
    for (int i = 0; i < FileMasks.Count(); ++i) {
        const QString mask = AnsiToWide(FileMasks[i]);
        filters << mask + QStringLiteral(" (") + mask + QLatin1Char(')');
    }
    const QString file = FileDialog::getOpenFileName(this, QStringLiteral("Добавляемый файл"),
                                                     QString(), filters.join(QStringLiteral(";;")));
    if (file.isEmpty())
        return;
    const std::string name = WideToAnsi(QFileInfo(file).fileName());
    if (!acceptedName(name))
        return;
    TStringList answer;
    // The server path takes only the local file's name inside the current folder; the local path
    // is passed in the file system's encoding.
    const int request =
        PutServerFileFromDisk(std::to_string(PathCode), DatabaseName, SubFolder + "\\" + name,
                              QFile::encodeName(file).toStdString(), answer);
    showWriteRefusal(request, answer,
                     QStringLiteral("Файл ") + AnsiToWide(name) + QStringLiteral(" не записан"));
    LoadFolder();
}

void RegisterServerFileList() {
    RegisterPicker(TPickerKind::FileList, [](TPickerCall &call, QWidget *owner) {
        // The window is made once, with the owner's top-level window as parent, and later calls
        // reuse it.
        if (!FileListForm)
            FileListForm = new TFileListForm(owner ? owner->window() : nullptr);
        TFileListForm *form = FileListForm;
        form->FileMasks.Clear();
        for (const std::string &mask : call.Masks)
            form->FileMasks.Add(mask);
        form->FileListBox->setSelectionMode(call.AllowMultiple
                                                ? QAbstractItemView::ExtendedSelection
                                                : QAbstractItemView::SingleSelection);
        form->PathCode = call.PathCode;
        form->DatabaseName = call.Database;
        // Every call starts at the top folder with no results, so a cancelled call returns
        // nothing.
        form->SubFolder.clear();
        call.SelectedValues.clear();
        // Closed, the list gives the on-screen keyboards back to the window
        // that opened it (the subfield editor or the record editor).
        const int result = ShowModalForKeyboard(form, owner);
        // Results are read only on 1: the chosen names, and the sub-folder the user finally
        // browsed to.
        if (result == 1) {
            const TStringList chosen = form->ChosenItems();
            for (int i = 0; i < chosen.Count(); ++i)
                call.SelectedValues.push_back(chosen[i]);
            call.ChosenSubFolder = form->SubFolder;
        }
        return result;
    });
}
