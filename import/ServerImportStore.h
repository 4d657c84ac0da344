// The import's records checked by the format-logic check and written with
// command "D" to a database of the server.
#pragma once

#include "import/ImportLoad.h"

class TServerImportStore : public TImportStore {
public:
    TServerImportStore(std::string database, std::string checkFormat)
        : database_(std::move(database)), checkFormat_(std::move(checkFormat)) {}
    bool Check(const TStringList &record, TStringList &remarks) override;
    int Write(TStringList &record, bool actualize, std::string &error) override;

private:
    std::string database_;
    std::string checkFormat_;
};
