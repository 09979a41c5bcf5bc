#include "ComboBox.h"
#include "SMB3.h"
#include "SaveStateFixture.h"
#include "SpinEdit.h"
#include "StartUp.h"
#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <QWindow>

namespace {

// The editor, shown, with failures collected together with whether the window
// was on screen when each was reported.
class ShownEditor
{
public:
    ShownEditor()
    {
        TApplication::SetExceptionHook([this](const QString &, const QString &text) {
            errors << text;
            exposedAtError << (form.windowHandle() && form.windowHandle()->isExposed());
        });
        form.show();
    }
    ~ShownEditor() { TApplication::SetExceptionHook({}); }

    template<typename T = QWidget>
    T *get(const char *name) const { return controlOf<T>(form, QLatin1String(name)); }

    TfrmSMB3 form;
    QStringList errors;
    QList<bool> exposedAtError;
};

struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// The built program, without any display: creating the application object
// would abort it.
Run runProgram(const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(QUILLBORNE_PROGRAM), arguments);
    Run run;
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// Qt's image-format plugins this process has loaded.
QStringList imagePluginsLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        qFatal("cannot read /proc/self/maps");
    QStringList plugins;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const qsizetype at = line.indexOf("/imageformats/");
        if (at >= 0 && !plugins.contains(QString::fromUtf8(line.mid(at))))
            plugins << QString::fromUtf8(line.mid(at));
    }
    return plugins;
}

} // namespace

class TestStartUp : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void printsAndEndsWithoutDisplay_data();
    void printsAndEndsWithoutDisplay();
    void refusesInOneLineWithoutDisplay_data();
    void refusesInOneLineWithoutDisplay();
    void pathBecomesFull_data();
    void pathBecomesFull();

    void pathAtStartIsAConfirmedLoad();
    void missingPathAtStartReportsOverTheWindow();

    void iconLoadsNoImagePlugin();
};

void TestStartUp::printsAndEndsWithoutDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("start"); // of standard output
    QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << QByteArray("Quillborne 1.0.0.0\n");
    QTest::newRow("-v") << QStringList{QStringLiteral("-v")} << QByteArray("Quillborne 1.0.0.0\n");
    QTest::newRow("--help") << QStringList{QStringLiteral("--help")}
                            << QByteArray("Usage: quillborne [options] [save-state]\n");
    QTest::newRow("-h with a path") << QStringList{QStringLiteral("-h"), QStringLiteral("a.ss0")}
                                    << QByteArray("Usage: quillborne [options] [save-state]\n");
}

void TestStartUp::printsAndEndsWithoutDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, start);
    const Run run = runProgram(arguments);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());
    QVERIFY2(run.out.startsWith(start), run.out.constData());
    if (start.startsWith("Usage"))
        QVERIFY2(run.out.contains("--version") && run.out.contains("save-state"), run.out.constData());
    else
        QCOMPARE(run.out, start);
}

void TestStartUp::refusesInOneLineWithoutDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("complaint");
    QTest::newRow("unknown option") << QStringList{QStringLiteral("--frobnicate")}
                                    << QByteArray("quillborne: Unknown option 'frobnicate'. Try 'quillborne --help'.\n");
    QTest::newRow("two paths") << QStringList{QStringLiteral("a.ss0"), QStringLiteral("b.ss1")}
                               << QByteArray("quillborne: Only one save state can be opened, not 2. "
                                             "Try 'quillborne --help'.\n");
    QTest::newRow("Qt's own option") << QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen")}
                                     << QByteArray("quillborne: Unknown option 'platform'. Try 'quillborne --help'.\n");
    QTest::newRow("empty path") << QStringList{QString()}
                                << QByteArray("quillborne: The save state's path is empty. Try 'quillborne --help'.\n");
}

void TestStartUp::refusesInOneLineWithoutDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, complaint);
    const Run run = runProgram(arguments);
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(run.err, complaint);
}

void TestStartUp::pathBecomesFull_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("saveState");
    const QString here = QDir::currentPath();
    QTest::newRow("none") << QStringList{} << QString();
    QTest::newRow("relative") << QStringList{QStringLiteral("saves/World 1.ss0")}
                              << here + QStringLiteral("/saves/World 1.ss0");
    QTest::newRow("absolute") << QStringList{QStringLiteral("/tmp/w.ss3")} << QStringLiteral("/tmp/w.ss3");
    QTest::newRow("named like an option, after --") << QStringList{QStringLiteral("--"), QStringLiteral("-reverse")}
                                                     << here + QStringLiteral("/-reverse");
}

void TestStartUp::pathBecomesFull()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, saveState);
    arguments.prepend(QStringLiteral("/usr/bin/quillborne"));
    const StartRequest request = ParseCommandLine(arguments);
    QCOMPARE(int(request.action), int(StartRequest::Action::Start));
    QCOMPARE(request.saveState, saveState);
    QCOMPARE(request.text, QString());
}

void TestStartUp::pathAtStartIsAConfirmedLoad()
{
    SaveStateFixture file;
    QByteArray expected = exampleState(file);
    ShownEditor editor;
    OpenOnceShown(editor.form, file.path());
    QTRY_COMPARE(editor.get<TSpinEdit>("txtLives")->text(), QStringLiteral("5"));
    QCOMPARE(editor.errors, QStringList());
    QCOMPARE(editor.get<TSpinEdit>("txtCoins")->text(), QStringLiteral("42"));
    QCOMPARE(editor.get<TComboBox>("cbSuit")->currentText(), QStringLiteral("Racoon Suit"));
    QVERIFY(editor.get("cbItem28")->isEnabled());
    QCOMPARE(file.bytes(), expected);

    // Save writes into the same file, as after the Load dialog.
    auto *save = editor.get<QPushButton>("cmdSave");
    QVERIFY(save->isEnabled());
    QCOMPARE(save->toolTip(), QStringLiteral("Saves into %1").arg(file.path()));
    editor.get<TSpinEdit>("txtLives")->SetValue(12);
    save->click();
    expected[1875] = 12;
    QCOMPARE(editor.errors, QStringList());
    QCOMPARE(file.bytes(), expected);
}

void TestStartUp::missingPathAtStartReportsOverTheWindow()
{
    SaveStateFixture file;
    const QString missing = QDir(file.dir()).filePath(QStringLiteral("gone.ss0"));
    ShownEditor editor;
    OpenOnceShown(editor.form, missing);
    QCOMPARE(editor.errors, QStringList()); // not before the window is up
    QVERIFY(!editor.get("cmdSave")->isEnabled());

    QTRY_COMPARE(editor.errors, QStringList{QStringLiteral("Cannot open file %1.").arg(missing)});
    QCOMPARE(editor.exposedAtError, QList<bool>{true});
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
    const QImage shown = icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(imagePluginsLoaded(), QStringList());

    const QImage file = QImage(QStringLiteral(":/icons/quillborne.png")).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(shown, file);
}

QUILLBORNE_TEST_MAIN(TestStartUp)
#include "tst_startup.moc"
