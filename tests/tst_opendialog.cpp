// SPDX-License-Identifier: GPL-3.0-or-later
#include "CopiesFolder.h"
#include "ModalAnswer.h"
#include "OpenDialog.h"
#include "SaveStateFixture.h"
#include "StateFolders.h"
#include "TemporaryHome.h"
#include "TestMain.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// Drives a file dialog through its modal run and checks which state folders are found on disk.
// Each dialog test sets up a TOpenDialog, creates an AnswerModal with a handler, and then calls
// Execute; the handler reads the shown QFileDialog into locals and presses Return or Escape, and
// the checks on those locals follow once Execute is back. The folder tests instead make real
// directories under a temporary home and compare the listed emulator names and paths, order
// included.
TOpenDialog *saveStateDialog(QObject *parent)
{
    auto *dialog = new TOpenDialog(parent);
    dialog->SetTitle(QStringLiteral("Please choose a save state"));
    dialog->SetFilter(QStringLiteral("NESten Save State (*.ss*)|*.ss*"));
    return dialog;
}

// The text an item delegate draws for index, as the view asks it.
struct DrawnText : QStyledItemDelegate
{
    using QStyledItemDelegate::initStyleOption;
};
// Calls the delegate's own initStyleOption, so a delegate that substitutes its own text is seen
// with that text, not just the model's.
QString shownText(const QStyledItemDelegate &delegate, const QModelIndex &index)
{
    QStyleOptionViewItem option;
    // The using-declaration in DrawnText makes the protected member reachable, yet the pointer
    // still has the type of a QStyledItemDelegate member. It can therefore be applied to a
    // delegate that is not a DrawnText.
    const auto init = &DrawnText::initStyleOption; // virtual: the delegate's own
    (delegate.*init)(&option, index);
    return option.text;
}

} // namespace

// Qt Test runs the private slots as tests; a slot ending in _data supplies the rows for the slot
// of the same name, which then runs once per row.
class TestOpenDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void acceptsTypedNameOfMissingFile();
    void startsOnLastConfirmedFileAndCancelKeepsIt();
    void startsInItsInitialDirWithItsPlaces();
    void emulatorStateFolders_data();
    void emulatorStateFolders();
    void emulatorsOwnVariables();
    void theCopiesFolderWhereItExists();
};

void TestOpenDialog::acceptsTypedNameOfMissingFile()
{
    SaveStateFixture file;
    // An absolute path, so the expected result does not depend on the folder the dialog happens to
    // open in.
    const QString typed = QDir(file.dir()).filePath(QStringLiteral("not there yet.ss3"));
    TOpenDialog *dialog = saveStateDialog(this);
    // 0 stands for no filter chosen yet. Accepting the dialog turns it into 1, as the index counts
    // from one.
    QCOMPARE(dialog->FilterIndex(), 0);

    QString title;
    QStringList filters;
    // Starts as true so that the check below fails if the handler never ran.
    bool native = true;
    const AnswerModal<QFileDialog> answer([&](QFileDialog &shown) {
        native = !shown.testOption(QFileDialog::DontUseNativeDialog);
        title = shown.windowTitle();
        filters = shown.nameFilters();
        auto *name = shown.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        // A failed check in here leaves only the lambda, before Return is pressed; the test
        // function itself goes on.
        QVERIFY(name);
        name->setText(typed);
        QTest::keyClick(name, Qt::Key_Return);
    });
    QVERIFY(dialog->Execute(nullptr));
    QVERIFY(answer.answeredInTime());
    QVERIFY(!native);
    QCOMPARE(title, QStringLiteral("Please choose a save state"));
    // Only the part before the bar in the filter string becomes the name the dialog shows.
    QCOMPARE(filters, QStringList{QStringLiteral("NESten Save State (*.ss*)")});
    QCOMPARE(dialog->FileName(), typed);
    QCOMPARE(dialog->FilterIndex(), 1);
    // Confirming a name must not create the file.
    QVERIFY(!QFile::exists(typed));
}

void TestOpenDialog::startsOnLastConfirmedFileAndCancelKeepsIt()
{
    SaveStateFixture file;
    TOpenDialog *dialog = saveStateDialog(this);
    dialog->SetFileName(file.path());
    // Set to 1, unlike the 0 of a fresh dialog, so the comparison after Escape can tell a kept
    // index from a reset one.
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
    // value(0) yields an empty string for an empty selection, so that case fails the comparison
    // instead of reading past the list.
    QCOMPARE(offered.value(0), file.path());
    QCOMPARE(folder, QDir(file.dir()).absolutePath());
    QCOMPARE(dialog->FileName(), file.path());
    QCOMPARE(dialog->FilterIndex(), 1);
}

// Without a file name the dialog opens in InitialDir; with one, in its folder.
// The side bar keeps its own entries and offers the places under their names.
void TestOpenDialog::startsInItsInitialDirWithItsPlaces()
{
    QTemporaryDir folders;
    const QString first = folders.filePath(QStringLiteral("states"));
    const QString second = folders.filePath(QStringLiteral("mcs"));
    QVERIFY(QDir().mkpath(first) && QDir().mkpath(second));
    TOpenDialog *dialog = saveStateDialog(this);
    dialog->SetInitialDir(first);
    dialog->SetPlaces({{QStringLiteral("RetroArch"), first}, {QStringLiteral("Mednafen"), second}});

    // The same dialog serves both rounds, and the file name set in the second is never cleared, so
    // the unnamed round has to come first.
    for (const bool named : {false, true}) {
        SaveStateFixture file;
        if (named)
            dialog->SetFileName(file.path());
        QString folder;
        QList<QUrl> urls;
        QStringList names;
        const AnswerModal<QFileDialog> answer([&](QFileDialog &shown) {
            folder = shown.directory().absolutePath();
            urls = shown.sidebarUrls();
            auto *sidebar = shown.findChild<QAbstractItemView *>(QStringLiteral("sidebar"));
            // Without a side bar, or with a delegate of another type, drawer is null and names
            // stays empty, which the last comparison reports.
            auto *drawer = sidebar ? qobject_cast<QStyledItemDelegate *>(sidebar->itemDelegate()) : nullptr;
            for (int row = 0; drawer && row < sidebar->model()->rowCount(); ++row)
                names << shownText(*drawer, sidebar->model()->index(row, 0));
            QTest::keyClick(&shown, Qt::Key_Escape);
        });
        QVERIFY(!dialog->Execute(nullptr));
        QVERIFY(answer.answeredInTime());
        QCOMPARE(folder, named ? QDir(file.dir()).absolutePath() : first);
        QVERIFY(urls.size() >= 2);
        // The dialog's own entries come first and their number may vary, so only the tail is
        // compared: with five entries, mid(3) gives the last two.
        QCOMPARE(urls.mid(urls.size() - 2), (QList<QUrl>{QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)}));
        QCOMPARE(names.mid(names.size() - 2), (QStringList{QStringLiteral("RetroArch"), QStringLiteral("Mednafen")}));
    }
}

void TestOpenDialog::emulatorStateFolders_data()
{
    // The folders made in the home folder, and what is found: emulator and folder.
    QTest::addColumn<QStringList>("made");
    // Each entry is written as emulator=folder, with the folder relative to the home folder, whose
    // path is known only when the test runs.
    QTest::addColumn<QStringList>("found");
    QTest::newRow("none") << QStringList() << QStringList();
    QTest::newRow("FCEUX") << QStringList{QStringLiteral(".fceux/fcs")}
                           << QStringList{QStringLiteral("FCEUX=.fceux/fcs")};
    QTest::newRow("FCEUX's folder without its states' one")
        << QStringList{QStringLiteral(".fceux/sav")} << QStringList();
    QTest::newRow("Mednafen") << QStringList{QStringLiteral(".mednafen/mcs")}
                              << QStringList{QStringLiteral("Mednafen=.mednafen/mcs")};
    QTest::newRow("RetroArch") << QStringList{QStringLiteral(".config/retroarch/states")}
                               << QStringList{QStringLiteral("RetroArch=.config/retroarch/states")};
    QTest::newRow("RetroArch from Flathub")
        << QStringList{QStringLiteral(".var/app/org.libretro.RetroArch/config/retroarch/states")}
        << QStringList{QStringLiteral("RetroArch (Flatpak)=.var/app/org.libretro.RetroArch/config/retroarch/states")};
    QTest::newRow("Mesen") << QStringList{QStringLiteral("Mesen/SaveStates")}
                           << QStringList{QStringLiteral("Mesen=Mesen/SaveStates")};
    QTest::newRow("Mesen 2") << QStringList{QStringLiteral(".config/Mesen2/SaveStates")}
                             << QStringList{QStringLiteral("Mesen 2=.config/Mesen2/SaveStates")};
    // The folders are made in exactly the reverse of the expected order, so a listing in order of
    // creation would fail.
    QTest::newRow("all, made in another order")
        << QStringList{QStringLiteral(".config/Mesen2/SaveStates"), QStringLiteral("Mesen/SaveStates"),
                       QStringLiteral(".var/app/org.libretro.RetroArch/config/retroarch/states"),
                       QStringLiteral(".config/retroarch/states"), QStringLiteral(".mednafen/mcs"),
                       QStringLiteral(".fceux/fcs")}
        << QStringList{QStringLiteral("FCEUX=.fceux/fcs"), QStringLiteral("Mednafen=.mednafen/mcs"),
                       QStringLiteral("RetroArch=.config/retroarch/states"),
                       QStringLiteral("RetroArch (Flatpak)=.var/app/org.libretro.RetroArch/config/retroarch/states"),
                       QStringLiteral("Mesen=Mesen/SaveStates"), QStringLiteral("Mesen 2=.config/Mesen2/SaveStates")};
}

void TestOpenDialog::emulatorStateFolders()
{
    QFETCH(QStringList, made);
    QFETCH(QStringList, found);
#ifdef Q_OS_WIN
    QSKIP("the Linux folders");
#endif
    const TemporaryHome home;
    for (const QString &folder : made)
        QVERIFY(home.make(folder));
    QStringList listed;
    for (const StateFolder &folder : EmulatorStateFolders())
        listed << folder.emulator + QLatin1Char('=') + folder.path;
    // Turns "FCEUX=.fceux/fcs" into "FCEUX=", the home path, and "/.fceux/fcs". Every equals sign
    // is replaced, so a row's name or folder must not contain another one.
    for (QString &entry : found)
        entry.replace(QLatin1Char('='), QLatin1Char('=') + home.home.path() + QLatin1Char('/'));
    QCOMPARE(listed, found);
}

// FCEUX_HOME, MEDNAFEN_HOME and XDG_CONFIG_HOME move the folders as they move
// the emulators' own.
void TestOpenDialog::emulatorsOwnVariables()
{
#ifdef Q_OS_WIN
    QSKIP("the Linux folders");
#endif
    const TemporaryHome home;
    // The last two are at the default places. They exist but must not be listed once the variables
    // point elsewhere.
    for (const char *folder : {"elsewhere/.fceux/fcs", "mednafen/mcs", "config/retroarch/states",
                               "config/Mesen2/SaveStates", ".fceux/fcs", ".config/retroarch/states"})
        QVERIFY(home.make(QLatin1String(folder)));
    // FCEUX_HOME stands in for the home folder, so .fceux is still appended to it, whereas
    // MEDNAFEN_HOME takes the place of .mednafen itself and is followed directly by mcs.
    qputenv("FCEUX_HOME", QFile::encodeName(home.path(QStringLiteral("elsewhere"))));
    qputenv("MEDNAFEN_HOME", QFile::encodeName(home.path(QStringLiteral("mednafen"))));
    // Takes the place of .config, and so moves both the RetroArch and the Mesen 2 folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path(QStringLiteral("config"))));
    QStringList listed;
    for (const StateFolder &folder : EmulatorStateFolders())
        listed << folder.path;
    QCOMPARE(listed, (QStringList{home.path(QStringLiteral("elsewhere/.fceux/fcs")), home.path(QStringLiteral("mednafen/mcs")),
                                  home.path(QStringLiteral("config/retroarch/states")),
                                  home.path(QStringLiteral("config/Mesen2/SaveStates"))}));
}

// The copies a Save keeps are states too: their folder has a place of its own.
void TestOpenDialog::theCopiesFolderWhereItExists()
{
    QList<StateFolder> none;
    QList<StateFolder> made;
    QString folder;
    {
        const TemporaryCopies copies;
        QVERIFY(copies.set);
        folder = copies.path;
        // Asked once before the folder exists and once after, with nothing else changed between,
        // so the difference comes from its existence alone.
        none = CopiesFolder();
        QVERIFY(QDir().mkpath(folder));
        made = CopiesFolder();
    }
    QCOMPARE(none.size(), 0);
    // A failed comparison returns from the test, so made[0] is read only when there is an entry.
    QCOMPARE(made.size(), 1);
    QCOMPARE(made[0].emulator, QStringLiteral("Copies kept by Quillborne"));
    QCOMPARE(made[0].path, folder);
}

QUILLBORNE_TEST_MAIN(TestOpenDialog)
#include "tst_opendialog.moc"
