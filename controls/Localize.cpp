/*
 * Replaces placeholder texts across a widget tree with the messages of a table, and gives the tree
 * the interface font. LocalizeControlMy handles a control's writable string properties, then the
 * items that suit its kind, then its actions, and then repeats this for each direct child that is
 * not a window. TMessageTable::Replace decides for each text whether it is replaced and supplies
 * the new text. A form's pop-up menu is kept in a dynamic property as a guarded pointer, so that
 * localisation and the right-click handler find the same menu. localizeForm runs the localisation
 * before the font walk.
 */
#include "Localize.h"

#include "common/InterfaceFont.h"
#include "common/MessageTable.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBox>
#include <QToolButton>

namespace {

// Text properties that are not interface texts or are handled line by line.
bool skippedProperty(const char *name) {
    // Property names come as C strings, so they are compared by content with qstrcmp.
    static const char *const skipped[] = {"objectName",  "styleSheet",    "html",
                                          "markdown",    "plainText",     "inputMask",
                                          "currentText", "windowFilePath"};
    for (const char *s : skipped)
        if (qstrcmp(name, s) == 0)
            return true;
    return false;
}

void localizeProperties(QObject *object, const TMessageTable &table) {
    const QMetaObject *meta = object->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        // Only writable properties of type QString are visited. Other types, such as a string
        // list, are left as they are.
        if (property.metaType().id() != QMetaType::QString || !property.isWritable() ||
            skippedProperty(property.name()))
            continue;
        QString replaced;
        // A property is written only when Replace reports a replacement, so every other text keeps
        // its value.
        if (table.Replace(property.read(object).toString(), replaced))
            property.write(object, replaced);
    }
}

void localizeModelData(QAbstractItemModel *model, const QModelIndex &parent,
                       const TMessageTable &table) {
    const int rows = model->rowCount(parent);
    const int columns = model->columnCount(parent);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const QModelIndex index = model->index(r, c, parent);
            QString replaced;
            // Display text, tool tip and status tip are each checked for every cell.
            for (int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole), int(Qt::StatusTipRole)})
                if (table.Replace(model->data(index, role).toString(), replaced))
                    model->setData(index, replaced, role);
            // Child rows are looked for only under column 0. Children hung under any other column
            // are not visited.
            if (c == 0 && model->hasChildren(index))
                localizeModelData(model, index, table);
        }
    }
}

void localizeModel(QAbstractItemModel *model, const TMessageTable &table) {
    if (!model)
        return;
    // The horizontal header has one section per column and the vertical header one per top-level
    // row.
    for (Qt::Orientation orientation : {Qt::Horizontal, Qt::Vertical}) {
        const int sections =
            orientation == Qt::Horizontal ? model->columnCount() : model->rowCount();
        for (int s = 0; s < sections; ++s) {
            QString replaced;
            if (table.Replace(model->headerData(s, orientation).toString(), replaced))
                model->setHeaderData(s, orientation, replaced);
        }
    }
    localizeModelData(model, QModelIndex(), table);
}

// Each line of the text that is a placeholder becomes its message.
QString localizeLines(const QString &text, const TMessageTable &table, bool &changed) {
    // Splitting on '\n' and joining again keeps the number of lines, empty lines included, so only
    // the replaced lines differ.
    QStringList lines = text.split(u'\n');
    changed = false;
    for (QString &line : lines) {
        QString replaced;
        if (table.Replace(line, replaced)) {
            line = replaced;
            changed = true;
        }
    }
    return lines.join(u'\n');
}

void localizeTabBar(QTabBar *bar, const TMessageTable &table) {
    for (int i = 0; i < bar->count(); ++i) {
        QString replaced;
        if (table.Replace(bar->tabText(i), replaced))
            bar->setTabText(i, replaced);
        // The tab's tool tip is checked as well as its caption; the replaced string is reused for
        // both.
        if (table.Replace(bar->tabToolTip(i), replaced))
            bar->setTabToolTip(i, replaced);
    }
}

// The texts of an action a control shows (tool bar and tool button actions).
void localizeAction(QAction *action, const TMessageTable &table) {
    QString replaced;
    if (table.Replace(action->text(), replaced))
        action->setText(replaced);
    if (table.Replace(action->toolTip(), replaced))
        action->setToolTip(replaced);
    if (table.Replace(action->statusTip(), replaced))
        action->setStatusTip(replaced);
    // A menu hung on the action is localized with all its items.
    if (action->menu())
        LocalizeMenuItems(action->menu(), table);
}

QMenuBar *formMenuBar(QWidget *form) {
    // A main window's menu widget may be something other than a menu bar; the cast then gives
    // null, and LocalizeMenuItems ignores null.
    if (auto *window = qobject_cast<QMainWindow *>(form))
        return qobject_cast<QMenuBar *>(window->menuWidget());
    // Any other window's menu bar is found only as a direct child.
    return form->findChild<QMenuBar *>(QString(), Qt::FindDirectChildrenOnly);
}

// A form's own pop-up menu carries this property.
constexpr const char *kFormPopupMenuProperty = "formPopupMenu";

// The form's own pop-up menu when it has one, else its menu bar.
void localizeFormMenus(QWidget *form, const TMessageTable &table) {
    if (QMenu *popup = FormPopupMenu(form)) {
        LocalizeMenuItems(popup, table);
        return;
    }
    LocalizeMenuItems(formMenuBar(form), table);
}

void localizeItems(QWidget *control, const TMessageTable &table) {
    if (auto *combo = qobject_cast<QComboBox *>(control)) {
        for (int i = 0; i < combo->count(); ++i) {
            QString replaced;
            if (table.Replace(combo->itemText(i), replaced))
                combo->setItemText(i, replaced);
        }
    } else if (qobject_cast<QHeaderView *>(control)) {
        // A header shows its view's model, which the view itself handles.
    } else if (auto *view = qobject_cast<QAbstractItemView *>(control)) {
        localizeModel(view->model(), table);
    } else if (auto *tabs = qobject_cast<QTabWidget *>(control)) {
        localizeTabBar(tabs->tabBar(), table);
    } else if (auto *bar = qobject_cast<QTabBar *>(control)) {
        // The tab bar of a tab widget is done through the widget's branch, so each tab is visited
        // once.
        if (!qobject_cast<QTabWidget *>(bar->parentWidget()))
            localizeTabBar(bar, table);
    } else if (auto *box = qobject_cast<QToolBox *>(control)) {
        for (int i = 0; i < box->count(); ++i) {
            QString replaced;
            if (table.Replace(box->itemText(i), replaced))
                box->setItemText(i, replaced);
            if (table.Replace(box->itemToolTip(i), replaced))
                box->setItemToolTip(i, replaced);
        }
    } else if (auto *rich = qobject_cast<QTextEdit *>(control)) {
        // The text is written back only when a line changed, because setPlainText drops any rich
        // formatting of the edit.
        bool changed = false;
        const QString text = localizeLines(rich->toPlainText(), table, changed);
        if (changed)
            rich->setPlainText(text);
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(control)) {
        bool changed = false;
        const QString text = localizeLines(memo->toPlainText(), table, changed);
        if (changed)
            memo->setPlainText(text);
    } else if (control->isWindow()) {
        localizeFormMenus(control, table);
    }
}

} // namespace

void SetFormPopupMenu(QWidget *form, QMenu *menu) {
    if (!form || !menu)
        return;
    // The earlier menu's connection is removed, so that a right-click opens only the new menu.
    if (QMenu *before = FormPopupMenu(form))
        QObject::disconnect(form, &QWidget::customContextMenuRequested, before, nullptr);
    // setParent with only a parent would reset the window flags and turn the pop-up into a child
    // widget, so the menu's own flags are passed.
    if (!menu->parent())
        menu->setParent(form, menu->windowFlags());
    // A QPointer reads back as null once the menu is deleted.
    form->setProperty(kFormPopupMenuProperty, QVariant::fromValue(QPointer<QMenu>(menu)));
    form->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu is the connection's context, so the connection ends when the menu is destroyed.
    QObject::connect(form, &QWidget::customContextMenuRequested, menu,
                     [form, menu](const QPoint &at) { menu->popup(form->mapToGlobal(at)); });
}

QMenu *FormPopupMenu(const QWidget *form) {
    if (!form)
        return nullptr;
    // A form without the property gives an empty variant, and so a null pointer.
    return form->property(kFormPopupMenuProperty).value<QPointer<QMenu>>().data();
}

void LocalizeMenuItems(QAction *item, const TMessageTable &table) {
    if (!item)
        return;
    QString replaced;
    if (table.Replace(item->text(), replaced))
        item->setText(replaced);
    if (QMenu *sub = item->menu())
        LocalizeMenuItems(sub, table);
}

void LocalizeMenuItems(QMenu *menu, const TMessageTable &table) {
    if (!menu)
        return;
    QString replaced;
    if (table.Replace(menu->title(), replaced))
        menu->setTitle(replaced);
    // A menu's own menuAction leads back to the menu itself, so it is skipped to avoid endless
    // recursion.
    for (QAction *action : menu->actions())
        if (action != menu->menuAction())
            LocalizeMenuItems(action, table);
}

void LocalizeMenuItems(QMenuBar *menuBar, const TMessageTable &table) {
    if (!menuBar)
        return;
    for (QAction *action : menuBar->actions())
        LocalizeMenuItems(action, table);
}

void LocalizeControlMy(QWidget *control, const TMessageTable &table) {
    if (!control)
        return;
    localizeProperties(control, table);
    localizeItems(control, table);
    // The actions of a menu or menu bar are its items, which only LocalizeMenuItems handles; other
    // controls also get their actions' tool and status tips.
    if (!qobject_cast<QMenu *>(control) && !qobject_cast<QMenuBar *>(control))
        for (QAction *action : control->actions())
            localizeAction(action, table);
    for (QWidget *child : control->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow() && !qobject_cast<QMenuBar *>(child))
            LocalizeControlMy(child, table);
}

namespace {

// Wingdings buttons keep their face, which draws symbols. QFrame also covers item views and text
// edits. The exact metaobject test matches only a plain QWidget, not a subclass.
bool takesInterfaceFont(QWidget *control) {
    if (qobject_cast<QPushButton *>(control) || qobject_cast<QToolButton *>(control))
        return control->font().family() != QLatin1String("Wingdings");
    // A plain widget holding controls stands for a panel. Check boxes and radio
    // buttons take the face too: the forms have no font of their own for them
    // to keep, and one window shows one face. A page control and its tab bar
    // take it so that the tab captions match the pages: a page control placed
    // straight on a window has no parent to pass the face down.
    return qobject_cast<QLabel *>(control) || qobject_cast<QLineEdit *>(control) ||
           qobject_cast<QComboBox *>(control) || qobject_cast<QFrame *>(control) ||
           qobject_cast<QGroupBox *>(control) || qobject_cast<QCheckBox *>(control) ||
           qobject_cast<QRadioButton *>(control) || qobject_cast<QTabWidget *>(control) ||
           qobject_cast<QTabBar *>(control) ||
           control->metaObject() == &QWidget::staticMetaObject;
}

} // namespace

void SetControlTreeFont(QWidget *control, const QString &fontName, int charSet) {
    // charSet is only passed on down the tree.
    Q_UNUSED(charSet)
    if (!control)
        return;
    if (takesInterfaceFont(control)) {
        QFont font = control->font();
        font.setFamily(fontName);
        // Only the family changes; the control's size and style stay as they were.
        control->setFont(font);
    }
    // Children are visited whether or not their parent took the face.
    for (QWidget *child : control->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow())
            SetControlTreeFont(child, fontName, charSet);
}

void SetControlFontSize(QWidget *control, int pointSize) {
    // A size of zero or less leaves the font as it is.
    if (!control || pointSize <= 0)
        return;
    QFont font = control->font();
    font.setPointSize(pointSize);
    control->setFont(font);
}

int localizeForm(QWidget *form) {
    const TInterfaceFont &font = InterfaceFont();
    // Placeholders are replaced first, and then the font is given to the whole tree.
    LocalizeControlMy(form, MessageTable());
    SetControlTreeFont(form, font.name, font.charSet);
    return font.pointSize;
}
