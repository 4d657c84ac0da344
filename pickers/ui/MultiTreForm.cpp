#include "pickers/ui/MultiTreForm.h"

#include "common/Codecs.h"
#include "common/MenuFiles.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "controls/LeftButtonSelects.h"
#include "controls/Localize.h"
#include "controls/ProgramShow.h"
#include "pickers/PickerLists.h"
#include "server/ServerFiles.h"
#include "worksheet/WsLibrary.h"
#include "worksheet/ui/DialogHelpers.h"
#include "worksheet/ui/PickerCalls.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <vector>

TMultiTreForm *MultiTreForm = nullptr;

TMultiTreForm::TMultiTreForm(QWidget *parent) : QDialog(parent) {
    setObjectName("MultiTreForm");
    resize(422, 330);
    setMinimumWidth(420);
    TreeView = new QTreeWidget(this);
    TreeView->setObjectName("TreeView");
    TreeView->setHeaderHidden(true);
    TreeView->setIndentation(19);
    TreeView->installEventFilter(this);
    // Only the left button selects a node, the one Insert ticks. The form's
    // own filter is installed after this one and so sees a press first: a
    // press of any button on a node's tick box still toggles the node.
    new TLeftButtonSelectsFilter(TreeView);
    TreeView->viewport()->installEventFilter(this);

    CntPanel = new QWidget(this);
    CntPanel->setObjectName("CntPanel");
    OKBitBtn = new QPushButton(QStringLiteral("@311"), CntPanel);
    OKBitBtn->setObjectName("OKBitBtn");
    OKBitBtn->setToolTip(QStringLiteral("@381"));
    OKBitBtn->setDefault(true);
    CancelBitBtn = new QPushButton(QStringLiteral("@312"), CntPanel);
    CancelBitBtn->setObjectName("CancelBitBtn");
    CancelBitBtn->setToolTip(QStringLiteral("@380"));
    CancelBitBtn->setAutoDefault(false);
    auto *panel = new QHBoxLayout(CntPanel);
    panel->addWidget(OKBitBtn);
    panel->addStretch();
    panel->addWidget(CancelBitBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(TreeView, 1);
    layout->addWidget(CntPanel);

    connect(OKBitBtn, &QPushButton::clicked, this, &TMultiTreForm::OKBitBtnClick);
    connect(CancelBitBtn, &QPushButton::clicked, this, &QDialog::reject);
    if (const int size = localizeLibraryForm(this); size != 8)
        SetControlFontSize(TreeView, size);
}

void TMultiTreForm::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (!ShownByProgram(event))
        return;
    QMetaObject::invokeMethod(
        this, [this] { FormActivate(); }, Qt::QueuedConnection);
}

void TMultiTreForm::FormActivate() {
    const TTreeParameter tree = ParseMultiTreeParameter(WsState().CurrentDatabase, InputParam);
    InputParam = tree.Name;
    separator_ = tree.Separator;
    TreeView->clear();
    TStringList lines;
    if (!tree.Name.empty())
        GetServerTextFile(tree.PathCode, tree.Database, tree.Name, lines);
    std::vector<TTreeMenuNode> nodes;
    std::string error;
    const bool whole = ParseTreeMenu(lines, nodes, error);
    std::vector<QTreeWidgetItem *> items;
    for (const TTreeMenuNode &node : nodes) {
        QTreeWidgetItem *item = node.parent < 0 ? new QTreeWidgetItem(TreeView)
                                                : new QTreeWidgetItem(items[node.parent]);
        item->setText(0, AnsiToWide(node.text));
        item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
        items.push_back(item);
    }
    // A line deeper by more than one level ends the reading; the user is told,
    // and the nodes read before it stay.
    if (!whole && !error.empty())
        msgbox::error(MessageCaption(138, false), AnsiToWide(error));
    if (!items.empty())
        TreeView->setCurrentItem(items.front());
    TreeView->setFocus();
}

bool TMultiTreForm::IsTicked(const QTreeWidgetItem *node) const {
    return node && node->checkState(0) == Qt::Checked;
}

void TMultiTreForm::ToggleNode(QTreeWidgetItem *node) {
    if (!node)
        return;
    const std::string text = WideToAnsi(node->text(0));
    if (IsTicked(node)) {
        node->setCheckState(0, Qt::Unchecked);
        RemoveFirstEqualNoCase(SelectedValues, text);
    } else {
        node->setCheckState(0, Qt::Checked);
        SelectedValues.Append(text);
    }
}

void TMultiTreForm::OKBitBtnClick() {
    if (SelectedValues.Count() == 0)
        return;
    std::vector<std::string> values;
    for (int i = 0; i < SelectedValues.Count(); ++i)
        values.push_back(TreeMenuNodeValue(SelectedValues[i], separator_));
    SelectedValues.Clear();
    if (!ResultFormat.empty()) {
        SelectedValues.Append(JoinByResultFormat(values, ResultFormat));
    } else {
        for (const std::string &value : values)
            SelectedValues.Append(value);
    }
    accept();
}

bool TMultiTreForm::eventFilter(QObject *watched, QEvent *event) {
    // The tick box is the node's check indicator: every press of any mouse
    // button on it toggles the tick through the picker (so that the ticking
    // order is kept), the second press of a double click included, so a
    // double click ends as it began; the releases and the tree's own check
    // handling are kept from the tree.
    if (watched == TreeView->viewport() && (event->type() == QEvent::MouseButtonPress ||
                                            event->type() == QEvent::MouseButtonDblClick ||
                                            event->type() == QEvent::MouseButtonRelease)) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        QTreeWidgetItem *node = TreeView->itemAt(mouse->position().toPoint());
        if (node) {
            QStyleOptionViewItem option;
            option.initFrom(TreeView);
            option.rect = TreeView->visualItemRect(node);
            option.features |= QStyleOptionViewItem::HasCheckIndicator;
            const QRect box = TreeView->style()->subElementRect(
                QStyle::SE_ItemViewItemCheckIndicator, &option, TreeView);
            if (box.contains(mouse->position().toPoint())) {
                if (event->type() != QEvent::MouseButtonRelease)
                    ToggleNode(node);
                return true;
            }
        }
    } else if (watched == TreeView && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        QTreeWidgetItem *node = TreeView->currentItem();
        if (node && key->key() == Qt::Key_Space) {
            if (node->childCount() > 0)
                node->setExpanded(!node->isExpanded());
            return true;
        }
        if (node && key->key() == Qt::Key_Insert)
            ToggleNode(node);
    }
    return QDialog::eventFilter(watched, event);
}
