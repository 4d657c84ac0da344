// The protocol window: callers clear LogMemo, add a batch operation's protocol
// lines, set the caption and show the window modally; the operation log then
// takes the memo's lines. The user may save the protocol to a code page 1251
// text file.
#pragma once

#include <QDialog>
#include <QStringList>

class QPlainTextEdit;
class QPushButton;
class QWidget;

class TFormLog : public QDialog {
    Q_OBJECT
public:
    explicit TFormLog(QWidget *parent = nullptr);

    QPlainTextEdit *LogMemo;
    QWidget *Panel1;
    QPushButton *BitBtnLog;
    QPushButton *CancelBitBtn;

    // The memo's lines (none when it is empty).
    QStringList Lines() const;
    // Writes the lines to a file in code page 1251, each ended by CR LF.
    bool SaveLinesToFile(const QString &fileName) const;

    void BitBtnLogClick();
    void CancelBitBtnClick() { reject(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Panel1Resize();
};

// The one protocol window, created by the start-up.
extern TFormLog *FormLog;
