// The test server's own loaders over arbitrary text: the user list, a key
// table, and a records file read with the sample catalogue's key table (or,
// with the last selector, with a key table from the input). The first byte
// picks the loader; the rest is the text. A loaded database is read back
// record by record, so that what the loader kept must make sense.
#include "testserver/Database.h"
#include "testserver/InvertedFile.h"
#include "testserver/ServerCore.h"

#include <QBuffer>
#include <QFile>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

const std::vector<kvts::KeyRule> &sampleRules() {
    static const std::vector<kvts::KeyRule> rules = [] {
        std::vector<kvts::KeyRule> loaded;
        QString error;
        if (!kvts::loadKeyTable(
                QStringLiteral(KV_SOURCE_DIR "/testserver/data/databases/KVCAT/index.keys"), loaded,
                error))
            std::abort();
        return loaded;
    }();
    return rules;
}

void loadRecords(const QByteArray &text, std::vector<kvts::KeyRule> rules) {
    QBuffer buffer;
    buffer.setData(text);
    buffer.open(QIODevice::ReadOnly);
    kvts::Database db;
    QString error;
    if (!db.read("FUZZ", std::move(rules), buffer, QStringLiteral("fuzz.txt"), error))
        return;
    int present = 0;
    for (int mfn = 1; mfn < db.nextMfn(); ++mfn) {
        if (db.record(mfn) == nullptr)
            continue;
        ++present;
        const TStringList list = db.recordList(mfn);
        // The return code, the status, the version and the GUID come first.
        if (list.Count() < 4 || list.Objects(1) != mfn)
            std::abort();
    }
    if (present != db.recordCount())
        std::abort();
    // Every posting points at a present record.
    for (const auto &[term, postings] : db.index().terms())
        for (std::size_t i = 0; i < postings.size(); ++i)
            if (db.record(postings[i].mfn) == nullptr)
                std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    const QByteArray text(reinterpret_cast<const char *>(data) + 1,
                          static_cast<qsizetype>(size - 1));
    switch (data[0] % 4) {
    case 0: {
        std::map<std::string, kvts::User> users;
        std::string error;
        kvts::parseUsers(std::string_view(text.constData(), static_cast<std::size_t>(text.size())),
                         users, error);
        break;
    }
    case 1: {
        std::vector<kvts::KeyRule> rules;
        QString error;
        if (kvts::parseKeyTable(text, QStringLiteral("index.keys"), rules, error))
            loadRecords("MFN=1\n200#^Atitle^Eone two\n700#^Aauthor\n10#x\n", std::move(rules));
        break;
    }
    case 2:
        loadRecords(text, sampleRules());
        break;
    default: {
        // A key table, a line "----", then records.
        const qsizetype split = text.indexOf("\n----\n");
        if (split < 0)
            break;
        std::vector<kvts::KeyRule> rules;
        QString error;
        if (kvts::parseKeyTable(text.left(split), QStringLiteral("index.keys"), rules, error))
            loadRecords(text.mid(split + 6), std::move(rules));
        break;
    }
    }
    return 0;
}
