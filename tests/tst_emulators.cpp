// SPDX-License-Identifier: GPL-3.0-or-later
// The real emulators: Debian's fceux and Mednafen, RetroArch with the Nestopia core
// and with the FCEUmm and Mesen cores of ../shared/emulators, and Mesen 2's core
// from there too, make states of the test cartridge, and load the states the editor
// wrote. Tests run under an X server, as the Debian emulators need one.
#include "EditorFixture.h"
#include "EmulatorRun.h"
#include "ExampleStatus.h"
#include "FceuxStates.h"
#include "MoreStates.h"
#include "ProgramRun.h"
#include "SaveStateFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

using namespace More;

namespace {

// The console RAM and then the work RAM a state of the test cartridge holds, at
// the places these emulators keep them (see MoreStates.h); empty when the state is
// not laid out so.
QByteArray memoriesOf(const QByteArray &file)
{
    if (file.startsWith("FCSX")) {
        const QByteArray payload = Fceux::payloadOf(file);
        if (payload.size() == 79368 && payload.mid(69, 8) == QByteArray("RAM\0\0\x08\0\0", 8)
            && payload.mid(71080, 8) == QByteArray("WRAM\0\x20\0\0", 8))
            return payload.mid(77, 0x800) + payload.mid(71088, 0x2000);
        return QByteArray();
    }
    QByteArray state = file;
    if (file.startsWith("\x1f\x8b"))
        state = gunzipped(file);
    else if (file.startsWith("#RZIPv"))
        state = unrzipped(file);
    if (state.startsWith("MDFNSVST") && state.size() == 14401 && state.mid(378, 8) == QByteArray("\x03RAM\x00\x08\x00\x00", 8)
        && state.mid(6078, 9) == QByteArray("\x04WRAM\x00\x20\x00\x00", 9))
        return state.mid(386, 0x800) + state.mid(6087, 0x2000);
    if (state.startsWith("RASTATE\x01") && state.size() == 13328 && state.mid(63, 9) == QByteArray("RAM\0\x01\x08\0\0\0", 9)
        && state.mid(4894, 9) == QByteArray("WRM\0\x01\x20\0\0\0", 9))
        return state.mid(72, 0x800) + state.mid(4903, 0x2000);
    if (state.startsWith("RASTATE\x01") && state.size() == 13864 && state.mid(16, 4) == "FCS\xff"
        && state.mid(101, 8) == QByteArray("RAM\0\0\x08\0\0", 8) && state.mid(5558, 8) == QByteArray("WRAM\0\x20\0\0", 8))
        return state.mid(109, 0x800) + state.mid(5566, 0x2000);
    if (state.startsWith("RASTATE\x01") && state.size() == 52248 && state.mid(16, 3) == "MST" && state.mid(657, 4) == u32(0x800)
        && state.mid(3387, 4) == u32(0x2000))
        return state.mid(661, 0x800) + state.mid(3391, 0x2000);
    const QByteArray data = mesen2Parts(file).data;
    if (data.mid(2373, 30) == QByteArray("memoryManager.internalRam\0\0\x08\0\0", 30)
        && data.mid(8212, 19) == QByteArray("mapper.workRam\0\0\x20\0\0", 19))
        return data.mid(2403, 0x800) + data.mid(8231, 0x2000);
    return QByteArray();
}

bool isMesen2(const QString &script)
{
    return script.startsWith(QLatin1String("mesen2"));
}

// fceux-peek.sh writes the memories fceux loaded; the other scripts save the
// state again.
bool isPeek(const QString &script)
{
    return script == QLatin1String("fceux-peek.sh");
}

// Where the cores that Debian does not package lie: beside the clone, or where
// QUILLBORNE_SHARED_EMULATORS says.
QString sharedEmulators()
{
    const QString named = qEnvironmentVariable("QUILLBORNE_SHARED_EMULATORS");
    return named.isEmpty() ? QStringLiteral(QUILLBORNE_SHARED_EMULATORS) : named;
}

// The environment that has the scripts run RetroArch with core (empty: Nestopia,
// which Debian packages). The other cores come from QUILLBORNE_SHARED_EMULATORS,
// or from ../shared/emulators beside the clone; where neither holds the core the
// test is skipped, unless QUILLBORNE_REQUIRE_CORES is set (scripts/test.sh sets it
// where that folder exists): then it fails.
QStringList coreEnvironment(const QString &core, QString *missing)
{
    // Set, even empty, so that the caller's own RETROARCH_CORE never picks the core.
    if (core.isEmpty())
        return {QStringLiteral("RETROARCH_CORE=")};
    const QString folder = sharedEmulators();
    const QString path = QDir::cleanPath(folder + QLatin1Char('/') + core);
    if (!QFileInfo(path).isFile())
        *missing = QStringLiteral("no %1 (set QUILLBORNE_SHARED_EMULATORS to the folder of the emulator cores)").arg(path);
    return {QStringLiteral("RETROARCH_CORE=") + path};
}

#define NEED_CORE(core, environment)                                                                                   \
    QString missing;                                                                                                   \
    const QStringList environment = coreEnvironment(core, &missing);                                                  \
    if (!missing.isEmpty()) {                                                                                          \
        if (qEnvironmentVariableIsSet("QUILLBORNE_REQUIRE_CORES"))                                                     \
            QFAIL(qPrintable(missing));                                                                                \
        QSKIP(qPrintable(missing));                                                                                    \
    }

enum class Edit { CommandLine, Window };

} // namespace

Q_DECLARE_METATYPE(Edit)

class TestEmulators : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void freshStatesShowTheCartridgesStatus_data();
    void freshStatesShowTheCartridgesStatus();
    void editedStatesLoadInTheEmulators_data();
    void editedStatesLoadInTheEmulators();
};

// The Mesen 2 scripts find the core and its driver here.
void TestEmulators::initTestCase()
{
    qputenv("QUILLBORNE_SHARED_EMULATORS", QFile::encodeName(sharedEmulators()));
    qputenv("QUILLBORNE_MESEN2_RUN", QUILLBORNE_MESEN2_RUN);
}

void TestEmulators::freshStatesShowTheCartridgesStatus_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("form");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QString>("core"); // from ../shared/emulators: RetroArch's, or Mesen 2's
    // Uncompressed as a Lua script saves, compressed as a slot is saved.
    QTest::newRow("FCEUX, compressed") << QStringLiteral("fceux-save.sh") << QStringLiteral("compressed")
                                       << QByteArray("FCEUX, compressed\n") << QString();
    QTest::newRow("FCEUX, uncompressed") << QStringLiteral("fceux-save.sh") << QStringLiteral("plain")
                                         << QByteArray("FCEUX, uncompressed\n") << QString();
    QTest::newRow("Mednafen, gzip") << QStringLiteral("mednafen-save.sh") << QStringLiteral("gzip")
                                    << QByteArray("Mednafen, compressed\n") << QString();
    QTest::newRow("Mednafen, raw") << QStringLiteral("mednafen-save.sh") << QStringLiteral("raw")
                                   << QByteArray("Mednafen, uncompressed\n") << QString();
    QTest::newRow("RetroArch, RZIP") << QStringLiteral("retroarch-save.sh") << QStringLiteral("compressed")
                                     << QByteArray("RetroArch, compressed\n") << QString();
    QTest::newRow("RetroArch, plain") << QStringLiteral("retroarch-save.sh") << QStringLiteral("plain")
                                      << QByteArray("RetroArch, uncompressed\n") << QString();
    for (const auto &[core, file] : {std::pair{"FCEUmm", "fceumm_libretro.so"}, std::pair{"Mesen", "mesen_libretro.so"}}) {
        const QString library = QLatin1String(file);
        QTest::addRow("RetroArch with %s, RZIP", core) << QStringLiteral("retroarch-save.sh") << QStringLiteral("compressed")
                                                       << QByteArray("RetroArch, compressed\n") << library;
        QTest::addRow("RetroArch with %s, plain", core) << QStringLiteral("retroarch-save.sh") << QStringLiteral("plain")
                                                        << QByteArray("RetroArch, uncompressed\n") << library;
    }
    QTest::newRow("Mesen 2") << QStringLiteral("mesen2-save.sh") << QStringLiteral("compressed")
                             << QByteArray("Mesen 2, compressed\n") << QStringLiteral("libMesenCore.so");
}

// States the installed emulators make now, not only the ones kept in the repository.
void TestEmulators::freshStatesShowTheCartridgesStatus()
{
    QFETCH(QString, script);
    QFETCH(QString, form);
    QFETCH(QByteArray, format);
    QFETCH(QString, core);
    NEED_CORE(core, environment);
    QTemporaryDir dir;
    const QString state = dir.filePath(QStringLiteral("status.state"));
    const Script save = runScript(QStringLiteral(QUILLBORNE_EMULATORS "/") + script, {cartridge(), state, form}, environment);
    QVERIFY2(save.exitCode == 0, save.err.constData());

    const QByteArray memories = memoriesOf(fileBytes(state));
    QCOMPARE(memories.size(), 0x2800);
    QCOMPARE(memories.mid(0x200, 0x600), cartridgeConsoleRam());
    QCOMPARE(memories.mid(0x800), cartridgeWorkRam());
    // Mesen 2's core also shows what it holds.
    if (isMesen2(script))
        QCOMPARE(fileBytes(state + QStringLiteral(".memory")), memories);

    const Run shown = runProgram({QStringLiteral("--format"), state});
    QCOMPARE(shown.err, QByteArray());
    QCOMPARE(shown.out, format);
    const Run print = runProgram({QStringLiteral("--print"), QStringLiteral("--json"), state});
    QCOMPARE(print.exitCode, 0);
    QCOMPARE(print.out, exampleJson);
}

void TestEmulators::editedStatesLoadInTheEmulators_data()
{
    QTest::addColumn<QByteArray>("original");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("resave");
    QTest::addColumn<int>("entry"); // of the Load dialog
    QTest::addColumn<QString>("format");
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QString>("core"); // from ../shared/emulators: RetroArch's, or Mesen 2's

    // The files the edit must give, whole: lives 9, coins 77, item 3 P-Wing.
    QTest::addColumn<QByteArray>("edited");
    const auto withEdits = [](QByteArray state, qsizetype ram, qsizetype workRam) {
        state[ram + 0x736] = 9;
        state[workRam + 0x1DA2] = 77;
        state[workRam + 0x1D82] = 8;
        return state;
    };
    const QByteArray gzip = fixture(QStringLiteral("mednafen/status.mc0"));
    const QByteArray raw = fixture(QStringLiteral("mednafen/status-raw.mc0"));
    const QByteArray rzip = fixture(QStringLiteral("retroarch/status.state"));
    const QByteArray plain = fixture(QStringLiteral("retroarch/status-plain.state"));
    const QByteArray mesen2 = fixture(QStringLiteral("mesen2/status.mss"));
    const Mesen2Parts mesen2State = mesen2Parts(mesen2);
    const QByteArray mesen2Plain = mesen2Uncompressed(mesen2);
    const QString mesen2Core = QStringLiteral("libMesenCore.so");
    const QByteArray fceux = fixture(QStringLiteral("fceux/status-compressed.fc0"));
    const QByteArray fceuxPlain = fixture(QStringLiteral("fceux/status-plain.fc1"));
    // Compressed again as fceux compresses: zlib's default level, the size in the header.
    const QByteArray fceuxStream = zlibStream(withEdits(Fceux::payloadOf(fceux), 77, 71088));
    // Nestopia's compressed memory chunks stay out: Debian's Nestopia core is built
    // without zlib and loads none (tst_moreformats covers them).
    for (const Edit edit : {Edit::CommandLine, Edit::Window}) {
        const char *how = edit == Edit::CommandLine ? "--set" : "Save in the window";
        QTest::addRow("FCEUX, compressed, %s", how)
            << fceux << QStringLiteral("status-compressed.fc0") << QStringLiteral("fceux-peek.sh") << 1
            << QStringLiteral("FCEUX, compressed") << edit << QString()
            << fceux.left(12) + u32(quint32(fceuxStream.size())) + fceuxStream;
        QTest::addRow("FCEUX, uncompressed, %s", how)
            << fceuxPlain << QStringLiteral("status-plain.fc1") << QStringLiteral("fceux-peek.sh") << 1
            << QStringLiteral("FCEUX, uncompressed") << edit << QString()
            << fceuxPlain.left(16) + withEdits(fceuxPlain.mid(16), 77, 71088);
        QTest::addRow("Mednafen, gzip, %s", how) << gzip << QStringLiteral("status.mc0") << QStringLiteral("mednafen-resave.sh")
                                                 << 3 << QStringLiteral("Mednafen, compressed") << edit << QString()
                                                 << gzipped(withEdits(gunzipped(gzip), 386, 6087));
        QTest::addRow("Mednafen, raw, %s", how) << raw << QStringLiteral("status.mca") << QStringLiteral("mednafen-resave.sh")
                                                << 6 << QStringLiteral("Mednafen, uncompressed") << edit << QString()
                                                << withEdits(raw, 386, 6087);
        QTest::addRow("RetroArch, RZIP, %s", how) << rzip << QStringLiteral("status.state.auto")
                                                  << QStringLiteral("retroarch-resave.sh") << 4
                                                  << QStringLiteral("RetroArch, compressed") << edit << QString()
                                                  << rzipped(withEdits(unrzipped(rzip), 72, 4903));
        QTest::addRow("RetroArch, plain, %s", how) << plain << QStringLiteral("status.state1")
                                                   << QStringLiteral("retroarch-resave.sh") << 1
                                                   << QStringLiteral("RetroArch, uncompressed") << edit << QString()
                                                   << withEdits(plain, 72, 4903);
        const QByteArray fceumm = fixture(QStringLiteral("retroarch/fceumm.state"));
        const QByteArray fceummPlain = fixture(QStringLiteral("retroarch/fceumm-plain.state"));
        const QByteArray mesen = fixture(QStringLiteral("retroarch/mesen.state"));
        const QByteArray mesenPlain = fixture(QStringLiteral("retroarch/mesen-plain.state"));
        const QString fceummCore = QStringLiteral("fceumm_libretro.so");
        const QString mesenCore = QStringLiteral("mesen_libretro.so");
        QTest::addRow("RetroArch with FCEUmm, RZIP, %s", how)
            << fceumm << QStringLiteral("status.state.auto") << QStringLiteral("retroarch-resave.sh") << 4
            << QStringLiteral("RetroArch, compressed") << edit << fceummCore << rzipped(withEdits(unrzipped(fceumm), 109, 5566));
        QTest::addRow("RetroArch with FCEUmm, plain, %s", how)
            << fceummPlain << QStringLiteral("status.state1") << QStringLiteral("retroarch-resave.sh") << 1
            << QStringLiteral("RetroArch, uncompressed") << edit << fceummCore << withEdits(fceummPlain, 109, 5566);
        QTest::addRow("RetroArch with Mesen, RZIP, %s", how)
            << mesen << QStringLiteral("status.state.auto") << QStringLiteral("retroarch-resave.sh") << 4
            << QStringLiteral("RetroArch, compressed") << edit << mesenCore << rzipped(withEdits(unrzipped(mesen), 661, 3391));
        QTest::addRow("RetroArch with Mesen, plain, %s", how)
            << mesenPlain << QStringLiteral("status.state1") << QStringLiteral("retroarch-resave.sh") << 1
            << QStringLiteral("RetroArch, uncompressed") << edit << mesenCore << withEdits(mesenPlain, 661, 3391);
        // Compressed again with zlib, which Mesen 2 reads as its own miniz's.
        QTest::addRow("Mesen 2, %s", how) << mesen2 << QStringLiteral("status_1.mss") << QStringLiteral("mesen2-resave.sh")
                                          << 6 << QStringLiteral("Mesen 2, compressed") << edit << mesen2Core
                                          << mesen2File(mesen2State.header, withEdits(mesen2State.data, 2403, 8231));
        QTest::addRow("Mesen 2, uncompressed, %s", how) << mesen2Plain << QStringLiteral("status_2.mss")
                                                        << QStringLiteral("mesen2-resave.sh") << 6
                                                        << QStringLiteral("Mesen 2, uncompressed") << edit << mesen2Core
                                                        << withEdits(mesen2Plain, 192 + 2403, 192 + 8231);
    }
}

// The emulator loads what the editor wrote: the edited fields hold the new values
// and every other byte of the RAM and the work RAM what it held. Judged by the
// state saved again, or by fceux's memories once loaded, never by what the
// emulator says.
void TestEmulators::editedStatesLoadInTheEmulators()
{
    QFETCH(QByteArray, original);
    QFETCH(QString, name);
    QFETCH(QString, resave);
    QFETCH(int, entry);
    QFETCH(QString, format);
    QFETCH(Edit, edit);
    QFETCH(QByteArray, edited);
    QFETCH(QString, core);
    NEED_CORE(core, environment);
    QVERIFY(!original.isEmpty());
    SaveStateFixture file(0, name);
    file.write(original);

    if (edit == Edit::CommandLine) {
        const Run set = runProgram(editArguments(file.path()));
        QCOMPARE(set.err, QByteArray());
        QCOMPARE(set.exitCode, 0);
    } else {
        Editor editor;
        QVERIFY(QTest::qWaitForWindowActive(&editor.form));
        {
            const HookGuard dialog(&TOpenDialog::SetExecuteHook, confirmFile(file.path(), entry));
            editor.click("cmdLoad");
        }
        QCOMPARE(editor.errors, QStringList());
        QCOMPARE(editor.get(QStringLiteral("cmdSave"))->toolTip(),
                 QStringLiteral("Saves into %1 (%2 save state)").arg(file.path(), format));
        editInWindow(editor);
        QCOMPARE(editor.errors, QStringList());
    }
    QCOMPARE(file.bytes(), edited);

    const QString again = file.path() + QStringLiteral(".again");
    const Script run = runScript(QStringLiteral(QUILLBORNE_EMULATORS "/") + resave, {cartridge(), file.path(), again}, environment);
    QVERIFY2(run.exitCode == 0, run.err.constData());
    const QByteArray before = memoriesOf(original);
    QCOMPARE(before.size(), 0x2800);
    QCOMPARE(isPeek(resave) ? fileBytes(again) : memoriesOf(fileBytes(again)), withTheEdit(before));
    // What Mesen 2's core holds after the load, read from the core itself.
    if (isMesen2(resave))
        QCOMPARE(fileBytes(again + QStringLiteral(".memory")), withTheEdit(before));
}

QUILLBORNE_TEST_MAIN(TestEmulators)
#include "tst_emulators.moc"
