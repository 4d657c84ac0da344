// The branch dialog: the main fund or one branch, for which the provision
// table is computed again. The main window adds one item per branch.
#pragma once

#include "common/StringList.h"

#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QPushButton;
class QVBoxLayout;

class TFormFilial : public QDialog {
    Q_OBJECT
public:
    explicit TFormFilial(QWidget *parent = nullptr);

    QWidget *Panel2;
    QGroupBox *RadioGroupFilial;
    QWidget *Panel1;
    QPushButton *BitBtnDo;
    QPushButton *BitBtnNo;

    // Item 0 "Основной фонд", then one per branch ("code (name)"), the object
    // of each the index of the code's line in the branch menu.
    void SetBranches(const TStringList &branches);
    int ItemCount() const;
    // The chosen item (-1 when none) and its object (0 for the main fund).
    int ItemIndex() const;
    void SetItemIndex(int index);
    int ItemObject(int index) const;

    void BitBtnDoClick();
    void BitBtnNoClick();
    void Panel1Resize();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QButtonGroup *items_;
    QVBoxLayout *itemsLayout_;
    std::vector<int> objects_;
};

extern TFormFilial *FormFilial;
