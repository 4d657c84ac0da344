// A program that leaks from a slot run by the event loop, so every stack of
// the leak holds Qt frames. The leak checker must report it: a suppression
// that names a whole Qt library would hide it, and with it any leak of ours
// made in a slot or event handler.
#include <QCoreApplication>
#include <QTimer>

namespace {

void leakFromSlot() {
    char *lost = new char[64];
    lost[0] = 'x';
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QTimer::singleShot(0, &app, [] {
        leakFromSlot();
        QCoreApplication::quit();
    });
    return app.exec();
}
