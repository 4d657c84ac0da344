// One database of the test server: its records in memory, loaded from and
// written back to a plain text file, with its inverted file and record locks.
#pragma once

#include "InvertedFile.h"
#include "common/RecordList.h"
#include "common/StringList.h"

#include <QFile>
#include <QIODevice>
#include <QString>
#include <QUuid>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kvts {

// A record as the server keeps it: its fields packed into one text of
// "tag#text" lines, which is also how the records file writes them; a line
// break inside a field text is kept as 0x1F and 0x1E.
class StoredRecord {
public:
    bool present = false;
    int status = 0; // stored bits; the lock bit is added when read
    int version = 0;
    QUuid guid;

    std::string guidText() const; // "{...}" upper case
    TStringList fields() const;   // texts with their tags as objects
    void setFields(const TStringList &fields);
    const std::string &packed() const { return packed_; }

private:
    friend class Database;
    std::string packed_;
};

// Return codes of record commands.
constexpr int kRcMfnOutOfRange = -140;
constexpr int kRcLockedByOther = -602;
constexpr int kRcDeleted = -603;
constexpr int kRcAbsent = -605;
constexpr int kRcVersionMismatch = -608;

class Database {
public:
    // Records file: "MFN=n [STATUS=n] [VERSION=n] [GUID={...}]", then one
    // "tag#text" line per field, records separated by empty lines; "#" starts a
    // comment line between records.
    bool load(const std::string &name, const QString &recordsFile, const QString &keyTableFile,
              QString &error);
    // The same from the records' text, with the key table's rules; recordsFile
    // is where save() writes and what errors name.
    bool read(const std::string &name, std::vector<KeyRule> rules, QIODevice &records,
              const QString &recordsFile, QString &error);
    // A folder the server may write keeps every record write in the
    // database's journal (records/<DB>.journal, the records file's form; a
    // later record of an MFN replaces an earlier one), which load() reads
    // after the records file. openJournal() turns that on: it cuts the
    // journal file back to its last whole record (one torn by a crash in the
    // middle of an append, which load() left out), so that the next record
    // does not follow torn bytes. False, with the error, when it cannot.
    bool openJournal(QString &error);
    // Writes the records file whole and empties the journal.
    bool save();
    // The journal's size: what save() would fold into the records file.
    qint64 journalBytes() const { return journalBytes_; }

    const std::string &name() const { return name_; }
    const QString &recordsFile() const { return recordsFile_; }
    int nextMfn() const { return static_cast<int>(records_.size()) + 1; }
    const StoredRecord *record(int mfn) const;
    int statusOf(int mfn) const; // with the lock bit
    int recordCount() const;
    // A present record in the workstation's record list form (return code 0,
    // status with the lock bit and the MFN, version, GUID, fields).
    TStringList recordList(int mfn) const;

    // Reading: 0, or -140, -605, -602 (lock asked, held by another client); -603
    // for a deleted record, which is still given.
    int read(int mfn, bool lock, const std::string &client, const StoredRecord *&out);
    // Writing: mfn 0 makes a new record. Returns the MFN (above 0) or -140, -602,
    // -605, -608, or -1005 when the journal could not take the record (a full
    // disk): the record then stays as it was, in memory as on disk. Locks: the
    // client's lock is kept when lock is set, else dropped.
    int write(int mfn, int status, int version, const std::string &guid, const TStringList &fields,
              bool lock, bool actualize, const std::string &client);
    void unlockAll(const std::string &client);
    // The client id that holds the record's lock; empty when none does.
    std::string lockHolder(int mfn) const;

    const InvertedFile &index() const { return index_; }

private:
    void actualize(int mfn);
    // Appends the record to the journal when it is on; false when the
    // append failed (the journal is then cut back to its whole records).
    bool journalRecord(int mfn, const StoredRecord &record);
    // Records of a records file (MFNs growing) or of a journal (any order,
    // a later one replacing the record there) into records_.
    bool readRecords(QIODevice &file, const QString &fileName, bool journal, QString &error);

    std::string name_;
    QString recordsFile_;
    std::deque<StoredRecord> records_;     // MFN n at n - 1; a deque grows without copying
    std::map<int, std::string> locks_;     // MFN -> client id
    std::map<int, TStringList> indexedAs_; // fields of records not actualized, as indexed
    InvertedFile index_;
    bool journaling_ = false;
    std::unique_ptr<QFile> journal_; // open for appending from the first write on
    qint64 journalBytes_ = 0;        // the journal's whole records
    bool journalTorn_ = false;       // bytes after them that could not be cut yet
};

} // namespace kvts
