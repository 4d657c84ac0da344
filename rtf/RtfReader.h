// Reading RTF into a QTextDocument for the rich-edit displays: the RTF that the
// formats, the record listing and the server's table outputs produce. What
// those texts use is rendered (groups, paragraphs, line breaks, tabs, bold,
// italic, underline, strike-out, super- and subscript, sizes, the font and
// colour tables, code page 1251 and Unicode characters, alignment, indents,
// tables with merged cells and hyperlink fields). Footnotes follow the text at
// the end of the document, pictures show as a placeholder; every other control
// word and destination (headers, footers, comments) is skipped, so any input
// reads in linear time without a crash.
#pragma once

#include <QString>
#include <QStringView>
#include <QTextFormat>
#include <string_view>

class QTextDocument;

// True when a text is to be shown as RTF: it begins with "{".
bool isRtfText(const QString &text);
bool isRtfText(std::string_view text);

// The link spans of the link displays: a span opens with the character 0x1A
// and closes with 0x1B; the formats write its target as hidden text
// ("{\v " 0x1A target "}" text "{\v " 0x1B "}").
constexpr char16_t kLinkBegin = 0x1A;
constexpr char16_t kLinkEnd = 0x1B;
// The character format property of an opening mark that holds the hidden text
// after it (the link's target).
constexpr int kRtfLinkDataProperty = QTextFormat::UserProperty + 1;

// What a picture of the RTF text shows as.
inline constexpr QStringView kRtfPicturePlaceholder = u"[рисунок]";

struct RtfReadOptions {
    // Keep the marks of link spans as characters and the hidden target after an
    // opening mark on its format; otherwise both go, as all hidden text does.
    bool keepLinkMarks = false;
};

// Replaces the document's content by the RTF text. Characters above 127 in the
// wide text are taken as they are; "\'hh" escapes are code page 1251.
void readRtf(const QString &rtf, QTextDocument *document, const RtfReadOptions &options = {});
// The same for 8-bit RTF whose bytes above 127 are code page 1251.
void readRtfAnsi(std::string_view rtf, QTextDocument *document);
