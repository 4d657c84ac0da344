/*
 * Reads one named stream out of an .xls compound file held in memory. ReadCompoundStream builds a
 * CompoundFile over the caller's bytes and error text. Open checks the header, assembles the
 * allocation table from the header's list and any further index sectors, follows the directory and
 * mini-table chains and gathers the mini stream from the root entry. Only after that can Stream
 * scan the directory for a name and read that stream through the regular or the mini tables. Every
 * step reports failure by setting the shared error text and returning false, so the first failure
 * ends the whole read.
 */
#include "import/CompoundFile.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Little-endian values at an offset; the caller has checked the bytes.
quint16 cfbWord(const char *p) {
    return static_cast<quint16>(static_cast<quint8>(p[0]) | static_cast<quint8>(p[1]) << 8);
}
// The two words combine low first: bytes 01 02 03 04 give 0x04030201.
quint32 cfbLong(const char *p) {
    return static_cast<quint32>(cfbWord(p)) | static_cast<quint32>(cfbWord(p + 2)) << 16;
}

// Chain markers in the tables: a start of either value means an empty stream, and end-of-chain
// stops the walk in chain.
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFreeSector = 0xFFFFFFFF;

// The compound file (the container of an .xls): sectors chained through the
// allocation table, a directory of named streams, small streams kept in
// the mini stream.
class CompoundFile {
public:
    // Keeps references to the caller's bytes and error text, so both must outlive the object; Open
    // must succeed before Stream is called.
    CompoundFile(const QByteArray &file, QString &error) : file_(file), error_(error) {}

    bool Open() {
        static const char signature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
        if (file_.size() < 512 || std::memcmp(file_.constData(), signature, 8) != 0)
            return fail(QStringLiteral("файл не является составным документом .xls"));
        const char *h = file_.constData();
        const quint16 shift = cfbWord(h + 0x1E);
        const quint16 miniShift = cfbWord(h + 0x20);
        // Only 512- or 4096-byte sectors and 64-byte mini sectors are accepted, and gatherMini and
        // Stream rely on that fixed 64.
        if ((shift != 9 && shift != 12) || miniShift != 6)
            return fail(QStringLiteral("размер сектора составного документа неверен"));
        sectorSize_ = qint64(1) << shift;
        // The header takes one sector, and a partial last sector is still counted: 1536 bytes with
        // 512-byte sectors give (1024 + 511) / 512 = 2. sector() later rejects any sector that
        // does not fit whole.
        sectorCount_ = (file_.size() - sectorSize_ + sectorSize_ - 1) / sectorSize_;
        if (sectorCount_ <= 0)
            return fail(QStringLiteral("составной документ пуст"));
        // Streams smaller than this cutoff are read from the mini stream in Stream.
        miniCutoff_ = cfbLong(h + 0x38);
        if (!readFat(h))
            return false;
        // The directory chain must have at least one sector, while the mini table may be absent.
        std::vector<quint32> miniFatChain;
        if (!chain(cfbLong(h + 0x30), fat_, sectorCount_, directory_) ||
            !chain(cfbLong(h + 0x3C), fat_, sectorCount_, miniFatChain, true))
            return false;
        QByteArray miniFatBytes;
        // The mini table is read as whole sectors, each four bytes being one next-mini-sector
        // entry.
        if (!gather(miniFatChain, sectorSize_ * static_cast<qint64>(miniFatChain.size()),
                    miniFatBytes))
            return false;
        miniFat_ = words(miniFatBytes);
        QByteArray root;
        // Directory entry 0 must be of type 5; its start and size name the mini stream, which
        // lives in regular sectors.
        if (!entry(0, root) || entryType(root) != 5)
            return fail(QStringLiteral("в составном документе нет корневого каталога"));
        std::vector<quint32> miniChain;
        const qint64 miniSize = entrySize(root);
        if (!chain(entryStart(root), fat_, sectorCount_, miniChain, true) ||
            !gather(miniChain, miniSize, miniStream_))
            return false;
        return true;
    }

    // The stream of the first directory entry with one of the names (letter
    // case ignored); false when none is there.
    bool Stream(const QStringList &names, QByteArray &data) {
        // Each directory entry takes 128 bytes, so a 512-byte sector holds four.
        const qint64 entries = static_cast<qint64>(directory_.size()) * sectorSize_ / 128;
        for (qint64 i = 0; i < entries; ++i) {
            QByteArray e;
            if (!entry(i, e))
                return false;
            if (entryType(e) != 2)
                continue;
            // The word at 0x40 is the name's byte length including a two-byte terminator, capped
            // at the 64-byte name field: "Workbook" stores 18, giving 18 / 2 - 1 = 8 characters.
            const int length = std::min<int>(cfbWord(e.constData() + 0x40), 64) / 2 - 1;
            if (length <= 0)
                continue;
            QString name;
            for (int k = 0; k < length; ++k)
                name += QChar(cfbWord(e.constData() + 2 * k));
            if (!names.contains(name, Qt::CaseInsensitive))
                continue;
            const qint64 size = entrySize(e);
            std::vector<quint32> sectors;
            // Sizes below the cutoff are read in 64-byte units through the mini table, bounded by
            // how many mini sectors the mini stream holds.
            if (size < miniCutoff_) {
                const qint64 miniSectors = miniStream_.size() / 64;
                if (!chain(entryStart(e), miniFat_, miniSectors, sectors))
                    return false;
                return gatherMini(sectors, size, data);
            }
            return chain(entryStart(e), fat_, sectorCount_, sectors) && gather(sectors, size, data);
        }
        // Reached only when no stream entry of the directory matches any of the names.
        return fail(QStringLiteral("в файле нет книги (потока Workbook)"));
    }

private:
    bool fail(const QString &text) {
        error_ = text;
        return false;
    }

    // Trailing bytes short of a full four-byte word are dropped.
    static std::vector<quint32> words(const QByteArray &bytes) {
        std::vector<quint32> out(static_cast<std::size_t>(bytes.size() / 4));
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = cfbLong(bytes.constData() + 4 * i);
        return out;
    }

    // Sector n starts at (n + 1) sector sizes, past the header sector. The result is null when the
    // index is beyond the count or the sector would run past the file, so callers never read out
    // of range.
    const char *sector(quint32 index) const {
        const qint64 at = (static_cast<qint64>(index) + 1) * sectorSize_;
        if (index >= static_cast<quint64>(sectorCount_) || at + sectorSize_ > file_.size())
            return nullptr;
        return file_.constData() + at;
    }

    // The allocation table, from the sectors the header and the chain of
    // further index sectors name.
    bool readFat(const char *h) {
        // The header holds up to 109 table sector numbers at 0x4C. More come from index sectors
        // chained from the one named at 0x44, each giving sectorSize / 4 - 1 numbers (127 for 512
        // bytes), with its last word pointing at the next. The count at 0x2C cannot exceed the
        // sectors in the file, and guard stops a circling index chain after sectorCount_ sectors.
        const quint32 fatSectors = cfbLong(h + 0x2C);
        if (fatSectors > static_cast<quint64>(sectorCount_))
            return fail(QStringLiteral("таблица размещения составного документа больше файла"));
        std::vector<quint32> ids;
        for (int i = 0; i < 109 && ids.size() < fatSectors; ++i)
            ids.push_back(cfbLong(h + 0x4C + 4 * i));
        quint32 next = cfbLong(h + 0x44);
        const qint64 perSector = sectorSize_ / 4 - 1;
        for (qint64 guard = 0; ids.size() < fatSectors; ++guard) {
            const char *s = guard < sectorCount_ ? sector(next) : nullptr;
            if (!s)
                return fail(QStringLiteral("таблица размещения составного документа обрывается"));
            for (qint64 i = 0; i < perSector && ids.size() < fatSectors; ++i)
                ids.push_back(cfbLong(s + 4 * i));
            next = cfbLong(s + 4 * perSector);
        }
        // The table is the listed sectors laid end to end; any number pointing outside the file
        // fails.
        QByteArray bytes;
        for (quint32 id : ids) {
            const char *s = sector(id);
            if (!s)
                return fail(QStringLiteral("таблица размещения составного документа обрывается"));
            bytes.append(s, sectorSize_);
        }
        fat_ = words(bytes);
        return true;
    }

    // The sectors of a chain; a chain that leaves the table or runs in a
    // circle is an error. An empty chain is allowed where noted.
    bool chain(quint32 start, const std::vector<quint32> &table, qint64 limit,
               std::vector<quint32> &out, bool mayBeEmpty = false) {
        // Walks the table from start, each entry giving the next sector. A chain can visit at most
        // min(table size, limit) distinct sectors, so one longer than that has looped: with table
        // {1, 0} and start 0 the walk takes 0 and 1, then stops with an error on the second 0.
        out.clear();
        if (start == kEndOfChain || start == kFreeSector) {
            if (mayBeEmpty)
                return true;
            return fail(QStringLiteral("поток составного документа пуст"));
        }
        for (quint32 s = start; s != kEndOfChain;) {
            if (s >= table.size() || s >= limit ||
                out.size() >= std::min<std::size_t>(table.size(), static_cast<std::size_t>(limit)))
                return fail(QStringLiteral("цепочка секторов составного документа испорчена"));
            out.push_back(s);
            s = table[s];
        }
        return true;
    }

    bool gather(const std::vector<quint32> &sectors, qint64 size, QByteArray &data) {
        // The stated size may not exceed the chain's capacity. 1000 bytes over two 512-byte
        // sectors take 512 then 488, and any sectors past the size are skipped.
        if (size < 0 || size > static_cast<qint64>(sectors.size()) * sectorSize_)
            return fail(QStringLiteral("поток составного документа длиннее своих секторов"));
        data.clear();
        data.reserve(size);
        for (quint32 id : sectors) {
            if (data.size() >= size)
                break;
            const char *s = sector(id);
            if (!s)
                return fail(QStringLiteral("сектор составного документа за концом файла"));
            data.append(s, std::min<qint64>(sectorSize_, size - data.size()));
        }
        return true;
    }

    bool gatherMini(const std::vector<quint32> &sectors, qint64 size, QByteArray &data) {
        if (size < 0 || size > static_cast<qint64>(sectors.size()) * 64)
            return fail(QStringLiteral("поток составного документа длиннее своих секторов"));
        data.clear();
        for (quint32 id : sectors) {
            if (data.size() >= size)
                break;
            // Mini sector n is the 64 bytes at n × 64 inside the gathered mini stream.
            const qint64 at = static_cast<qint64>(id) * 64;
            if (at + 64 > miniStream_.size())
                return fail(QStringLiteral("сектор составного документа за концом файла"));
            data.append(miniStream_.constData() + at, std::min<qint64>(64, size - data.size()));
        }
        return true;
    }

    // An entry index maps to directory sector index / perSector and offset (index % perSector) ×
    // 128: entry 5 with 512-byte sectors is the second sector's second entry.
    bool entry(qint64 index, QByteArray &e) {
        const qint64 perSector = sectorSize_ / 128;
        const qint64 which = index / perSector;
        if (which >= static_cast<qint64>(directory_.size()))
            return fail(QStringLiteral("каталог составного документа обрывается"));
        const char *s = sector(directory_[static_cast<std::size_t>(which)]);
        if (!s)
            return fail(QStringLiteral("каталог составного документа за концом файла"));
        e = QByteArray(s + (index % perSector) * 128, 128);
        return true;
    }
    static int entryType(const QByteArray &e) { return static_cast<quint8>(e[0x42]); }
    static quint32 entryStart(const QByteArray &e) { return cfbLong(e.constData() + 0x74); }
    // Only the low half counts in files of 512-byte sectors.
    qint64 entrySize(const QByteArray &e) const {
        // With 4096-byte sectors the high word at 0x7C is added, allowing sizes above 32 bits.
        const qint64 low = cfbLong(e.constData() + 0x78);
        return sectorSize_ == 512 ? low
                                  : low | static_cast<qint64>(cfbLong(e.constData() + 0x7C)) << 32;
    }

    const QByteArray &file_;
    QString &error_;
    // These defaults hold until Open reads the header.
    qint64 sectorSize_ = 512;
    qint64 sectorCount_ = 0;
    qint64 miniCutoff_ = 4096;
    // The next-sector tables for regular and mini sectors, and the regular sectors of the
    // directory chain in order.
    std::vector<quint32> fat_;
    std::vector<quint32> miniFat_;
    std::vector<quint32> directory_;
    // The root entry's mini stream, which stores every stream under the cutoff.
    QByteArray miniStream_;
};

} // namespace

// Error holds the reason from whichever of Open or Stream failed first.
bool ReadCompoundStream(const QByteArray &file, const QStringList &names, QByteArray &stream,
                        QString &error) {
    CompoundFile compound(file, error);
    return compound.Open() && compound.Stream(names, stream);
}
