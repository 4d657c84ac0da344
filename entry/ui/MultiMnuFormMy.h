// The menu multi-choice picker: any number of codes of a menu ticked for a
// field, joined by the field's result format; and the list of the ticked
// codes, from which some can be removed. The caller empties SelectedValues,
// sets the caption, InputParam and ResultFormat, shows the picker modally and
// after OK reads line 0 of SelectedValues (all its lines without a format).
#pragma once

#include "common/StringList.h"

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;
class TMyAdvStringGrid;

class TMultiMNUSelectFormMy : public QDialog {
    Q_OBJECT
public:
    explicit TMultiMNUSelectFormMy(QWidget *parent = nullptr);
    QListWidget *MNUSelectListBox;
    QPushButton *OKBitBtn, *DeleteBitBtn;
    // Called with every value the user removes.
    std::function<void(const std::string &)> OnDelete;
    void Fill(const TStringList &values);
};

class TMultiMnuFormMy : public QDialog {
    Q_OBJECT
public:
    explicit TMultiMnuFormMy(QWidget *parent = nullptr);

    std::string InputParam;
    std::string ResultFormat;
    TStringList SelectedValues; // 8-bit codes in ticking order
    std::function<std::string()> CurrentDatabase;

    TMyAdvStringGrid *MNUStringGrid;
    QWidget *CntPanel;
    QLabel *KeyLabel;
    QLineEdit *KeyEdit;
    QPushButton *OKBitBtn, *CancelBitBtn, *SelectedBitBtn;
    TMultiMNUSelectFormMy *SelectForm;

    // Ticks or unticks a data row (from 1).
    void ToggleRow(int row);
    void OKBitBtnClick();
    void SelectedBitBtnClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    void updateSelectedCaption();
    void keySearch(const QString &text);

    struct Pair {
        std::string code, text;
    };
    std::vector<Pair> rows_;
    int sortColumn_ = 0;
};

extern TMultiMnuFormMy *MultiMnuFormMy;
