// The numbers-of-students window: a grid of contingent records whose last
// column (the number of students) is typed in; saving writes every number
// with one global-correction job and shows the server's answer.
#pragma once

#include "curriculum/StudentNumbers.h"

#include <QDialog>
#include <functional>

class QPushButton;
class TMyAdvStringGrid;

class TFormEntryTab : public QDialog {
    Q_OBJECT
public:
    explicit TFormEntryTab(QWidget *parent = nullptr);

    // Fills the grid: the columns' titles in row 0, a row per contingent with
    // its MFN as the object of column 0.
    void SetRows(const TNumbersColumns &columns, const std::vector<TNumbersRow> &rows);
    // The rows as typed.
    std::vector<TNumbersRow> Rows() const;

    // Where the job goes and how its answer is shown.
    TChangeContext Context;
    std::string Tag = "68";
    std::string Delimiter = "Z";
    std::function<void(const QString &caption, const QStringList &lines, const QString &logText)>
        PresentProtocol;

    TMyAdvStringGrid *StrgTabEdit;
    QWidget *Panel1;
    QWidget *Panel2;
    QPushButton *ButtonSave;
    QPushButton *ButtonCancel;

    void ButtonSaveClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void nextRow();
};

extern TFormEntryTab *FormEntryTab;
