// The separate programs the workstation hands work to, played for the tests by
// one program under their names (the tests link it into their start folder as
// "ckvornc_new_unicode", "KvornTabKO_Plus" and "KvornGBL_Plus"):
//
//   <name> <parameter ini>      records what it was given and, as the
//                               cataloguer, does its work and returns;
//   ckvornc_new_unicode --serve a running cataloguer: listens on its window's
//                               socket for one hand-over message.
//
// What it records goes into its current folder (the start folder): "<name>.ini"
// is the parameter ini as it was read, "<name>.args" the arguments, one a line.
// The cataloguer's work: log in to the server of the client ini in its current
// folder ("ckvornk.ini") with the user and password of the parameter ini, add
// one record to the handed database per line of "<name>.plan" (the line is the
// record's type, field 920; a line "EXIT" ends it there without a return), and
// post the return message to the window named by ReturnHandle.
#include "common/IniFile.h"
#include "common/MessageBox.h"
#include "common/RecordList.h"
#include "main/Handover.h"
#include "main/HandoverChannel.h"
#include "server/Commands.h"
#include "server/Login.h"
#include "server/WaitForm.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdlib>

namespace {

QString peerName;

void saveAtOnce(const QString &name, const QByteArray &bytes) {
    QSaveFile file(QDir::current().filePath(name));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(bytes);
        file.commit();
    }
}

void record(const QString &iniPath, const QStringList &arguments) {
    QFile ini(iniPath);
    QByteArray bytes;
    if (ini.open(QIODevice::ReadOnly))
        bytes = ini.readAll();
    saveAtOnce(peerName + QStringLiteral(".args"), arguments.join(u'\n').toUtf8() + '\n');
    // Written last: the tests wait for it.
    saveAtOnce(peerName + QStringLiteral(".ini"), bytes);
}

// The cataloguer's work over the parameter ini; false when the server refused.
bool catalogue(const QString &iniPath) {
    const TIniFile parameters(iniPath.toStdString());
    const TIniFile client(QDir::current().filePath(QStringLiteral("ckvornk.ini")).toStdString());
    TWaitForm waitForm;
    WaitForm = &waitForm;
    TStringList answer;
    const std::string user = parameters.ReadString("CONTEXT", "USERNAME", "");
    if (ConnectToServer(client.ReadString("Main", "ServerIP", "127.0.0.1"),
                        client.ReadString("Main", "ServerPort", "6666"), "K", user,
                        parameters.ReadString("CONTEXT", "Userpassword", ""), answer) != 1 ||
        answer[0] != "0")
        return false;
    const std::string database = parameters.ReadString("CONTEXT", "DBN", "");
    TStringList plan;
    plan.LoadFromFile(QDir::current().filePath(peerName + QStringLiteral(".plan")).toStdString());
    for (const auto &type : plan) {
        if (type.text == "EXIT")
            std::exit(4); // a cataloguer that ends without its return
        TStringList newRecord;
        InitNewRecord(newRecord);
        AddField(newRecord, 920, 0, type.text);
        AddField(newRecord, 1, 0, "Added by the cataloguer peer");
        TStringList written;
        RequestWriteRecord(database, false, true, newRecord, written);
    }
    RequestUnregister(user, answer);
    WaitForm = nullptr;
    const qint64 handle =
        QByteArray::fromStdString(parameters.ReadString("CONTEXT", "ReturnHandle", "0"))
            .toLongLong();
    return PostWindowMessage(WindowSocketName(QString::fromLatin1(kMainWindowClass), handle),
                             {kKvornMessage, 0, 0, {}});
}

int serve() {
    TMessageWindow window;
    if (!window.Listen(WindowSocketName(QString::fromLatin1(kCataloguerWindowClass))))
        return 2;
    int result = 1;
    QEventLoop loop;
    QObject::connect(&window, &TMessageWindow::messageReceived, &loop,
                     [&](const TWindowMessage &message) {
                         if (message.Message != kKvornMessage || message.WParam != 1)
                             return;
                         const QString ini = QFile::decodeName(message.Text);
                         record(ini, {QStringLiteral("--serve"), ini});
                         result = catalogue(ini) ? 0 : 1;
                         loop.quit();
                     });
    // Tells the test that the window listens.
    saveAtOnce(peerName + QStringLiteral(".ready"), {});
    loop.exec();
    return result;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    peerName = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName();
    // A request that fails ends the peer instead of asking anyone.
    msgbox::setBackend([](const msgbox::Request &) { return int(msgbox::No); });
    TWaitForm::setProgramTerminator([] { std::exit(3); });
    const QStringList arguments = app.arguments().mid(1);
    const bool cataloguer = peerName == QLatin1String(kCataloguerProgram);
    if (cataloguer && arguments.value(0) == QLatin1String("--serve"))
        return serve();
    if (arguments.isEmpty())
        return 2;
    record(arguments.first(), arguments);
    if (cataloguer)
        return catalogue(arguments.first()) ? 0 : 1;
    return 0;
}
