// SPDX-License-Identifier: GPL-3.0-or-later
// quillborne.com as the user meets it: a line typed at cmd.exe's prompt that
// says "quillborne", with no extension, then what the prompt shows and
// %ERRORLEVEL%. cmd.exe waits only for a console program: for the window program
// its prompt comes back first, the output lands after it, and ERRORLEVEL is 0.
#include "ExampleStatus.h"
#include "ProgramRun.h"
#include "SaveStateFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// What cmd.exe shows before each line it reads, once told so.
const QByteArray Prompt = "[prompt]";

// The lines typed at the prompt, read by cmd.exe as from its console; and all it
// showed, standard output and error in the one stream a console is.
QByteArray typedAtThePrompt(const QStringList &lines, const QString &folder, const QProcessEnvironment &environment)
{
    const QString typed = QDir(folder).filePath(QStringLiteral("typed.txt"));
    QFile input(typed);
    if (!input.open(QIODevice::WriteOnly))
        return {};
    for (const QString &line : lines)
        input.write(line.toUtf8() + "\r\n");
    input.close();

    QProcess cmd;
    cmd.setProcessChannelMode(QProcess::MergedChannels);
    // cmd.exe reads a pipe by seeking back over what it read ahead; a file it reads whole.
    cmd.setStandardInputFile(typed);
    cmd.setWorkingDirectory(folder);
    cmd.setProcessEnvironment(environment);
    cmd.start(QStringLiteral("cmd.exe"), QStringList());
    if (!cmd.waitForFinished(60000)) {
        cmd.kill();
        cmd.waitForFinished();
        return "cmd.exe did not end: " + cmd.readAll();
    }
    return cmd.readAll();
}

} // namespace

class TestConsoleProgram : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void typedAtCmd_data();
    void typedAtCmd();
};

void TestConsoleProgram::typedAtCmd_data()
{
    // FILE stands for the save state's path, which has spaces and an "&" in it.
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QByteArray>("shown"); // all the command shows before the next prompt
    QTest::addColumn<int>("errorLevel");
    QTest::addColumn<QList<QPair<int, int>>>("written"); // offsets and bytes; the rest as it was

    QTest::newRow("refused --set") << QStringLiteral("--set lives=100 \"FILE\"")
                                   << QByteArray("quillborne: --set lives=100: lives takes a number from 0 to 99.\n")
                                   << 2 << QList<QPair<int, int>>();
    QTest::newRow("--print") << QStringLiteral("--print \"FILE\"") << examplePrint << 0 << QList<QPair<int, int>>();
    QTest::newRow("--set, a value with a space")
        << QStringLiteral("--set \"suit=Frog Suit\" lives=7 \"FILE\"") << QByteArray() << 0
        << QList<QPair<int, int>>{{1875, 7}, {1891, 4}};
    // The quote that the backslash keeps arrives, in the message that repeats it.
    QTest::newRow("a quote inside an argument")
        << QStringLiteral("\"FILE\" --set \"coins=4\\\"2\"")
        << QByteArray("quillborne: --set coins=4\"2: coins takes a number from 0 to 99.\n") << 2
        << QList<QPair<int, int>>();
}

void TestConsoleProgram::typedAtCmd()
{
    QFETCH(QString, arguments);
    QFETCH(QByteArray, shown);
    QFETCH(int, errorLevel);
    using Written = QList<QPair<int, int>>;
    QFETCH(Written, written);

    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString folder = work.filePath(QStringLiteral("Mario & Luigi"));
    QVERIFY(QDir().mkpath(folder));
    SaveStateFixture file(16 * 1024, QStringLiteral("SMB3 & more 1.ss0"), folder);
    QByteArray expected = exampleState(file);
    for (const auto &[offset, byte] : written)
        expected[offset] = static_cast<char>(byte);

    // The program's folder on the PATH, where cmd.exe looks for a name typed
    // without its extension, trying .com before .exe.
    const QString programs = QDir::toNativeSeparators(QFileInfo(QStringLiteral(QUILLBORNE_PROGRAM)).absolutePath());
    const QProcessEnvironment environment = environmentWith(
        {QStringLiteral("PATH=") + programs + QLatin1Char(';') + qEnvironmentVariable("PATH"),
         // Where a --set keeps its copy.
         QStringLiteral("LOCALAPPDATA=") + QDir::toNativeSeparators(work.filePath(QStringLiteral("local")))});
    const QString line = QStringLiteral("quillborne ") + QString(arguments).replace(
        QStringLiteral("FILE"), QDir::toNativeSeparators(file.path()));
    const QByteArray transcript = typedAtThePrompt({QStringLiteral("prompt ") + QString::fromLatin1(Prompt), line,
                                                     QStringLiteral("echo exit=%ERRORLEVEL%"), QStringLiteral("exit")},
                                                    work.path(), environment);

    // Whatever comes before the prompt is set, then the prompt before each line typed.
    QList<QByteArray> answers;
    for (qsizetype at = transcript.indexOf(Prompt); at >= 0;) {
        const qsizetype from = at + Prompt.size();
        at = transcript.indexOf(Prompt, from);
        answers << transcript.mid(from, at < 0 ? -1 : at - from);
    }
    const QByteArray seen = "\ntranscript:\n" + transcript;
    QVERIFY2(answers.size() == 3, seen.constData());
    // cmd.exe ends each command's output with an empty line of its own.
    QVERIFY2(answers[0] == shown + "\r\n", seen.constData());
    QVERIFY2(answers[1] == "exit=" + QByteArray::number(errorLevel) + "\r\n\r\n", seen.constData());
    QCOMPARE(file.bytes(), expected);
}

QTEST_GUILESS_MAIN(TestConsoleProgram)
#include "tst_consoleprogram.moc"
