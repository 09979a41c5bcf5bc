#include "Functions.h"
#include "ModalAnswer.h"
#include "TestMain.h"

#include <QMessageBox>
#include <QPushButton>

class TestApplication : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fullStopRule_data();
    void fullStopRule();
    void failingCommandShowsErrorBoxAndProgramGoesOn_data();
    void failingCommandShowsErrorBoxAndProgramGoesOn();
};

void TestApplication::fullStopRule_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("ends in a letter") << QStringLiteral("Stream write error")
                                      << QStringLiteral("Stream write error.");
    QTest::newRow("ends in a digit") << QStringLiteral("Cannot open file /home/me/smb3.ss0")
                                     << QStringLiteral("Cannot open file /home/me/smb3.ss0.");
    QTest::newRow("ends in '/', code 47") << QStringLiteral("a/") << QStringLiteral("a/.");
    QTest::newRow("ends in a full stop") << QStringLiteral("Done.") << QStringLiteral("Done.");
    QTest::newRow("ends in '!', code 33") << QStringLiteral("Oops!") << QStringLiteral("Oops!");
    QTest::newRow("ends in '-', code 45") << QStringLiteral("a -") << QStringLiteral("a -");
    QTest::newRow("empty") << QString() << QString();
}

void TestApplication::fullStopRule()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(TApplication::ExceptionText(message), shown);
}

void TestApplication::failingCommandShowsErrorBoxAndProgramGoesOn_data()
{
    QTest::addColumn<bool>("throughRun");
    QTest::newRow("connected through Run") << true;
    QTest::newRow("escaping to the event loop") << false;
}

// A command that throws, run from a real click: the exception must stop in the
// application object, show the error box, and leave the program running.
// Unguarded, the command is queued, as a timer's would be: its failure reaches
// the last resort, notify(), through Qt Core's frames alone. Debian builds Qt Gui
// and Qt Widgets without exception tables, so a failure thrown straight up through
// the click's own frames would skip their clean-up and leave their objects behind.
void TestApplication::failingCommandShowsErrorBoxAndProgramGoesOn()
{
    QFETCH(bool, throughRun);
    QWidget window;
    auto *button = new QPushButton(QStringLiteral("Fail"), &window);
    int runs = 0;
    const auto command = [&runs] {
        ++runs;
        throw EFOpenError(QStringLiteral("/tmp/gone.ss0"));
    };
    if (throughRun)
        connect(button, &QPushButton::clicked, this, [&command] { TApplication::Run(command); });
    else
        connect(button, &QPushButton::clicked, this, command, Qt::QueuedConnection);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QString caption, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    {
        const AnswerModal<QMessageBox> answer([&](QMessageBox &box) {
            caption = box.windowTitle();
            text = box.text();
            icon = box.icon();
            buttons = box.standardButtons();
            QTest::keyClick(&box, Qt::Key_Return);
        });
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(answer.answered());
        QVERIFY(answer.answeredInTime());
    }
    QCOMPARE(caption, QStringLiteral("Quillborne"));
    QCOMPARE(text, QStringLiteral("Cannot open file /tmp/gone.ss0."));
    QCOMPARE(icon, QMessageBox::Critical);
    QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));

    // Still alive and still taking commands.
    const AnswerModal<QMessageBox> again([](QMessageBox &box) { QTest::keyClick(&box, Qt::Key_Return); });
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_VERIFY(again.answered());
    QVERIFY(again.answeredInTime());
    QCOMPARE(runs, 2);
}

QUILLBORNE_TEST_MAIN(TestApplication)
#include "tst_application.moc"
