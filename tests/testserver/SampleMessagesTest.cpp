// The sample message file against the program's sources: every message number
// the code shows as a caption, hint, label, column title, question or log
// operation must have a line of its own in the sample file, not a numbered
// placeholder and not a text known to say something else at that place.
#include "common/Codecs.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

const QString kSource = QStringLiteral(KV_SOURCE_DIR);

// The sample file as the repository keeps it (UTF-8; the run script converts
// it to code page 1251): line N is message N.
QStringList sampleMessages() {
    QFile file(kSource + QStringLiteral("/testserver/data/system/KVORNMSG.TXT"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Where the program reads a message by number: "@N" texts that the form
// localisation replaces, and the table's lookups with a literal number,
// directly or through the small helpers that take one as their first argument
// (a log entry's number 0 stands for a text of its own).
const QRegularExpression &messageUse() {
    static const QRegularExpression re(QStringLiteral(
        R"re("@(\d+)")re"
        R"re(|(?:MessageTable\(\)|\bmessages|\btable)\.(?:Message|Line)\(\s*(\d+)\s*\))re"
        R"re(|\b(?:MessageCaption|menuCaption|toolCaption|askWs|addButton|quotedCaption)re"
        R"re(|runCaption|smfCaption|WriteOperationLog|message)\(\s*(\d+)\s*[,)])re"
        R"re(|Message\([^;()]*\?\s*(\d+)\s*:\s*(\d+)\s*\))re"
        R"re(|Message\(\s*(\d+)\s*\+)re"));
    return re;
}

// Message number -> the first place that uses it.
std::map<int, QString> messagesTheCodeUses() {
    static const QStringList skipped{QStringLiteral("tests"),   QStringLiteral("bench"),
                                     QStringLiteral("fuzz"),    QStringLiteral("docs"),
                                     QStringLiteral("scripts"), QStringLiteral("testserver")};
    std::map<int, QString> uses;
    QDirIterator top(kSource, QDir::Dirs | QDir::NoDotAndDotDot);
    while (top.hasNext()) {
        const QString folder = top.next();
        const QString name = top.fileName();
        if (skipped.contains(name) || name.startsWith(u'.') ||
            name.startsWith(QLatin1String("build")))
            continue;
        QDirIterator files(folder, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
            for (int i = 0; i < lines.size(); ++i) {
                auto matches = messageUse().globalMatch(lines[i]);
                while (matches.hasNext()) {
                    const QRegularExpressionMatch m = matches.next();
                    for (int g = 1; g <= m.lastCapturedIndex(); ++g)
                        if (!m.captured(g).isEmpty())
                            uses.emplace(m.captured(g).toInt(),
                                         file.fileName().mid(kSource.size() + 1) + u':' +
                                             QString::number(i + 1));
                }
            }
        }
    }
    return uses;
}

} // namespace

TEST(SampleMessagesTest, EveryLineIsCodePage1251Text) {
    const QStringList messages = sampleMessages();
    ASSERT_GT(messages.size(), 1383);
    for (int n = 0; n < messages.size(); ++n)
        EXPECT_EQ(AnsiToWide(WideToAnsi(messages[n])), messages[n]) << "message " << n;
}

TEST(SampleMessagesTest, EveryMessageTheCodeShowsSaysWhatItsPlaceIs) {
    const QStringList messages = sampleMessages();
    const std::map<int, QString> uses = messagesTheCodeUses();
    // The scan must see the usual ways in, or it proves nothing.
    for (const int n : {47, 138, 311, 927, 1052})
        EXPECT_TRUE(uses.count(n)) << "the scan misses message " << n;
    // Texts that once stood on these lines and named another place.
    const std::map<int, QString> misleading{
        {47, QStringLiteral("Подсчитать")},
        {136, QStringLiteral("Файл")},
        {141, QStringLiteral("Нет доступных баз данных в списке баз данных")},
        {177, QStringLiteral("Количество")},
        {315, QStringLiteral("Выбор")},
        {717, QStringLiteral("Удаление")},
        {720, QStringLiteral("Показать выбранные")},
        {762, QStringLiteral("Навигатор")},
        {805, QStringLiteral("Статус")},
        {806, QStringLiteral("рабочая")},
        {927, QStringLiteral("Протокол импорта")},
        {945, QStringLiteral("Только просмотр")},
        {1049, QStringLiteral("Оперативная статистика")},
    };
    static const QRegularExpression placeholder(QStringLiteral(R"re(^\s*Сообщение \d+\s*$)re"));
    for (const auto &[n, where] : uses) {
        const std::string place = where.toStdString();
        if (n == 0)
            continue;
        if (n < 0 || n >= messages.size()) {
            ADD_FAILURE() << "message " << n << " (" << place << ") has no line";
            continue;
        }
        const QString text = messages[n];
        EXPECT_FALSE(text.trimmed().isEmpty()) << "message " << n << " (" << place << ")";
        EXPECT_FALSE(placeholder.match(text).hasMatch())
            << "message " << n << " (" << place << ") is a placeholder";
        const auto wrong = misleading.find(n);
        EXPECT_FALSE(wrong != misleading.end() && wrong->second == text)
            << "message " << n << " (" << place << ") still reads \"" << text.toStdString() << "\"";
    }
}
