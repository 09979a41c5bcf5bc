// SPDX-License-Identifier: GPL-3.0-or-later
#include "AboutNESten.h"
#include "ui_AboutNESten.h"

#include "Application.h"
#include "Fonts.h"
#include "JpegImage.h"
#include "Maker.h"

#include <QFile>
#include <QKeyEvent>
#include <QScreen>

#include <utility>

TfrmAboutNESten *frmAboutNESten = nullptr;

namespace {

QString Description()
{
    return QStringList{QString(Maker::Introduction), QStringLiteral("This editor is for NESten Save States."),
                       QString(Maker::Note)}
        .join(QStringLiteral("\n\n"));
}

} // namespace

TfrmAboutNESten::TfrmAboutNESten(QWidget *parent)
    : TfrmAboutNESten(EmbeddedBanner(), parent)
{
}

TfrmAboutNESten::TfrmAboutNESten(const QByteArray &banner, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TfrmAboutNESten>())
    , m_banner(banner)
{
    // Before the controls exist, so that each is made with it rather than given it after.
    setFont(PixelFont(QStringLiteral("Arial"), 11));
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(size());
    // The links keep a font of their own, whatever the window's.
    QFont linkFont = PixelFont(QStringLiteral("Tahoma"), 11);
    linkFont.setItalic(false);
    linkFont.setUnderline(false);
    linkFont.setStrikeOut(false);

    for (QWidget *link : {ui->WebLabel1, ui->WebLabel2})
        link->setFont(linkFont);

    // Each text may take the room down to the control below it, should the font at
    // hand need more than the place it was laid out for.
    const auto downTo = [](const QWidget *control, const QWidget *below) {
        return QRect(control->pos(), QPoint(control->geometry().right(), below->y() - 1));
    };
    FitLabelText(*ui->Label1, Description(), downTo(ui->Label1, ui->WebLabel1));
    const QString visit = QStringLiteral("Visit my site for more save state editors ") + Maker::WebSite;
    ui->WebLabel1->setToolTip(visit);
    FitLabelText(*ui->WebLabel1, visit, downTo(ui->WebLabel1, ui->WebLabel2));
    ui->WebLabel1->SetSite(QString(Maker::WebSite));
    const QString mail = QStringLiteral("Or email me at: ") + Maker::Email;
    ui->WebLabel2->setToolTip(mail);
    FitLabelText(*ui->WebLabel2, mail, downTo(ui->WebLabel2, ui->cmdClose));
    ui->WebLabel2->SetSite(QStringLiteral("mailto:") + Maker::Email);

    connect(ui->cmdClose, &QPushButton::clicked, this, &TfrmAboutNESten::cmdCloseClick);
    FormCreate();
}

TfrmAboutNESten::~TfrmAboutNESten() = default;

QByteArray TfrmAboutNESten::EmbeddedBanner()
{
    // Missing, it reads as empty, which the decoder turns down like any bad picture.
    QFile file(QStringLiteral(":/about/banner.jpg"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QImage TfrmAboutNESten::LoadBanner(const QByteArray &jpeg)
{
    try {
        return DecodeJpeg(jpeg);
    } catch (const EJPEGError &error) {
        // A broken picture costs the banner, not the About window or the program.
        TApplication::ShowException(
            EJPEGError(QStringLiteral("The About banner cannot be shown. %1").arg(error.message())));
        return {};
    }
}

void TfrmAboutNESten::setVisible(bool visible)
{
    // The banner is decoded when the window is first shown, not while the program
    // starts; a broken one is reported before the window comes up.
    if (visible && m_bannerPending) {
        m_bannerPending = false;
        const QImage picture = LoadBanner(std::exchange(m_banner, QByteArray()));
        if (!picture.isNull()) {
            ui->Image1->setPixmap(QPixmap::fromImage(picture));
            ui->Image1->resize(picture.size());
        }
    }
    QDialog::setVisible(visible);
}

void TfrmAboutNESten::FormCreate()
{
    // Sized to the title, across the window at most, above the description.
    FitLabelText(*ui->lblName, TApplication::Title(),
                 QRect(ui->lblName->pos(), QPoint(width() - 1 - ui->lblName->x(), ui->Label1->y() - 1)));
}

void TfrmAboutNESten::cmdCloseClick()
{
    done(QDialog::Accepted);
}

void TfrmAboutNESten::showEvent(QShowEvent *event)
{
    // QDialog's own placement guesses a frame size when there is none; this one
    // centres frame over frame, as far as the frames are known yet. A window the
    // desktop shows again (after minimizing) stays where it was.
    if (!event->spontaneous()) {
        const QWidget *main = parentWidget() ? parentWidget()->window() : nullptr;
        const QScreen *desktop = screen();
        const QRect over = main ? main->frameGeometry() : desktop ? desktop->availableGeometry() : QRect();
        const QRect frame = frameGeometry();
        if (over.isValid())
            move(over.x() + (over.width() - frame.width()) / 2, over.y() + (over.height() - frame.height()) / 2);
    }
    QDialog::showEvent(event);
}

void TfrmAboutNESten::keyPressEvent(QKeyEvent *event)
{
    // QDialog would reject on Escape. With no cancel button the key does nothing;
    // the close box still cancels, through closeEvent.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
