/*
 * Builds the splash window, which doubles as the About box, and reads the client configuration and
 * checks the message file while it is being built. ShowNormalInFront installs an application-wide
 * event filter, so the form hides whenever a dialog or modal window shows and comes back when the
 * last one is gone. CloseAfterStartup removes the filter and hides the form. A left click on the
 * picture closes the form only in About mode.
 */
#include "LabelForm.h"

#include "common/ClientConfig.h"
#include "common/Codecs.h"
#include "common/InterfaceFont.h"
#include "controls/EscapeClosesNothing.h"
#include "controls/Localize.h"
#include "controls/ProgramShow.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

constexpr int kWidth = 510;
constexpr int kHeight = 320;

// The splash picture: drawn here, a quiet gradient with the product's name.
QPixmap splashPicture() {
    QPixmap picture(kWidth, kHeight);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, 0, kHeight);
    gradient.setColorAt(0, QColor(0xF4, 0xEE, 0xE0));
    gradient.setColorAt(1, QColor(0xC9, 0xB8, 0x94));
    painter.fillRect(picture.rect(), gradient);
    painter.setPen(QColor(0x6B, 0x4F, 0x2A));
    // Draws six outlined bars, each 22 px further right, 4 px higher and 8 px taller than the one
    // before: the first at x 40, y 70, 120 high, the last at x 150, y 50, 160 high.
    for (int i = 0; i < 6; ++i)
        painter.drawRect(40 + i * 22, 70 - i * 4, 18, 120 + i * 8);
    const QString name = QStringLiteral("Книгообеспеченность");
    // The name's place is 304 px wide, running from x 190 to 16 px short of the right edge.
    const QRect room(190, 70, kWidth - 190 - 16, 80);
    QFont title(QStringLiteral("Arial"));
    title.setBold(true);
    // The largest size at which the name fits its place.
    for (int size = 30; size > 8; --size) {
        // Sizes step down from 30 px. If even 9 px is too wide, the loop ends with 9 px set,
        // because 8 is never tried.
        title.setPixelSize(size);
        if (QFontMetrics(title).horizontalAdvance(name) <= room.width())
            break;
    }
    painter.setFont(title);
    painter.drawText(room, Qt::AlignLeft | Qt::AlignVCenter, name);
    return picture;
}

} // namespace

QString ProductVersionText() {
    return QStringLiteral("АРМ «Книгообеспеченность», 2024");
}

TLabelForm::TLabelForm(const QStringList &arguments, QWidget *parent) : QDialog(parent) {
    setObjectName("LabelForm");
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    FormCreate(arguments);

    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    LabelImage = new QLabel(Panel1);
    LabelImage->setObjectName("LabelImage");
    LabelImage->setPixmap(splashPicture());
    // The form filters the picture's events itself to catch the left-button release that
    // LabelImageClick handles.
    LabelImage->installEventFilter(this);
    // Neither the splash form nor the About box has a Cancel button: Esc
    // closes nothing. The About box closes on a click on its picture.
    KeepOpenOnEscape(this);

    Label1 = new QLabel(QStringLiteral("@1"), Panel1);
    Label1->setObjectName("Label1");
    Label1->hide();
    Label2 = new QLabel(QStringLiteral("@2"), Panel1);
    Label2->setObjectName("Label2");
    Label2->hide();
    Label3 = new QLabel(QStringLiteral("Версия"), Panel1);
    Label3->setObjectName("Label3");
    LabelVersion = new QLabel(ProductVersionText(), Panel1);
    LabelVersion->setObjectName("LabelVersion");
    Label5 = new QLabel(QStringLiteral("Учебная литература — каждому студенту"), Panel1);
    Label5->setObjectName("Label5");
    QFont slogan = Label5->font();
    slogan.setItalic(true);
    Label5->setFont(slogan);
    Label5->setStyleSheet(QStringLiteral("color: #800000;"));

    // The picture fills the form; the texts sit on it along the bottom.
    auto *grid = new QGridLayout(Panel1);
    grid->setContentsMargins(0, 0, 0, 0);
    // The picture spans all three grid rows and only row 0 stretches, so the slogan in row 1 and
    // the version line in row 2 lie over the bottom of the picture.
    grid->addWidget(LabelImage, 0, 0, 3, 3);
    grid->setRowStretch(0, 1);
    grid->addWidget(Label5, 1, 0, 1, 3, Qt::AlignHCenter);
    auto *version = new QHBoxLayout;
    version->setContentsMargins(16, 0, 16, 12);
    version->addWidget(Label3);
    version->addWidget(LabelVersion);
    version->addStretch();
    grid->addLayout(version, 2, 0, 1, 3);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Panel1);
    setFixedSize(kWidth, kHeight);
}

void TLabelForm::FormCreate(const QStringList &arguments) {
    InitClientConfiguration(arguments);
    // A relative name from the ini is taken against the start folder. The default name applies
    // when the key is absent.
    const QString name = AnsiToWide(ClientIni().ReadString("Main", "KvornMsg", "KVORNMSG.TXT"));
    const QString path =
        QDir::isAbsolutePath(name) ? name : QString::fromStdString(StartFolder()) + name;
    const QFileInfo file(path);
    // messageFile_ stays empty when the file exists and is readable. Otherwise it keeps the path
    // looked for, which MessageFileMissing and MissingMessageFile report.
    if (!file.isFile() || !file.isReadable())
        messageFile_ = path;
}

void TLabelForm::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (ShownByProgram(event))
        FormShow();
}

void TLabelForm::FormShow() {
    localizeForm(this);
}

bool TLabelForm::eventFilter(QObject *watched, QEvent *event) {
    if (watched == LabelImage && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
        LabelImageClick();
    // With the application-wide filter in place, every object's events pass here. The form's own
    // show and hide are skipped, so its stepping aside does not feed back into itself.
    if (stepsAside_ && watched != this && watched->isWidgetType() &&
        (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        windowShownOrHidden(static_cast<QWidget *>(watched), event->type() == QEvent::Show);
    return QDialog::eventFilter(watched, event);
}

void TLabelForm::ShowNormalInFront() {
    // Changing the flags hides the window: it is shown again without "stay on top".
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    show();
    raise();
    // The flag keeps the filter from being installed twice when this is called again.
    if (!stepsAside_) {
        stepsAside_ = true;
        qApp->installEventFilter(this);
    }
}

void TLabelForm::CloseAfterStartup() {
    if (stepsAside_) {
        qApp->removeEventFilter(this);
        stepsAside_ = false;
    }
    waiting_.clear();
    hide();
}

void TLabelForm::windowShownOrHidden(QWidget *window, bool shown) {
    // A dialog (a message box, the login, the request window) or any modal
    // window waits for the user; the main window and pop-ups do not.
    const Qt::WindowType type = window->windowType();
    // Child widgets are ignored, and so are windows that are not dialogs, not sheets and not
    // modal.
    if (!window->isWindow() || (type != Qt::Dialog && type != Qt::Sheet && !window->isModal()))
        return;
    // Null entries are dialogs already destroyed. Removing the window itself before a possible
    // append keeps each dialog listed once. Example: the login shows (list [login], form hidden);
    // a message box shows over it ([login, box]); the box closes ([login], form stays hidden); the
    // login closes ([], form shown).
    waiting_.removeAll(nullptr);
    waiting_.removeAll(window);
    if (shown) {
        waiting_.append(window);
        hide();
    } else if (waiting_.isEmpty()) {
        show();
    }
}

void TLabelForm::LabelImageClick() {
    // Only in About mode does a click close the form, with Accepted; the splash ignores the click.
    if (AboutMode == 1)
        done(QDialog::Accepted);
}
