// The sample message file against the program's sources: every message number
// the code shows as a caption, hint, label, column title, question or log
// operation must have a line of its own in the sample file, not a numbered
// placeholder, and must stand in MessagePlaces.txt with its text and every
// file it stands in, with the number of its uses there. A text changed, or a
// message used in a new file or once more in a file, fails until the text has
// been read against each of its places and the table says so.
#include "common/Codecs.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

#include <map>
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
        R"re(|\b(?:MessageCaption|MessageQuotedCaption|menuCaption|toolCaption|askWs|addButton)re"
        R"re(|runCaption|smfCaption|WriteOperationLog|message)\(\s*(\d+)\s*[,)])re"
        R"re(|Message\([^;()]*\?\s*(\d+)\s*:\s*(\d+)\s*\))re"
        R"re(|Message\(\s*(\d+)\s*\+)re"));
    return re;
}

// The files a message stands in (paths from the source folder) and how often.
using TUses = std::map<QString, int>;

// Message number -> its uses.
std::map<int, TUses> messagesTheCodeUses() {
    static const QStringList skipped{QStringLiteral("tests"),   QStringLiteral("bench"),
                                     QStringLiteral("fuzz"),    QStringLiteral("docs"),
                                     QStringLiteral("scripts"), QStringLiteral("testserver")};
    std::map<int, TUses> uses;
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
                            ++uses[m.captured(g).toInt()][file.fileName().mid(kSource.size() + 1)];
                }
            }
        }
    }
    return uses;
}

// The table of places: "number | text | file, file (2), ..." a line, a
// file's number of uses in brackets when there are more than one; "#" lines
// are comments.
struct TPlaces {
    QString text;
    TUses files;
};
std::map<int, TPlaces> messagePlaces() {
    QFile file(kSource + QStringLiteral("/tests/testserver/MessagePlaces.txt"));
    std::map<int, TPlaces> places;
    if (!file.open(QIODevice::ReadOnly))
        return places;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (line.trimmed().isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList parts = line.split(QStringLiteral(" | "));
        if (parts.size() != 3) {
            ADD_FAILURE() << "not a line of the table: " << line.toStdString();
            continue;
        }
        TPlaces &entry = places[parts[0].toInt()];
        entry.text = parts[1];
        static const QRegularExpression place(QStringLiteral(R"re(^(.*?)(?: \((\d+)\))?$)re"));
        for (const QString &name : parts[2].split(QStringLiteral(", "))) {
            const QRegularExpressionMatch m = place.match(name.trimmed());
            entry.files[m.captured(1)] = m.captured(2).isEmpty() ? 1 : m.captured(2).toInt();
        }
    }
    return places;
}

QString joined(const TUses &files) {
    QStringList names;
    for (const auto &[name, count] : files)
        names.append(count > 1 ? name + QStringLiteral(" (%1)").arg(count) : name);
    return names.join(QStringLiteral(", "));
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
    const std::map<int, TUses> uses = messagesTheCodeUses();
    // The scan must see the usual ways in, or it proves nothing.
    for (const int n : {47, 138, 311, 927, 1052})
        EXPECT_TRUE(uses.count(n)) << "the scan misses message " << n;
    static const QRegularExpression placeholder(QStringLiteral(R"re(^\s*Сообщение \d+\s*$)re"));
    for (const auto &[n, files] : uses) {
        const std::string place = joined(files).toStdString();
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
    }
}

TEST(SampleMessagesTest, EveryTextWasReadAgainstEachPlaceItStands) {
    const QStringList messages = sampleMessages();
    const std::map<int, TUses> uses = messagesTheCodeUses();
    const std::map<int, TPlaces> table = messagePlaces();
    ASSERT_FALSE(table.empty());
    for (const auto &[n, files] : uses) {
        if (n <= 0 || n >= messages.size())
            continue;
        const QString line = QString::number(n) + QStringLiteral(" | ") + messages[n] +
                             QStringLiteral(" | ") + joined(files);
        const auto entry = table.find(n);
        if (entry == table.end()) {
            ADD_FAILURE() << "message " << n << " is not in MessagePlaces.txt; read its text at "
                          << "each place, then add: " << line.toStdString();
            continue;
        }
        EXPECT_EQ(entry->second.text, messages[n])
            << "message " << n << " changed its text: read it at each of its places ("
            << joined(files).toStdString() << "), then write it into MessagePlaces.txt";
        EXPECT_EQ(entry->second.files, files)
            << "message " << n << " \"" << messages[n].toStdString()
            << "\" stands in other files now: read the text there, then write: "
            << line.toStdString();
    }
    for (const auto &[n, entry] : table)
        EXPECT_TRUE(uses.count(n))
            << "message " << n << " is no longer used: drop its line from MessagePlaces.txt";
}
