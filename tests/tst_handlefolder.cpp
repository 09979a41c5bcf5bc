// SPDX-License-Identifier: GPL-3.0-or-later
// A program of its own: this process must not have reached the folder of its
// handles under /proc before the test, which is what it is about.
#include "Functions.h"
#include "PassFile.h"
#include "SaveStateFixture.h"

#include <QTest>

#include <sys/resource.h>

class TestHandleFolder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void failedOpenIsTriedAgain();
};

// The first access finds no free handle for the folder: that access fails and
// says why, the next one, with handles to spare, succeeds.
void TestHandleFolder::failedOpenIsTriedAgain()
{
    SaveStateFixture file;
    struct rlimit saved;
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    bool exhausted = false;
    QString raised;
    {
        TransferSeam seam([&](Transfer, qint64) {
            const int lowestFree = ::dup(0);
            ::close(lowestFree);
            struct rlimit none = saved;
            none.rlim_cur = static_cast<rlim_t>(lowestFree);
            exhausted = ::setrlimit(RLIMIT_NOFILE, &none) == 0;
        });
        try {
            ReadByteAt(1875, file.path());
        } catch (const EFOpenError &error) {
            // First: the sanitizers' checks of the error need handles of their own.
            QCOMPARE(::setrlimit(RLIMIT_NOFILE, &saved), 0);
            raised = error.message();
        }
    }
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    QVERIFY(exhausted);
    QCOMPARE(raised, QStringLiteral("Cannot open file %1.\n/proc/self/fd is not available.").arg(file.path()));

    QCOMPARE(ReadByteAt(1875, file.path()), 151);
}

QTEST_GUILESS_MAIN(TestHandleFolder)
#include "tst_handlefolder.moc"
