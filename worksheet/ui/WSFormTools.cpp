// The record editor's input-mode tools: the tool button beside the value
// edit, the subfield editor's "..." button, F3 (several values as new
// occurrences), mode 17 and the keys that open them.
#include "worksheet/ui/WSForm.h"

#include "common/Codecs.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/WindowHelpers.h"
#include "worksheet/CellPosting.h"
#include "worksheet/EntryMenu.h"
#include "worksheet/ui/PickerCalls.h"
#include "worksheet/ui/SubfieldHighlightLib.h"
#include "worksheet/ui/SubfieldTools.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

int helpContext(const std::string &entry) {
    const int context = StrToIntOrZero(entry);
    return context == 0 ? 5301 : context;
}

void deleteOccurrences(TStringList &record, int tag) {
    for (int n = FindFieldOccurrence(record, tag, 1); n > 0;
         n = FindFieldOccurrence(record, tag, 1))
        record.Delete(n + 3);
}

} // namespace

void TWSForm::buildValueTools() {
    const auto makeButton = [this](const char *name, const QString &text) {
        auto *button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(name));
        button->setText(text);
        button->setFocusPolicy(Qt::NoFocus);
        button->hide();
        return button;
    };
    WSVarBitBtn0 = makeButton("WSVarBitBtn0", QStringLiteral("▼"));
    WSVarBitBtn1 = makeButton("WSVarBitBtn1", QStringLiteral("..."));
    WSVarBitBtn2 = makeButton("WSVarBitBtn2", QStringLiteral("…"));
    connect(WSVarBitBtn0, &QToolButton::clicked, this, &TWSForm::WSVarBitBtn0Click);
    connect(WSVarBitBtn1, &QToolButton::clicked, this, &TWSForm::WSVarBitBtn1Click);
    connect(WSVarBitBtn2, &QToolButton::clicked, this, &TWSForm::WSVarBitBtn2Click);

    WSNewAdvPanel = new QWidget(this);
    WSNewAdvPanel->setObjectName(QStringLiteral("WSNewAdvPanel"));
    WSNewAdvPanel->setAutoFillBackground(true);
    auto *panel = new QVBoxLayout(WSNewAdvPanel);
    panel->setContentsMargins(1, 1, 1, 1);
    WSNewAdvPanel->hide();

    // A notice only: it takes neither the focus nor the active window.
    PanelUserMode = new QLabel(QStringLiteral("Выполняется режим пользователя..."), this,
                               Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                   Qt::WindowDoesNotAcceptFocus);
    PanelUserMode->setAttribute(Qt::WA_ShowWithoutActivating);
    PanelUserMode->setObjectName(QStringLiteral("PanelUserMode"));
    PanelUserMode->setFrameStyle(QFrame::Panel | QFrame::Raised);
    PanelUserMode->setMargin(12);
    PanelUserMode->hide();

    const auto makeTimer = [this](const char *name, int interval) {
        auto *timer = new QTimer(this);
        timer->setObjectName(QString::fromLatin1(name));
        timer->setInterval(interval);
        timer->setSingleShot(true);
        return timer;
    };
    NewAdvTimer = makeTimer("NewAdvTimer", 10);
    AutoServiceTimer = makeTimer("AutoServiceTimer", 1000);
    F2Timer = makeTimer("F2Timer", 100);
    connect(NewAdvTimer, &QTimer::timeout, this, &TWSForm::NewAdvTimerTimer);
    connect(AutoServiceTimer, &QTimer::timeout, this, &TWSForm::AutoServiceTimerTimer);
    connect(F2Timer, &QTimer::timeout, this, [this] {
        QKeyEvent f2(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
        QApplication::sendEvent(WSVarEdit, &f2);
    });
    FollowPromptText(this, WSVarEdit);
    // Disconnected by the destructor: focus moves while the window's children go.
    focusWatch_ =
        connect(qApp, &QApplication::focusChanged, this, [this] { WatchAdvPanelFocus(); });
}

// The plug-in call does not return to the event loop until it ends: the
// notice is painted at once, over the window in front.
void TWSForm::ShowUserModeNotice(bool shown) {
    if (!shown) {
        PanelUserMode->hide();
        return;
    }
    PanelUserMode->adjustSize();
    const QWidget *front = QApplication::activeWindow() ? QApplication::activeWindow() : this;
    const QRect area = front->frameGeometry();
    PanelUserMode->move(area.center() - PanelUserMode->rect().center());
    PanelUserMode->show();
    PanelUserMode->raise();
    PanelUserMode->repaint();
}

TValueToolCall TWSForm::toolCall(int line) const {
    const TWsState &s = WsState();
    TValueToolCall call;
    call.InputMode = s.Worksheet.InputMode(line);
    call.InputParam = s.Worksheet.Entry(line, 5);
    call.ResultFormat = s.Worksheet.Entry(line, 9);
    call.FieldName = AnsiToWide(s.Worksheet.Entry(line, 1));
    call.CaptionMessage = 299;
    call.CurrentText = WSVarEdit->text();
    call.Record = &s.Record;
    call.Database = s.CurrentDatabase;
    call.Mode17Value = WSVarEdit->text().toStdString();
    return call;
}

void TWSForm::placeToolButton() {
    WSVarBitBtn0->hide();
    WSVarBitBtn1->hide();
    WSVarBitBtn2->hide();
    const int line = currentLine();
    // A read-only editor (a deleted record, a database without write access) offers no tools.
    if (line < 0 || !WSVarEdit->isVisible() || editorReadOnly())
        return;
    const TWorksheet &ws = WsState().Worksheet;
    const int mode = ws.InputMode(line);
    QToolButton *button = nullptr;
    if (mode == 5)
        button = HasPicker(TPickerKind::SubfieldEditor) ? WSVarBitBtn1 : nullptr;
    else if (mode == kModeLinkedData)
        button = nullptr; // the linked-data button has no action yet
    else if (HasValueTool(mode, ws.Entry(line, 9)))
        button = WSVarBitBtn0;
    if (!button)
        return;
    // Placed at the edit's right end with the edit (fitCellEditors).
    button->show();
    if (mode == 5)
        HighlightSubfieldMarksLib(WSVarEdit);
}

std::string TWSForm::EvalInputModeFormat(const std::string &parameter) {
    const int line = currentLine();
    if (line < 0)
        return {};
    return ::EvalInputModeFormat(toolCall(line), parameter);
}

void TWSForm::WSVarBitBtn0Click() {
    if (IsRequestInProgressMy())
        return;
    if (AutoServiceTimer->isActive() || AdvPromptDocked()) {
        WSVarEdit->setFocus();
        return;
    }
    const int line = currentLine();
    if (line < 0) {
        SetFocusToWS();
        return;
    }
    // The cell is posted first; a value its check refuses (the boxes have
    // said why) stays in the edit, and the tool still opens to replace it.
    PostCellToRecord();
    TValueToolCall call = toolCall(line);
    // A mode format names the tool, with the parameter it computes; the memo
    // then runs its own loop, as on a memo line.
    if (!ResolveInputModeFormat(call)) {
        WSVarEdit->setFocus();
        return;
    }
    if (call.InputMode == 4) {
        memoTool(line, call.InputParam);
    } else if (OpenValueTool(call, this)) {
        WSVarEdit->setText(call.Value);
        cellEdited();
    }
    WSVarEdit->setFocus();
}

void TWSForm::memoTool(int line, const std::string &param) {
    TWsState &s = WsState();
    TMyAdvStringGrid *grid = CurrentGrid();
    const int tag = s.Worksheet.Tag(line);
    const int k = currentOccurrence();
    const int field = FindFieldOccurrence(s.Record, tag, k);
    const std::string before = field > 0 ? s.Record[field + 3] : std::string();
    bool stored = false;
    for (;;) {
        const int n = FindFieldOccurrence(s.Record, tag, k);
        TValueToolCall call = toolCall(line);
        call.InputMode = 4;
        call.InputParam = param;
        call.CurrentText = QString::fromStdString(n > 0 ? s.Record[n + 3] : std::string());
        if (!OpenValueTool(call, this)) {
            // Cancel gives the field back as it was before the tool opened
            // and ends the loop, so a value the check refuses cannot trap the user.
            if (stored)
                WriteOccurrence(s.Record, tag, k, before);
            const int m = FindFieldOccurrence(s.Record, tag, k);
            grid->SetCellText(3, grid->Row(),
                              QString::fromStdString(m > 0 ? s.Record[m + 3] : std::string()));
            WSVarEdit->setText(grid->Cells(3, grid->Row()));
            s.CellChanged = false;
            UpdateEntryState();
            if (stored)
                StartDisplayTimer();
            return;
        }
        WriteOccurrence(s.Record, tag, k, call.Value.toStdString());
        stored = true;
        const int m = FindFieldOccurrence(s.Record, tag, k);
        grid->SetCellText(3, grid->Row(),
                          QString::fromStdString(m > 0 ? s.Record[m + 3] : std::string()));
        s.CellChanged = false;
        WSVarEdit->setText(grid->Cells(3, grid->Row()));
        s.RecordChanged = true;
        s.PagesStale = true;
        UpdateEntryState();
        StartDisplayTimer();
        if (ValidateFieldValue(s.Worksheet.Entry(line, 6), grid->Cells(3, grid->Row()), s.Record,
                               s.CurrentDatabase))
            return;
    }
}

void TWSForm::WSVarBitBtn1Click() {
    if (IsRequestInProgressMy())
        return;
    const int line = currentLine();
    TMyAdvStringGrid *grid = CurrentGrid();
    if (line < 0 || !grid) {
        SetFocusToWS();
        return;
    }
    // As for the tool button: a refused value stays in the edit, and the
    // subfield editor opens on the occurrence the record holds.
    PostCellToRecord();
    TWsState &s = WsState();
    const QString number = grid->Cells(2, grid->Row());
    const int k = number.isEmpty() ? 1 : number.toInt();
    TPickerCall pick;
    pick.SubWorksheet = s.Worksheet.Entry(line, 5);
    pick.FieldTag = s.Worksheet.Tag(line);
    pick.Occurrence = k;
    pick.OccurrenceKind = number.isEmpty() ? 0 : k == 1 ? 2 : 3;
    pick.Caption = MessageQuotedCaption(299, s.Worksheet.Entry(line, 1)) +
                   QStringLiteral(" (повторение-%1)").arg(k);
    pick.Database = s.CurrentDatabase;
    pick.HelpContext = helpContext(s.Worksheet.Entry(line, 3));
    pick.PendingKey = pendingSubfieldKey_;
    // A Cancel after an OK the format control refused gives the record back
    // as it was before the editor opened, as the memo does, so that a refused
    // value neither stays in the record nor traps the user.
    const TStringList before = s.Record;
    const bool changedBefore = s.RecordChanged;
    bool refused = false, replaced = false;
    // The field's cell from the record; every page when a plug-in function
    // of a row replaced the whole record.
    const auto showStored = [&] {
        if (replaced) {
            s.CellChanged = false;
            RefreshWorksheet();
            placeCellEditor();
            return;
        }
        const int m = FindFieldOccurrence(s.Record, pick.FieldTag, k);
        grid->SetCellText(3, grid->Row(),
                          QString::fromStdString(m > 0 ? s.Record[m + 3] : std::string()));
        s.CellChanged = false;
        WSVarEdit->setText(grid->Cells(3, grid->Row()));
    };
    for (;;) {
        pick.NavigationRequest = 0;
        pick.RecordReplaced = false;
        if (OpenPicker(TPickerKind::SubfieldEditor, pick, this) != 1) {
            if (refused) {
                s.Record = before;
                s.RecordChanged = changedBefore;
                showStored();
                UpdateEntryState();
                StartDisplayTimer();
            }
            break;
        }
        pick.PendingKey = 0;
        replaced = replaced || pick.RecordReplaced;
        showStored();
        s.RecordChanged = true;
        s.PagesStale = !replaced;
        UpdateEntryState();
        StartDisplayTimer();
        const int m = FindFieldOccurrence(s.Record, pick.FieldTag, k);
        if (ValidateFieldValue(s.Worksheet.Entry(line, 6),
                               QString::fromStdString(m > 0 ? s.Record[m + 3] : std::string()),
                               s.Record, s.CurrentDatabase))
            break;
        refused = true;
    }
    WSVarEdit->setFocus();
    const int row = grid->Row();
    if (pick.NavigationRequest == 1) {
        GoToRow(std::max(row - 1, 1));
        F2Timer->start();
    } else if (pick.NavigationRequest == 2) {
        if (row + 1 < grid->RowCount() && grid->Cells(2, row + 1).toInt() > k) {
            GoToRow(row + 1);
        } else {
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::ControlModifier);
            WSVarEditKeyDown(&down);
        }
        F2Timer->start();
    }
}

void TWSForm::WSVarBitBtn2Click() {
    // The linked-data button has no action.
}

void TWSForm::refillToLastOccurrence(int tag) {
    TWsState &s = WsState();
    s.CellChanged = false;
    s.RecordChanged = true;
    s.PagesStale = false;
    RefreshWorksheet();
    UpdateEntryState();
    StartDisplayTimer();
    TMyAdvStringGrid *grid = CurrentGrid();
    if (!grid)
        return;
    int last = -1;
    for (int r = 1; r < grid->RowCount(); ++r) {
        bool ok = false;
        const int line = grid->Cells(4, r).toInt(&ok);
        if (ok && s.Worksheet.Tag(line) == tag)
            last = r;
    }
    if (last > 0) {
        placing_ = true;
        grid->setCurrentCell(last, 3);
        placing_ = false;
    }
    placeCellEditor();
}

void TWSForm::MultiRepeatInput() {
    if (AdvPromptDockedIn(this))
        CloseAdvPanel();
    TMyAdvStringGrid *grid = CurrentGrid();
    if (!grid || IsRequestInProgressMy())
        return;
    const int row = grid->Row();
    const QString number = grid->Cells(2, row);
    if (row < 1 || number.isEmpty())
        return;
    const int first = row - number.toInt() + 1;
    bool ok = false;
    const int line = grid->Cells(4, first).toInt(&ok);
    if (!ok || first < 1)
        return;
    // A value being typed goes into the record before the tool's values are
    // added and the page is refilled; a value its check refuses does not stop
    // the tool, whose values do not depend on it.
    PostCellToRecord();
    TWsState &s = WsState();
    const int tag = s.Worksheet.Tag(line);
    TValueToolCall call = toolCall(line);
    call.ResultFormat.clear();
    // A mode format names the tool F3 opens, with the parameter it computes.
    if (!ResolveInputModeFormat(call)) {
        SetFocusToWS();
        return;
    }
    if (call.InputMode == 5) {
        tableInput(first, line, call.InputParam);
        return;
    }
    if (call.InputMode == 8) {
        std::string all;
        for (int k = 1;; ++k) {
            const int n = FindFieldOccurrence(s.Record, tag, k);
            if (n <= 0 || s.Record[n + 3].empty())
                break;
            all += s.Record[n + 3] + "\r\n";
        }
        call.CurrentText = QString::fromStdString(all);
    }
    std::vector<std::string> values;
    bool replaceAll = false;
    if (!OpenMultiValueTool(call, this, values, replaceAll)) {
        SetFocusToWS();
        return;
    }
    const TStringList before = s.Record;
    if (replaceAll)
        deleteOccurrences(s.Record, tag);
    for (const std::string &value : values)
        AddField(s.Record, tag, -1, value);
    ForgetMarksOfRewrittenField(s.MarkedFields, tag, before, s.Record);
    refillToLastOccurrence(tag);
}

void TWSForm::tableInput(int firstRow, int line, const std::string &subWorksheet) {
    if (!HasPicker(TPickerKind::TableInput))
        return;
    TWsState &s = WsState();
    TMyAdvStringGrid *grid = CurrentGrid();
    // A value refused just before is given up: the table shows and rewrites
    // the field's occurrences as the record holds them.
    if (s.CellChanged)
        restoreCellFromRecord();
    if (!GoToRow(firstRow) && grid->Row() != firstRow)
        return;
    if (!PostCellToRecord())
        return;
    const int tag = s.Worksheet.Tag(line);
    TPickerCall pick;
    // Like the pickers F3 opens, with two blanks after the colon.
    pick.Caption = MessageQuotedCaption(299, s.Worksheet.Entry(line, 1), 2);
    pick.InputParam = subWorksheet;
    pick.FieldTag = tag;
    pick.HelpContext = helpContext(s.Worksheet.Entry(line, 3));
    pick.Database = s.CurrentDatabase;
    // Cancel changes nothing: without an OK the record stays as it is, and a
    // Cancel after an OK the format control refused gives it back as it was
    // before the table opened (as the memo does).
    const TStringList before = s.Record;
    const bool changedBefore = s.RecordChanged;
    bool stored = false, accepted = false;
    for (;;) {
        // A column's mode-17 format sees the value edit as the record editor's does.
        pick.CurrentValue = WSVarEdit->text().toStdString();
        if (OpenPicker(TPickerKind::TableInput, pick, this) != 1) {
            if (stored) {
                s.Record = before;
                stored = false;
            }
            break;
        }
        stored = accepted = true;
        refillToLastOccurrence(tag);
        const int n = FindFieldOccurrence(s.Record, tag, 1);
        if (ValidateFieldValue(s.Worksheet.Entry(line, 6),
                               QString::fromStdString(n > 0 ? s.Record[n + 3] : std::string()),
                               s.Record, s.CurrentDatabase))
            break;
    }
    ForgetMarksOfRewrittenField(s.MarkedFields, tag, before, s.Record);
    if (accepted || FindFieldOccurrence(s.Record, tag, 1) > 0)
        refillToLastOccurrence(tag);
    if (!stored) {
        s.RecordChanged = changedBefore;
        UpdateEntryState();
    }
}

bool TWSForm::toolKey(QKeyEvent *event) {
    const int key = event->key();
    const bool alt = event->modifiers() & Qt::AltModifier;
    const int line = currentLine();
    if (line < 0)
        return false;
    const TWsState &s = WsState();
    const int mode = s.Worksheet.InputMode(line);
    const bool promptLine = s.Settings.PrNewAdv && !AdvPromptDocked() &&
                            (mode == 1 || mode == 2 || mode == 15) &&
                            s.Worksheet.Entry(line, 9).empty();
    if (key == Qt::Key_F2) {
        if (alt && promptLine) {
            AdvEntryForm()->InlineClosed = false;
            OpenAdvPanel();
        } else if (WSVarBitBtn1->isVisible()) {
            WSVarBitBtn1Click();
        } else if (WSVarBitBtn0->isVisible()) {
            WSVarBitBtn0Click();
        }
        return true;
    }
    if (key == Qt::Key_F3) {
        if (!editorReadOnly())
            MultiRepeatInput();
        return true;
    }
    // A character typed into the empty value edit of a structured field opens
    // the subfield editor, which types it into its first row.
    const QString text = event->text();
    if (mode == 5 && !alt && text.size() == 1 && IsTypedCharacter(text) &&
        WSVarBitBtn1->isVisible() && WSVarEdit->isVisible() && WSVarEdit->text().isEmpty() &&
        !editorReadOnly() && !lineProtected()) {
        pendingSubfieldKey_ = text[0].unicode();
        WSVarBitBtn1Click();
        pendingSubfieldKey_ = 0;
        return true;
    }
    if (promptLine && !lineProtected() && WSVarEdit->isVisible() && IsTypedCharacter(text) &&
        !(event->modifiers() & Qt::ControlModifier))
        NewAdvTimer->start();
    return false;
}
