// The workstation's entry point. The start-up grows with the main window; for
// now the program only tells what it is.
#include <QApplication>
#include <QMessageBox>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kvorn"));
    QMessageBox::information(nullptr, QStringLiteral("Книгообеспеченность"),
                             QStringLiteral("Рабочее место ещё собирается: окна появятся позже."));
    return 0;
}
