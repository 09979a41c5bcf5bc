// SPDX-License-Identifier: GPL-3.0-or-later
// Both windows on a system that has neither face they were laid out in, nor Wine's
// Tahoma: DejaVu Sans, wider than both, stands in for Arial and for Tahoma
// (tests/fonts/dejavu.conf). No label or link may have its text cut off.
#include "AboutNESten.h"
#include "Maker.h"
#include "SMB3.h"
#include "TestMain.h"

#include <QFontInfo>
#include <QLabel>

namespace {

const QString description = QStringLiteral("%1\n\nThis editor is for NESten Save States.\n\n%2")
                                .arg(Maker::Introduction, Maker::Note);

// Both windows as start-up makes them, shown.
struct Windows
{
    Windows()
        : about(&editor)
    {
        editor.show();
        about.show();
    }
    TfrmSMB3 editor;
    TfrmAboutNESten about;
};

} // namespace

class TestFallbackFonts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void noTextCutOff_data();
    void noTextCutOff();
    void everyLabelIsChecked();
};

void TestFallbackFonts::noTextCutOff_data()
{
    QTest::addColumn<bool>("inAbout");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("elided"); // the text needs more lines than there is room for

    QTest::newRow("Lives") << false << QStringLiteral("lblLives") << QStringLiteral("Lives:") << false;
    QTest::newRow("Suit") << false << QStringLiteral("lblSuit") << QStringLiteral("Suit:") << false;
    QTest::newRow("Coins") << false << QStringLiteral("lblCoins") << QStringLiteral("Coins:") << false;
    QTest::newRow("Cards") << false << QStringLiteral("lblCards") << QStringLiteral("Cards:") << false;
    QTest::newRow("Items") << false << QStringLiteral("lblItems") << QStringLiteral("Items:") << false;
    QTest::newRow("title") << true << QStringLiteral("lblName") << QStringLiteral("Quillborne") << false;
    // Seven lines in DejaVu Sans, where six fit above the first link.
    QTest::newRow("description") << true << QStringLiteral("Label1") << description << true;
    QTest::newRow("web link") << true << QStringLiteral("WebLabel1")
                              << QStringLiteral("Visit my site for more save state editors ") + Maker::WebSite
                              << false;
    QTest::newRow("mail link") << true << QStringLiteral("WebLabel2")
                               << QStringLiteral("Or email me at: ") + Maker::Email << false;
}

// Each label shows its text whole, or as many whole lines as fit ending in "…"
// with the whole text in its tooltip; either way inside its window, clear of every
// other control, and in as much height as its lines need.
void TestFallbackFonts::noTextCutOff()
{
    QFETCH(bool, inAbout);
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(bool, elided);
    Windows windows;
    QWidget &window = inAbout ? static_cast<QWidget &>(windows.about) : windows.editor;
    auto *label = controlOf<QLabel>(window, name);
    // The stand-in is what draws it.
    QCOMPARE(QFontInfo(label->font()).family(), QStringLiteral("DejaVu Sans"));

    const QString shown = label->text();
    if (elided) {
        QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
        QVERIFY2(text.simplified().startsWith(shown.chopped(1).simplified()), qPrintable(shown));
        QVERIFY(shown.size() > text.size() / 2);
        QCOMPARE(label->toolTip(), text);
    } else {
        QCOMPARE(shown, text);
    }
    if (label->wordWrap()) {
        QVERIFY2(label->heightForWidth(label->width()) <= label->height(),
                 qPrintable(QStringLiteral("needs %1 pixels, has %2")
                                .arg(label->heightForWidth(label->width()))
                                .arg(label->height())));
    } else {
        QVERIFY2(label->sizeHint().width() <= label->width() && label->sizeHint().height() <= label->height(),
                 qPrintable(QStringLiteral("needs %1x%2, has %3x%4")
                                .arg(label->sizeHint().width())
                                .arg(label->sizeHint().height())
                                .arg(label->width())
                                .arg(label->height())));
    }
    QWidget *parent = label->parentWidget();
    QVERIFY(parent->rect().contains(label->geometry()));
    for (QWidget *other : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (other != label && other->isVisibleTo(parent))
            QVERIFY2(!other->geometry().intersects(label->geometry()), qPrintable(other->objectName()));
    }
}

// The table above names every label of both windows but the banner's picture.
void TestFallbackFonts::everyLabelIsChecked()
{
    Windows windows;
    QStringList names;
    for (const QWidget *window : {static_cast<QWidget *>(&windows.editor), static_cast<QWidget *>(&windows.about)}) {
        for (const QLabel *label : window->findChildren<QLabel *>()) {
            if (label->window() == window) // the About window is the editor's child
                names << label->objectName();
        }
    }
    names.sort();
    QCOMPARE(names, (QStringList{QStringLiteral("Image1"), QStringLiteral("Label1"), QStringLiteral("WebLabel1"),
                                 QStringLiteral("WebLabel2"), QStringLiteral("lblCards"), QStringLiteral("lblCoins"),
                                 QStringLiteral("lblItems"), QStringLiteral("lblLives"), QStringLiteral("lblName"),
                                 QStringLiteral("lblSuit")}));
}

QUILLBORNE_TEST_MAIN_FONTS(TestFallbackFonts, false)
#include "tst_fallbackfonts.moc"
