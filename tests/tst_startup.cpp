// SPDX-License-Identifier: GPL-3.0-or-later
#include "ComboBox.h"
#include "OtherPrograms.h"
#include "ProgramRun.h"
#include "SMB3.h"
#include "SaveStateFixture.h"
#include "SpinEdit.h"
#include "StartUp.h"
#include "TestMain.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWindow>

#include <map>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {

// The editor, shown, with failures collected together with whether the window
// was on screen when each was reported.
class ShownEditor
{
public:
    // The hook is set before show(), so failures while the window comes up are collected too;
    // those raised while form is being constructed come too early for it. The hook holds this, so
    // the object must stay where it is while the hook is set.
    ShownEditor()
    {
        TApplication::SetExceptionHook([this](const QString &, const QString &text) {
            errors << text;
            // windowHandle() is null until the widget has a native window, hence the test before
            // isExposed(). One entry is added for each error, which keeps the two lists in step.
            exposedAtError << (form.windowHandle() && form.windowHandle()->isExposed());
        });
        form.show();
    }
    // The body of a destructor runs before the members are destroyed, so the hook is gone before
    // the lists it writes to.
    ~ShownEditor() { TApplication::SetExceptionHook({}); }

    // The default type is enough for checks such as isEnabled(), which belong to QWidget; name the
    // real class to reach a control's own value.
    template<typename T = QWidget>
    T *get(const char *name) const { return controlOf<T>(form, QLatin1String(name)); }

    TfrmSMB3 form;
    QStringList errors;
    QList<bool> exposedAtError;
};

// Makes a file of a few bytes, its folders too.
void makeFile(const QString &path)
{
    // A failed QVERIFY returns from this helper and not from the test that called it: the test is
    // marked as failed but runs on.
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // opensTheFileTheSystemMeans compares its files with these same 16 KiB of 0x01 at its end, so
    // the two must change together.
    QCOMPARE(file.write(QByteArray(16 * 1024, '\x01')), 16 * 1024);
}

// Qt's image-format plugins this process has loaded.
QStringList imagePluginsLoaded()
{
    // Linux lists here the files mapped into the process, loaded shared libraries among them, with
    // the path at the end of the line.
    QFile maps(QStringLiteral("/proc/self/maps"));
    // An empty list would read as "no plugin loaded" and let the icon test pass without having
    // looked, so the run is ended instead.
    if (!maps.open(QIODevice::ReadOnly))
        qFatal("cannot read /proc/self/maps");
    QStringList plugins;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const qsizetype at = line.indexOf("/imageformats/");
        // A library is mapped in several pieces and so appears on several lines; it is listed
        // once. The path is cut to start at the folder, as in "/imageformats/libqjpeg.so".
        if (at >= 0 && !plugins.contains(QString::fromUtf8(line.mid(at))))
            plugins << QString::fromUtf8(line.mid(at));
    }
    return plugins;
}

} // namespace

// Some tests call ParseCommandLine, MissingDisplay or OpenOnceShown in this process; others start
// the built program and judge it by its output, exit code and the files it opens. Qt Test runs the
// slots in the order they are declared, and calls a slot ending in _data first to supply the rows
// for the test of the same name.
class TestStartUp : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answersWithoutDisplay_data();
    void answersWithoutDisplay();
    void pathBecomesFull_data();
    void pathBecomesFull();
    void refusesNamesThatDoNotSurvive_data();
    void refusesNamesThatDoNotSurvive();
    void opensTheFileTheSystemMeans_data();
    void opensTheFileTheSystemMeans();
    void missingDisplay_data();
    void missingDisplay();
    void withoutDisplayEndsWithOneLine_data();
    void withoutDisplayEndsWithOneLine();

    void pathAtStartIsAConfirmedLoad();
    void missingPathAtStartReportsOverTheWindow();

    // This test needs a process that has loaded no image plugin yet, so it also depends on what
    // the tests before it do: a new one that reads an image by guessing its format would make it
    // fail at its first line.
    void iconLoadsNoImagePlugin();
};

// Help, the version and a wrong command line: printed and ended, with no display.
void TestStartUp::answersWithoutDisplay_data()
{
    // The column names and types must match the QFETCH lines of the test, which look them up by
    // name at run time.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out"); // all of standard output, or its start for the help
    QTest::addColumn<QByteArray>("err");
    const QByteArray usage("Usage: quillborne [options] [save-state]\n");
    QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << 0 << QByteArray("Quillborne 1.0.0.0\n")
                               << QByteArray();
    QTest::newRow("-v") << QStringList{QStringLiteral("-v")} << 0 << QByteArray("Quillborne 1.0.0.0\n") << QByteArray();
    QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << 0 << usage << QByteArray();
    QTest::newRow("-h with a path") << QStringList{QStringLiteral("-h"), QStringLiteral("a.ss0")} << 0 << usage
                                    << QByteArray();
    // A refused command line gives exit code 2, one line on standard error and nothing on standard
    // output. A missing display gives 1 instead, see withoutDisplayEndsWithOneLine.
    QTest::newRow("unknown option") << QStringList{QStringLiteral("--frobnicate")} << 2 << QByteArray()
                                    << QByteArray("quillborne: Unknown option 'frobnicate'. Try 'quillborne --help'.\n");
    QTest::newRow("two paths") << QStringList{QStringLiteral("a.ss0"), QStringLiteral("b.ss1")} << 2 << QByteArray()
                               << QByteArray("quillborne: Only one save state can be opened, not 2. "
                                             "Try 'quillborne --help'.\n");
    // Qt's application class would take this option for itself, but here it is refused like an
    // unknown one. The complaint names 'platform' whole, so letters after a single dash are read
    // as one long name and not as -p, -l and so on.
    QTest::newRow("Qt's own option") << QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen")} << 2
                                     << QByteArray()
                                     << QByteArray("quillborne: Unknown option 'platform'. Try 'quillborne --help'.\n");
    // An empty argument is an error and differs from having no argument, which starts the editor
    // without a file.
    QTest::newRow("empty path") << QStringList{QString()} << 2 << QByteArray()
                                << QByteArray("quillborne: The save state's path is empty. Try 'quillborne --help'.\n");
    // The path is refused before the status options are read, which would take it for none.
    QTest::newRow("two paths with --set")
        << QStringList{QStringLiteral("--set"), QStringLiteral("lives=5"), QStringLiteral("a.ss0"), QStringLiteral("b.ss1")}
        << 2 << QByteArray()
        << QByteArray("quillborne: Only one save state can be opened, not 2. Try 'quillborne --help'.\n");
    QTest::newRow("empty path with --print")
        << QStringList{QStringLiteral("--print"), QString()} << 2 << QByteArray()
        << QByteArray("quillborne: The save state's path is empty. Try 'quillborne --help'.\n");
}

void TestStartUp::answersWithoutDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    const Run run = runProgram(arguments);
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(run.err, err);
    QVERIFY2(run.out.startsWith(out), run.out.constData());
    // The help is checked by its first line and two words it must contain, so its wording can
    // change freely. In the other rows the output must match in full; for the refusals, whose
    // expected output is empty, startsWith() above is true of anything, and this comparison is
    // what proves that nothing was printed.
    if (out.startsWith("Usage"))
        QVERIFY2(run.out.contains("--version") && run.out.contains("save-state"), run.out.constData());
    else
        QCOMPARE(run.out, out);
}

void TestStartUp::pathBecomesFull_data()
{
    // The working folder is handed in as bytes, so the rows can name folders that need not be
    // there and one that is not valid UTF-8.
    QTest::addColumn<QByteArray>("workingFolder");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("saveState");
    const QByteArray here = "/home/me/games";
    QTest::newRow("none") << here << QStringList{} << QString();
    // A lone "--" ends the options and names nothing, so it counts as no path.
    QTest::newRow("only --") << here << QStringList{QStringLiteral("--")} << QString();
    QTest::newRow("relative") << here << QStringList{QStringLiteral("saves/World 1.ss0")}
                              << QStringLiteral("/home/me/games/saves/World 1.ss0");
    QTest::newRow("absolute") << here << QStringList{QStringLiteral("/tmp/w.ss3")} << QStringLiteral("/tmp/w.ss3");
    // -reverse is also an option of Qt's own; after "--" it must be taken as a file name.
    QTest::newRow("named like an option, after --") << here << QStringList{QStringLiteral("--"), QStringLiteral("-reverse")}
                                                     << QStringLiteral("/home/me/games/-reverse");
    // The kernel resolves "..", after the link before it: nothing is cleaned here.
    QTest::newRow("relative, through a link and ..") << here << QStringList{QStringLiteral("lnk/../w.ss0")}
                                                     << QStringLiteral("/home/me/games/lnk/../w.ss0");
    QTest::newRow("absolute, with . and ..") << here << QStringList{QStringLiteral("/tmp/lnk/.././w.ss0")}
                                             << QStringLiteral("/tmp/lnk/.././w.ss0");
    // The root already ends in a slash, so joining must not give "//w.ss0".
    QTest::newRow("relative, from the root") << QByteArray("/") << QStringList{QStringLiteral("w.ss0")}
                                             << QStringLiteral("/w.ss0");
    // Qt reads a name that starts with ':' as one of its embedded resources. Once the folder is in
    // front, the path starts with '/' and means a file on disk.
    QTest::newRow("named like one of Qt's resources") << here << QStringList{QStringLiteral(":w.ss0")}
                                                      << QStringLiteral("/home/me/games/:w.ss0");
    // The bytes C3 A9 are é in UTF-8, so the folder has to be decoded as UTF-8 before the name is
    // joined to it.
    QTest::newRow("UTF-8 letters") << QByteArray("/home/m\xc3\xa9") << QStringList{QStringLiteral("Mário 3.ss0")}
                                   << QStringLiteral("/home/mé/Mário 3.ss0");
    // A lone E9 byte is not valid UTF-8, but an absolute path does not use the working folder, so
    // the start goes ahead. The relative path from the same folder is refused in the next test's
    // rows.
    QTest::newRow("absolute, from a folder that is no UTF-8") << QByteArray("/home/b\xe9")
                                                             << QStringList{QStringLiteral("/tmp/w.ss3")}
                                                             << QStringLiteral("/tmp/w.ss3");
}

void TestStartUp::pathBecomesFull()
{
    QFETCH(QByteArray, workingFolder);
    QFETCH(QStringList, arguments);
    QFETCH(QString, saveState);
    // As in argv, the first entry is the program itself and is not taken for a save state.
    arguments.prepend(QStringLiteral("/usr/bin/quillborne"));
    const StartRequest request = ParseCommandLine(bytesOf(arguments), workingFolder);
    // As an int, the enumerator is printed as a number when the comparison fails.
    QCOMPARE(int(request.action), int(StartRequest::Action::Start));
    QCOMPARE(request.saveState, saveState);
    // A start carries no text, and a refusal, in the next test, carries no path.
    QCOMPARE(request.text, QString());
}

void TestStartUp::refusesNamesThatDoNotSurvive_data()
{
    QTest::addColumn<QByteArray>("workingFolder");
    QTest::addColumn<QByteArray>("argument");
    QTest::addColumn<QString>("complaint");
    const QByteArray here = "/home/me/games";
    // FF occurs nowhere in valid UTF-8. The complaint must show the byte as the four characters
    // \xFF, so that the line itself stays readable.
    QTest::newRow("a byte that is no UTF-8") << here << QByteArray("bad\xff.ss0")
        << QStringLiteral("quillborne: The argument 'bad\\xFF.ss0' is not valid UTF-8, so no file can be opened by "
                          "that name.\n");
    // C0 AF is a two-byte form of '/', which UTF-8 forbids because 2F is the shortest. The literal
    // is split before "b" because b is a hex digit and would otherwise be read as part of \xaf.
    QTest::newRow("'/' encoded too long") << here << QByteArray("/tmp/a\xc0\xaf" "b.ss0")
        << QStringLiteral("quillborne: The argument '/tmp/a\\xC0\\xAFb.ss0' is not valid UTF-8, so no file can be "
                          "opened by that name.\n");
    // These three bytes would decode to U+D800, half of a surrogate pair, which UTF-8 does not
    // allow on its own.
    QTest::newRow("an encoded surrogate") << here << QByteArray("\xed\xa0\x80.ss0")
        << QStringLiteral("quillborne: The argument '\\xED\\xA0\\x80.ss0' is not valid UTF-8, so no file can be "
                          "opened by that name.\n");
    // The complaint is about the encoding and not about an unknown option, so the bytes are
    // checked before options are told apart.
    QTest::newRow("an option that is no UTF-8") << here << QByteArray("--\xff")
        << QStringLiteral("quillborne: The argument '--\\xFF' is not valid UTF-8, so no file can be opened by "
                          "that name.\n");
    QTest::newRow("relative, in a folder that is no UTF-8") << QByteArray("/home/b\xe9") << QByteArray("w.ss0")
        << QStringLiteral("quillborne: The working folder '/home/b\\xE9' is not valid UTF-8, so no file can be "
                          "opened in it by a relative path.\n");
    // An empty working folder stands for one that no longer exists, so a relative name has nothing
    // to be joined to.
    QTest::newRow("relative, without a working folder") << QByteArray() << QByteArray("w.ss0")
        << QStringLiteral("quillborne: The working folder is gone, so 'w.ss0' names no file.\n");
}

void TestStartUp::refusesNamesThatDoNotSurvive()
{
    QFETCH(QByteArray, workingFolder);
    QFETCH(QByteArray, argument);
    QFETCH(QString, complaint);
    // The argument stays in bytes all the way, since a QString could not carry the invalid ones
    // unchanged.
    const StartRequest request = ParseCommandLine({QByteArray("/usr/bin/quillborne"), argument}, workingFolder);
    QCOMPARE(int(request.action), int(StartRequest::Action::Refuse));
    QCOMPARE(request.text, complaint);
    QCOMPARE(request.saveState, QString());
}

void TestStartUp::opensTheFileTheSystemMeans_data()
{
    // Bytes again, because one row passes an argument that is not valid UTF-8.
    QTest::addColumn<QByteArrayList>("arguments");
    // NAME=value sets a variable, and a bare NAME takes it out.
    QTest::addColumn<QStringList>("environment"); // changes to this test's
    QTest::addColumn<QString>("opened");          // in the test's folder; empty when the program ends at once
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("complaint");
    // lnk leads to sub/deep, so lnk/.. is sub; target.ss0 at the top is a decoy.
    QTest::newRow("relative, through a link and ..") << QByteArrayList{"lnk/../target.ss0"} << QStringList()
                                                     << QStringLiteral("sub/target.ss0") << 0 << QByteArray();
    // Without the "--", -v would print the version and end; here a file of that name is in the
    // folder and must be opened.
    QTest::newRow("named like an option, after --") << QByteArrayList{"--", "-v"} << QStringList()
                                                    << QStringLiteral("-v") << 0 << QByteArray();
    // A name read with loss would be "bad\uFFFD.ss0", which is there.
    QTest::newRow("not UTF-8, a look-alike beside it") << QByteArrayList{"bad\xff.ss0"} << QStringList() << QString()
        << 2 << QByteArray("quillborne: The argument 'bad\\xFF.ss0' is not valid UTF-8, so no file can be opened by "
                           "that name.\n");
    QTest::newRow("empty") << QByteArrayList{""} << QStringList() << QString() << 2
                           << QByteArray("quillborne: The save state's path is empty. Try 'quillborne --help'.\n");
    // A platform that needs no display server is Qt's to judge, and works.
    QTest::newRow("offscreen, without a display")
        << QByteArrayList{"sub/target.ss0"}
        << QStringList{QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY"),
                       QStringLiteral("QT_QPA_PLATFORM=offscreen")}
        << QStringLiteral("sub/target.ss0") << 0 << QByteArray();
}

// The built program in a folder holding a link, decoys and look-alikes: the file
// it opens is the one the system means, watched by its inode, and no other.
void TestStartUp::opensTheFileTheSystemMeans()
{
    QFETCH(QByteArrayList, arguments);
    QFETCH(QStringList, environment);
    QFETCH(QString, opened);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, complaint);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QStringList files = {QStringLiteral("sub/target.ss0"), QStringLiteral("target.ss0"), QStringLiteral("-v"),
                               QStringLiteral("bad\uFFFD.ss0")};
    // The files are made before the watches are set, since writing them opens them too.
    for (const QString &file : files)
        makeFile(folder.filePath(file));
    QVERIFY(QDir().mkpath(folder.filePath(QStringLiteral("sub/deep"))));
    // The link's target is relative to the folder that holds the link. The kernel follows lnk to
    // sub/deep and then goes up to sub, so lnk/../target.ss0 is sub/target.ss0; shortening the
    // text first would give the decoy target.ss0.
    QVERIFY(QFile::link(QStringLiteral("sub/deep"), folder.filePath(QStringLiteral("lnk"))));
    std::map<QString, std::unique_ptr<OpenWatch>> watches;
    // The watches must be in place before the program starts, or an early open would be missed.
    for (const QString &file : files)
        watches[file] = std::make_unique<OpenWatch>(folder.filePath(file));

    QProcess process;
    // The program runs with the test's folder as its working folder, which is what the relative
    // arguments are resolved against.
    startProgram(process, arguments, environmentWith(environment), folder.path());
    QVERIFY(process.waitForStarted());
    std::map<QString, int> opens;
    // An empty name marks a row where the program must refuse and end by itself, so its exit code
    // and complaint can be compared.
    if (opened.isEmpty()) {
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), exitCode);
        QCOMPARE(process.readAllStandardError(), complaint);
    } else {
        // Runs until the file is loaded, or ends early if something went wrong.
        QDeadlineTimer deadline(30000);
        // A new map entry starts at 0, so the loop runs until the first open is seen, the program
        // ends or 30 seconds are over. The checks after it tell these cases apart.
        while (opens[opened] == 0 && process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
            // qWait() runs the event loop meanwhile, which lets the QProcess notice that the
            // program has ended.
            QTest::qWait(20);
            opens[opened] += watches[opened]->opens();
        }
        // With a file loaded the editor stays open, so a program that has already ended has
        // failed, and its standard error becomes the message.
        QVERIFY2(process.state() == QProcess::Running, process.readAllStandardError().constData());
        // Nobody is there to close the window, so the program is killed, and the row's exit code
        // plays no part here.
        process.kill();
        QVERIFY(process.waitForFinished(30000));
        QVERIFY2(opens[opened] > 0, qPrintable(opened));
    }
    QCOMPARE(process.readAllStandardOutput(), QByteArray());
    for (const QString &file : files) {
        // The program has ended by now, so this last reading takes in what it opened up to its
        // end. In a row with no file to open, each file counts as a decoy and must show no open.
        opens[file] += watches[file]->opens();
        if (file != opened)
            QVERIFY2(opens[file] == 0, qPrintable(file));
        // The contents are read after the count, because this reading opens the file as well. The
        // bytes must be those makeFile wrote, even in the file that was loaded.
        QCOMPARE(readAll(folder.filePath(file)), QByteArray(16 * 1024, '\x01'));
    }
}

void TestStartUp::missingDisplay_data()
{
    QTest::addColumn<QStringList>("environment"); // all else unset
    QTest::addColumn<bool>("waylandSocket");      // the default one, wayland-0, is there
    QTest::addColumn<QString>("line");            // empty where the program goes on
    const QString none = QStringLiteral("quillborne: Cannot reach a display: neither DISPLAY nor WAYLAND_DISPLAY is set.\n");
    QTest::newRow("nothing") << QStringList() << false << none;
    // A variable that is set but empty must count as one that is not set.
    QTest::newRow("empty values") << QStringList{QStringLiteral("DISPLAY="), QStringLiteral("WAYLAND_DISPLAY="),
                                                 QStringLiteral("QT_QPA_PLATFORM=")} << false << none;
    QTest::newRow("DISPLAY") << QStringList{QStringLiteral("DISPLAY=:0")} << false << QString();
    QTest::newRow("WAYLAND_DISPLAY") << QStringList{QStringLiteral("WAYLAND_DISPLAY=wayland-1")} << false << QString();
    // No variable names a display here, yet wayland-0 in the runtime folder is enough to go on.
    QTest::newRow("Wayland's default socket") << QStringList() << true << QString();
    // With xcb asked for, DISPLAY alone decides: neither the Wayland variable nor the socket
    // helps, and the line names just the variable that is needed.
    QTest::newRow("xcb asked for, only Wayland named")
        << QStringList{QStringLiteral("QT_QPA_PLATFORM=xcb"), QStringLiteral("WAYLAND_DISPLAY=wayland-1")} << true
        << QStringLiteral("quillborne: Cannot reach a display: DISPLAY is not set.\n");
    // The name wayland-egl has to be recognised as Wayland, so that DISPLAY is not accepted in its
    // place.
    QTest::newRow("wayland asked for, only X11 named")
        << QStringList{QStringLiteral("QT_QPA_PLATFORM=wayland-egl"), QStringLiteral("DISPLAY=:0")} << false
        << QStringLiteral("quillborne: Cannot reach a display: WAYLAND_DISPLAY is not set.\n");
    // What follows the colon is an option for the platform; the name to judge is xcb.
    QTest::newRow("xcb with an option, DISPLAY") << QStringList{QStringLiteral("QT_QPA_PLATFORM=xcb:nograb"),
                                                                QStringLiteral("DISPLAY=:0")} << false << QString();
    QTest::newRow("offscreen") << QStringList{QStringLiteral("QT_QPA_PLATFORM=offscreen")} << false << QString();
    QTest::newRow("minimal") << QStringList{QStringLiteral("QT_QPA_PLATFORM=minimal")} << false << QString();
    // The value is a list of choices to try in turn, and offscreen needs no display, so the
    // missing DISPLAY is no reason to stop.
    QTest::newRow("xcb, else offscreen") << QStringList{QStringLiteral("QT_QPA_PLATFORM=xcb;offscreen")} << false
                                         << QString();
}

void TestStartUp::missingDisplay()
{
    QFETCH(QStringList, environment);
    QFETCH(bool, waylandSocket);
    QFETCH(QString, line);
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    if (waylandSocket)
        makeFile(runtime.filePath(QStringLiteral("wayland-0")));
    // This environment starts out empty and takes nothing from the session the tests run in, so
    // the rows give the same answer on a desktop and on a build server.
    QProcessEnvironment env;
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    // The name is what comes before the first '=', and the value is the rest. "DISPLAY=" therefore
    // gives a variable that is set but empty. Unlike in the rows that start the program, a bare
    // name would not remove anything here.
    for (const QString &variable : environment)
        env.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
    QCOMPARE(MissingDisplay(QStringLiteral("quillborne"), env), line);
}

void TestStartUp::withoutDisplayEndsWithOneLine_data()
{
    QTest::addColumn<QStringList>("environment"); // besides no display named at all
    QTest::addColumn<QByteArrayList>("arguments");
    QTest::addColumn<QByteArray>("line");
    const QByteArray none = "quillborne: Cannot reach a display: neither DISPLAY nor WAYLAND_DISPLAY is set.\n";
    QTest::newRow("nothing named") << QStringList() << QByteArrayList() << none;
    // A path on the command line must not change the outcome: the display is what gets reported,
    // whether or not the file is there.
    QTest::newRow("nothing named, a save state given") << QStringList() << QByteArrayList{"/tmp/w.ss0"} << none;
    QTest::newRow("X11 asked for, only Wayland named")
        << QStringList{QStringLiteral("QT_QPA_PLATFORM=xcb"), QStringLiteral("WAYLAND_DISPLAY=wayland-9")}
        << QByteArrayList() << QByteArray("quillborne: Cannot reach a display: DISPLAY is not set.\n");
    // Named, but no server there: Qt finds out, and would abort.
    QTest::newRow("DISPLAY names no server")
        << QStringList{QStringLiteral("QT_QPA_PLATFORM=xcb"), QStringLiteral("DISPLAY=:987")} << QByteArrayList()
        << QByteArray("quillborne: Cannot reach a display: could not connect to display :987.\n");
}

void TestStartUp::withoutDisplayEndsWithOneLine()
{
    QFETCH(QStringList, environment);
    QFETCH(QByteArrayList, arguments);
    QFETCH(QByteArray, line);
    QTemporaryDir runtime; // holds no Wayland socket
    QVERIFY(runtime.isValid());
    // The row's changes come after this list so that they win: QT_QPA_PLATFORM is taken out here
    // and may be set again by the row. The runtime folder is an empty one, or the default
    // wayland-0 socket of a real session would count as a display.
    environment = QStringList{QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY"),
                              QStringLiteral("WAYLAND_SOCKET"), QStringLiteral("QT_QPA_PLATFORM"),
                              QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("XDG_RUNTIME_DIR=") + runtime.path()}
        + environment;
    const Run run = runProgram(arguments, environmentWith(environment));
    QCOMPARE(run.exitCode, 1); // -1 after a signal
    QCOMPARE(run.out, QByteArray());
    // Comparing the whole of standard error also shows that Qt added no message of its own.
    QCOMPARE(run.err, line);
}

void TestStartUp::pathAtStartIsAConfirmedLoad()
{
    SaveStateFixture file;
    // The fixture's bytes are kept as the reference: loading must leave them as they are, and
    // saving may change just the edited one.
    QByteArray expected = exampleState(file);
    ShownEditor editor;
    OpenOnceShown(editor.form, file.path());
    // The load happens once the event loop runs, so the first value is waited for. The values
    // after it come from the same load and can be compared at once.
    QTRY_COMPARE(editor.get<TSpinEdit>("txtLives")->text(), QStringLiteral("5"));
    QCOMPARE(editor.errors, QStringList());
    QCOMPARE(editor.get<TSpinEdit>("txtCoins")->text(), QStringLiteral("42"));
    QCOMPARE(editor.get<TComboBox>("cbSuit")->currentText(), QStringLiteral("Racoon Suit"));
    QVERIFY(editor.get("cbItem28")->isEnabled());
    QCOMPARE(file.bytes(), expected);

    // Save writes into the same file, as after the Load dialog.
    auto *save = editor.get<QPushButton>("cmdSave");
    QVERIFY(save->isEnabled());
    // The tooltip tells the user which file Save will overwrite, and in which format, so it must
    // show the path given at the start.
    QCOMPARE(save->toolTip(), QStringLiteral("Saves into %1 (NESten save state)").arg(file.path()));
    editor.get<TSpinEdit>("txtLives")->SetValue(12);
    save->click();
    // The lives are the byte at offset 1875. Setting that one byte in the reference and comparing
    // the whole file shows that Save wrote 12 there and left the rest alone.
    expected[1875] = 12;
    QCOMPARE(editor.errors, QStringList());
    QCOMPARE(file.bytes(), expected);
}

void TestStartUp::missingPathAtStartReportsOverTheWindow()
{
    SaveStateFixture file;
    // The folder is the fixture's and is there; just the file is missing, so the complaint must be
    // about the file.
    const QString missing = QDir(file.dir()).filePath(QStringLiteral("gone.ss0"));
    ShownEditor editor;
    OpenOnceShown(editor.form, missing);
    // OpenOnceShown has returned, but the event loop has not run since, so neither an error nor an
    // enabled Save may show yet.
    QCOMPARE(editor.errors, QStringList()); // not before the window is up
    QVERIFY(!editor.get("cmdSave")->isEnabled());

    // This runs the event loop until the list matches. Comparing the whole list means that the
    // failure must be reported once, not twice.
    QTRY_COMPARE(editor.errors, QStringList{QStringLiteral("Cannot open file %1.\nThere is no such file.").arg(missing)});
    QCOMPARE(editor.exposedAtError, QList<bool>{true});
    // A failed load still ends with the controls enabled, where Save was disabled before it. The
    // last check makes sure that the attempt did not create the file.
    QVERIFY(editor.get("cmdSave")->isEnabled());
    QVERIFY(editor.get("txtLives")->isEnabled());
    QVERIFY(!QFile::exists(missing));
}

// Reading the icon must not load a plugin for every image format Qt knows, as a
// reader guessing the format does: the program's start waits for it.
void TestStartUp::iconLoadsNoImagePlugin()
{
    QCOMPARE(imagePluginsLoaded(), QStringList()); // nothing before has loaded one
    const QIcon icon = ApplicationIcon();
    QCOMPARE(icon.availableSizes(), QList<QSize>{QSize(32, 32)});
    // Both pictures are brought to the same format, since QImage compares pixels reliably only
    // when the formats agree.
    const QImage shown = icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // An icon may put off reading its picture until a pixmap is asked for, so the plugins are
    // checked again after that.
    QCOMPARE(imagePluginsLoaded(), QStringList());

    // Opening the resource by name lets Qt guess the format, which may load plugins. It therefore
    // has to come after the last look at the list.
    const QImage file = QImage(QStringLiteral(":/icons/quillborne.png")).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(shown, file);
}

QUILLBORNE_TEST_MAIN(TestStartUp)
#include "tst_startup.moc"
