#include "import/ImportXml.h"

TImportXmlReader::TImportXmlReader(const QByteArray &data) {
    bytes_.setData(data);
    bytes_.open(QIODevice::ReadOnly);
    setDevice(&bytes_);
}

QXmlStreamReader::TokenType TImportXmlReader::readNext() {
    if (QXmlStreamReader::readNext() == DTD) {
        doctype_ = true;
        raiseError(QStringLiteral("объявление типа документа (DOCTYPE) не допускается"));
    }
    return tokenType();
}

QString TImportXmlReader::readElementText() {
    QString text;
    if (!isStartElement())
        return text;
    for (;;) {
        switch (readNext()) {
        case Characters:
        case EntityReference:
            text += this->text();
            break;
        case Comment:
        case ProcessingInstruction:
            break;
        case EndElement:
            return text;
        default:
            if (!hasError())
                raiseError(QStringLiteral("в элементе ожидался текст"));
            return text;
        }
    }
}

void TImportXmlReader::skipCurrentElement() {
    for (int depth = 1; depth > 0 && readNext() != Invalid;) {
        if (isStartElement())
            ++depth;
        else if (isEndElement())
            --depth;
    }
}
