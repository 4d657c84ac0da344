// The stream reader every XML reader of the import reads through: an XML
// import file and each part of an .xlsx workbook.
//
// A document type declaration is refused before the stream reader sees any
// of it. The stream reader reports a declaration only once it has read its
// whole internal subset, expanding its parameter entities as it goes, inside
// one step: a file of a few kilobytes that names an entity of thousands of
// characters hundreds of thousands of times would ask for gigabytes there.
// So the bytes are screened on their way to the reader, block by block as it
// takes them: the screen follows the markup as the reader will (comments,
// CDATA sections, processing instructions, tags and their quoted values) in
// the document's encoding as the reader determines it (UTF-8, UTF-16 or
// UTF-32, by its byte order mark or its first "<"), and ends the read at any
// markup declaration ("<!" that opens no comment and no CDATA section),
// wherever it stands. A document that declares an encoding in which markup
// could stand in other bytes than the screen reads (UTF-7, EBCDIC, the
// multi-byte Asian ones) is refused too. Neither an import file nor a
// workbook part needs a declaration or such an encoding.
#pragma once

#include <QBuffer>
#include <QString>
#include <QXmlStreamReader>

#include <memory>

class TImportXmlReader : public QXmlStreamReader {
public:
    // pieceLimit, when above 0, is the most bytes the reader may take past
    // the point where it last gave a token: a longer text, name or run of
    // white space ends the read (PieceTooLong) before it fills the memory.
    explicit TImportXmlReader(QIODevice *device, qint64 pieceLimit = 0);
    // Reads the bytes a block at a time: given them whole, the stream reader
    // would first decode them all, taking twice their size again.
    explicit TImportXmlReader(const QByteArray &data, qint64 pieceLimit = 0);
    ~TImportXmlReader();

    // These stand in for the stream reader's own, which would read past a
    // declaration met inside an element: every token is read through
    // readNext, which ends the read at what the screen refuses.
    TokenType readNext();
    // The text of the current element; at a child element, an error. When
    // maxCharacters is not negative, the text stops growing once it is
    // longer: the caller refuses it without the rest being read.
    QString readElementText(qsizetype maxCharacters = -1);
    void skipCurrentElement();

    // Whether the read ended at a document type or another markup
    // declaration, or at an encoding the import does not read; the reason
    // is the error string.
    bool DeclarationRefused() const { return declaration_; }
    // Whether the read ended at a piece longer than the piece limit.
    bool PieceTooLong() const { return pieceTooLong_; }

private:
    class Screen;
    void start(QIODevice &source, qint64 pieceLimit);

    QBuffer bytes_;
    std::unique_ptr<Screen> screen_;
    bool declaration_ = false;
    bool pieceTooLong_ = false;
};
