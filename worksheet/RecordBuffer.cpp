/*
 * Copies a record's fields into a tag-sorted buffer list, labels runs of equal tags, maps those
 * labels back to tags and marked-field keys, and writes buffered fields into an existing or a new
 * record. Each tag is stored as its line's object, so every function here reads tags through
 * Objects.
 */
#include "worksheet/RecordBuffer.h"

#include "common/RecordList.h"

TStringList BufferFieldsOf(const TStringList &record) {
    TStringList fields;
    const int count = GetFieldCount(record);
    for (int n = 1; n <= count; ++n) {
        const int tag = GetFieldTag(record, n);
        int at = fields.Count();
        // Inserting before the first greater tag keeps equal tags in arrival order: tags 300, 200,
        // 300, 100 end as 100, 200, 300, 300.
        for (int i = 0; i < fields.Count(); ++i)
            if (fields.Objects(i) > tag) {
                at = i;
                break;
            }
        fields.InsertObject(at, GetFieldValue(record, n, ""), tag);
    }
    return fields;
}

std::vector<QString> BufferTagLabels(const TStringList &fields) {
    std::vector<QString> labels;
    int run = 0;
    for (int i = 0; i < fields.Count(); ++i) {
        const int tag = fields.Objects(i);
        if (i > 0 && fields.Objects(i - 1) == tag) {
            // When a run reaches its second field, the first label gets "/1" added after the fact:
            // three fields of 200 give "200/1", "200/2", "200/3", while a single 200 stays "200".
            if (run == 1)
                labels.back() += QStringLiteral("/1");
            ++run;
            labels.push_back(QString::number(tag) + QLatin1Char('/') + QString::number(run));
        } else {
            run = 1;
            labels.push_back(QString::number(tag));
        }
    }
    return labels;
}

int BufferLabelTag(const QString &label) {
    return label.section(QLatin1Char('/'), 0, 0).toInt();
}

QString BufferLabelKey(const QString &label) {
    const QString number = label.section(QLatin1Char('/'), 1, 1);
    return label.section(QLatin1Char('/'), 0, 0) + QLatin1Char('_') +
           (number.isEmpty() ? QStringLiteral("1") : number);
}

void InsertFieldsIntoRecord(const TStringList &fields, TStringList &record) {
    for (int i = 0; i < fields.Count(); ++i) {
        const int tag = fields.Objects(i);
        bool present = false;
        // Scans the tag's occurrences until one has the buffered text or none are left.
        for (int k = 1; !present; ++k) {
            const int n = FindFieldOccurrence(record, tag, k);
            if (n < 0)
                break;
            present = GetFieldValue(record, n, "") == fields[i];
        }
        if (!present)
            AddField(record, tag, -1, fields[i]);
    }
}

TStringList RecordOfFields(const TStringList &fields) {
    TStringList record;
    // The record starts from InitNewRecord, and the fields are appended in buffer order.
    InitNewRecord(record);
    for (int i = 0; i < fields.Count(); ++i)
        AddField(record, fields.Objects(i), -1, fields[i]);
    return record;
}
