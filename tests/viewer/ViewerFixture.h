// The record viewer beside the test server program: logged in, formats run
// through the server, the work folder a temporary folder, the main window's
// settings (the settings table's defaults) with a small portion size so that
// a few records cross portion boundaries, and records written for a test.
#pragma once

#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "server/Commands.h"
#include "tests/viewer/WorkFolderFixture.h"
#include "viewer/RecordViewer.h"

#include <initializer_list>
#include <string>
#include <utility>

class ViewerServerTest : public WorkFolderServerTest {
protected:
    static constexpr int kPortion = 3;

    void SetUp() override {
        WorkFolderServerTest::SetUp();
        if (HasFatalFailure())
            return;
        settings_.SetInt(Key("MaxShowPortion"), kPortion);
        loadSampleMessages();
    }
    void TearDown() override {
        resetMessageTableForTest();
        WorkFolderServerTest::TearDown();
    }

    // A new record of the database with these fields (UTF-8); its MFN.
    int writeRecord(const std::string &database,
                    std::initializer_list<std::pair<int, std::string>> fields,
                    bool deleted = false) {
        TStringList record;
        InitNewRecord(record);
        for (const auto &[tag, text] : fields)
            AddField(record, tag, 0, text);
        if (deleted)
            MarkRecordDeleted(record);
        TStringList answer;
        EXPECT_EQ(RequestWriteRecord(database, false, true, record, answer), 1);
        return StrToIntOrZero(answer[0]);
    }

    // A list of MFNs as the viewer takes it: the count, then the MFNs.
    static TStringList mfnList(std::initializer_list<int> mfns) {
        TStringList list;
        list.Append(std::to_string(mfns.size()));
        for (const int mfn : mfns)
            list.Append(std::to_string(mfn));
        return list;
    }

    // The catalogue's display formats as the main window lists them.
    static TStringList displayFormats() {
        TStringList formats;
        formats.Append(Utf8ToAnsiText("FULLW - Полное описание"));
        formats.Append(Utf8ToAnsiText("RTFW - Описание в RTF"));
        formats.Append(Utf8ToAnsiText("BRIEF - Краткое описание"));
        return formats;
    }

    TViewerInput input(int mode) const {
        TViewerInput in;
        in.ViewMode = mode;
        in.Database = "KVCAT";
        in.DisplayFormats = displayFormats();
        in.Databases.Append("KVCAT");
        in.Databases.Append("VUZ");
        in.Databases.Append("RDR");
        in.Settings = &settings_;
        return in;
    }

    // The sample message file (UTF-8 in the data folder) as the program holds it.
    static void loadSampleMessages() {
        TStringList lines;
        lines.LoadFromFile(KV_SOURCE_DIR "/testserver/data/system/KVORNMSG.TXT");
        for (int i = 0; i < lines.Count(); ++i)
            lines.Put(i, Utf8ToAnsiText(lines[i]));
        MessageTable().SetLines(lines);
    }

    // The settings the main window hands the viewer.
    TWorkstationSettings settings_;
};
