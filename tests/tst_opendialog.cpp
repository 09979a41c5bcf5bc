// SPDX-License-Identifier: GPL-3.0-or-later
#include "ModalAnswer.h"
#include "OpenDialog.h"
#include "SaveStateFixture.h"
#include "TestMain.h"

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>

namespace {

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
};

void TestOpenDialog::acceptsTypedNameOfMissingFile()
{
    SaveStateFixture file;
    const QString typed = QDir(file.dir()).filePath(QStringLiteral("not there yet.ss3"));
    TOpenDialog *dialog = saveStateDialog(this);
    QCOMPARE(dialog->FilterIndex(), 0);

    QString title;
    QStringList filters;
    bool native = true;
    const AnswerModal<QFileDialog> answer([&](QFileDialog &shown) {
        native = !shown.testOption(QFileDialog::DontUseNativeDialog);
        title = shown.windowTitle();
        filters = shown.nameFilters();
        auto *name = shown.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->setText(typed);
        QTest::keyClick(name, Qt::Key_Return);
    });
    QVERIFY(dialog->Execute(nullptr));
    QVERIFY(answer.answeredInTime());
    QVERIFY(!native);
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
    const AnswerModal<QFileDialog> answer([&](QFileDialog &shown) {
        offered = shown.selectedFiles();
        folder = shown.directory().absolutePath();
        QTest::keyClick(&shown, Qt::Key_Escape);
    });
    QVERIFY(!dialog->Execute(nullptr));
    QVERIFY(answer.answeredInTime());
    QCOMPARE(offered.value(0), file.path());
    QCOMPARE(folder, QDir(file.dir()).absolutePath());
    QCOMPARE(dialog->FileName(), file.path());
    QCOMPARE(dialog->FilterIndex(), 1);
}

QUILLBORNE_TEST_MAIN(TestOpenDialog)
#include "tst_opendialog.moc"
