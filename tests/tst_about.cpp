// SPDX-License-Identifier: GPL-3.0-or-later
// Mouse clicks travel through the window system, as the user's do, so that a
// window blocked by the modal About window really gets none.
#define QTEST_QPA_MOUSE_HANDLING

#include "AboutNESten.h"
#include "Hooks.h"
#include "Maker.h"
#include "ModalAnswer.h"
#include "SMB3.h"
#include "Shell.h"
#include "TestMain.h"
#include "UrlRecorder.h"
#include "WebLabel.h"
#include "XServer.h"

#include <QCursor>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <functional>

namespace {

const QString description = QStringLiteral("%1\n\nThis editor is for NESten Save States.\n\n%2")
                                .arg(Maker::Introduction, Maker::Note);
const QString visitText = QStringLiteral("Visit my site for more save state editors ") + Maker::WebSite;
const QString mailText = QStringLiteral("Or email me at: ") + Maker::Email;
const QString bannerError = QStringLiteral("The About banner cannot be shown. The picture is not a valid JPEG image: ");

// The program's two windows as start-up makes them, with error boxes and the
// desktop's link handler replaced by recorders.
class Program
{
public:
    Program()
        : about(&editor)
    {
        frmSMB3 = &editor;
        frmAboutNESten = &about;
        QCursor::setPos(1270, 1010); // out of the way of both windows
        editor.show();
        editor.activateWindow();
    }
    ~Program()
    {
        frmAboutNESten = nullptr;
        frmSMB3 = nullptr;
    }

    template<typename T = QWidget>
    T *control(const char *name) const { return controlOf<T>(about, QLatin1String(name)); }

    // Clicks the editor's About button and, once the About window is up and
    // active inside its modal loop, runs answer on it. Returns when the modal
    // loop has ended: true when answer ran and ended it; a loop nobody ends is
    // ended by a watchdog.
    [[nodiscard]] bool pressAbout(const std::function<void(QDialog &)> &answer)
    {
        const AnswerModal<QDialog> answering(answer);
        about.setResult(-1);
        QTest::mouseClick(editor.findChild<QPushButton *>(QStringLiteral("cmdAbout")), Qt::LeftButton);
        return answering.answeredInTime();
    }

    QStringList errors;
    QStringList opened;
    UrlRecorder desktop;
    const HookGuard<TApplication::ExceptionHook> errorHook{
        &TApplication::SetExceptionHook,
        [this](const QString &caption, const QString &text) { errors << caption + QLatin1String(": ") + text; }};
    const HookGuard<Shell::OpenHook> openHook{&Shell::SetOpenHook, [this](const QString &address) {
                                                  opened << address;
                                                  return true;
                                              }};
    TfrmSMB3 editor;
    TfrmAboutNESten about;
};

} // namespace

class TestAbout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aboutOkAboutAgain();
    void keys_data();
    void keys();
    void enterOpensAndOk_data();
    void enterOpensAndOk();
    void closingCancels_data();
    void closingCancels();
    void linksOpenTheirAddress();
    void windowAsDesigned_data();
    void windowAsDesigned();
    void banner_data();
    void banner();
};

// About shows the one About window, modal over the editor and centred on it;
// OK hides it with result 1; About again shows that same window, unchanged.
void TestAbout::aboutOkAboutAgain()
{
    Program program;
    QVERIFY(QTest::qWaitForWindowActive(&program.editor));
    QSignalSpy editorPresses(program.editor.findChild<QPushButton *>(QStringLiteral("cmdAbout")),
                             &QPushButton::pressed);

    struct Showing
    {
        QDialog *window = nullptr;
        QString title;
        QPoint centre;
        QString systemTitle;
        Qt::WindowModality modality = Qt::NonModal;
        QWindow *transientParent = nullptr;
        int pressesReachingEditor = -1;
        bool closedByOk = false;
    };
    QList<Showing> showings;
    for (int round = 0; round < 2; ++round) {
        const bool answered = program.pressAbout([&](QDialog &dialog) {
            Showing seen;
            seen.window = &dialog;
            seen.title = dialog.findChild<QLabel *>(QStringLiteral("lblName"))->text();
            seen.centre = dialog.frameGeometry().center();
            seen.systemTitle = XServer::title(dialog);
            seen.modality = dialog.windowModality();
            seen.transientParent = dialog.windowHandle()->transientParent();
            // The editor is blocked: a click on its About button goes nowhere.
            editorPresses.clear();
            QTest::mouseClick(program.editor.findChild<QPushButton *>(QStringLiteral("cmdAbout")), Qt::LeftButton);
            seen.pressesReachingEditor = int(editorPresses.count());
            QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("cmdClose")), Qt::LeftButton);
            seen.closedByOk = !dialog.isVisible();
            showings << seen;
        });
        QVERIFY(answered);
        QCOMPARE(program.about.result(), 1);
        QVERIFY(!program.about.isVisible());
        QVERIFY(program.editor.isVisible());
    }

    QCOMPARE(showings.size(), 2);
    for (const Showing &seen : std::as_const(showings)) {
        QCOMPARE(seen.window, &program.about);
        QCOMPARE(seen.title, QStringLiteral("Quillborne"));
        QCOMPARE(seen.systemTitle, QStringLiteral("About"));
        QCOMPARE(seen.modality, Qt::ApplicationModal);
        QCOMPARE(seen.transientParent, program.editor.windowHandle());
        QCOMPARE(seen.pressesReachingEditor, 0);
        QVERIFY(seen.closedByOk);
        const QPoint offset = seen.centre - program.editor.frameGeometry().center();
        QVERIFY2(offset.manhattanLength() <= 1, qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));
    }
    QCOMPARE(program.errors, QStringList());
}

void TestAbout::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
    QTest::newRow("Space") << int(Qt::Key_Space);
}

// OK holds the focus, and keeps it under Tab; Escape is used up without closing,
// while Enter or Space presses OK.
void TestAbout::keys()
{
    QFETCH(int, key);
    Program program;
    QVERIFY(QTest::qWaitForWindowActive(&program.editor));

    QString focusAtShow, focusAfterTab;
    bool openAfterEscape = false;
    bool closedByKey = false;
    const bool answered = program.pressAbout([&](QDialog &dialog) {
        QWidget *focus = QApplication::focusWidget();
        focusAtShow = focus ? focus->objectName() : QString();
        QTest::keyClick(&dialog, Qt::Key_Tab);
        focus = QApplication::focusWidget();
        focusAfterTab = focus ? focus->objectName() : QString();
        QTest::keyClick(focus, Qt::Key_Escape);
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QTest::qWait(50);
        openAfterEscape = dialog.isVisible() && QApplication::activeModalWidget() == &dialog;
        QTest::keyClick(focus, Qt::Key(key));
        closedByKey = !dialog.isVisible();
    });
    QVERIFY(answered);
    QCOMPARE(focusAtShow, QStringLiteral("cmdClose"));
    QCOMPARE(focusAfterTab, QStringLiteral("cmdClose"));
    QVERIFY(openAfterEscape);
    QVERIFY(closedByKey);
    QCOMPARE(program.about.result(), 1);
}

void TestAbout::enterOpensAndOk_data()
{
    QTest::addColumn<quint32>("key");
    QTest::newRow("Return") << XServer::Key::Return;
    QTest::newRow("keypad Enter") << XServer::Key::KP_Enter;
}

// On the X server's keyboard: the key on the editor's focused About button opens
// the About window, and on its OK, which has the focus there, closes it with OK.
void TestAbout::enterOpensAndOk()
{
    QFETCH(quint32, key);
    QVERIFY(XServer::available());
    Program program;
    QVERIFY(QTest::qWaitForWindowActive(&program.editor));
    auto *about = program.editor.findChild<QPushButton *>(QStringLiteral("cmdAbout"));
    about->setFocus();
    QTRY_VERIFY(about->hasFocus());

    QString focusAtShow;
    bool keyTaken = false;
    bool closedByKey = false;
    const AnswerModal<QDialog> answering([&](QDialog &dialog) {
        QWidget *focus = QApplication::focusWidget();
        focusAtShow = focus ? focus->objectName() : QString();
        keyTaken = XServer::keyClick(key);
        closedByKey = !dialog.isVisible();
    });
    program.about.setResult(-1);
    QVERIFY(XServer::keyClick(key));
    QVERIFY(answering.answeredInTime());
    QCOMPARE(focusAtShow, QStringLiteral("cmdClose"));
    QVERIFY(keyTaken);
    QVERIFY(closedByKey);
    QCOMPARE(program.about.result(), 1);
    QVERIFY(program.editor.isVisible());
    QCOMPARE(program.errors, QStringList());
}

void TestAbout::closingCancels_data()
{
    QTest::addColumn<bool>("throughWindowSystem");
    QTest::newRow("close box") << true;
    QTest::newRow("close()") << false;
}

// The close box, or anything else that closes the window, ends the showing as cancel.
void TestAbout::closingCancels()
{
    QFETCH(bool, throughWindowSystem);
    Program program;
    QVERIFY(QTest::qWaitForWindowActive(&program.editor));
    const bool answered = program.pressAbout([&](QDialog &dialog) {
        if (throughWindowSystem)
            dialog.windowHandle()->close(); // what the window manager's close button asks for
        else
            dialog.close();
    });
    QVERIFY(answered);
    QCOMPARE(program.about.result(), 0);
    QVERIFY(!program.about.isVisible());
    QVERIFY(program.editor.isVisible());

    // And it shows again afterwards.
    QVERIFY(program.pressAbout(
        [](QDialog &dialog) { dialog.findChild<QPushButton *>(QStringLiteral("cmdClose"))->click(); }));
    QCOMPARE(program.about.result(), 1);
}

// A left click on a link hands its address to the desktop; the About window stays.
void TestAbout::linksOpenTheirAddress()
{
    Program program;
    QVERIFY(QTest::qWaitForWindowActive(&program.editor));
    QStringList openedWhileShown;
    bool stillShown = false;
    const bool answered = program.pressAbout([&](QDialog &dialog) {
        QTest::mouseClick(dialog.findChild<TWebLabel *>(QStringLiteral("WebLabel1")), Qt::LeftButton);
        QTest::mouseClick(dialog.findChild<TWebLabel *>(QStringLiteral("WebLabel2")), Qt::LeftButton);
        openedWhileShown = program.opened;
        stillShown = dialog.isVisible() && QApplication::activeModalWidget() == &dialog;
        dialog.findChild<QPushButton *>(QStringLiteral("cmdClose"))->click();
    });
    QVERIFY(answered);
    QVERIFY(stillShown);
    QVERIFY(QString(Maker::WebSite).startsWith(QLatin1String("https://")));
    QCOMPARE(openedWhileShown, (QStringList{Maker::WebSite, QStringLiteral("mailto:") + Maker::Email}));
    QCOMPARE(program.desktop.urls, QList<QUrl>());
    QCOMPARE(program.errors, QStringList());
}

void TestAbout::windowAsDesigned_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry"); // an empty size: the control sizes itself
    QTest::addColumn<QString>("text");

    QTest::newRow("Image1") << QStringLiteral("Image1") << QRect(0, 0, 313, 48) << QString();
    QTest::newRow("lblName") << QStringLiteral("lblName") << QRect(8, 56, 0, 0) << QStringLiteral("Quillborne");
    QTest::newRow("Label1") << QStringLiteral("Label1") << QRect(8, 80, 297, 81) << description;
    QTest::newRow("WebLabel1") << QStringLiteral("WebLabel1") << QRect(8, 168, 305, 26) << visitText;
    QTest::newRow("WebLabel2") << QStringLiteral("WebLabel2") << QRect(8, 200, 305, 17) << mailText;
    QTest::newRow("cmdClose") << QStringLiteral("cmdClose") << QRect(0, 222, 313, 33) << QStringLiteral("OK");
}

// The window and each control as AboutNESten.ui and the code place them: place,
// size, text, font, and whether everything written fits its box.
void TestAbout::windowAsDesigned()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    Program program;
    TfrmAboutNESten &about = program.about;

    QCOMPARE(about.windowTitle(), QStringLiteral("About"));
    QCOMPARE(about.size(), QSize(314, 257));
    QCOMPARE(about.minimumSize(), QSize(314, 257));
    QCOMPARE(about.maximumSize(), QSize(314, 257));
    const Qt::WindowFlags flags = about.windowFlags();
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
    QVERIFY(flags & Qt::WindowSystemMenuHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint)));
    QCOMPARE(about.font().family(), QStringLiteral("Arial"));
    QCOMPARE(about.font().pixelSize(), 11);
    QVERIFY(!about.isVisible());

    QWidget *control = program.control(name.toLatin1().constData());
    if (geometry.size().isEmpty()) {
        QCOMPARE(control->pos(), geometry.topLeft());
        QCOMPARE(control->size(), control->sizeHint());
    } else {
        QCOMPARE(control->geometry(), geometry);
    }
    // OK is the only stop of the focus order, and the default button.
    if (auto *button = qobject_cast<QPushButton *>(control)) {
        QCOMPARE(button->text(), text);
        QVERIFY(button->isDefault());
        QCOMPARE(control->focusPolicy(), Qt::StrongFocus);
        return;
    }
    QCOMPARE(control->focusPolicy(), Qt::NoFocus);
    auto *label = qobject_cast<QLabel *>(control);
    QVERIFY(label);
    if (name == QLatin1String("Image1")) {
        QVERIFY(label->pixmap().isNull()); // decoded on the first showing, not at start-up
        about.show();
        QCOMPARE(label->pixmap().size(), QSize(313, 48));
        QCOMPARE(label->geometry(), geometry);
        about.hide();
        return;
    }
    QCOMPARE(label->text(), text);
    QCOMPARE(label->textFormat(), Qt::PlainText);
    if (label->wordWrap())
        QVERIFY2(label->heightForWidth(label->width()) <= label->height(),
                 qPrintable(QStringLiteral("needs %1 pixels").arg(label->heightForWidth(label->width()))));

    auto *link = qobject_cast<TWebLabel *>(control);
    if (!link) {
        QCOMPARE(label->font(), about.font());
        // The face that draws it: Arial's metric twin, the package's fonts-liberation2.
        QCOMPARE(QFontInfo(label->font()).family(), QStringLiteral("Liberation Sans"));
        QCOMPARE(label->toolTip(), QString()); // nothing was cut off
        return;
    }
    QCOMPARE(link->toolTip(), text);
    QCOMPARE(link->Site(), name == QLatin1String("WebLabel1") ? QString(Maker::WebSite)
                                                               : QStringLiteral("mailto:") + Maker::Email);
    QVERIFY(link->wordWrap());
    QCOMPARE(link->alignment(), Qt::AlignHCenter | Qt::AlignTop);
    QVERIFY(!link->autoFillBackground());
    QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(link->FontColor(), clBlue);
    QCOMPARE(link->HoverColor(), clFuchsia);
    QCOMPARE(link->ClickColor(), TWebLabel().ClickColor());
    QCOMPARE(link->EnableHover(), TWebLabel().EnableHover());
    QCOMPARE(link->font().family(), QStringLiteral("Tahoma"));
    QCOMPARE(QFontInfo(link->font()).family(), QStringLiteral("Tahoma")); // Wine's, the suite's fonts have none
    QCOMPARE(link->font().styleHint(), QFont::SansSerif);
    QCOMPARE(link->font().pixelSize(), 11);
    QVERIFY(!link->font().bold() && !link->font().italic() && !link->font().underline());
}

void TestAbout::banner_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");

    const QByteArray good = TfrmAboutNESten::EmbeddedBanner();
    QTest::newRow("embedded") << good << true;
    QTest::newRow("truncated") << good.left(good.size() / 2) << false;
    QTest::newRow("header only") << good.left(20) << false;
    QTest::newRow("not a JPEG") << QByteArray("GIF89a, not what the window expects") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

// A picture that will not decode costs the banner and shows one error box, when
// the window is first shown (the program's start does not wait for the banner);
// the window is made all the same and works.
void TestAbout::banner()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    QStringList errors;
    const HookGuard errorHook(&TApplication::SetExceptionHook, [&errors](const QString &caption, const QString &text) {
        errors << caption + QLatin1String(": ") + text;
    });
    const QImage picture = TfrmAboutNESten::LoadBanner(bytes);
    const QStringList fromLoadBanner = errors;
    TfrmAboutNESten about(bytes, nullptr);

    auto *image = about.findChild<QLabel *>(QStringLiteral("Image1"));
    QCOMPARE(image->geometry(), QRect(0, 0, 313, 48));
    QCOMPARE(about.findChild<QLabel *>(QStringLiteral("lblName"))->text(), QStringLiteral("Quillborne"));
    QVERIFY(image->pixmap().isNull());
    QCOMPARE(errors, fromLoadBanner); // nothing decoded yet
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    if (valid) {
        QCOMPARE(errors, QStringList());
        QCOMPARE(picture.size(), QSize(313, 48));
        QCOMPARE(image->pixmap().toImage().convertToFormat(QImage::Format_RGB888), picture);
        return;
    }
    QVERIFY(picture.isNull());
    QVERIFY(image->pixmap().isNull());
    QCOMPARE(errors.size(), 2); // once from LoadBanner, once from the window
    QCOMPARE(errors.at(0), errors.at(1));
    QVERIFY2(errors.at(0).startsWith(QStringLiteral("Quillborne: ") + bannerError), qPrintable(errors.at(0)));
    QVERIFY2(errors.at(0).size() > QStringLiteral("Quillborne: ").size() + bannerError.size() + 3,
             qPrintable(errors.at(0))); // libjpeg's reason follows

    // Without its banner the window still shows and closes, and is not reported twice.
    about.findChild<QPushButton *>(QStringLiteral("cmdClose"))->click();
    QVERIFY(!about.isVisible());
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QCOMPARE(errors.size(), 2);
    about.findChild<QPushButton *>(QStringLiteral("cmdClose"))->click();
    QVERIFY(!about.isVisible());
    QCOMPARE(about.result(), 1);
}

QUILLBORNE_TEST_MAIN(TestAbout)
#include "tst_about.moc"
