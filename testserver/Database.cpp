/*
 * Keeps one database's records in a deque indexed by MFN minus one. It loads them from a text
 * records file and then from its journal, and keeps an inverted index and per-client locks beside
 * them. load() and read() parse both files through readRecords(), then index every present record
 * that is actualized and not deleted. write() builds the new record and appends it to the journal
 * through journalRecord() before it replaces the one in memory; actualize() then moves the
 * record's index entries from the fields remembered in indexedAs_ to its current ones. save()
 * rewrites the records file whole and removes the journal, and since read() turns journaling off,
 * writes are journaled only after openJournal().
 */
#include "Database.h"

#include "ServerFiles.h"
#include "common/Codecs.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUuid>
#include <algorithm>
#include <string_view>

namespace kvts {

namespace {

// Braced and upper case, the form parseGuid() accepts back and the records file stores.
std::string guidText(const QUuid &uuid) {
    return uuid.toString(QUuid::WithBraces).toUpper().toStdString();
}

// Only the braced 38-character form (36 plus two braces) is taken; anything else gives a null
// QUuid, which callers treat as no GUID at all.
QUuid parseGuid(const std::string &text) {
    if (text.size() != 38 || text.front() != '{' || text.back() != '}')
        return {};
    return QUuid::fromString(QString::fromStdString(text));
}

// A record without a GUID in the file gets one made from the database and MFN,
// so that it stays the same from one start to the next.
QUuid stableGuid(const std::string &database, int mfn) {
    static const QUuid ns =
        QUuid::fromString(QStringLiteral("{6f1c2a4e-27b8-4c2e-9d43-5a0e2b7c9f11}"));
    // Version 5 UUIDs are name-based, so the same database name and MFN, e.g. the name "DB/7",
    // give the same GUID on every load.
    return QUuid::createUuidV5(ns, QString::fromStdString(database + "/" + std::to_string(mfn)));
}

// Cap on MFNs that take a slot in records_ but hold no record; e.g. a lone record MFN=2000000
// would leave 1999999 absent slots and is refused.
constexpr long long kMaxAbsentRecords = 1000000;

// Tokens are space-separated KEY=value pairs in any order and any case of key. An unknown key, a
// token without "=", a bad number or a bad GUID refuses the line, as does a missing or
// non-positive MFN. Keys not given keep record's defaults, e.g. "MFN=3 status=1" leaves version 0
// and a null GUID.
bool parseHeader(std::string_view line, int &mfn, StoredRecord &record) {
    mfn = 0;
    std::size_t pos = 0;
    while (pos < line.size()) {
        std::size_t end = line.find(' ', pos);
        if (end == std::string_view::npos)
            end = line.size();
        const std::string_view token = line.substr(pos, end - pos);
        pos = end + 1;
        // Doubled or trailing spaces give empty tokens, which are skipped.
        if (token.empty())
            continue;
        const auto eq = token.find('=');
        if (eq == std::string_view::npos)
            return false;
        const std::string key = asciiUpperCase(token.substr(0, eq));
        const std::string_view value = token.substr(eq + 1);
        bool ok = true;
        if (key == "MFN")
            ok = tryStrToInt(value, mfn);
        else if (key == "STATUS")
            ok = tryStrToInt(value, record.status);
        else if (key == "VERSION")
            ok = tryStrToInt(value, record.version);
        else if (key == "GUID")
            ok = !(record.guid = parseGuid(std::string(value))).isNull();
        else
            ok = false;
        if (!ok)
            return false;
    }
    // A repeated MFN key leaves the last value.
    return mfn > 0;
}

} // namespace

std::string StoredRecord::guidText() const {
    return kvts::guidText(guid);
}

// Each line is split at its first "#": the part before becomes the object (zero when not a number)
// and the rest the text, e.g. "200#Title" gives text "Title" with object 200.
TStringList StoredRecord::fields() const {
    TStringList out;
    std::size_t pos = 0;
    while (pos < packed_.size()) {
        const std::size_t end = packed_.find('\n', pos);
        const std::size_t hash = packed_.find('#', pos);
        out.AddObject(packed_.substr(hash + 1, end - hash - 1),
                      StrToIntOrZero(std::string_view(packed_).substr(pos, hash - pos)));
        pos = end + 1;
    }
    return out;
}

// Each field becomes one "tag#text" line; line breaks inside a text are encoded so that one field
// stays one line, which fields() and the records file both rely on.
void StoredRecord::setFields(const TStringList &fields) {
    packed_.clear();
    for (const auto &field : fields) {
        packed_ += std::to_string(field.object) + "#" + EncodeLineBreaks(field.text) + "\n";
    }
    // Drops spare capacity, as every record of the database is held in memory at once.
    packed_.shrink_to_fit();
}

namespace {

// The journal of a records file: records/<DB>.journal beside records/<DB>.txt.
QString journalPath(const QString &recordsFile) {
    // E.g. "records/DB.txt" gives "records/DB.journal"; a name without ".txt" just gets ".journal"
    // appended.
    return (recordsFile.endsWith(".txt") ? recordsFile.chopped(4) : recordsFile) + ".journal";
}

// A record as the records file and the journal keep it.
void appendRecordText(std::string &out, int mfn, const StoredRecord &record) {
    // Header, then packed() (lines already ending in newlines), then the empty line that ends the
    // record; readRecords() reads this form from both files, and read() finds the journal's whole
    // records by that empty line.
    out += "MFN=" + std::to_string(mfn) + " STATUS=" + std::to_string(record.status) +
           " VERSION=" + std::to_string(record.version) + " GUID=" + record.guidText() + "\n";
    out += record.packed();
    out += "\n";
}

} // namespace

// The key table is read first, so a bad table fails before any record is read. A records file that
// does not exist loads as an empty database through an empty buffer, while one that exists but
// cannot be opened is an error.
bool Database::load(const std::string &name, const QString &recordsFile,
                    const QString &keyTableFile, QString &error) {
    std::vector<KeyRule> rules;
    if (!loadKeyTable(keyTableFile, rules, error))
        return false;
    QFile file(recordsFile);
    if (!file.open(QIODevice::ReadOnly)) {
        // A database without a records file is an empty one.
        if (file.exists()) {
            error = "cannot read " + recordsFile;
            return false;
        }
        QBuffer none;
        none.open(QIODevice::ReadOnly);
        return read(name, std::move(rules), none, recordsFile, error);
    }
    return read(name, std::move(rules), file, recordsFile, error);
}

bool Database::read(const std::string &name, std::vector<KeyRule> rules, QIODevice &file,
                    const QString &recordsFile, QString &error) {
    // Every piece of state is reset, so a Database can be loaded again; journaling stays off until
    // openJournal().
    name_ = name;
    recordsFile_ = recordsFile;
    records_.clear();
    locks_.clear();
    indexedAs_.clear();
    journaling_ = false;
    journal_.reset();
    journalBytes_ = 0;
    journalTorn_ = false;
    // A fresh InvertedFile drops the entries of any earlier load before the rules are set.
    index_ = InvertedFile();
    index_.setRules(std::move(rules));
    if (!readRecords(file, recordsFile, false, error))
        return false;
    // The records written since the file was saved last, when the server
    // stopped before it could save them into the file. A journal that is
    // there but cannot be read stops the load: its records were answered as
    // written, and a later save would drop them.
    QFile journal(journalPath(recordsFile));
    if (journal.exists()) {
        QByteArray text;
        if (journal.open(QIODevice::ReadOnly))
            text = journal.readAll();
        // Checked after the read too, so an open that worked followed by a read that failed still
        // stops the load.
        if (!journal.isOpen() || journal.error() != QFileDevice::NoError) {
            error = "cannot read " + journal.fileName() + ": " + journal.errorString();
            return false;
        }
        // Each record is written whole with its empty line; a record the
        // server could not finish writing is left out.
        const qsizetype end = text.lastIndexOf("\n\n");
        // E.g. 120 bytes whose last "\n\n" starts at 99 keep 101 bytes; with no "\n\n" at all
        // nothing is kept. journalBytes_ counts only those kept bytes, which openJournal() later
        // cuts the file back to.
        text.truncate(end < 0 ? 0 : end + 2);
        journalBytes_ = text.size();
        QBuffer buffer(&text);
        buffer.open(QIODevice::ReadOnly);
        if (!readRecords(buffer, journal.fileName(), true, error))
            return false;
    }
    // Runs after the journal, so only each MFN's final record is indexed. Records not actualized
    // are left out of the index; their empty indexedAs_ entry lets actualize() add all their
    // fields later as new.
    for (int mfn = 1; mfn < nextMfn(); ++mfn) {
        const StoredRecord &record = records_[static_cast<std::size_t>(mfn - 1)];
        if (!record.present)
            continue;
        if (record.status & kStatusNotActualized)
            indexedAs_[mfn] = TStringList();
        else if (!(record.status & kStatusDeleted))
            index_.addRecord(mfn, record.fields());
    }
    // Called once, after every record has been added.
    index_.compact();
    return true;
}

bool Database::readRecords(QIODevice &file, const QString &fileName, bool journal, QString &error) {
    StoredRecord current;
    int currentMfn = 0;
    // Absent slots already there, from the records file when the journal is read, count toward the
    // gap cap.
    long long absent = 0;
    for (const StoredRecord &record : records_)
        absent += record.present ? 0 : 1;
    // The record read is put in its place: a records file's MFNs grow, a
    // journal's later record of an MFN replaces the one before.
    auto finish = [&] {
        // Nothing is pending before the first header, or after an empty line has already finished
        // the record.
        if (currentMfn == 0)
            return;
        current.packed_.shrink_to_fit();
        // A higher MFN grows the deque, leaving default absent records in the gap; a journal
        // record for an existing slot replaces what is there.
        if (static_cast<std::size_t>(currentMfn) > records_.size())
            records_.resize(static_cast<std::size_t>(currentMfn));
        records_[static_cast<std::size_t>(currentMfn - 1)] = std::move(current);
        current = StoredRecord();
        currentMfn = 0;
    };
    int lineNumber = 0;
    // Read in blocks, so that the file's text is never held whole beside the records.
    QByteArray block;
    std::string rest;
    bool atEnd = false;
    while (!atEnd) {
        // A block of at most 1 MB, no larger than what is left of the file.
        block = file.read(std::clamp<qint64>(file.bytesAvailable(), 4096, 1 << 20));
        // An empty read ends the loop; a last line without a newline gets one so that it is still
        // handled.
        atEnd = block.isEmpty();
        rest.append(block.constData(), static_cast<std::size_t>(block.size()));
        if (atEnd && !rest.empty() && rest.back() != '\n')
            rest += '\n';
        std::size_t pos = 0;
        // Only whole lines are handled; the tail after the last newline waits in rest for the next
        // block.
        for (std::size_t end; (end = rest.find('\n', pos)) != std::string::npos; pos = end + 1) {
            std::string_view line(rest.data() + pos, end - pos);
            ++lineNumber;
            // CRLF files read the same as LF files.
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            auto fail = [&](const char *what) {
                error = fileName + ":" + QString::number(lineNumber) + ": " + what;
                return false;
            };
            // An empty line ends the current record; several in a row do no harm.
            if (line.empty()) {
                finish();
                continue;
            }
            if (currentMfn == 0) {
                // Comment lines are taken only between records; inside a record a "#" line fails
                // as a field with no tag.
                if (line.front() == '#')
                    continue;
                StoredRecord record;
                int mfn = 0;
                if (!parseHeader(line, mfn, record))
                    return fail("expected \"MFN=n\"");
                // A journal may repeat or go back to earlier MFNs; a records file's MFNs must
                // strictly grow.
                if (!journal && mfn < nextMfn())
                    return fail("MFNs must grow from record to record");
                // Every MFN up to the highest takes a place, so gaps are bounded.
                if (mfn >= nextMfn())
                    absent += mfn - nextMfn();
                else if (!records_[static_cast<std::size_t>(mfn - 1)].present)
                    --absent;
                if (absent > kMaxAbsentRecords)
                    return fail("more than 1,000,000 absent records (gaps between MFNs)");
                record.present = true;
                // Missing or non-positive versions start at 1, as write() gives a new record.
                if (record.version <= 0)
                    record.version = 1;
                // A GUID-less record thus answers the same GUID after each restart, and save()
                // writes that GUID out.
                if (record.guid.isNull())
                    record.guid = stableGuid(name_, mfn);
                current = std::move(record);
                currentMfn = mfn;
                continue;
            }
            const auto hash = line.find('#');
            int tag = 0;
            // A field line needs a positive integer tag before its first "#"; the text after it
            // may be empty or hold further "#".
            if (hash == std::string_view::npos || !tryStrToInt(line.substr(0, hash), tag) ||
                tag <= 0)
                return fail("expected \"tag#text\"");
            // Kept as read, minus a trailing CR: the packed form fields() splits.
            current.packed_.append(line);
            current.packed_ += '\n';
        }
        // Drops the handled lines and keeps the unfinished tail.
        rest.erase(0, pos);
    }
    // Finishes a last record that no empty line followed.
    finish();
    return true;
}

// journalBytes_ was set by read() to the journal's whole records; bytes past it are a torn tail,
// cut so the next append follows a whole record. Journaling is on from here even when the cut
// fails.
bool Database::openJournal(QString &error) {
    journaling_ = true;
    QFile file(journalPath(recordsFile_));
    if (file.exists() && file.size() > journalBytes_ && !file.resize(journalBytes_)) {
        error = "cannot cut " + file.fileName() +
                " back to its last whole record: " + file.errorString();
        return false;
    }
    return true;
}

bool Database::journalRecord(int mfn, const StoredRecord &record) {
    if (!journaling_)
        return true;
    // Opened at the first write and kept open; the folder is made first. Unbuffered makes each
    // write go to the file at once instead of waiting in QFile's buffer.
    if (!journal_) {
        const QString path = journalPath(recordsFile_);
        QDir().mkpath(QFileInfo(path).path());
        auto file = std::make_unique<QFile>(path);
        if (!file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            return false;
        journal_ = std::move(file);
    }
    // Bytes after the whole records (an append that failed halfway and could
    // not be cut back then) are cut before this record follows them.
    if (journalTorn_) {
        if (!journal_->resize(journalBytes_)) {
            journal_.reset();
            return false;
        }
        journalTorn_ = false;
    }
    std::string text;
    appendRecordText(text, mfn, record);
    const auto size = static_cast<qint64>(text.size());
    // A short write is cut back to the last whole record; if that cut fails as well, journalTorn_
    // makes the next call try again. The file is closed either way and reopened by the next call.
    if (journal_->write(text.data(), size) != size) {
        journalTorn_ = !journal_->resize(journalBytes_);
        journal_.reset();
        return false;
    }
    // Only whole records are counted, the length every cut goes back to.
    journalBytes_ += size;
    return true;
}

// QSaveFile writes a temporary file and replaces the records file only at commit(), so a failure
// leaves the old file whole. Text is written in chunks above 1 MB; once a write fails, ok stays
// false and later writes are skipped.
bool Database::save() {
    QSaveFile file(recordsFile_);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    std::string out;
    bool ok = true;
    for (int mfn = 1; mfn < nextMfn(); ++mfn) {
        const StoredRecord &record = records_[static_cast<std::size_t>(mfn - 1)];
        if (!record.present)
            continue;
        appendRecordText(out, mfn, record);
        if (out.size() > (1 << 20)) {
            ok = ok && file.write(out.data(), static_cast<qint64>(out.size())) ==
                           static_cast<qint64>(out.size());
            out.clear();
        }
    }
    ok = ok &&
         file.write(out.data(), static_cast<qint64>(out.size())) == static_cast<qint64>(out.size());
    if (!ok) {
        // cancelWriting() makes commit() discard the temporary file instead of replacing the
        // records file.
        file.cancelWriting();
        file.commit();
        return false;
    }
    if (!file.commit())
        return false;
    // Everything the journal held is in the file now.
    journal_.reset();
    QFile::remove(journalPath(recordsFile_));
    journalBytes_ = 0;
    journalTorn_ = false;
    return true;
}

const StoredRecord *Database::record(int mfn) const {
    // Out-of-range MFNs and gap slots both give nullptr; a deleted record is still returned.
    if (mfn < 1 || mfn >= nextMfn())
        return nullptr;
    const StoredRecord &record = records_[static_cast<std::size_t>(mfn - 1)];
    return record.present ? &record : nullptr;
}

TStringList Database::recordList(int mfn) const {
    const StoredRecord *stored = record(mfn);
    TStringList list;
    list.Append("0");
    list.AddObject(std::to_string(statusOf(mfn)), mfn);
    list.Append(std::to_string(stored->version));
    list.AddObject(stored->guidText(), kGuidLineObject);
    list.AddStrings(stored->fields());
    return list;
}

int Database::statusOf(int mfn) const {
    const StoredRecord *r = record(mfn);
    if (r == nullptr)
        return 0;
    // The lock bit is not stored; it is added from locks_, whichever client holds the lock.
    return r->status | (locks_.count(mfn) ? kStatusLocked : 0);
}

// Counts present slots only, whereas nextMfn() - 1 includes gaps.
int Database::recordCount() const {
    int n = 0;
    for (const StoredRecord &record : records_)
        n += record.present ? 1 : 0;
    return n;
}

// Checks run in order range, absence, lock; a record locked by another client is refused and out
// stays null. Locking one's own record again keeps the lock. A deleted record is still given
// through out, with kRcDeleted.
int Database::read(int mfn, bool lock, const std::string &client, const StoredRecord *&out) {
    out = nullptr;
    if (mfn < 1 || mfn >= nextMfn())
        return kRcMfnOutOfRange;
    const StoredRecord *r = record(mfn);
    if (r == nullptr)
        return kRcAbsent;
    if (lock) {
        const auto it = locks_.find(mfn);
        if (it != locks_.end() && it->second != client)
            return kRcLockedByOther;
        locks_[mfn] = client;
    }
    out = r;
    return (r->status & kStatusDeleted) ? kRcDeleted : 0;
}

// Checks run in order range, absence, lock, version, e.g. sending version 3 when 3 is stored
// writes version 4, while sending 2 gives kRcVersionMismatch. Memory, index and locks change only
// after the journal took the record, so kRcWriteFailed leaves everything as before.
int Database::write(int mfn, int status, int version, const std::string &guid,
                    const TStringList &fields, bool lock, bool actualizeNow,
                    const std::string &client) {
    // The record as it will be stored; it takes the place of the old one only
    // once the journal holds it.
    StoredRecord next;
    next.present = true;
    const bool isNew = mfn == 0;
    if (isNew) {
        // A new record takes the next MFN, keeping the deque dense; a sent GUID that does not
        // parse is replaced by a random one.
        mfn = nextMfn();
        next.version = 1;
        next.guid = parseGuid(guid);
        if (next.guid.isNull())
            next.guid = QUuid::createUuid();
    } else {
        if (mfn < 0 || mfn >= nextMfn())
            return kRcMfnOutOfRange;
        const StoredRecord *stored = record(mfn);
        if (stored == nullptr)
            return kRcAbsent;
        const auto it = locks_.find(mfn);
        if (it != locks_.end() && it->second != client)
            return kRcLockedByOther;
        if (version != stored->version)
            return kRcVersionMismatch;
        next.version = stored->version + 1;
        next.guid = stored->guid;
    }
    next.setFields(fields);
    // Only the deleted bit of the sent status is kept; a write not actualized now is marked so
    // until actualize() runs.
    next.status = (status & kStatusDeleted) | (actualizeNow ? 0 : kStatusNotActualized);
    if (!journalRecord(mfn, next))
        return kRcWriteFailed;

    if (isNew) {
        records_.push_back(std::move(next));
        // An empty entry: nothing of the new record is indexed yet.
        indexedAs_[mfn] = TStringList();
    } else {
        StoredRecord &stored = records_[static_cast<std::size_t>(mfn - 1)];
        // What the index holds is remembered only at the first write since the last actualize();
        // later writes must not overwrite it, as the index still holds those first fields. A
        // deleted record had nothing indexed.
        if (!indexedAs_.count(mfn))
            indexedAs_[mfn] = (stored.status & kStatusDeleted) ? TStringList() : stored.fields();
        stored = std::move(next);
    }
    if (actualizeNow)
        actualize(mfn);
    // Without lock, any lock on the record is dropped, which after the check above can only be
    // this client's own.
    if (lock)
        locks_[mfn] = client;
    else
        locks_.erase(mfn);
    return mfn;
}

// The index entries made from before (the fields remembered by write(), or none) are replaced by
// the current fields, or by none when the record is deleted.
void Database::actualize(int mfn) {
    StoredRecord &stored = records_[static_cast<std::size_t>(mfn - 1)];
    TStringList before;
    if (const auto it = indexedAs_.find(mfn); it != indexedAs_.end()) {
        before = std::move(it->second);
        indexedAs_.erase(it);
    }
    stored.status &= ~kStatusNotActualized;
    index_.updateRecord(mfn, before,
                        (stored.status & kStatusDeleted) ? TStringList() : stored.fields());
}

std::string Database::lockHolder(int mfn) const {
    const auto it = locks_.find(mfn);
    return it == locks_.end() ? std::string() : it->second;
}

// erase() returns the next iterator, so the loop stays valid while it removes.
void Database::unlockAll(const std::string &client) {
    for (auto it = locks_.begin(); it != locks_.end();)
        it = it->second == client ? locks_.erase(it) : std::next(it);
}

} // namespace kvts
