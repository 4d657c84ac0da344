// The choice of literature kind for a provision table: all, main, additional,
// or main without the additional. The caller reads RadioGroup1's index after OK.
#pragma once

#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QPushButton;
class QWidget;

class TForm4 : public QDialog {
    Q_OBJECT
public:
    explicit TForm4(QWidget *parent = nullptr);

    QWidget *Panel1;
    QWidget *Panel2;
    QGroupBox *RadioGroup1;
    QPushButton *ButtonOK;
    QPushButton *ButtonNO;

    // The chosen item of RadioGroup1 (-1 when none) and its setter.
    int ItemIndex() const;
    void SetItemIndex(int index);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Panel2Resize();
    void placeButtons(int top);

    QButtonGroup *items_;
};

extern TForm4 *Form4;
