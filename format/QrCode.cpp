/*
 * Turns a "size,level,text" argument into the Base64 text of a JPEG QR picture drawn by an
 * external program. MakeQrCodePicture checks the three parts and fills in defaults. It then runs
 * the program found by findProgram in the start folder (or the current folder) with a randomly
 * numbered file name, and finally reads that file, deletes it and encodes its bytes. A failure at
 * any step gives an empty result.
 */
#include "format/QrCode.h"

#include "common/Codecs.h"
#include "format/Base64Md5.h"
#include "format/ExecProgram.h"
#include "format/Formatter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

namespace {

// The program is taken from the given folder first, then from the running binary's folder when a
// Qt application object exists, and otherwise by its bare name.
QString findProgram(const QString &startFolder) {
    const QString inStart = QDir(startFolder).filePath(kQrCodeProgram);
    if (QFileInfo::exists(inStart))
        return inStart;
    if (QCoreApplication::instance() != nullptr) {
        const QString beside =
            QDir(QCoreApplication::applicationDirPath()).filePath(kQrCodeProgram);
        if (QFileInfo::exists(beside))
            return beside;
    }
    return QString::fromLatin1(kQrCodeProgram);
}

} // namespace

std::string MakeQrCodePicture(std::string_view argument) {
    const std::size_t first = argument.find(',');
    if (first == std::string_view::npos)
        return {};
    const std::size_t second = argument.find(',', first + 1);
    if (second == std::string_view::npos)
        return {};
    int size = 0;
    if (!tryStrToInt(argument.substr(0, first), size))
        size = 4;
    std::string level(argument.substr(first + 1, second - first - 1));
    if (level != "L" && level != "M" && level != "Q" && level != "H")
        level = "Q";
    const std::string text = Utf8ToAnsiText(argument.substr(second + 1));
    if (text.empty())
        return {};

    const std::string &start = Formatter().startFolder;
    const QString folder = start.empty() ? QDir::currentPath() : QString::fromStdString(start);
    // A number below 100000 makes a clash between calls unlikely; the program gets only the name
    // and writes it in the working folder passed to ExecProgram.
    const QString fileName =
        QStringLiteral("QRCODE_%1.jpg").arg(QRandomGenerator::global()->bounded(100000));
    const QString path = QDir(folder).filePath(fileName);
    // A picture left by an earlier failed call must not pass for this one.
    QFile::remove(path);
    // No shell and no command line to parse: the text is one argument.
    const QStringList arguments = {AnsiToWide(text), QString::fromStdString(level),
                                   QString::number(size), fileName};
    // A negative result counts as a failed run.
    if (ExecProgram(findProgram(folder), arguments, folder, 0, 1) < 0)
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    file.close();
    // The picture is deleted once read, so the folder keeps no copies.
    file.remove();
    return EncodeBase64(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}
