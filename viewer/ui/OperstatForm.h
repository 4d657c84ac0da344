// The operative statistics: the service tool bar's "Оперативная статистика"
// asks the server for a statistics page of the current pane's database and
// shows it in a small window that stays on top. The page is a format run on a
// virtual record; a setting that begins with "#" asks for parameters first
// with the subfield dialog, and they travel in field 991.
#pragma once

#include "main/Subsystems.h"

#include <QDialog>

#include <functional>
#include <string>

class QPushButton;
class QWidget;
class TViewerBrowser;

class TOperstatForm : public QDialog {
    Q_OBJECT
public:
    explicit TOperstatForm(QWidget *parent = nullptr);

    QWidget *Panel1;
    QPushButton *RefreshBitBtn, *PrintBitBtn, *ExitBitBtn;
    TViewerBrowser *OperstatWebBrowser;

    // Writes a page of the server into the browser.
    void ShowPage(const QString &html, const std::string &database);
    void ExitBitBtnClick();
};

extern TOperstatForm *OperstatForm;

// The virtual record the statistics format runs on: a new record, with field
// 991 holding the parameters when there are any.
TStringList OperStatRecord(const std::string &parameters);

// The command behind the tool button.
class TOperStatCommand : public TServiceWindow {
public:
    // The setting [Main] OperStatPft; the current pane's database; the subfield dialog over a worksheet of
    // that database (true after OK, the value is the text of field 1).
    std::function<std::string()> Setting;
    std::function<std::string()> CurrentDatabase;
    std::function<bool(const std::string &worksheet, const std::string &database,
                       const QString &caption, std::string &value)>
        EditParameters;
    QWidget *Parent = nullptr;

    void Show() override;
};
