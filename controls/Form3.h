// A memo window into which the record viewer writes a text.
#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;
class QWidget;

class TForm3 : public QDialog {
    Q_OBJECT
public:
    explicit TForm3(QWidget *parent = nullptr);

    QWidget *Panel1;
    QWidget *Panel2;
    QPlainTextEdit *Memo1;
    QPushButton *Button1;
};

extern TForm3 *Form3;
