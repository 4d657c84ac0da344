// The workstation settings the start-up reads from the workstation ini (the
// settings the server sends at login): one row per key with its section, kind,
// default and completion rule. The program reads every row once at start-up
// (WorkstationSettings.h); a window that needs a setting reads the value held
// there, never the ini. A new setting is one more row.
#pragma once

#include <string_view>

enum TSettingKind {
    kText,    // the text as written; the default when the key is absent
    kInteger, // decimal (or "$"/"0x" hexadecimal); the default when absent or not a number
    kSwitch,  // read as an integer: 0 off, any other number on
};

// What is done to a value right after it is read.
enum TSettingRule {
    kNone,
    kAppendMnu,             // ".mnu" appended when the value holds no "."
    kAppendMnuWhenSet,      // the same, only for a value that is not empty
    kAppendMnuWhenSetNoMnu, // ".mnu" appended to a value that is set and holds no ".mnu"
    kAppendGblUnlessGbl,    // ".gbl" appended unless the value holds ".gbl" or ".GBL"
    kAppendGbl,             // ".gbl" appended when the value holds no "."
    kAppendWss,             // ".wss" appended when the value holds no "."
    kAppendPft,             // ".pft" appended when the value holds no "."
    kAppendPftWhenSet,      // the same, only for a value that is not empty
    kCutAtDot,              // cut before the first "."
    kCutExtension,          // the first "." and the three characters after it removed
    kUpperCase,             // upper-cased (code page 1251 letters)
    kFirstTen,              // cut to its first 10 characters
    kZeroIs100,             // 0 taken as 100
};

struct TSettingDef {
    std::string_view section;
    std::string_view key;
    TSettingKind kind;
    std::string_view defaultValue; // as the ini would hold it (written here in UTF-8)
    TSettingRule rule;
};

// clang-format off
inline constexpr TSettingDef kWorkstationSettings[] = {
    // [PRIVATE]
    {"PRIVATE", "FIO", kText, "", kNone}, // full name; set to the login name
    {"PRIVATE", "AddDbnListName", kText, "", kNone},
    {"PRIVATE", "ShowNoCurrentSem", kSwitch, "0", kNone}, // show semesters other than the current one
    {"PRIVATE", "DatFinOs", kText, "", kNone}, // last day of the autumn half-year (yyyymmdd)
    {"PRIVATE", "SaveMainPanelWidth", kInteger, "0", kNone}, // saved width of the main panel (0: 690)
    {"PRIVATE", "SaveMainPanelHeight", kInteger, "0", kNone}, // saved height of the main panel (0: 260)
    {"PRIVATE", "SavePanelWidth", kInteger, "0", kNone}, // saved width of the left panel (0: 380)
    {"PRIVATE", "VidInKKO", kText, "1", kNone}, // column switch of the provision calculation ("1" on)
    {"PRIVATE", "FOInKKO", kText, "1", kNone}, // column switch of the provision calculation
    {"PRIVATE", "SemInKKO", kText, "1", kNone}, // column switch of the provision calculation
    {"PRIVATE", "SpecInKKO", kText, "1", kNone}, // column switch of the provision calculation
    {"PRIVATE", "NaprInKKO", kText, "", kNone}, // column switch of the provision calculation
    {"PRIVATE", "FakInKKO", kText, "1", kNone}, // column switch of the provision calculation
    {"PRIVATE", "GrInKKO", kText, "", kNone}, // column switch of the provision calculation; set to "1" when [Main] LinkGroup is on
    {"PRIVATE", "NumbComputers", kInteger, "0", kNone},
    {"PRIVATE", "PrModeCalcKKO", kSwitch, "1", kNone}, // mode of the provision calculation
    {"PRIVATE", "PrAskCalcKKO", kInteger, "0", kNone}, // ask for the calculation parameters
    {"PRIVATE", "SaveFormReportHeight", kInteger, "585", kNone}, // saved height of the report window
    {"PRIVATE", "SavePanelSortWidth", kInteger, "200", kNone}, // saved width of the report window's sort panel
    {"PRIVATE", "DBNLike", kText, "KVCAT", kNone},
    {"PRIVATE", "LinkFull", kSwitch, "0", kNone}, // a number; not 0 switches full links on
    {"PRIVATE", "PrDefAutoin", kSwitch, "0", kNone},
    {"PRIVATE", "AnalogElRes", kText, "1", kNone},
    {"PRIVATE", "LinkCatalogRdr", kSwitch, "1", kNone},
    {"PRIVATE", "NoBriefKontNoRdr", kSwitch, "0", kNone},
    {"PRIVATE", "KkoNOZO", kSwitch, "0", kNone},
    {"PRIVATE", "ShowAnalog", kSwitch, "0", kNone}, // show analogue textbooks
    {"PRIVATE", "ShowElectro", kSwitch, "0", kNone}, // show electronic resources
    {"PRIVATE", "DBN", kText, "", kNone}, // private database
    {"PRIVATE", "RecUpdifBatch", kText, "", kNone}, // "1" or empty: batch actualisation on
    // [MAIN]
    {"MAIN", "Workdir", kText, "c:\\zadozuve\\", kNone}, // work folder for local files, logs and cache files
    {"MAIN", "LogFile", kText, "LogKO", kNone}, // name of the local operation log file in the work folder
    {"MAIN", "SHOWMOVE", kInteger, "1", kNone}, // 1: the right (transfer) pane is shown; other values hide it
    {"MAIN", "Scalable", kSwitch, "1", kNone}, // maximise the main window at start when the screen is wider than the form
    {"MAIN", "WriteLog", kSwitch, "1", kNone}, // write the operation log
    {"MAIN", "MaxBriefForSort", kInteger, "10000", kNone}, // limit of brief lines read for sorting the link brief list
    {"MAIN", "MaxSizeLog", kInteger, "10000", kNone}, // cap of protocol lines kept on screen and size warning of the log
    {"MAIN", "UCTabName", kText, "isisucw", kNone}, // upper-case character table, read as this name followed by ".TAB" from the system folder; becomes the formatter's upper-case table
    {"MAIN", "ACTabName", kText, "isisacw", kNone}, // alphabet character table, read the same way and left in the client file cache for the worksheet library
    {"MAIN", "DeflexInv", kSwitch, "0", kNone},
    {"MAIN", "NameVUZ", kText, "VUZ", kNone}, // name of the university database
    {"MAIN", "NameRdr", kText, "RDR", kNone}, // name of the readers database
    {"MAIN", "PftOpt", kText, "pftw.opt", kNone}, // format-choice file of a database
    {"MAIN", "PftMnu", kText, "PFTw.MNU", kNone}, // format menu of a database
    {"MAIN", "LinkMnu", kText, "Link.MNU", kAppendMnu},
    {"MAIN", "WsOpt", kText, "ws.opt", kNone}, // worksheet-choice file of a database
    {"MAIN", "FmtMnu", kText, "FMTw.MNU", kNone}, // second menu of a database
    {"MAIN", "AutoInFile", kText, "Autoink.gbl", kNone}, // global-correction job run after a record is saved
    {"MAIN", "WSFDT", kText, "DEFAULT", kNone}, // default worksheet name
    {"MAIN", "SetPrivateWSS", kText, "SetPriv", kCutExtension},
    {"MAIN", "SetPrivate", kSwitch, "0", kNone},
    {"MAIN", "SetPrivateKO", kSwitch, "1", kNone}, // off: the personal-settings button and menu item are disabled
    {"MAIN", "MaxCont", kInteger, "5", kNone},
    {"MAIN", "MODEUND", kInteger, "1", kNone}, // 1: search items come from section SearchKO, otherwise from SearchUPL
    {"MAIN", "AdvEntry", kSwitch, "0", kNone},
    {"MAIN", "TagVid", kInteger, "920", kNone}, // tag of the record-type field
    {"MAIN", "SerVid", kText, "", kNone},
    {"MAIN", "GroupCorrMnu", kText, "GroupCorr", kNone},
    {"MAIN", "LinkCorrMnu", kText, "LinkCorr", kNone},
    {"MAIN", "MaxAddFields", kInteger, "10", kNone},
    {"MAIN", "TabMnu", kText, "Tabw.MNU", kNone}, // menu of table outputs (print hand-over)
    {"MAIN", "Paperable", kSwitch, "1", kNone}, // printing allowed (print hand-over)
    {"MAIN", "GlobTotal", kSwitch, "0", kNone},
    {"MAIN", "DictionSence", kInteger, "400", kNone}, // delay of the key search in milliseconds (interval of the key-search timer)
    {"MAIN", "MaxSchPortion", kInteger, "100", kNone}, // portion size of search results
    {"MAIN", "MaxTermPortion", kInteger, "100", kNone}, // portion size of dictionary terms
    {"MAIN", "MaxBriefPortion64", kInteger, "2", kNone},
    {"MAIN", "DictionPortion", kInteger, "3", kNone},
    {"MAIN", "DictionFast", kSwitch, "1", kNone}, // page dictionaries with buttons instead of scroll bars
    {"MAIN", "KKKpriz", kText, "!KKK", kNone}, // prefix of format codes hidden from the format menu
    {"MAIN", "BriefPft", kText, "BRIEF", kNone}, // brief format
    {"MAIN", "BriefPftKO", kText, "BRIEFKONEW", kNone}, // brief format of the provision views
    {"MAIN", "AccessRDR", kSwitch, "1", kNone}, // readers database offered; off also shows the students-entry button
    {"MAIN", "AccessCorr", kSwitch, "1", kNone},
    {"MAIN", "AccessCorrLt", kSwitch, "1", kNone}, // record correction in the left pane
    {"MAIN", "AccessCorrRt", kSwitch, "1", kNone}, // record correction in the right pane
    {"MAIN", "AccessCorrLink", kSwitch, "1", kNone}, // record correction in the link pane
    {"MAIN", "AccessCorrVuz", kSwitch, "1", kNone},
    {"MAIN", "AccessCorrRdr", kSwitch, "1", kNone},
    {"MAIN", "AccessCorrCat", kSwitch, "1", kNone},
    {"MAIN", "AccessGlob", kSwitch, "1", kNone}, // global correction
    {"MAIN", "AccessLink", kSwitch, "1", kNone}, // linking with other records
    {"MAIN", "AccessBatch", kSwitch, "1", kNone}, // batch jobs
    {"MAIN", "AccessMove", kSwitch, "1", kNone}, // transfer of records
    {"MAIN", "AccessDel", kSwitch, "1", kNone},
    {"MAIN", "AccessRdrTotal", kSwitch, "1", kNone},
    {"MAIN", "NaznFond", kText, "naznac.mnu", kAppendMnu},
    {"MAIN", "NaznCatDelim", kText, "NaznCatDelim.mnu", kAppendMnuWhenSet},
    {"MAIN", "GlobMnu", kText, "glob.mnu", kAppendMnu},
    {"MAIN", "GlobMnuKO", kText, "globk.mnu", kAppendMnu},
    {"MAIN", "GlobArhiv", kText, "KO693.gbl", kAppendGblUnlessGbl},
    {"MAIN", "GlobForm693", kText, "Form693", kAppendGblUnlessGbl},
    {"MAIN", "GlobDel", kText, "DelItem.gbl", kAppendGblUnlessGbl},
    {"MAIN", "GlobRep", kText, "RepItem.gbl", kAppendGblUnlessGbl},
    {"MAIN", "GlobRepMark", kText, "RepMark.gbl", kAppendGblUnlessGbl},
    {"MAIN", "GlobRepCont", kText, "RepCont.gbl", kAppendGblUnlessGbl},
    {"MAIN", "GlobRepWP", kText, "ProLongWP.gbl", kAppendGblUnlessGbl},
    {"MAIN", "GlobRepGr", kText, "RepGroup.gbl", kAppendGblUnlessGbl},
    {"MAIN", "PrefRecGlob", kText, "GLOB", kNone},
    {"MAIN", "MaxPortionGlob", kInteger, "10", kNone}, // portion size of global corrections
    {"MAIN", "Forckvornini", kText, "ckvorncK.ini", kNone}, // parameter ini of the cataloguer hand-over
    {"MAIN", "KvornTabIni", kText, "kvornbat.ini", kNone}, // parameter ini of the table/print and global-correction programs
    {"MAIN", "MoveCatFull", kInteger, "1", kNone},
    {"MAIN", "FilialMnu", kText, "", kAppendMnuWhenSetNoMnu},
    {"MAIN", "TabForAnalog", kText, "ForAnalog.wss", kNone},
    {"MAIN", "TaskSetAnalog", kText, "SetAnalog.gbl", kNone},
    {"MAIN", "TaskDelAnalog", kText, "DelAnalog.gbl", kNone},
    {"MAIN", "TaskDelLink", kText, "DelLinkDLS.gbl", kNone},
    {"MAIN", "TaskDel691", kText, "vDel691.gbl", kNone},
    {"MAIN", "ListRdrPft", kText, "BriefKO1", kNone},
    {"MAIN", "ListNumbRdrPft", kText, "68", kNone},
    {"MAIN", "LINKINNEWWINDOW", kSwitch, "1", kNone},
    {"MAIN", "SubFldLinkYes", kSwitch, "1", kNone},
    {"MAIN", "Sch_Stud_RDR", kText, "SCH_STUD_RDR", kNone},
    {"MAIN", "Sch_Stud_VUZ", kText, "SCH_STUD_VUZ", kNone},
    {"MAIN", "DefaultModeSpec", kText, "", kNone},
    {"MAIN", "DefaultModeVO", kText, "", kNone},
    {"MAIN", "ShowModeSpec", kSwitch, "0", kNone},
    {"MAIN", "NameCmpl", kText, "CMPL", kNone}, // name of the complement database
    {"MAIN", "NameCmplIn", kSwitch, "0", kNone}, // complement database offered
    {"MAIN", "NameFOMNU", kText, "fo.mnu", kNone}, // reference list of forms of study (read at start-up from the university database)
    {"MAIN", "NameVOMNU", kText, "vo.mnu", kNone}, // reference list of kinds of study (read at start-up)
    {"MAIN", "NameFOELKKO", kText, "fo_elkko.mnu", kNone}, // forms of study of electronic provision (read at start-up)
    {"MAIN", "NameFAKMNU", kText, "fak.mnu", kNone}, // reference list of faculties
    {"MAIN", "NameKafMnu", kText, "kafch.mnu", kNone}, // reference list of reading departments
    {"MAIN", "NameKafVpMnu", kText, "kafv.mnu", kNone}, // reference list of graduating departments
    {"MAIN", "NameSpecMNU", kText, "Spec.mnu", kNone}, // reference list of specialities
    {"MAIN", "NameNaprMNU", kText, "Napr.mnu", kNone}, // reference list of directions
    {"MAIN", "NameDiscMNU", kText, "Disc.mnu", kNone}, // reference list of disciplines
    {"MAIN", "NameCyclMNU", kText, "Cikld.mnu", kNone}, // reference list of discipline cycles
    {"MAIN", "NameKompMNU", kText, "Komp.mnu", kNone}, // reference list of component levels
    {"MAIN", "NameLinkStart", kText, "", kNone}, // database opened in the link pane at start (prefix of a combo item)
    {"MAIN", "NameDbnStart", kText, "", kNone}, // database opened in the left and right panes at start (default: the university database)
    {"MAIN", "AccessPrint", kSwitch, "1", kNone}, // output forms
    {"MAIN", "AccessLog", kSwitch, "1", kNone}, // protocol view
    {"MAIN", "AccessSet", kSwitch, "1", kNone}, // personal settings
    {"MAIN", "AccessInRdr", kSwitch, "1", kNone}, // entry of numbers of students
    {"MAIN", "AccessUpl", kSwitch, "1", kNone}, // curriculum
    {"MAIN", "AccessAnal", kSwitch, "1", kNone}, // analogue textbooks
    {"MAIN", "AccessElectro", kSwitch, "1", kNone}, // links to electronic resources
    {"MAIN", "AccessSetMnu", kSwitch, "1", kNone}, // reference lists
    {"MAIN", "AccessConv", kSwitch, "1", kNone}, // reformatting
    {"MAIN", "AccessImport", kSwitch, "1", kNone}, // import
    {"MAIN", "WssFor691", kText, "691ko1.wss", kAppendWss},
    {"MAIN", "WssFor693", kText, "Kofor693.wss", kAppendWss},
    {"MAIN", "Wss693", kText, "693Look.wss", kAppendWss},
    {"MAIN", "DbNameForKKO", kText, "", kNone},
    {"MAIN", "show_glob_task", kSwitch, "0", kNone},
    {"MAIN", "DebugSumForm", kSwitch, "0", kNone},
    {"MAIN", "ShoeDebug", kSwitch, "0", kNone},
    {"MAIN", "MaxStudDisplay", kInteger, "100", kNone},
    {"MAIN", "LinkGroup", kSwitch, "0", kNone},
    {"MAIN", "LinkDiscGbl", kSwitch, "0", kNone},
    {"MAIN", "NameLinkDiscSelf", kText, "LinkDiscSelf.gbl", kAppendGbl},
    {"MAIN", "PftForEkzKMI", kText, "KoStatEkzKmi", kNone},
    {"MAIN", "PftForEkzCom", kText, "KoKmiEkz", kNone},
    {"MAIN", "PftStatDisc", kText, "KoStatDisc", kAppendPft},
    {"MAIN", "TotalStudBook", kSwitch, "0", kNone},
    {"MAIN", "WsAddNewCont", kText, "83K.wss", kNone},
    {"MAIN", "PrefAddNewCont", kText, "DISCN=", kUpperCase},
    {"MAIN", "PftAddNewCont", kText, "VUZ84", kNone},
    {"MAIN", "TaskAddNewCont", kText, "vAdd83.gbl", kNone},
    {"MAIN", "TaskMoveKafDisc", kText, "LinkDisc.gbl", kNone},
    {"MAIN", "TaskDelSpec", kText, "DelSpecUPL.gbl", kNone},
    {"MAIN", "TaskDelDisc", kText, "vDEL83.gbl", kAppendPft},
    {"MAIN", "TaskDel83", kText, "DEL83.gbl", kNone},
    {"MAIN", "WsConvertRdr", kText, "ConvertFld", kNone},
    {"MAIN", "WsConvertVuz", kText, "ConvertVuz", kNone},
    {"MAIN", "MaxAnalogMove", kInteger, "100", kNone},
    {"MAIN", "MetaQueryKO", kText, "\"!I=$\"", kNone},
    {"MAIN", "StatusYesKo", kText, "", kUpperCase},
    {"MAIN", "GetKkoBook", kText, "", kNone},
    {"MAIN", "ModeSpecNapr", kInteger, "0", kNone},
    {"MAIN", "PftElectroName", kText, "KoElectro", kAppendPft},
    {"MAIN", "TaskMoveLinkDLS", kText, "MoveLinkDLS.gbl", kNone},
    {"MAIN", "SpecInCylce", kText, "Специальности по циклам", kNone},
    {"MAIN", "SpecInDisc", kText, "Специальности по дисциплинам", kNone},
    {"MAIN", "Spec-Prof", kText, "Специальность/Профиль", kNone},
    {"MAIN", "po-spec-prof", kText, "специальности/профилю", kNone},
    {"MAIN", "po-specs-profs", kText, "специальностям/профилям", kNone},
    {"MAIN", "Vid_Obuch", kText, "Вид обучения", kNone},
    {"MAIN", "MaxTabPortion", kInteger, "1000", kNone}, // portion size of tables
    {"MAIN", "AccessSortOnce", kSwitch, "0", kNone}, // sort the link brief list after each refill
    {"MAIN", "IMPORTMnu", kText, "Importw.MNU", kNone}, // import list
    {"MAIN", "UnicodeInGlobal", kSwitch, "0", kNone},
    {"MAIN", "NameListFldBrief", kText, "", kAppendMnuWhenSet},
    {"MAIN", "DefaultWsImp", kText, "DefaultWs", kNone},
    {"MAIN", "AccessAddDbnList", kSwitch, "0", kNone},
    {"MAIN", "ShowMes", kSwitch, "1", kNone},
    {"MAIN", "ShowMesYes", kSwitch, "1", kNone},
    {"MAIN", "DbnWork", kText, "WORK", kNone},
    {"MAIN", "StartRecordXML", kText, "Record", kNone}, // XML import: element of a record
    {"MAIN", "NameFieldXml", kText, "field", kNone}, // XML import: element of a field
    {"MAIN", "NameSubFieldXml", kText, "subfield", kNone}, // XML import: element of a subfield
    {"MAIN", "NameTagXML", kText, "tag", kNone}, // XML import: attribute of the tag
    {"MAIN", "NameDelimXML", kText, "code", kNone}, // XML import: attribute of the subfield code
    {"MAIN", "ReaderMode", kInteger, "0", kNone}, // above 0: reader mode
    {"MAIN", "OperStatPft", kText, "OperStat", kCutAtDot},
    {"MAIN", "Update694gbl", kText, "", kNone},
    {"MAIN", "AutoClearSpaces", kSwitch, "1", kNone},
    {"MAIN", "RecomendRDR", kText, "!RdrBook", kNone},
    {"MAIN", "PrefVidRec", kText, "V=", kNone},
    {"MAIN", "PrefWPDel", kText, "WP=", kNone},
    {"MAIN", "DelWPAble", kSwitch, "0", kNone},
    {"MAIN", "Pref951I", kText, "TEK=", kNone},
    {"MAIN", "TagFullText", kInteger, "951", kNone},
    {"MAIN", "NameDbnLog", kText, "", kNone}, // log database; empty: the local log file
    {"MAIN", "MailSSL", kInteger, "1", kNone}, // e-mail sending: secure connection
    {"MAIN", "EMAILADRESSPFT", kText, "", kNone}, // format giving a reader's e-mail address
    {"MAIN", "MAILHOST", kText, "", kNone}, // e-mail sending: server
    {"MAIN", "MAILPORT", kText, "", kNone}, // e-mail sending: port
    {"MAIN", "MAILFROM", kText, "", kNone}, // e-mail sending: sender name
    {"MAIN", "MAILFROMADRESS", kText, "", kNone}, // e-mail sending: sender address
    {"MAIN", "MAILUSER", kText, "", kNone}, // e-mail sending: account
    {"MAIN", "MAILPASSWORD", kText, "", kNone}, // e-mail sending: password of the account
    {"MAIN", "EmailAble", kSwitch, "0", kNone}, // e-mail sending allowed
    {"MAIN", "TabForDelCat", kText, "!Del691", kNone},
    {"MAIN", "TaskForDelCat", kText, "VDEL691", kNone},
    {"MAIN", "DiscForRDR", kText, "RdrDisc", kNone},
    {"MAIN", "ACCESSLEVEL", kInteger, "0", kNone},
    {"MAIN", "TaskAdd691", kText, "vAdd691.gbl", kAppendPft},
    {"MAIN", "DBNNAMECAT", kText, "dbnam2.mnu", kNone}, // database list file, in the folder of the database list
    {"MAIN", "BlockSocket", kSwitch, "0", kNone}, // blocking sockets
    // [ENTRY]
    {"ENTRY", "RecUpdif", kSwitch, "1", kNone}, // actualise records when they are written
    {"ENTRY", "DbnFLC", kText, "DBNFLCK", kFirstTen},
    {"ENTRY", "TAGNUMB", kInteger, "936", kNone},
    {"ENTRY", "TAGEKZ", kInteger, "910", kNone},
    {"ENTRY", "TAGTP", kInteger, "937", kNone},
    {"ENTRY", "TAGPRIM", kInteger, "320", kNone},
    {"ENTRY", "TabNumbTag", kText, "68", kNone}, // students entry: tag of the contingent field
    {"ENTRY", "TabNumbDelim", kText, "Z", kNone}, // students entry: subfield of the number of students
    {"ENTRY", "TabForNumb", kText, "!VUZNUMB", kNone}, // students entry: table
    {"ENTRY", "TabForNumbCap", kText, "Ввод данных о количестве студентов", kNone}, // caption of the students entry
    {"ENTRY", "FirstFOinTree", kText, "Д/О", kNone},
    {"ENTRY", "PrefVid", kText, "V=", kNone},
    {"ENTRY", "ValElectro", kText, "ZL", kNone},
    {"ENTRY", "ValElectroManual", kText, "ZU", kNone},
    {"ENTRY", "PrefShifr", kText, "I=", kNone},
    {"ENTRY", "DAT693Wss", kText, "692g.wss", kAppendWss},
    {"ENTRY", "SepCSV", kText, ";", kNone}, // separator of CSV imports
    {"ENTRY", "MergeDBVuzgbl", kText, "MergeDBVuz.gbl", kNone}, // merging of university records: job
    {"ENTRY", "MergeDBVuzWss", kText, "MergeDBVuz.wss", kNone}, // merging of university records: worksheet
    {"ENTRY", "MergeDBRdrgbl", kText, "MergeDBRdr.gbl", kNone}, // merging of reader records: job
    {"ENTRY", "MergeDBRdrWss", kText, "MergeDBRdr.wss", kNone}, // merging of reader records: worksheet
    {"ENTRY", "MergeDbVuzSch", kText, "MergeDBVuzSch.mnu", kAppendMnu},
    {"ENTRY", "MergeDbRdrSch", kText, "MergeDBRdrSch.mnu", kAppendMnu},
    {"ENTRY", "LogWsName", kText, "Log", kNone},
    {"ENTRY", "LogWssShow", kText, "LogShowk", kNone}, // worksheet of the log viewer
    {"ENTRY", "TagLogNmsg", kInteger, "60", kNone}, // log record: tag of the message number
    {"ENTRY", "TagLogDate", kInteger, "907", kNone}, // log record: tag of the date
    {"ENTRY", "TagLogText", kInteger, "300", kNone}, // log record: tag of the protocol lines
    {"ENTRY", "TagLogOper", kInteger, "200", kNone}, // log record: tag of the operation
    {"ENTRY", "TagLogApplIdent", kInteger, "102", kNone}, // log record: tag of the workstation
    {"ENTRY", "PrefTit", kText, "T=", kNone},
    // [SEARCH]
    {"SEARCH", "MORPHOLOGY", kSwitch, "1", kNone},
    // [DISPLAY]
    {"DISPLAY", "ListOpen", kSwitch, "1", kNone}, // refill the link pane after a selection in the left pane
    {"DISPLAY", "PrefItemSpec", kText, "SPEC=", kNone},
    {"DISPLAY", "PrefItemNapr", kText, "NAPR=", kNone},
    {"DISPLAY", "MnuItemSpec", kText, "spec.mnu", kNone},
    {"DISPLAY", "MnuItemFak", kText, "fak.mnu", kNone},
    {"DISPLAY", "PrefItemSpecVuz", kText, "VSPEC=", kNone},
    {"DISPLAY", "PrefItemNaprVuz", kText, "VNAPR=", kNone},
    {"DISPLAY", "KO_CAT_FILTR", kText, "KO_CAT_FILTR.pft", kAppendPft},
    {"DISPLAY", "PrefItemCycl", kText, "CIKLD=", kNone},
    {"DISPLAY", "PrefItemDisc", kText, "DISC=", kNone},
    {"DISPLAY", "PrefDiscVuz", kText, "DISCN=", kNone},
    {"DISPLAY", "DecodeSpec", kSwitch, "1", kNone},
    {"DISPLAY", "DecodeFak", kSwitch, "1", kNone},
    {"DISPLAY", "KOPart2Pft", kText, "KoPart2", kCutAtDot},
    {"DISPLAY", "KOPart4Pft", kText, "KoPart4", kCutAtDot},
    {"DISPLAY", "FiltrRdrInKO", kSwitch, "0", kNone},
    {"DISPLAY", "KKOElecRes1", kSwitch, "0", kNone},
    {"DISPLAY", "TextElecRes", kText, " (ЭУ)", kNone},
    {"DISPLAY", "TextElecResAnalog", kText, " (аналог ЭУ)", kNone},
    {"DISPLAY", "TextElecResFmt", kText, "", kNone},
    {"DISPLAY", "MaxShowPortion", kInteger, "10", kNone},
    {"DISPLAY", "GRTabList1", kText, "KOLISTBOOK", kNone},
    {"DISPLAY", "GRTabList2", kText, "KOLISTBOOKCUR", kNone},
    {"DISPLAY", "GRTabList3", kText, "KOLISTEKZ", kNone},
    {"DISPLAY", "GRTabList4", kText, "KOPLAN", kNone},
    {"DISPLAY", "GRTabStatSpec", kText, "KOStatSpec", kNone},
    {"DISPLAY", "GRTabStatDisc", kText, "KOStatDisc", kNone},
    {"DISPLAY", "GRTabStatFak", kText, "KOStatFak", kNone},
    {"DISPLAY", "GRTabStatCyclFo", kText, "KoStatCycle", kNone},
    {"DISPLAY", "GRTabPart1", kText, "KoPart1", kNone},
    {"DISPLAY", "GRTabPart11", kText, "KoPart11", kNone},
    {"DISPLAY", "GRTabPart2", kText, "KoPart2", kNone},
    {"DISPLAY", "GRTabPart3", kText, "KoPart3", kNone},
    {"DISPLAY", "GRTabPart4", kText, "KoPart4", kNone},
    {"DISPLAY", "GRTabItogCycl", kText, "KoItogCycle", kNone},
    {"DISPLAY", "GRWssItogCycl", kText, "", kNone},
    {"DISPLAY", "GRTabItogDisc", kText, "LicenDisc", kNone},
    {"DISPLAY", "GRTabElectro", kText, "KoListElectro", kNone},
    {"DISPLAY", "GRTabVuz", kText, "KoDiscD", kNone},
    {"DISPLAY", "GRTabVuzFull", kText, "KoDiscFull", kNone},
    {"DISPLAY", "GRTabRdr", kText, "KoSPIS", kNone},
    {"DISPLAY", "GRTabRdrDolg1", kText, "KoRdDolg", kNone},
    {"DISPLAY", "GRTabRdrDolg2", kText, "KoRdDolgBk", kNone},
    {"DISPLAY", "GRTabRdrDolg3", kText, "KoRdDolgBkCena", kNone},
    {"DISPLAY", "GRTabRdrDolg4", kText, "KoBookDolg", kNone},
    {"DISPLAY", "GRTabVuzPolyDb", kText, "KoDiscPoly", kNone},
    {"DISPLAY", "AfterPoint", kInteger, "2", kNone}, // decimals of provision values
    {"DISPLAY", "GRTabRdrStat", kText, "StatPeriod", kNone},
    {"DISPLAY", "GRWssList1", kText, "KG_CAT", kNone},
    {"DISPLAY", "GRWssList2", kText, "KG_CAT1", kNone},
    {"DISPLAY", "GRWssList3", kText, "KG_CAT", kNone},
    {"DISPLAY", "GRWssList4", kText, "KG_CAT3", kNone},
    {"DISPLAY", "GRWssStat", kText, "KG_CAT2", kNone},
    {"DISPLAY", "GRWssStatSN", kText, "KG_CAT2N", kNone},
    {"DISPLAY", "GRWssStatFak", kText, "KG_CAT2F", kNone},
    {"DISPLAY", "GRWssPart1", kText, "KG_SPR", kNone},
    {"DISPLAY", "GRWssPart24", kText, "KG_SPR2", kNone},
    {"DISPLAY", "GRWssPart3", kText, "KG_SPR1", kNone},
    {"DISPLAY", "GRWssVuz", kText, "KG_VUZ", kNone},
    {"DISPLAY", "GRWssRdr", kText, "KG_RDR", kNone},
    {"DISPLAY", "DiscInTreePft", kText, "", kAppendPftWhenSet},
    {"DISPLAY", "MoveFiltr", kText, "MoveFiltr", kNone},
    {"DISPLAY", "GRUserTab", kText, "", kNone}, // user report of the report tree: table
    {"DISPLAY", "GRUserTabText", kText, "", kNone}, // user report: caption
    {"DISPLAY", "GRUserDbn", kText, "", kNone}, // user report: database
    {"DISPLAY", "GRUserWss", kText, "", kNone}, // user report: selection worksheet
    {"DISPLAY", "ColorNoSem", kInteger, "0", kNone},
    {"DISPLAY", "ColorAnalog", kInteger, "0x00800000", kNone},
    {"DISPLAY", "ColorActiv", kInteger, "0xFF000018", kNone}, // colour of the active pane's grids; default the system colour of hint backgrounds (clInfoBk)
    {"DISPLAY", "SpravName1", kText, "Формы обучения", kNone}, // caption of reference list 1
    {"DISPLAY", "SpravName2", kText, "Виды обучения", kNone}, // caption of reference list 2
    {"DISPLAY", "SpravName3", kText, "Факультеты", kNone}, // caption of reference list 3
    {"DISPLAY", "SpravName4", kText, "Специальности / Профили", kNone}, // caption of reference list 4
    {"DISPLAY", "SpravName5", kText, "Направление", kNone}, // caption of reference list 5
    {"DISPLAY", "SpravName6", kText, "Кафедры (чит.)", kNone}, // caption of reference list 6
    {"DISPLAY", "SpravName7", kText, "Кафедры (вып.)", kNone}, // caption of reference list 7
    {"DISPLAY", "SpravName8", kText, "Дисциплины", kNone}, // caption of reference list 8
    {"DISPLAY", "SpravName9", kText, "Цикл дисциплин", kNone}, // caption of reference list 9
    {"DISPLAY", "SpravName10", kText, "Уровень комплнента", kNone}, // caption of reference list 10
    {"DISPLAY", "SpravName11", kText, "Выделенные категории (ВК)", kNone}, // caption of reference list 11
    {"DISPLAY", "SpravName12", kText, "Идентификаторы для ВК", kNone}, // caption of reference list 12
    {"DISPLAY", "SpravName13", kText, "Другие базы данных каталога", kNone}, // caption of reference list 13
    {"DISPLAY", "GRTabListName1", kText, "ККО по полугодиям, студенты, экземпляры", kNone}, // caption of report 1 of the report tree
    {"DISPLAY", "GRTabListName2", kText, "ККО для текущего семестра, кол-во для докомплектования", kNone}, // caption of report 2
    {"DISPLAY", "GRTabListName3", kText, "Список учебников, степень новизны", kNone}, // caption of report 3
    {"DISPLAY", "GRTabListName5", kText, "Дисциплины, имеющие электронные ресурсы", kNone}, // caption of report 5
    {"DISPLAY", "GRTabListName4", kText, "План закупки учебной литературы", kNone}, // caption of report 4
    {"DISPLAY", "GRTabListHead4", kSwitch, "0", kNone},
    {"DISPLAY", "GRTabKafDisc", kText, "KoKafDisc", kNone},
    {"DISPLAY", "KMIinPart2", kText, "", kNone},
    {"DISPLAY", "FmtSortPart2", kText, "FmtSortPart2.mnu", kAppendMnu},
    {"DISPLAY", "DiscDelWss", kText, "!DEL", kNone},
    {"DISPLAY", "StrgColor1", kInteger, "0x02F1F1F1", kNone}, // row colour of status "0" in brief lists
    {"DISPLAY", "StrgColor2", kInteger, "0x02E0E0E0", kNone}, // row colour of status "1"
    {"DISPLAY", "StrgColor3", kInteger, "0x02FFFFFC", kNone}, // row colour of status "2"
    {"DISPLAY", "StrgColor4", kInteger, "0x02EAE0DA", kNone}, // row colour of status "3"
    {"DISPLAY", "ColorMoveEL", kInteger, "0x02F1F1F1", kNone},
    {"DISPLAY", "CheckAnalog", kText, "Analog", kNone},
    {"DISPLAY", "VuzSchStudPft", kText, "VuzSchStud", kNone},
    {"DISPLAY", "MaxBriefSize", kInteger, "0", kZeroIs100},
    {"DISPLAY", "PftLikeThis", kText, "LikeThisKO", kNone},
    {"DISPLAY", "WssLike", kText, "!BOFullLink", kNone},
    {"DISPLAY", "WssDisplayPFT", kText, "!RDRBOOK  !ContDisc", kNone},
    {"DISPLAY", "MaxShowAnalog", kInteger, "100", kNone},
    // [WS]
    {"WS", "Saveable", kSwitch, "1", kNone}, // save button of the record editor shown
    {"WS", "SaveHint", kText, "Сохранить", kNone}, // its hint
    {"WS", "SaveImage", kInteger, "1", kNone}, // its image index
    {"WS", "Deleteable", kSwitch, "1", kNone}, // delete button shown (university database)
    {"WS", "DeleteHint", kText, "Удалить запись", kNone}, // its hint
    {"WS", "DeleteImage", kInteger, "4", kNone}, // its image index
    {"WS", "DeleteableCat", kSwitch, "0", kNone}, // delete button for catalogue databases
    {"WS", "DeleteableRdr", kSwitch, "0", kNone}, // delete button for the readers database
    {"WS", "Clearable", kSwitch, "1", kNone}, // clear button shown (university database)
    {"WS", "ClearHint", kText, "Очистить запись", kNone}, // its hint
    {"WS", "ClearImage", kInteger, "3", kNone}, // its image index
    {"WS", "ClearableCat", kSwitch, "0", kNone}, // clear button for catalogue databases
    {"WS", "ClearableRdr", kSwitch, "0", kNone}, // clear button for the readers database
    {"WS", "DISPLAYABLE", kSwitch, "1", kNone}, // formatted display of the record editor shown
    {"WS", "KBVirtual1", kSwitch, "1", kNone}, // code keyboard of the editor
    {"WS", "KBVirtual2", kSwitch, "1", kNone}, // language keyboard of the editor
    {"WS", "WSMNUABLE", kSwitch, "1", kNone}, // worksheet menu of the editor
    {"WS", "Exitable", kSwitch, "1", kNone}, // exit button shown
    {"WS", "ExitHint", kText, "Выход", kNone}, // its hint
    {"WS", "ExitImage", kInteger, "5", kNone}, // its image index
    {"WS", "NewableVuz", kSwitch, "1", kNone}, // exit-to-new-record button for the university database
    {"WS", "ExitNewHint", kText, "Новая", kNone}, // its hint
    {"WS", "ExitNewImage", kInteger, "13", kNone}, // its image index
    {"WS", "ExitNextable", kSwitch, "0", kNone}, // exit-to-next-record button shown
    {"WS", "ExitNextHint", kText, "К следующей записи", kNone}, // its hint
    {"WS", "ExitNextImage", kInteger, "14", kNone}, // its image index
    {"WS", "ExitPrevable", kSwitch, "0", kNone}, // exit-to-previous-record button shown
    {"WS", "ExitPrevHint", kText, "К предыдущей записи", kNone}, // its hint
    {"WS", "ExitPrevImage", kInteger, "15", kNone}, // its image index
    {"WS", "DISPLAYPanelHeight", kInteger, "80", kNone}, // height of the editor's display panel
    {"WS", "Userable", kSwitch, "1", kNone}, // user button of the editor, which makes a new record from the current one
    {"WS", "UserHint", kText, "Новая запись из текущей", kNone}, // hint of the user button of the editor
    {"WS", "UserImage", kInteger, "17", kNone}, // its image index
    {"WS", "NewableRdr", kSwitch, "1", kNone}, // exit-to-new and user buttons for the readers database
    {"WS", "NewableCat", kSwitch, "1", kNone}, // exit-to-new and user buttons for catalogue databases
    {"WS", "WSFormHeight", kInteger, "500", kNone}, // height of the record editor
    {"WS", "WSFormWidth", kInteger, "700", kNone}, // width of the record editor
    // [NAVIGATOR]
    {"NAVIGATOR", "INITURL", kText, "", kNone}, // start page of the navigator
};
// clang-format on

// A group of numbered items: a count key gives the number n of items, then every
// key of the group followed by 0 .. n-1 holds one item's value. The groups are
// read from section SearchKO when [MAIN] MODEUND is 1, else from SearchUPL.
struct TItemGroupDef {
    std::string_view countKey;
    std::string_view keys; // the keys of one item, blank-separated, in reading order
};

// clang-format off
inline constexpr TItemGroupDef kItemGroups[] = {
    // search items of the university database
    {"ItemNumb", "ItemName ItemPref ItemMenu ItemDelim ItemDelimVal ItemTab ItemTabNumb ItemTabNumbCap "
                 "ItemFstVuz ItemFstRdr ItemFstCat ItemGlobVuz ItemGlobRdr ItemGlobCat ItemSecSch "
                 "ItemSecSchVuz ItemSec991 ItemSecName ItemSecShow ItemSecTab ItemSec991Cat ItemSecSchCat "
                 "ItemSecNameCat ItemSecShowCat ItemSecTabCat ItemSecTabCatSum ItemSecTabSemPft "
                 "ItemSecTabSemVal ItemSec991Rdr ItemSecSchRdr ItemSecNameRdr ItemSecShowRdr ItemSecTabRdr "
                 "ItemSecFstVuz ItemSecFstRdr ItemSecFstCat ItemSecGlobVuz ItemSecGlobRdr ItemSecGlobCat "
                 "ItemIdentVuz ItemIdentRdr ItemIdentCat ItemIdentUpVuz ItemIdentUpRdr ItemIdentUpCat"},
    // transfer items of the university database
    {"ItemNumbMv", "ItemPrefMv ItemMenuMv ItemNameMv ItemTabMv ItemTabDelMv ItemCapDelMv ItemGlobDelMv"},
    // transfer items of catalogue databases
    {"ItemNumbMvCat", "ItemPrefMvCat ItemMenuMvCat ItemNameMvCat ItemTabMvCat ItemTabDelMvCat "
                      "ItemCapDelMvCat ItemGlobDelMvCat"},
    // transfer items of the readers database
    {"ItemNumbMvRdr", "ItemPrefMvRdr ItemMenuMvRdr ItemNameMvRdr ItemTabMvRdr ItemTabDelMvRdr "
                      "ItemCapDelMvRdr ItemGlobDelMvRdr"},
    // search items of catalogue databases
    {"ItemNumbCat", "ItemNameBCat ItemPrefBCat ItemMenuBCat ItemTabBCat ItemSecSchBCat Item991BCat "
                    "ItemSecNameBCat ItemSecShowBCat ItemSecTabBCat ItemSecTabBCatSum ItemSecTabBSemPft "
                    "ItemSecTabBSemVal"},
    // search items of the readers database
    {"ItemNumbRDR", "ItemNameBRDR ItemPrefBRDR ItemMenuBRDR ItemTabBRDR ItemSecSchBRDR Item991BRDR "
                    "ItemSecNameBRDR ItemSecShowBRDR ItemSecTabBRDR ItemGlobBRdrVuz ItemFstBRDRVuz"},
};
// clang-format on
