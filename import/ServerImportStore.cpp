/*
 * Checks an import record by the format-logic check with the store's check format, and writes it
 * to the store's database, giving a refused write as error text.
 */
#include "import/ServerImportStore.h"

#include "common/RecordList.h"
#include "format/FormatLogicCheck.h"
#include "server/Commands.h"

bool TServerImportStore::Check(const TStringList &record, TStringList &remarks) {
    return CheckRecordByFlc(record, checkFormat_, &remarks);
}

int TServerImportStore::Write(TStringList &record, bool actualize, std::string &error) {
    TStringList answer;
    const int result = RequestWriteRecord(database_, false, actualize, record, answer);
    // Only a result of 1 counts as written, the MFN then read from record after the request; a
    // result of 0 or below puts the result code and the answer's first line in error.
    const int mfn = result == 1 ? GetRecordMfn(record) : 0;
    if (mfn <= 0)
        error = "код " + std::to_string(result) + (answer.IsEmpty() ? "" : ", " + answer[0]);
    return mfn;
}
