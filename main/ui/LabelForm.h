// The splash form, shown at once when the program starts. Its creation reads
// the local configuration everything else needs before the first window is
// built: the start folder, the client ini (or the file the first argument
// names), the message table and the interface font. The same form serves as
// the About box.
#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QStringList>

class QLabel;

class TLabelForm : public QDialog {
    Q_OBJECT
public:
    // arguments: the command-line arguments after the program name.
    explicit TLabelForm(const QStringList &arguments, QWidget *parent = nullptr);

    QWidget *Panel1;
    QLabel *LabelImage;
    QLabel *Label1;
    QLabel *Label2;
    QLabel *Label3;
    QLabel *LabelVersion;
    QLabel *Label5;

    // 1 while the form is shown as the About box.
    int AboutMode = 0;

    // The message file could not be opened: the program cannot go on.
    bool MessageFileMissing() const { return !messageFile_.isEmpty(); }
    // The message file looked for, when it is missing.
    const QString &MissingMessageFile() const { return messageFile_; }

    void LabelImageClick();

    // The start-up begins: the form becomes a normal window in front of the
    // main window. From now on it steps aside (hides) while a dialog waits for
    // the user, so that no dialog of the start-up is ever hidden under it,
    // and comes back when the dialog has gone.
    void ShowNormalInFront();
    // The start-up closes the form; it no longer comes back after a dialog.
    void CloseAfterStartup();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate(const QStringList &arguments);
    void FormShow();
    // A window shown or hidden while the form steps aside for dialogs.
    void windowShownOrHidden(QWidget *window, bool shown);

    QString messageFile_;
    bool stepsAside_ = false;
    // The dialogs waiting now, for which the form stays hidden.
    QList<QPointer<QWidget>> waiting_;
};

// The text that names the product and its release.
QString ProductVersionText();
