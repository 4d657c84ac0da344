// The cells of a table's radio-choice columns (input mode 7), and the value
// cells of a subfield editor's radio-choice rows, as a user reads them: a cell
// holds the chosen item's code, and shows the item's caption while the radio
// buttons are not over it. A code that is not among the items shows as it is,
// and so does row 0, the titles. Only the painting changes; the cells keep
// their codes.
#pragma once

#include "entry/RadioChoice.h"

#include <QStyledItemDelegate>
#include <map>
#include <string>

class TRadioCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The menu text (wire-line form, as the worksheet line's entry 5 holds it
    // after loading) of a radio-choice column.
    void SetColumnMenu(int column, const std::string &itemsText);
    // The same for the value cell (column 1) of one row of a subfield editor.
    void SetRowMenu(int row, const std::string &itemsText);
    void ClearMenus() {
        menus_.clear();
        rowMenus_.clear();
    }
    // The text the cell shows.
    QString ShownText(const QModelIndex &index) const;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    std::map<int, TRadioChoiceState> menus_;
    std::map<int, TRadioChoiceState> rowMenus_;
};
