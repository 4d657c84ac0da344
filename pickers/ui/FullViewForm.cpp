/*
 * Lays out the shared full view: the row list above, and below it in a splitter the format choice
 * and the formatted record, with Cancel and any buttons a view adds. Each row keeps its own text
 * under a private role, and heading lines carry a flag under another, so ItemText and
 * IsHeadingLine read item data rather than the shown text. Fills and ticks made by the program run
 * with the list's signals blocked. User ticks reach RowTicked through itemChanged, and a new
 * current row reaches RowSelected through currentRowChanged, which steps over heading lines.
 * Showing the form queues BuildView.
 */
#include "pickers/ui/FullViewForm.h"

#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "controls/HintComboBox.h"
#include "controls/LeftButtonSelects.h"
#include "controls/LeftDoubleClick.h"
#include "controls/Localize.h"
#include "controls/ProgramShow.h"
#include "controls/RtfTextEdit.h"
#include "controls/WindowHelpers.h"
#include "entry/ui/RtfStream.h"
#include "format/FormatRunner.h"
#include "pickers/PickerLists.h"
#include "server/Commands.h"
#include "server/ServerFiles.h"
#include "worksheet/WsLibrary.h"
#include "worksheet/ui/DialogHelpers.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QVBoxLayout>
#include <utility>

namespace {

// Item data roles above Qt::UserRole: one flags heading lines, the other keeps a row's unindented
// text.
constexpr int kHeadingRole = Qt::UserRole + 10;
constexpr int kTextRole = Qt::UserRole + 11;

} // namespace

TFullViewForm::TFullViewForm(QWidget *picker) : QDialog(picker) {
    setWindowTitle(QStringLiteral("@762"));
    setMinimumWidth(350);
    resize(520, 460);

    FullCheckListBox = new QListWidget(this);
    FullCheckListBox->setObjectName("FullCheckListBox");
    // With one height for every row, the first row's height can stand for the width of the
    // tick-box strip in eventFilter.
    FullCheckListBox->setUniformItemSizes(true);
    // Watches Up and Down on the list so that MoveDown is set before the list moves the current
    // row.
    FullCheckListBox->installEventFilter(this);
    auto *group = new QGroupBox(this);
    auto *formatLabel = new QLabel(QStringLiteral("@72"), group);
    FullComboBox = new THSHintComboBox(group);
    FullComboBox->setObjectName("FullComboBox");
    FullComboBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    formatLabel->setBuddy(FullComboBox);
    FullRichEdit = new RtfTextEdit(group);
    FullRichEdit->setObjectName("FullRichEdit");
    FullRichEdit->setReadOnly(true);
    FullRichEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *formatRow = new QHBoxLayout;
    formatRow->addWidget(formatLabel);
    formatRow->addWidget(FullComboBox, 1);
    auto *groupLayout = new QVBoxLayout(group);
    groupLayout->addLayout(formatRow);
    groupLayout->addWidget(FullRichEdit, 1);
    FullSplitter = new QSplitter(Qt::Vertical, this);
    FullSplitter->setObjectName("FullSplitter");
    FullSplitter->addWidget(FullCheckListBox);
    FullSplitter->addWidget(group);
    FullSplitter->setChildrenCollapsible(false);
    // Both panes grow equally with the dialog, and neither can be dragged shut.
    FullSplitter->setStretchFactor(0, 1);
    FullSplitter->setStretchFactor(1, 1);

    CancelBitBtn = new QPushButton(QStringLiteral("@90"), this);
    CancelBitBtn->setObjectName("CancelBitBtn");
    CancelBitBtn->setAutoDefault(false);
    // Kept so that addButton can insert buttons ahead of the stretch and Cancel.
    buttons_ = new QHBoxLayout;
    buttons_->addStretch();
    buttons_->addWidget(CancelBitBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FullSplitter, 1);
    layout->addLayout(buttons_);

    // Cancel goes through reject, so its result is 2 like Escape's and the close box's.
    connect(CancelBitBtn, &QPushButton::clicked, this, &TFullViewForm::reject);
    connect(FullCheckListBox, &QListWidget::currentRowChanged, this,
            &TFullViewForm::currentRowChanged);
    connect(FullCheckListBox, &QListWidget::itemChanged, this, &TFullViewForm::itemChanged);
    // A double click on a row that can be chosen turns its tick over (one on
    // the tick box never reaches the list: see eventFilter).
    new TLeftDoubleClick(FullCheckListBox, [this](const QModelIndex &index) {
        // Only checkable rows turn over; heading lines and rows that cannot be chosen ignore the
        // double click. The new state raises itemChanged, which passes it on to RowTicked.
        if (QListWidgetItem *item = FullCheckListBox->itemFromIndex(index);
            item->flags() & Qt::ItemIsUserCheckable)
            item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    });
    // Installed after the double click's watcher, so that it sees the events first.
    FullCheckListBox->viewport()->installEventFilter(this);
    // Only the left button makes a row current, the row the buttons act on.
    new TLeftButtonSelectsFilter(FullCheckListBox);
    // activated is raised only by the user's choice, not by setCurrentIndex, so LoadFormatMenu's
    // reset formats nothing.
    connect(FullComboBox, QOverload<int>::of(&QComboBox::activated), this, [this](int entry) {
        // While a request runs the record cannot be formatted anew: the list
        // goes back to the format the record is shown in.
        if (IsRequestInProgressMy()) {
            const QSignalBlocker quiet(FullComboBox);
            // The blocker keeps this step back to the shown format from raising further signals.
            FullComboBox->setCurrentIndex(formatEntry_);
            return;
        }
        // Stored first, so that a choice refused later goes back to this entry.
        formatEntry_ = entry;
        FullComboBoxChange();
    });
    // A library font size other than 8 is applied to the list and the formatted text.
    if (const int size = localizeLibraryForm(this); size != 8) {
        SetControlFontSize(FullCheckListBox, size);
        SetControlFontSize(FullRichEdit, size);
    }
}

void TFullViewForm::reject() {
    // exec() then returns 2, apart from Accepted (1) and Rejected (0).
    done(2);
}

void TFullViewForm::LoadFormatMenu(const std::string &database) {
    TStringList menu;
    // Fetches the menu file named by the PftMnu setting for this database; FullViewFormatItems
    // turns its lines into the items shown.
    GetServerTextFile("10", database, WsState().Settings.PftMnu, menu);
    const TStringList items = FullViewFormatItems(menu, database);
    FullComboBox->clear();
    for (int i = 0; i < items.Count(); ++i)
        FullComboBox->addItem(AnsiToWide(items[i]));
    // With an empty menu currentIndex is -1, and showFormatted then shows nothing.
    FullComboBox->setCurrentIndex(0);
    formatEntry_ = FullComboBox->currentIndex();
}

QPushButton *TFullViewForm::addButton(int message, const char *name) {
    auto *button = new QPushButton(MessageTable().Message(message), this);
    button->setObjectName(name);
    button->setAutoDefault(false);
    // Made after the form took the library's font.
    SetControlTreeFont(button, WsState().Settings.FontName, WsState().Settings.FontCharSet);
    // count() - 2 is the slot before the stretch and Cancel. With only those two it is 0; with
    // [B1, stretch, Cancel] it is 1, so each new button lands after the ones added earlier, to the
    // left of the stretch.
    buttons_->insertWidget(buttons_->count() - 2, button);
    return button;
}

bool TFullViewForm::IsHeadingLine(int row) const {
    const QListWidgetItem *item = FullCheckListBox->item(row);
    // A null item (row past the end) or a row without the flag is not a heading line.
    return item && item->data(kHeadingRole).toBool();
}

void TFullViewForm::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (!ShownByProgram(event))
        return;
    // Queued rather than called here, so that BuildView runs once the show has completed.
    QMetaObject::invokeMethod(
        this, [this] { BuildView(); }, Qt::QueuedConnection);
}

void TFullViewForm::clearList() {
    // Blocked so that clearing raises no currentRowChanged for RowSelected and no itemChanged.
    const QSignalBlocker quiet(FullCheckListBox);
    FullCheckListBox->clear();
    FullRichEdit->clear();
}

void TFullViewForm::addHeadingLine(const QString &text, const QColor &colour, bool bold) {
    const QSignalBlocker quiet(FullCheckListBox);
    auto *item = new QListWidgetItem(text, FullCheckListBox);
    // Heading lines get no kTextRole, so ItemText is empty for them, and no checkable flag, so
    // they never take a tick.
    item->setData(kHeadingRole, true);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setForeground(colour);
    item->setBackground(FullCheckListBox->palette().alternateBase());
    if (bold) {
        QFont font = item->font();
        font.setBold(true);
        item->setFont(font);
    }
}

void TFullViewForm::addRow(const QString &text, bool choosable) {
    const QSignalBlocker quiet(FullCheckListBox);
    auto *item = new QListWidgetItem(text, FullCheckListBox);
    // The record's text is stored before an unchoosable row's shown text gets its indent, so
    // ItemText gives the unindented text for both kinds.
    item->setData(kTextRole, text);
    if (choosable) {
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // The state is set explicitly so that the tick box shows.
        item->setCheckState(Qt::Unchecked);
    } else {
        // The row of a term that cannot be chosen is indented like the others.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setText(QStringLiteral("      ") + text);
    }
}

void TFullViewForm::setTicked(int row, bool ticked) {
    QListWidgetItem *item = FullCheckListBox->item(row);
    // Rows past the end and rows without a tick box are left as they are.
    if (!item || !(item->flags() & Qt::ItemIsUserCheckable))
        return;
    // With signals blocked the change never reaches itemChanged or RowTicked, so a tick taken from
    // the picker's values is not sent back to the picker.
    const QSignalBlocker quiet(FullCheckListBox);
    item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

QString TFullViewForm::ItemText(int row) const {
    const QListWidgetItem *item = FullCheckListBox->item(row);
    return item ? item->data(kTextRole).toString() : QString();
}

bool TFullViewForm::isTicked(int row) const {
    const QListWidgetItem *item = FullCheckListBox->item(row);
    return item && item->checkState() == Qt::Checked;
}

void TFullViewForm::itemChanged(QListWidgetItem *item) {
    // While RowTicked runs, quiet_ stops ticks it changes on items from coming back here. Changes
    // to items that cannot be ticked, such as text or colour, are ignored.
    if (quiet_ || !(item->flags() & Qt::ItemIsUserCheckable))
        return;
    const int row = FullCheckListBox->row(item);
    quiet_ = true;
    RowTicked(row, item->checkState() == Qt::Checked);
    quiet_ = false;
}

void TFullViewForm::currentRowChanged(int row) {
    // row is -1 when the list is emptied; quiet_ also ignores moves made during a RowTicked call.
    if (quiet_ || row < 0)
        return;
    if (IsHeadingLine(row)) {
        // Down, or a heading line at row 0, steps to the next row; Up steps to the previous one.
        // For example, a heading at row 3 with MoveDown false goes to row 2, and a heading at row
        // 0 always goes to row 1.
        const int next = MoveDown || row == 0 ? row + 1 : row - 1;
        // When no row lies in that direction, such as a last heading line with MoveDown set, the
        // heading line itself goes on to RowSelected.
        if (next >= 0 && next < FullCheckListBox->count()) {
            // Setting the row calls this again for the row reached.
            FullCheckListBox->setCurrentRow(next);
            // A mouse press or drag that made the heading line current goes on
            // to select the line under the pointer once this returns: the row
            // reached takes the selection back after that, so that the
            // highlight shows the row the buttons and ticks act on.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    const int current = FullCheckListBox->currentRow();
                    if (QListWidgetItem *item = FullCheckListBox->item(current);
                        item && !item->isSelected())
                        FullCheckListBox->setCurrentRow(current,
                                                        QItemSelectionModel::ClearAndSelect);
                },
                Qt::QueuedConnection);
            return;
        }
    }
    RowSelected(row);
}

bool TFullViewForm::eventFilter(QObject *watched, QEvent *event) {
    if (watched == FullCheckListBox->viewport()) {
        // A quick double click on a tick box acts as its first click alone:
        // that click turned the tick over already, and the list would turn it
        // again on the double click and on the release after it. The tick
        // boxes lie within one row height of the list's left edge.
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseButtonDblClick) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::LeftButton && FullCheckListBox->count() > 0 &&
                mouse->position().x() < FullCheckListBox->sizeHintForRow(0)) {
                // The double click is consumed, and the release that follows it is marked to be
                // consumed too.
                dropRelease_ = true;
                return true;
            }
        } else if (type == QEvent::MouseButtonPress) {
            // A new press cancels any pending drop, so the release of an ordinary click goes
            // through.
            dropRelease_ = false;
        } else if (type == QEvent::MouseButtonRelease && dropRelease_ &&
                   static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            dropRelease_ = false;
            return true;
        }
        return QDialog::eventFilter(watched, event);
    }
    // Only records the direction; the key still reaches the list.
    if (watched == FullCheckListBox && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Down)
            MoveDown = true;
        else if (key == Qt::Key_Up)
            MoveDown = false;
    }
    return QDialog::eventFilter(watched, event);
}

bool TFullViewForm::readRecord(const std::string &database, int mfn, TStringList &record) {
    // Cleared first, so that a failed read leaves no earlier record behind.
    record.Clear();
    if (RequestReadRecord(database, mfn, false, record) != 1)
        return false;
    // A non-empty reply with no fields whose first line is not "0" is taken as the server's error
    // code, which the warning shows. An empty reply, or one beginning with "0", still returns
    // true.
    if (!record.IsEmpty() && record[0] != "0" && GetFieldCount(record) == 0) {
        msgbox::warning(MessageTable().Message(140),
                        QStringLiteral("Ошибка при чтении записи MFN ") + QString::number(mfn) +
                            QStringLiteral(" БД ") + AnsiToWide(database) + QStringLiteral(" (") +
                            AnsiToWide(record[0]) + QStringLiteral(")"));
        return false;
    }
    return true;
}

void TFullViewForm::showFormatted(const TStringList &record, const std::string &database) {
    // Cleared first, so that with no format chosen (index -1) the pane stays empty.
    FullRichEdit->clear();
    if (FullComboBox->currentIndex() < 0)
        return;
    TStringList lines;
    // The format file is derived from the chosen item's text by FullViewFormatFile and read like
    // the menu.
    GetServerTextFile("10", database, FullViewFormatFile(WideToAnsi(FullComboBox->currentText())),
                      lines);
    TStringList output;
    FormatRecordByLines(record, database, lines, output);
    QString text;
    for (int i = 0; i < output.Count(); ++i)
        text += (i ? QStringLiteral("\n") : QString()) + QString::fromStdString(output[i]);
    // Only the first output line decides: if it starts with '{', the whole text goes through
    // ShowCleanedRtf; otherwise all of it is shown as plain text.
    if (output.Count() > 0 && output[0].rfind('{', 0) == 0)
        ShowCleanedRtf(text, FullRichEdit, FullRichEdit);
    else
        FullRichEdit->setPlainText(text);
}
