// The workstation's entry point: the local configuration, the request window
// and the login loop. The main window that follows the login is still to come;
// until then the program says so after a successful login and ends.
#include "common/ClientConfig.h"
#include "common/Codecs.h"
#include "common/KeyboardLayout.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "controls/DesktopKeyboardLayout.h"
#include "controls/WidgetMessageBox.h"
#include "server/WaitForm.h"
#include "server/ui/ConnectForm.h"
#include "server/ui/WaitWindow.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QTranslator>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kvorn"));
    // The interface speaks Russian, so Qt's own buttons and dialogs do too.
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);
    InitClientConfiguration(QApplication::arguments().mid(1));
    msgbox::installWidgetBackend();
    setKeyboardLayout(std::make_unique<DesktopKeyboardLayout>());

    TWaitForm waitForm;
    WaitForm = &waitForm;
    TWaitWindow waitWindow(waitForm);
    TIniFile &ini = ClientIni();
    waitForm.ShowWaitingSeconds = ini.ReadInteger("MAIN", "SHOW_WAITING_IN_SECOND", 3);
    waitForm.SetClientTimeLive(ini.ReadInteger("MAIN", "CLIENT_TIME_LIVE", 15));

    TConnectForm connectForm;
    ConnectForm = &connectForm;
    // The login loop: any result but 1 asks whether to try again.
    while (connectForm.exec() != 1) {
        const QString text =
            MessageTable().Message(1238) + QLatin1Char(' ') + MessageTable().Message(143);
        const int answer = msgbox::show(
            {MessageCaption(138), text, msgbox::Critical, msgbox::Yes | msgbox::No, msgbox::Yes});
        if (answer != msgbox::Yes)
            return 0;
    }

    msgbox::information(MessageCaption(138, false),
                        QStringLiteral("Вход выполнен: %1. Главное окно рабочего места ещё не "
                                       "построено, работа завершается.")
                            .arg(connectForm.UserEdit->text()));
    return 0;
}
