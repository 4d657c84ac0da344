#include "controls/DesktopKeyboardLayout.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QString>

// The X headers define names (None, Bool, Status, KeyPress) that other files of
// this library use, so this file is compiled on its own.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>

namespace {

// The layout names of the display's keyboard rules ("us,ru"): the third of the
// strings the root window's _XKB_RULES_NAMES holds.
QString xkbRulesLayouts(Display *display) {
    const Atom names = XInternAtom(display, "_XKB_RULES_NAMES", True);
    if (names == 0)
        return {};
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(display, DefaultRootWindow(display), names, 0, 1024, False, XA_STRING,
                           &type, &format, &count, &left, &data) != Success ||
        !data)
        return {};
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(count));
    XFree(data);
    const QList<QByteArray> parts = bytes.split('\0');
    return parts.size() > 2 ? QString::fromLatin1(parts[2]) : QString();
}

// The program's X display; nullptr when it runs on another platform.
Display *xDisplay() {
    const auto *x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

// The number of groups of the core keyboard; 0 when the server does not say.
int xkbGroupCount(Display *display) {
    XkbDescPtr keyboard = XkbAllocKeyboard();
    if (!keyboard)
        return 0;
    int count = 0;
    if (XkbGetControls(display, XkbGroupsWrapMask, keyboard) == Success && keyboard->ctrls)
        count = keyboard->ctrls->num_groups;
    XkbFreeKeyboard(keyboard, 0, True);
    return count;
}

// Locks the core keyboard to a group and waits until the server has done it,
// so that the next reading of the group sees it.
void xkbLockGroup(Display *display, int group) {
    XkbLockGroup(display, XkbUseCoreKbd, static_cast<unsigned>(group));
    XSync(display, False);
}

// The language of the X keyboard group the user types in now; -1 when this is
// no X display or it does not say.
int xkbLanguageId() {
    Display *display = xDisplay();
    if (!display)
        return -1;
    XkbStateRec state{};
    if (XkbGetState(display, XkbUseCoreKbd, &state) != Success)
        return -1;
    const QString layouts = xkbRulesLayouts(display);
    if (layouts.isEmpty())
        return -1;
    return xkbLayoutLanguageId(layouts, state.group);
}

} // namespace

int DesktopKeyboardLayout::languageId() const {
    const int x = xkbLanguageId();
    if (x >= 0)
        return x;
    return keyboardLanguageId(QGuiApplication::inputMethod()->locale());
}

int DesktopKeyboardLayout::group() const {
    Display *display = xDisplay();
    XkbStateRec state{};
    if (!display || XkbGetState(display, XkbUseCoreKbd, &state) != Success)
        return 0;
    return state.group;
}

void DesktopKeyboardLayout::activateNext() {
    Display *display = xDisplay();
    if (!display)
        return;
    XkbStateRec state{};
    const int count = xkbGroupCount(display);
    if (count < 2 || XkbGetState(display, XkbUseCoreKbd, &state) != Success)
        return;
    xkbLockGroup(display, (state.group + 1) % count);
}

void DesktopKeyboardLayout::activate(int group) {
    Display *display = xDisplay();
    if (!display || group < 0)
        return;
    const int count = xkbGroupCount(display);
    if (group < count)
        xkbLockGroup(display, group);
}
