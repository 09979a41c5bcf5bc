// SPDX-License-Identifier: GPL-3.0-or-later
// The fonts the program's own start-up adds, in a test that adds none itself: on
// Linux Wine's Tahoma, regular and bold, which fontconfig does not offer; on
// Windows, which has its own, nothing.
#include "StartUp.h"
#include "TestMain.h"

#include <QFontDatabase>
#include <QTest>

class TestStartUpFonts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startUpAddsTheLayoutFonts();
};

void TestStartUpFonts::startUpAddsTheLayoutFonts()
{
    const QStringList before = QFontDatabase::families();
    PrepareApplication();
    const QStringList after = QFontDatabase::families();
#ifdef Q_OS_WIN
    QCOMPARE(after, before);
#else
    QVERIFY2(!before.contains(QStringLiteral("Tahoma")), "the test's fonts already hold a Tahoma");
    QVERIFY(after.contains(QStringLiteral("Tahoma")));
    // The title bar's bold is Wine's own bold face, not one Qt makes up.
    const QStringList styles = QFontDatabase::styles(QStringLiteral("Tahoma"));
    QVERIFY2(styles.contains(QStringLiteral("Bold")), qPrintable(styles.join(QLatin1String(", "))));
#endif
}

QUILLBORNE_TEST_MAIN_FONTS(TestStartUpFonts, false)
#include "tst_startupfonts.moc"
