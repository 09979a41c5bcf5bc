// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDialog>
#include <QImage>

#include <memory>

namespace Ui {
class TfrmAboutNESten;
}

// The About window: banner, program title, a short description and two links to
// the maker. Created once at start-up, hidden; every About press shows the same
// window again with exec(), modal and centred over its parent, the editor window.
// The banner is decoded on the first showing.
class TfrmAboutNESten : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmAboutNESten(QWidget *parent = nullptr);
    // With other banner bytes than the embedded picture; tests give broken ones.
    TfrmAboutNESten(const QByteArray &banner, QWidget *parent);
    ~TfrmAboutNESten() override;

    // The embedded banner, :/about/banner.jpg.
    static QByteArray EmbeddedBanner();
    // Decodes a banner. A picture libjpeg cannot decode is reported in the error
    // box and gives a null image: the window then simply has no banner.
    static QImage LoadBanner(const QByteArray &jpeg);

    void setVisible(bool visible) override;

public Q_SLOTS:
    void FormCreate();
    void cmdCloseClick();

protected:
    // Centred over the main window, its parent, each time it is shown.
    void showEvent(QShowEvent *event) override;
    // Escape does nothing: the window has OK and no cancel button.
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::unique_ptr<Ui::TfrmAboutNESten> ui;
    // The banner's bytes, until the window is first shown.
    QByteArray m_banner;
    bool m_bannerPending = true;
};

// The single About window.
extern TfrmAboutNESten *frmAboutNESten;
