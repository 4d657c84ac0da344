/*
 * Turns a file-choice parameter and the chosen files into what the input mode needs. The parameter
 * is split into a kind and a filter, and the filter is rewritten into the file dialog's own form.
 * The files the dialog returns become one RTF-escaped value, built according to the kind. The file
 * also deletes files that match a mask from the settings, and answers the built-in check with no
 * error.
 */
#include "FileChoice.h"

#include "common/Codecs.h"
#include "common/LocalPaths.h"
#include "common/MessageTable.h"
#include "common/StringList.h"
#include "common/TextEscapes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TFileChoiceParameter ParseFileChoiceParameter(std::string_view parameter) {
    TFileChoiceParameter choice;
    const std::size_t comma = parameter.find(',');
    const std::string_view kind = parameter.substr(0, comma);
    // A kind that is not an integer becomes -1, which FilesInputValue treats as no kind:
    // "1,Texts|*.txt" gives 1 and "Texts|*.txt", while "2" gives 2 and the default filter.
    if (!tryStrToInt(kind, choice.kind))
        choice.kind = -1;
    if (comma != std::string_view::npos)
        choice.filter = AnsiToWide(parameter.substr(comma + 1));
    if (choice.filter.isEmpty())
        choice.filter = MessageTable().Message(362) + QStringLiteral("|*.*");
    return choice;
}

QString DialogFilterFromPairs(const QString &filter) {
    const QStringList parts = filter.split(u'|');
    QStringList entries;
    // Parts are read as name, masks pairs; a trailing name with no masks part gets "*", since
    // value() returns an empty string past the end. "*.*" becomes "*" so that names without a dot
    // are offered as well.
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        QStringList masks = parts.value(i + 1).split(u';', Qt::SkipEmptyParts);
        for (QString &mask : masks) {
            mask = mask.trimmed();
            if (mask == u"*.*")
                mask = QStringLiteral("*");
        }
        if (masks.isEmpty())
            masks << QStringLiteral("*");
        entries << parts[i] + QStringLiteral(" (") + masks.join(u' ') + u')';
    }
    return entries.join(QStringLiteral(";;"));
}

namespace {

// Returns false when the file cannot be opened or the read fails, leaving bytes untouched, so the
// caller drops that file.
bool readWhole(const QString &name, std::string &bytes) {
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    bytes.assign(data.constData(), static_cast<std::size_t>(data.size()));
    return true;
}

std::string joinLines(const TStringList &lines) {
    return lines.Join("\r\n");
}

} // namespace

std::string FilesInputValue(int kind, const QStringList &files, bool nonEmptyLines,
                            const std::string &separator) {
    TStringList parts;
    std::string value;
    switch (kind) {
    case 0:
        for (const QString &name : files)
            parts.Append(WideToAnsi(QFileInfo(name).fileName()));
        value = joinLines(parts);
        break;
    case 1:
        for (const QString &name : files)
            parts.Append(WideToAnsi(QFileInfo(name).absoluteFilePath()));
        value = joinLines(parts);
        break;
    case 2: {
        std::string bytes;
        // Only the first chosen file is read; with no file, or one that cannot be read, the value
        // stays empty.
        if (files.isEmpty() || !readWhole(files.front(), bytes))
            break;
        TStringList lines;
        lines.SetText(bytes);
        if (nonEmptyLines) {
            for (const auto &line : lines)
                if (!line.text.empty())
                    value += line.text + separator;
        } else {
            value = lines.Text() + separator;
        }
        break;
    }
    case 3:
        for (const QString &name : files) {
            std::string bytes;
            if (readWhole(name, bytes))
                parts.Append("^A" + WideToAnsi(QFileInfo(name).suffix()) + "^B" +
                             UrlEncodeText(bytes));
        }
        value = joinLines(parts);
        break;
    default:
        return std::string();
    }
    // Every handled kind goes through the RTF escaping, an empty value included.
    return EscapeRtfText(value);
}

void DeleteFilesByMask(const QString &pathWithMask) {
    const QFileInfo where(LocalPathFromSetting(pathWithMask));
    // A mask that ends in ".*" also takes names without an extension, as the
    // Windows masks the settings are written in do ("*.*" is every file).
    const QString mask = where.fileName();
    QStringList masks{mask};
    if (mask.endsWith(u".*"))
        masks.append(mask.chopped(2));
    QDir folder = where.dir();
    folder.setNameFilters(masks);
    folder.setFilter(QDir::Files);
    // A file without its owner's write permission counts as read-only and stays
    // (the permission check alone lets a superuser delete anything).
    for (const QFileInfo &file : folder.entryInfoList()) {
        if (file.permissions() & QFileDevice::WriteOwner)
            QFile::remove(file.absoluteFilePath());
    }
}

int RunBuiltinCheck(const std::string &, const std::string &, std::string &output) {
    output = "0";
    return 0;
}
