// The stream reader every XML reader of the import reads through: an XML
// import file and each part of an .xlsx workbook. A document type
// declaration is refused where it is met, before anything after it is read:
// its entities would be expanded at every reference, and a file of a few
// kilobytes that names one entity of thousands of characters hundreds of
// thousands of times asks for gigabytes of text. Neither an import file nor a
// workbook part needs one.
#pragma once

#include <QBuffer>
#include <QString>
#include <QXmlStreamReader>

class TImportXmlReader : public QXmlStreamReader {
public:
    explicit TImportXmlReader(QIODevice *device) : QXmlStreamReader(device) {}
    // Reads the bytes a block at a time: given them whole, the stream reader
    // would first decode them all, taking twice their size again.
    explicit TImportXmlReader(const QByteArray &data);

    // These stand in for the stream reader's own, which would read past a
    // declaration met inside an element: every token is read through
    // readNext, which takes a declaration for an error (DoctypeRefused).
    TokenType readNext();
    // The text of the current element; at a child element, an error.
    QString readElementText();
    void skipCurrentElement();

    // Whether the read ended at a document type declaration.
    bool DoctypeRefused() const { return doctype_; }

private:
    QBuffer bytes_;
    bool doctype_ = false;
};
