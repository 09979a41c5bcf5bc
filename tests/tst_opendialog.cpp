#include "OpenDialog.h"
#include "SaveStateFixture.h"
#include "TestMain.h"

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#include <functional>

namespace {

// Runs `answer` on the file dialog once it is up and modal.
void whenDialogShows(QObject *context, std::function<void(QFileDialog *)> answer)
{
    auto *poll = new QTimer(context);
    QObject::connect(poll, &QTimer::timeout, context, [poll, answer] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        answer(dialog);
    });
    poll->start(20);
}

TOpenDialog *saveStateDialog(QObject *parent)
{
    auto *dialog = new TOpenDialog(parent);
    dialog->SetTitle(QStringLiteral("Please choose a save state"));
    dialog->SetFilter(QStringLiteral("NESten Save State (*.ss*)|*.ss*"));
    return dialog;
}

} // namespace

class TestOpenDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void acceptsTypedNameOfMissingFile();
    void startsOnLastConfirmedFileAndCancelKeepsIt();
    void testsCanAnswerTheNextDialog();
};

void TestOpenDialog::acceptsTypedNameOfMissingFile()
{
    SaveStateFixture file;
    const QString typed = QDir(file.dir()).filePath(QStringLiteral("not there yet.ss3"));
    TOpenDialog *dialog = saveStateDialog(this);
    QCOMPARE(dialog->FilterIndex(), 0);

    QString title;
    QStringList filters;
    whenDialogShows(this, [&](QFileDialog *shown) {
        QVERIFY(shown->testOption(QFileDialog::DontUseNativeDialog));
        title = shown->windowTitle();
        filters = shown->nameFilters();
        auto *name = shown->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->setText(typed);
        QTest::keyClick(name, Qt::Key_Return);
    });
    QVERIFY(dialog->Execute(nullptr));
    QCOMPARE(title, QStringLiteral("Please choose a save state"));
    QCOMPARE(filters, QStringList{QStringLiteral("NESten Save State (*.ss*)")});
    QCOMPARE(dialog->FileName(), typed);
    QCOMPARE(dialog->FilterIndex(), 1);
    QVERIFY(!QFile::exists(typed));
}

void TestOpenDialog::startsOnLastConfirmedFileAndCancelKeepsIt()
{
    SaveStateFixture file;
    TOpenDialog *dialog = saveStateDialog(this);
    dialog->SetFileName(file.path());
    dialog->SetFilterIndex(1);

    QStringList offered;
    QString folder;
    whenDialogShows(this, [&](QFileDialog *shown) {
        offered = shown->selectedFiles();
        folder = shown->directory().absolutePath();
        QTest::keyClick(shown, Qt::Key_Escape);
    });
    QVERIFY(!dialog->Execute(nullptr));
    QCOMPARE(offered.value(0), file.path());
    QCOMPARE(folder, QDir(file.dir()).absolutePath());
    QCOMPARE(dialog->FileName(), file.path());
    QCOMPARE(dialog->FilterIndex(), 1);
}

void TestOpenDialog::testsCanAnswerTheNextDialog()
{
    TOpenDialog *dialog = saveStateDialog(this);
    TOpenDialog::AnswerNext(QStringLiteral("/saves/a.ss0"));
    QVERIFY(dialog->Execute(nullptr));
    QCOMPARE(dialog->FileName(), QStringLiteral("/saves/a.ss0"));
    QCOMPARE(dialog->FilterIndex(), 1);

    TOpenDialog::AnswerNext(QString());
    QVERIFY(!dialog->Execute(nullptr));
    QCOMPARE(dialog->FileName(), QStringLiteral("/saves/a.ss0"));
}

QUILLBORNE_TEST_MAIN(TestOpenDialog)
#include "tst_opendialog.moc"
