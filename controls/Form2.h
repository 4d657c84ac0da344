// The recompute question: after a batch change of catalogue records it asks
// whether their book-provision values are to be recomputed, and lets the user
// remember the answer ([PRIVATE] PrAskCalcKKO) so that it is not asked again.
#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QWidget;

class TForm2 : public QDialog {
    Q_OBJECT
public:
    // The modal results of the two buttons.
    static constexpr int kYes = 6;
    static constexpr int kNo = 7;

    explicit TForm2(QWidget *parent = nullptr);

    QWidget *Panel1;
    QLabel *Label1;
    QWidget *Panel2;
    QPushButton *BitBtnCalcYes;
    QPushButton *BitBtnCalcNo;
    QCheckBox *CheckBoxCountKKO;

    // Places the buttons centred under the question and the check box under them.
    void Panel2Resize();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
};

// Shows the question modally: true for "Да"; remember is set when the box was
// ticked. Closing the window counts as "Нет".
bool AskRecomputeProvision(QWidget *parent, bool &remember);
