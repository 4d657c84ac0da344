// The text viewer: a window that shows lines the caller puts into its rich
// edit and finds a text in them, forward only and with case.
#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;
class QTextEdit;

class TFullTextForm : public QDialog {
    Q_OBJECT
public:
    explicit TFullTextForm(QWidget *parent = nullptr);

    QTextEdit *RichEdit1;
    QPushButton *FindButton;
    QPushButton *ExitButton;
    // The find dialog: the text to find and its find button.
    QDialog *FindDialog1;
    QLineEdit *FindEdit;
    QPushButton *FindNextButton;

    void FindButtonClick();
    // The find dialog's find action with its current text.
    void FindDialog1Find();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    QString searchCopy_;
    bool haveCopy_ = false;
};

extern TFullTextForm *FullTextForm;
