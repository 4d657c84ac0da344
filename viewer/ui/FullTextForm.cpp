/*
 * Shows caller-supplied lines in a plain-text edit and searches them forward, case-sensitively,
 * through a small find dialog. The Find button takes a plain-text copy of the edit once and shows
 * the find dialog. Each search in that dialog works on the copy, starting from the edit's current
 * selection, and selects the match in the edit. Closing the window drops the copy, so the next
 * showing searches the text it was given then.
 */
#include "viewer/ui/FullTextForm.h"

#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "controls/Localize.h"
#include "controls/ProgramShow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

// Created by ShowFullText on first use and then kept and reused for every later showing.
TFullTextForm *FullTextForm = nullptr;

TFullTextForm::TFullTextForm(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FullTextForm"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    resize(700, 500);
    RichEdit1 = new QTextEdit(this);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    // Pasted or dropped text goes in as plain text. Together with no wrapping, each given line
    // stays one visible line, with both scroll bars always shown.
    RichEdit1->setAcceptRichText(false);
    RichEdit1->setLineWrapMode(QTextEdit::NoWrap);
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FindButton = new QPushButton(QStringLiteral("@134"), this);
    FindButton->setObjectName(QStringLiteral("FindButton"));
    ExitButton = new QPushButton(QStringLiteral("@90"), this);
    ExitButton->setObjectName(QStringLiteral("ExitButton"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(FindButton);
    buttons->addWidget(ExitButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(RichEdit1, 1);
    layout->addLayout(buttons);

    // A find dialog that searches downwards only: no case, word or direction choices.
    FindDialog1 = new QDialog(this);
    FindDialog1->setObjectName(QStringLiteral("FindDialog1"));
    FindEdit = new QLineEdit(FindDialog1);
    FindEdit->setObjectName(QStringLiteral("FindEdit"));
    FindNextButton = new QPushButton(QStringLiteral("@134"), FindDialog1);
    FindNextButton->setObjectName(QStringLiteral("FindNextButton"));
    FindNextButton->setDefault(true);
    auto *findLayout = new QHBoxLayout(FindDialog1);
    findLayout->addWidget(FindEdit, 1);
    findLayout->addWidget(FindNextButton);

    connect(FindButton, &QPushButton::clicked, this, &TFullTextForm::FindButtonClick);
    connect(ExitButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(FindNextButton, &QPushButton::clicked, this, &TFullTextForm::FindDialog1Find);
    // Only a size other than 8 changes the edit's font. The find dialog is localized too, but its
    // returned size is not used.
    const int size = localizeForm(this);
    localizeForm(FindDialog1);
    if (size != 8)
        SetControlFontSize(RichEdit1, size);
}

void TFullTextForm::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // The caption is set from message 71 only for a show that ShownByProgram accepts.
    if (ShownByProgram(event))
        setWindowTitle(MessageTable().Message(71));
}

void TFullTextForm::FindButtonClick() {
    // The copy is taken on the first Find click of a showing and reused after that, until done
    // clears it.
    if (!haveCopy_) {
        searchCopy_ = RichEdit1->toPlainText();
        // The copy ends where the text has a zero character.
        const qsizetype zero = searchCopy_.indexOf(QChar(0));
        if (zero >= 0)
            searchCopy_.truncate(zero);
        haveCopy_ = true;
    }
    FindDialog1->show();
}

void TFullTextForm::FindDialog1Find() {
    const QString text = FindEdit->text();
    QTextCursor cursor = RichEdit1->textCursor();
    qsizetype start = cursor.selectionStart();
    // When the selection is exactly the searched text (the previous match), the search starts one
    // character later. For example, in "abcabc" a first search for "abc" selects 0..3, and the
    // next one starts at 1 and finds 3.
    if (!text.isEmpty() && cursor.selectedText() == text)
        ++start;
    // Offsets of the plain text and of the cursor agree: each line break is one character.
    const qsizetype found =
        text.isEmpty() ? -1 : searchCopy_.indexOf(text, start, Qt::CaseSensitive);
    if (found < 0) {
        msgbox::warning(MessageTable().Message(138), MessageTable().Message(160));
        return;
    }
    cursor.setPosition(static_cast<int>(found));
    cursor.setPosition(static_cast<int>(found + text.size()), QTextCursor::KeepAnchor);
    RichEdit1->setTextCursor(cursor);
    RichEdit1->setFocus();
}

// Every way of closing (the Exit button's reject or closing the window) goes through done. The
// copy is dropped and the find dialog hidden before the dialog's own done runs.
void TFullTextForm::done(int result) {
    searchCopy_.clear();
    haveCopy_ = false;
    FindDialog1->hide();
    QDialog::done(result);
}
