// SPDX-License-Identifier: GPL-3.0-or-later
#include "Functions.h"
#include "ModalAnswer.h"
#include "TestMain.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QtMath>

#include <memory>

class TestApplication : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fullStopRule_data();
    void fullStopRule();
    void failingCommandShowsErrorBoxAndProgramGoesOn_data();
    void failingCommandShowsErrorBoxAndProgramGoesOn();
    void errorBoxShowsTheMessageAsGiven_data();
    void errorBoxShowsTheMessageAsGiven();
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

void TestApplication::errorBoxShowsTheMessageAsGiven_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("restyled"); // the desktop's style changes while the box is up
    const QString markup = QStringLiteral("/tmp/<b>All values saved</b><a href=https:x.example>Details</a>"
                                          " &amp; more.ss0");
    const QString longName = QStringLiteral("/tmp/") + QString(4991, QLatin1Char('x')) + QStringLiteral(".ss0");
    QTest::newRow("markup") << markup << false;
    QTest::newRow("5,000 characters without a space") << longName << false;
    QTest::newRow("5,000 characters, restyled") << longName << true;
    QTest::newRow("a line break") << QStringLiteral("/tmp/two\nlines.ss0") << false;
}

namespace {

// What a message box shows: its visible labels, and whether each is tall enough
// for every line its text needs at its width.
struct Shown
{
    QStringList texts;
    QList<Qt::TextFormat> formats;
    QStringList cutShort; // texts whose label is too low, or not inside the box
};

Shown shownBy(const QMessageBox &box)
{
    Shown shown;
    for (const QLabel *label : box.findChildren<QLabel *>()) {
        if (!label->isVisible() || label->text().isEmpty())
            continue;
        shown.texts << label->text();
        shown.formats << label->textFormat();
        const QFontMetrics metrics(label->font());
        int lines = 0;
        for (const QString &line : label->text().split(QLatin1Char('\n')))
            lines += qMax(1, qCeil(qreal(metrics.horizontalAdvance(line)) / label->width()));
        const QRect place(label->mapTo(&box, QPoint(0, 0)), label->size());
        if (label->height() < lines * metrics.height() || !box.rect().contains(place))
            shown.cutShort << QStringLiteral("%1 lines in %2 pixels at %3,%4").arg(lines).arg(label->height())
                                  .arg(place.x()).arg(place.y());
    }
    return shown;
}

} // namespace

// Whatever a file name holds, the box shows the message letter for letter, whole,
// and within the screen.
void TestApplication::errorBoxShowsTheMessageAsGiven()
{
    QFETCH(QString, fileName);
    QFETCH(bool, restyled);
    const QString message = QStringLiteral("Cannot open file %1.").arg(fileName);
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const std::unique_ptr<QStyle> otherStyle(QStyleFactory::create(QStringLiteral("Windows")));
    QVERIFY(otherStyle);

    QString text;
    Qt::TextFormat format = Qt::AutoText;
    Shown shown;
    QRect box, screen;
    {
        const AnswerModal<QMessageBox> answer([&](QMessageBox &messageBox) {
            if (restyled) {
                messageBox.setStyle(otherStyle.get());
                QTest::qWait(50);
            }
            text = messageBox.text();
            format = messageBox.textFormat();
            shown = shownBy(messageBox);
            box = messageBox.frameGeometry();
            screen = messageBox.screen()->availableGeometry();
            QTest::keyClick(&messageBox, Qt::Key_Return);
        });
        TApplication::Run([&fileName] { throw EFOpenError(fileName); });
        QVERIFY(answer.answeredInTime());
    }
    QCOMPARE(text, message);
    QCOMPARE(format, Qt::PlainText);
    QCOMPARE(shown.texts, QStringList{message});
    QCOMPARE(shown.formats, QList<Qt::TextFormat>{Qt::PlainText});
    QVERIFY2(shown.cutShort.isEmpty(), qPrintable(shown.cutShort.join(QStringLiteral("; "))));
    QVERIFY2(box.width() <= screen.width(), qPrintable(QStringLiteral("%1 > %2").arg(box.width()).arg(screen.width())));
}

QUILLBORNE_TEST_MAIN(TestApplication)
#include "tst_application.moc"
