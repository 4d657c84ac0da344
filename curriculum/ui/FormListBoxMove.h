// The staging window of the curriculum editor: entries double-clicked in a
// reference list wait here (with what they go to) until "Перенести новые
// данные" transfers them all; it also shows the marked semesters or
// specialities read-only. A tool window on top of the editor, not modal.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

class QLabel;
class QListWidget;
class QToolButton;
class QWidget;

class TFormListBoxMove : public QDialog {
    Q_OBJECT
public:
    explicit TFormListBoxMove(QWidget *parent = nullptr);

    QWidget *Panel5;
    QLabel *Panel5Head;
    QListWidget *ListBoxInto;
    QWidget *Panel6;
    QLabel *Panel6Head;
    QListWidget *ListBoxDiscMove;
    QWidget *ToolBar;
    QToolButton *ToolButton1;
    QToolButton *ToolButton2;

    // "D" disciplines for a department, "F" faculties for a form of study,
    // "K" departments for a faculty and form, "S" specialities for the marked
    // semesters; empty while the window only shows marks.
    std::string StagingMode;
    // The form of study recorded when the window was shown (UTF-8).
    std::string RecordedForm;
    // The faculty the departments of mode K go to (UTF-8).
    std::string RecordedFaculty;
    // Whether the transfer button may run ([Main] AccessCorr).
    bool AccessCorr = false;

    // The window's transfer: run by ToolButton2 (set by the editor).
    std::function<void()> Transfer;
    // Called when the window shows, to record the current form of study.
    std::function<std::string()> CurrentForm;

    // Appends an entry (its text and code) unless one with the same text,
    // letters compared without regard to case, is staged already.
    bool Stage(const QString &text, const QByteArray &code);
    // Staging: the target list above the staged one (mode S) or the staged
    // list alone; the tool bar usable.
    void SetStagingLayout(bool withTargets);
    // The read-only view of the marks: the target list alone, nothing usable.
    void SetMarksView();
    // Empties the staged list and closes the window.
    void Discard();

    void ToolButton1Click();
    void ToolButton2Click();

protected:
    void showEvent(QShowEvent *event) override;
};
