/*
 * Shared helpers of the library's dialogs. A file-local registry maps each registered search edit
 * to its hooks. HandleEditHotkey looks a control up there to send paging keys to the picker's
 * list, or to run the search after F12 brings in a scanned barcode through ScanBarcode. Cell
 * editors get a read-only flag and a paste guard, an event filter that is parented to the edit and
 * found again by its object name. RunExternalProgram either detaches the process or waits for it
 * in a local event loop.
 */
#include "worksheet/ui/DialogHelpers.h"

#include "common/KeyboardLayout.h"
#include "common/MessageTable.h"
#include "common/TextEscapes.h"
#include "controls/BarForm.h"
#include "controls/Localize.h"
#include "controls/WindowHelpers.h"
#include "entry/ui/RtfStream.h"
#include "worksheet/WsLibrary.h"
#include "worksheet/ui/PickerCalls.h"
#include "worksheet/ui/WSForm.h"

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <map>

namespace {

// Built on first use as a function-local static, keyed by the widget's address; RegisterKeyEdit
// removes an entry when its widget is destroyed.
std::map<const QObject *, TKeyEditHooks> &keyEdits() {
    static std::map<const QObject *, TKeyEditHooks> edits;
    return edits;
}

// The selection (or the whole text) converted, the caret where it was.
void convertEditText(QLineEdit *edit, const std::function<QString(const QString &)> &convert) {
    // The caret is read before the change and put back afterwards, because insert and setText move
    // it. With a selection only that range is replaced, and the selection is set from the old
    // start over the converted length, which may differ from the original length.
    const int caret = edit->cursorPosition();
    if (edit->hasSelectedText()) {
        const int start = edit->selectionStart();
        const QString converted = convert(edit->selectedText());
        edit->insert(converted);
        edit->setSelection(start, static_cast<int>(converted.size()));
    } else {
        edit->setText(convert(edit->text()));
    }
    edit->setCursorPosition(caret);
}

// A combo box gives its line edit, which is null for a non-editable combo; any other widget gives
// null, and HandleEditHotkey then leaves the key alone.
QLineEdit *lineEditOf(QWidget *control) {
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        return edit;
    if (auto *combo = qobject_cast<QComboBox *>(control))
        return combo->lineEdit();
    return nullptr;
}

// The scanned text replaces the selection at the caret. The search hook runs only for a registered
// edit that has one. The Return is posted, so it arrives after this call has returned.
void takeBarcode(QWidget *control, QLineEdit *edit) {
    QString text;
    if (!ScanBarcode(text))
        return;
    edit->insert(text);
    const auto it = keyEdits().find(control);
    if (it != keyEdits().end() && it->second.search)
        it->second.search();
    QApplication::postEvent(control, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier,
                                                   QStringLiteral("\r")));
}

const QString kPasteGuardName = QStringLiteral("kvPasteGuard");

// Swallows the drops and the middle-button presses of a cell editor while
// its line refuses pasted text.
class TPasteGuard : public QObject {
public:
    explicit TPasteGuard(QLineEdit *edit) : QObject(edit), edit_(edit) {
        setObjectName(kPasteGuardName);
        edit->installEventFilter(this);
    }
    bool refused = false;

protected:
    // Returning true swallows the event; drag events are also ignored so the drop is refused. Of
    // the mouse buttons only the middle one is swallowed, so left-button clicks and selection
    // still work. Nothing is filtered while refused is false.
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (!refused || watched != edit_)
            return false;
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            event->ignore();
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            return static_cast<QMouseEvent *>(event)->button() == Qt::MiddleButton;
        default:
            return false;
        }
    }

private:
    QLineEdit *edit_;
};

} // namespace

void LockCellEditorToTool(QLineEdit *edit, bool typingRefused, bool pastesRefused) {
    edit->setReadOnly(typingRefused);
    // The guard is found by its name: it has no meta-object of its own.
    auto *guard = static_cast<TPasteGuard *>(
        edit->findChild<QObject *>(kPasteGuardName, Qt::FindDirectChildrenOnly));
    if (!guard)
        guard = new TPasteGuard(edit);
    // Refused typing also refuses pastes. Drops are switched off on the edit itself as well as
    // filtered by the guard.
    guard->refused = pastesRefused || typingRefused;
    edit->setAcceptDrops(!guard->refused);
}

bool KeyDeletesText(const QKeyEvent *key) {
    for (const QKeySequence::StandardKey sequence :
         {QKeySequence::Cut, QKeySequence::Paste, QKeySequence::Delete, QKeySequence::Backspace,
          QKeySequence::DeleteEndOfLine, QKeySequence::DeleteCompleteLine,
          QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfWord})
        if (key->matches(sequence))
            return true;
    return false;
}

int localizeLibraryForm(QWidget *form) {
    const TWsSettings &settings = WsState().Settings;
    LocalizeControlMy(form, MessageTable());
    SetControlTreeFont(form, settings.FontName, settings.FontCharSet);
    return settings.FontSize;
}

// The barcode window is made once and kept in the program-wide BarForm. The destroyed connection
// clears that pointer, so after its owner goes the next call makes a new window. Only result 1
// counts as accepted.
bool ScanBarcode(QString &text) {
    if (!BarForm) {
        // Owned by the window in front, which may go before the program ends.
        BarForm = new TBarForm(QApplication::activeWindow());
        QObject::connect(BarForm, &QObject::destroyed, [] { BarForm = nullptr; });
    }
    if (ShowModalForKeyboard(BarForm, QApplication::activeWindow()) != 1)
        return false;
    text = BarForm->BarEdit->text();
    return true;
}

void RetypeEditText(QLineEdit *edit, bool switchLayout) {
    convertEditText(edit, [switchLayout](const QString &t) {
        return switchLayout ? SwitchKeyboardLayout(t) : InvertLetterCase(t);
    });
    if (switchLayout)
        activateNextKeyboardLayout();
}

void RegisterKeyEdit(QWidget *edit, TKeyEditHooks hooks) {
    keyEdits()[edit] = std::move(hooks);
    QObject::connect(edit, &QObject::destroyed, [edit] { keyEdits().erase(edit); });
}

void HandleEditHotkey(QWidget *control, int &key, Qt::KeyboardModifiers modifiers) {
    QLineEdit *edit = lineEditOf(control);
    if (!edit)
        return;
    switch (key) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // With Alt held the key is left to the control.
        if (modifiers & Qt::AltModifier)
            return;
        const auto it = keyEdits().find(control);
        if (it == keyEdits().end() || !it->second.list)
            return;
        QWidget *list = it->second.list();
        if (!list)
            return;
        // The list gets a fresh key press without modifiers. Setting key to 0 tells the caller the
        // key was taken.
        QKeyEvent moved(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(list, &moved);
        key = 0;
        return;
    }
    case Qt::Key_F6:
        key = 0;
        convertEditText(edit, [](const QString &t) { return SwitchKeyboardLayout(t); });
        activateNextKeyboardLayout();
        return;
    case Qt::Key_F7:
        key = 0;
        convertEditText(edit, [](const QString &t) { return InvertLetterCase(t); });
        return;
    case Qt::Key_F12:
        key = 0;
        takeBarcode(control, edit);
        return;
    default:
        return;
    }
}

long long RunExternalProgram(const QString &commandLine, int /*showMode*/, int flags) {
    QStringList words = QProcess::splitCommand(commandLine);
    if (words.isEmpty())
        return -1;
    const QString program = words.takeFirst();
    // With bit 0 clear the program is detached and not waited for; for example, flags 2 gives a
    // detached start and returns its pid.
    if (!(flags & 1)) {
        qint64 pid = -1;
        return QProcess::startDetached(program, words, {}, &pid) ? pid : -1;
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    // An error ends the wait only once the process is no longer running.
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&loop, &process] {
        if (process.state() == QProcess::NotRunning)
            loop.quit();
    });
    process.start(program, words);
    if (!process.waitForStarted())
        return -1;
    const long long pid = process.processId();
    // QPointer keeps a window destroyed during the wait from being touched afterwards.
    QPointer<QWidget> window = WSForm;
    if (window)
        window->setEnabled(false);
    // A process that ended before this point has already emitted finished, so the loop would never
    // quit; it runs only while the process still runs.
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    if (window)
        window->setEnabled(true);
    return pid;
}

void NormalizeRtfStream(QTextEdit *edit, QByteArray &stream) {
    NormalizeRtfStreamMy(edit, stream);
}
