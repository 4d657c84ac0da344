// The record field buffer without its window: the buffered fields as an
// ordered text list (a field's text in UTF-8 per line, its tag the line's
// object) in ascending tag order, equal tags in the order they came.
#pragma once

#include "common/StringList.h"

#include <QString>
#include <vector>

// The record's fields in buffer order.
TStringList BufferFieldsOf(const TStringList &record);
// The first column of each buffered field: the tag, or within a run of equal
// tags the tag, "/" and the field's number in the run.
std::vector<QString> BufferTagLabels(const TStringList &fields);
// The tag part of a label ("200/2" gives 200); 0 when it has none.
int BufferLabelTag(const QString &label);
// The label as a marked-field key: tag "_" number (1 without "/").
QString BufferLabelKey(const QString &label);
// Appends each buffered field to the record unless the record already holds a
// field of that tag with the same text; existing fields are never touched.
void InsertFieldsIntoRecord(const TStringList &fields, TStringList &record);
// A new record made of the buffered fields.
TStringList RecordOfFields(const TStringList &fields);
