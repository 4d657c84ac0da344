/*
 * Keeps one parsed menu per radio-choice column and per subfield-editor row, and uses it only when
 * a cell is painted, to swap the stored code for the caption of the item it selects. Column menus
 * are looked up first, and row menus apply only to column 1.
 */
#include "entry/ui/RadioCellDelegate.h"

#include "common/Codecs.h"

namespace {

TRadioChoiceState menuOf(const std::string &itemsText) {
    TRadioChoiceState state;
    FillRadioChoiceState(state, std::string(), itemsText);
    return state;
}

} // namespace

void TRadioCellDelegate::SetColumnMenu(int column, const std::string &itemsText) {
    // Setting a column again replaces its menu; ClearMenus drops all of them.
    menus_[column] = menuOf(itemsText);
}

void TRadioCellDelegate::SetRowMenu(int row, const std::string &itemsText) {
    rowMenus_[row] = menuOf(itemsText);
}

QString TRadioCellDelegate::ShownText(const QModelIndex &index) const {
    const QString text = index.data(Qt::DisplayRole).toString();
    // Row 0 (the titles) and empty cells skip the menus.
    if (index.row() < 1 || text.isEmpty())
        return text;
    auto menu = menus_.find(index.column());
    if (menu == menus_.end()) {
        menu = index.column() == 1 ? rowMenus_.find(index.row()) : rowMenus_.end();
        if (menu == rowMenus_.end())
            return text;
    }
    // The item the radio choice would check.
    const TRadioChoiceState &state = menu->second;
    // The shown text is matched as 8-bit, and a matching item's caption comes back as wide text; a
    // code with no item shows unchanged.
    const int checked = RadioChoiceCheckedIndex(state, WideToAnsi(text));
    return checked < 0 ? text : AnsiToWide(RadioChoiceCaption(state, checked));
}

void TRadioCellDelegate::initStyleOption(QStyleOptionViewItem *option,
                                         const QModelIndex &index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    // Only items that show text get the caption, so decoration-only items stay untouched.
    if (option->features & QStyleOptionViewItem::HasDisplay)
        option->text = ShownText(index);
}
