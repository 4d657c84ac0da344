#include "SearchItemTreeBox.h"

#include "common/Codecs.h"
#include "controls/WindowHelpers.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QStyle>
#include <QTreeView>
#include <QWheelEvent>
#include <algorithm>

namespace {

// The search item of an entry; headings have none.
constexpr int kSearchItemRole = Qt::UserRole + 1;

} // namespace

TSearchItemTreeBox::TSearchItemTreeBox(QWidget *parent)
    : QComboBox(parent), model_(new QStandardItemModel(this)), tree_(new QTreeView(this)) {
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(12);
    setMaxVisibleItems(20);
    tree_->setHeaderHidden(true);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setUniformRowHeights(true);
    tree_->setTextElideMode(Qt::ElideRight);
    // The view replaces the combo's own list first, so that the model goes to it.
    setView(tree_);
    setModel(model_);
    connect(this, &QComboBox::activated, this, &TSearchItemTreeBox::chosen);
}

void TSearchItemTreeBox::SetEntries(const std::vector<TSearchTreeEntry> &entries) {
    const QSignalBlocker block(this);
    model_->clear();
    shown_ = -1;
    const QIcon headingIcon = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon itemIcon = style()->standardIcon(QStyle::SP_FileIcon);
    std::vector<QStandardItem *> made;
    made.reserve(entries.size());
    for (const TSearchTreeEntry &entry : entries) {
        auto *line = new QStandardItem(AnsiToWide(entry.Name));
        line->setToolTip(line->text());
        if (entry.EntryKind == TSearchTreeEntry::Heading) {
            line->setIcon(headingIcon);
            line->setFlags(Qt::ItemIsEnabled);
        } else {
            line->setIcon(itemIcon);
            line->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            line->setData(entry.SearchItem, kSearchItemRole);
        }
        made.push_back(line);
        if (entry.Parent >= 0 && entry.Parent < static_cast<int>(made.size()) - 1)
            made[static_cast<std::size_t>(entry.Parent)]->appendRow(line);
        else
            model_->appendRow(line);
    }
    setRootModelIndex({});
    setCurrentIndex(-1);
    tree_->expandAll();
}

QModelIndex TSearchItemTreeBox::IndexOfSearchItem(int item) const {
    if (item < 0)
        return {};
    const QModelIndexList found = model_->match(model_->index(0, 0), kSearchItemRole, item, 1,
                                                Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? QModelIndex() : found.first();
}

void TSearchItemTreeBox::ShowSearchItem(int item) {
    const QSignalBlocker block(this);
    const QModelIndex index = IndexOfSearchItem(item);
    shown_ = index.isValid() ? item : -1;
    // The combo takes its current entry as a row below its root: an entry
    // under a heading becomes current with the heading as the root for a
    // moment, and the popup then shows the whole tree again.
    setRootModelIndex(index.parent());
    setCurrentIndex(index.isValid() ? index.row() : -1);
    setRootModelIndex({});
}

int TSearchItemTreeBox::SearchItem() const {
    return shown_;
}

void TSearchItemTreeBox::showPopup() {
    tree_->expandAll();
    tree_->setCurrentIndex(IndexOfSearchItem(shown_));
    // The combo widens its list for the top-level names only: the popup is
    // made wide enough for every name with its indentation and icon.
    tree_->setMinimumWidth(ViewContentWidth(tree_));
    QComboBox::showPopup();
}

// A choice in the popup. Enter on a heading also arrives here: the item shown
// before stays.
void TSearchItemTreeBox::chosen() {
    const QVariant item = currentData(kSearchItemRole);
    if (!item.isValid()) {
        ShowSearchItem(shown_);
        return;
    }
    shown_ = item.toInt();
    emit SearchItemChosen(shown_);
}

std::vector<QModelIndex> TSearchItemTreeBox::itemEntries() const {
    std::vector<QModelIndex> items;
    for (int r = 0; r < model_->rowCount(); ++r) {
        const QModelIndex top = model_->index(r, 0);
        if (top.data(kSearchItemRole).isValid())
            items.push_back(top);
        for (int m = 0; m < model_->rowCount(top); ++m)
            items.push_back(model_->index(m, 0, top));
    }
    return items;
}

void TSearchItemTreeBox::keyPressEvent(QKeyEvent *event) {
    const int key = event->key();
    const bool step = key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Home ||
                      key == Qt::Key_End || key == Qt::Key_PageUp || key == Qt::Key_PageDown;
    if (!step || (event->modifiers() & Qt::AltModifier)) {
        QComboBox::keyPressEvent(event);
        return;
    }
    event->accept();
    const std::vector<QModelIndex> items = itemEntries();
    if (items.empty())
        return;
    const QModelIndex current = IndexOfSearchItem(shown_);
    const auto at = std::find(items.begin(), items.end(), current);
    const int pos = at == items.end() ? -1 : static_cast<int>(at - items.begin());
    const int last = static_cast<int>(items.size()) - 1;
    int next = pos;
    if (key == Qt::Key_Home || key == Qt::Key_PageUp)
        next = 0;
    else if (key == Qt::Key_End || key == Qt::Key_PageDown)
        next = last;
    else if (key == Qt::Key_Down)
        next = std::min(pos + 1, last);
    else
        next = std::max(pos - 1, 0);
    if (next == pos)
        return;
    shown_ = items[static_cast<std::size_t>(next)].data(kSearchItemRole).toInt();
    ShowSearchItem(shown_);
    emit SearchItemChosen(shown_);
}

void TSearchItemTreeBox::wheelEvent(QWheelEvent *event) {
    event->ignore();
}
