// SPDX-License-Identifier: GPL-3.0-or-later
// The real emulator: Debian's fceux makes states of the test cartridge, and loads
// the states the editor wrote. Tests run under an X server, as fceux needs one.
#include "EditorFixture.h"
#include "EmulatorRun.h"
#include "ExampleStatus.h"
#include "FceuxStates.h"
#include "ProgramRun.h"
#include "SaveStateFixture.h"

#include <QDir>
#include <QProcess>
#include <QTest>

namespace {

// The console RAM and then the work RAM that fceux holds once it has loaded state.
QByteArray memoryAfterLoading(const QString &state)
{
    const QString dump = state + QStringLiteral(".memory");
    const Script peek = runScript(QStringLiteral(QUILLBORNE_FCEUX_PEEK), {cartridge(), state, dump});
    if (peek.exitCode != 0) {
        qWarning("fceux-peek.sh: %d %s", peek.exitCode, peek.err.constData());
        return QByteArray();
    }
    return fileBytes(dump);
}

enum class Edit { CommandLine, Window };

} // namespace

Q_DECLARE_METATYPE(Edit)

class TestFceux : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void freshStatesShowTheCartridgesStatus_data();
    void freshStatesShowTheCartridgesStatus();
    void editedStatesLoadInFceux_data();
    void editedStatesLoadInFceux();
};

void TestFceux::freshStatesShowTheCartridgesStatus_data()
{
    QTest::addColumn<QString>("form");
    QTest::newRow("uncompressed, as a Lua script saves") << QStringLiteral("plain");
    QTest::newRow("compressed, as a slot is saved") << QStringLiteral("compressed");
}

// States the installed fceux makes now, not only the ones kept in the repository.
void TestFceux::freshStatesShowTheCartridgesStatus()
{
    QFETCH(QString, form);
    QTemporaryDir dir;
    const QString state = dir.filePath(QStringLiteral("status.fc0"));
    const Script save = runScript(QStringLiteral(QUILLBORNE_FCEUX_SAVE), {cartridge(), state, form});
    QVERIFY2(save.exitCode == 0, save.err.constData());

    const Run format = runProgram({QStringLiteral("--format"), state});
    QCOMPARE(format.err, QByteArray());
    QCOMPARE(format.out, form == QLatin1String("plain") ? QByteArray("FCEUX, uncompressed\n")
                                                         : QByteArray("FCEUX, compressed\n"));
    const Run print = runProgram({QStringLiteral("--print"), QStringLiteral("--json"), state});
    QCOMPARE(print.exitCode, 0);
    QCOMPARE(print.out, exampleJson);
}

void TestFceux::editedStatesLoadInFceux_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<Edit>("edit");
    QTest::newRow("compressed, --set") << QStringLiteral("status-compressed.fc0") << Edit::CommandLine;
    QTest::newRow("compressed, Save in the window") << QStringLiteral("status-compressed.fc0") << Edit::Window;
    QTest::newRow("uncompressed, --set") << QStringLiteral("status-plain.fc1") << Edit::CommandLine;
    QTest::newRow("uncompressed, Save in the window") << QStringLiteral("status-plain.fc1") << Edit::Window;
}

// fceux loads what the editor wrote: the edited fields hold the new values, every
// other byte of the RAM and the work RAM what it held, and the state keeps its form.
void TestFceux::editedStatesLoadInFceux()
{
    QFETCH(QString, fixture);
    QFETCH(Edit, edit);
    SaveStateFixture file(0, fixture);
    const QByteArray original = fileBytes(QStringLiteral(QUILLBORNE_FCEUX_FIXTURES "/") + fixture);
    QVERIFY(!original.isEmpty());
    file.write(original);
    const QByteArray before = memoryAfterLoading(file.path());
    QCOMPARE(before.size(), 0x2800);

    if (edit == Edit::CommandLine) {
        const Run set = runProgram(editArguments(file.path()));
        QCOMPARE(set.err, QByteArray());
        QCOMPARE(set.exitCode, 0);
    } else {
        Editor editor;
        QVERIFY(QTest::qWaitForWindowActive(&editor.form));
        editor.load(file.path());
        editInWindow(editor);
        QCOMPARE(editor.errors, QStringList());
    }

    QCOMPARE(memoryAfterLoading(file.path()), withTheEdit(before));

    // The whole state beside the memory: only those three bytes moved. In fceux's
    // states of this cartridge the RAM's data starts at byte 77 of the state and
    // the work RAM's at byte 71088.
    QByteArray state = Fceux::payloadOf(original);
    state[77 + 0x736] = 9;
    state[71088 + 0x1DA2] = 77;
    state[71088 + 0x1D82] = 8;
    const QByteArray saved = fileBytes(file.path());
    QCOMPARE(Fceux::payloadOf(saved), state);
    QCOMPARE(saved.left(12), original.left(12));
    const bool compressed = fixture.endsWith(QLatin1String(".fc0"));
    QCOMPARE(Fceux::u32At(saved, 12) == 0xFFFFFFFFu, !compressed);
    if (!compressed)
        QCOMPARE(saved, original.left(16) + state);
}

QUILLBORNE_TEST_MAIN(TestFceux)
#include "tst_fceux.moc"
