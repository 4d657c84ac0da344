/*
 * Builds the log window: a read-only memo without line wrapping sits above a panel with the save
 * button on the left and the close button on the right. The save button asks for a file name,
 * passes each memo line through WideToAnsi into a string list and writes that list. A failed write
 * is reported in a message box. The buttons are placed by hand on every resize of the panel. The
 * global FormLog starts null.
 */
#include "FormLog.h"

#include "common/Codecs.h"
#include "common/LocalPaths.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/StringList.h"
#include "controls/FileDialog.h"
#include "controls/Localize.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

TFormLog *FormLog = nullptr;

TFormLog::TFormLog(QWidget *parent) : QDialog(parent) {
    setObjectName("FormLog");
    resize(640, 460);

    LogMemo = new QPlainTextEdit(this);
    LogMemo->setObjectName("LogMemo");
    LogMemo->setReadOnly(true);
    LogMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    LogMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    LogMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    Panel1->setFixedHeight(41);
    BitBtnLog = new QPushButton("@256", Panel1);
    BitBtnLog->setObjectName("BitBtnLog");
    CancelBitBtn = new QPushButton("@510", Panel1);
    CancelBitBtn->setObjectName("CancelBitBtn");
    // Neither button is auto-default, so Enter does not press them.
    for (QPushButton *b : {BitBtnLog, CancelBitBtn}) {
        b->setAutoDefault(false);
        b->resize(120, 25);
    }
    Panel1->installEventFilter(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(LogMemo);
    layout->addWidget(Panel1);

    connect(BitBtnLog, &QPushButton::clicked, this, &TFormLog::BitBtnLogClick);
    connect(CancelBitBtn, &QPushButton::clicked, this, &TFormLog::CancelBitBtnClick);

    // The memo shows the interface face in bold.
    const int pointSize = localizeForm(this);
    QFont memoFont = LogMemo->font();
    memoFont.setBold(true);
    if (pointSize != 8)
        memoFont.setPointSize(pointSize);
    LogMemo->setFont(memoFont);
    QPalette pal = LogMemo->palette();
    pal.setColor(QPalette::Base, QColor(241, 255, 255));
    LogMemo->setPalette(pal);
    // Placed here once. The panel's resize filter moves it to the right edge once the layout gives
    // the panel its width.
    CancelBitBtn->move((Panel1->width() - CancelBitBtn->width()) / 2 - 5, 8);
}

bool TFormLog::eventFilter(QObject *watched, QEvent *event) {
    if (watched == Panel1 && event->type() == QEvent::Resize)
        Panel1Resize();
    return QDialog::eventFilter(watched, event);
}

void TFormLog::Panel1Resize() {
    BitBtnLog->move(10, 8);
    CancelBitBtn->move(Panel1->width() - CancelBitBtn->width() - 10, 8);
}

QStringList TFormLog::Lines() const {
    QStringList lines;
    const QTextDocument *doc = LogMemo->document();
    // An empty memo gives no lines rather than one empty line, since an empty document still holds
    // one block.
    if (doc->isEmpty())
        return lines;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        lines << b.text();
    return lines;
}

bool TFormLog::SaveLinesToFile(const QString &fileName) const {
    TStringList lines;
    for (const QString &line : Lines())
        lines.Append(WideToAnsi(line));
    // The name is converted with the local file-name encoding before it becomes a std::string.
    return lines.SaveToFile(QFile::encodeName(fileName).toStdString());
}

void TFormLog::BitBtnLogClick() {
    // Every file, as "*.*" means on Windows: Qt's "*.*" wants a dot in the
    // name and would hide files without an extension, such as the log "LogKO".
    const QString fileName =
        FileDialog::getSaveFileName(this, QStringLiteral("Сохранить в файл"), WorkFolder(), "*");
    // An empty name means the dialog was cancelled, and nothing is written.
    if (fileName.isEmpty())
        return;
    if (!SaveLinesToFile(fileName))
        msgbox::error(MessageCaption(140), QStringLiteral("Не удалось записать файл ") +
                                               QDir::toNativeSeparators(fileName));
}
