// The log viewer's filter: one value per offered column of the log table.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class TMyAdvStringGrid;

class TFormMaskLog : public QDialog {
    Q_OBJECT
public:
    explicit TFormMaskLog(QWidget *parent = nullptr);
    ~TFormMaskLog() override;

    TMyAdvStringGrid *StrgMask; // row 0 the titles, row 1 the values
    QLineEdit *VarEdit;
    QPushButton *BitBtnSet, *BitBtnClear, *BitBtnExit;

    // The columns' titles; the values are kept as typed.
    void SetTitles(const QStringList &titles);
    QStringList Values() const;
    void BitBtnClearClick();
    // The whole text of a clipped cell under the mouse as the grid's hint.
    void StrgMaskMouseMove(int x, int y);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeEditor();
};

extern TFormMaskLog *FormMaskLog;
