#include "ComboBox.h"
#include "GradientCaption.h"
#include "Hooks.h"
#include "OpenDialog.h"
#include "SMB3.h"
#include "SaveStateFixture.h"
#include "SpinEdit.h"
#include "TestMain.h"
#include "XServer.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <optional>

namespace {

const QStringList statusControls = [] {
    QStringList names = {QStringLiteral("txtLives"), QStringLiteral("cbSuit"), QStringLiteral("txtCoins")};
    for (int n = 1; n <= 3; ++n)
        names << QStringLiteral("cbCard%1").arg(n);
    for (int n = 1; n <= 28; ++n)
        names << QStringLiteral("cbItem%1").arg(n);
    return names;
}();

// The entry texts of the three lists, in the order of the codes the file stores.
const QStringList suitTexts = {QStringLiteral("Mario"),       QStringLiteral("Super Mario"),
                               QStringLiteral("Fire Suit"),   QStringLiteral("Racoon Suit"),
                               QStringLiteral("Frog Suit"),   QStringLiteral("Tanooki Suit"),
                               QStringLiteral("Hammer Suit")};
const QStringList cardTexts = {QStringLiteral("None"), QStringLiteral("Mushroom"), QStringLiteral("Flower"),
                               QStringLiteral("Star")};
const QStringList itemTexts = {QStringLiteral("None"),   QStringLiteral("Mushroom"), QStringLiteral("Flower"),
                               QStringLiteral("Leaf"),   QStringLiteral("Frog"),     QStringLiteral("Tanooki"),
                               QStringLiteral("Hammer Suit"), QStringLiteral("Cloud"), QStringLiteral("P-Wing"),
                               QStringLiteral("Star"),   QStringLiteral("Anchor"),   QStringLiteral("Hammer"),
                               QStringLiteral("Whistle"), QStringLiteral("Music Box")};

// The editor window, shown, with failures collected instead of shown in a box.
class Editor
{
public:
    Editor()
    {
        TApplication::SetExceptionHook([this](const QString &caption, const QString &text) {
            captions << caption;
            errors << text;
        });
        form.show();
        form.activateWindow();
    }
    ~Editor() { TApplication::SetExceptionHook({}); }

    template<typename T = QWidget>
    T *get(const QString &name) const
    {
        T *widget = form.findChild<T *>(name);
        if (!widget)
            qFatal("no control %s", qPrintable(name));
        return widget;
    }
    TSpinEdit *box(const char *name) const { return get<TSpinEdit>(QLatin1String(name)); }
    TComboBox *list(const QString &name) const { return get<TComboBox>(name); }

    // Through the real mouse path, so that a failure travels as in the program.
    void click(const char *button) { QTest::mouseClick(get<QPushButton>(QLatin1String(button)), Qt::LeftButton); }
    void load(const QString &fileName)
    {
        const HookGuard dialog(&TOpenDialog::SetExecuteHook, confirmFile(fileName));
        click("cmdLoad");
    }
    void save() { click("cmdSave"); }
    void type(const char *name, const QString &text) { box(name)->findChild<QLineEdit *>()->setText(text); }

    TfrmSMB3 form;
    QStringList captions;
    QStringList errors;
};

// The example save state: every field holds a value the editor can show.
QByteArray exampleState(SaveStateFixture &file)
{
    QByteArray bytes = file.bytes();
    bytes[1875] = 5;   // lives
    bytes[1891] = 3;   // Racoon Suit
    bytes[14068] = 42; // coins
    bytes[14062] = 1;
    bytes[14063] = 0;
    bytes[14064] = 3;
    for (int i = 0; i < 28; ++i)
        bytes[14034 + i] = static_cast<char>(i % 14);
    file.write(bytes);
    return bytes;
}

QString cannotOpen(const QString &path)
{
    return QStringLiteral("Cannot open file %1.").arg(path);
}

} // namespace

class TestEditor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsWithOnlyLoadCloseAndAbout();
    void windowIsFixedWithoutMinimizeOrMaximize();
    void centredOnTheScreenWhenFirstShown();
    void tabOrderOnceLoaded();
    void listsCarryTheCodeTexts();

    void loadShowsEveryField();
    void unshowableBytes_data();
    void unshowableBytes();
    void saveRightAfterLoadChangesNothing();
    void saveWritesOnlyTheFieldsThenShowsTheFile();
    void failingLoadStopsAtTheFailingField();
    void failingSaveStopsAtTheFailingField();

    void failureStopsWhereTheButtonIsConnected();
    void cancelledFirstLoadChangesNothing();
    void loadOnAnotherFilterReadsAndWritesNothing();
    void loadOfMissingFileEnablesAndReports();
    void saveGoesToLastConfirmedFile();
    void saveFailures_data();
    void saveFailures();
    void nameWithSpacesAndNonAsciiLetters();
    void closeEndsWithoutPrompt();
};

void TestEditor::startsWithOnlyLoadCloseAndAbout()
{
    Editor editor;
    QVERIFY(QTest::qWaitForWindowActive(&editor.form));
    QCOMPARE(editor.form.windowTitle(), QStringLiteral("Quillborne"));
    for (const char *name : {"cmdLoad", "cmdClose", "cmdAbout"})
        QVERIFY2(editor.get(QLatin1String(name))->isEnabled(), name);
    QStringList off = statusControls;
    off << QStringLiteral("cmdSave") << QStringLiteral("lblLives") << QStringLiteral("lblSuit")
        << QStringLiteral("lblCoins") << QStringLiteral("lblCards") << QStringLiteral("lblItems");
    for (const QString &name : std::as_const(off))
        QVERIFY2(!editor.get(name)->isEnabled(), qPrintable(name));
    QCOMPARE(editor.box("txtLives")->text(), QStringLiteral("0"));
    QCOMPARE(editor.box("txtCoins")->text(), QStringLiteral("0"));
    for (const QString &name : statusControls.mid(3))
        QCOMPARE(editor.list(name)->ItemIndex(), -1);
    QCOMPARE(editor.list(QStringLiteral("cbSuit"))->ItemIndex(), -1);

    // The keyboard reaches only the three usable buttons.
    editor.get(QStringLiteral("cmdLoad"))->setFocus();
    QStringList visited;
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited, (QStringList{QStringLiteral("cmdClose"), QStringLiteral("cmdAbout"),
                                   QStringLiteral("cmdLoad"), QStringLiteral("cmdClose")}));
}

void TestEditor::windowIsFixedWithoutMinimizeOrMaximize()
{
    Editor editor;
    QVERIFY(QTest::qWaitForWindowExposed(&editor.form));
    // Our own title bar sits above the client area; the window system adds no frame.
    auto *caption = editor.get<TGradientCaption>(QStringLiteral("RxGradientCaption1"));
    QCOMPARE(caption->FormCaption(), QStringLiteral("Quillborne"));
    QCOMPARE(caption->geometry(), QRect(0, 0, 676, TGradientCaption::BarHeight));
    QCOMPARE(editor.get(QStringLiteral("Client"))->geometry(), QRect(0, TGradientCaption::BarHeight, 676, 251));
    const QSize whole(676, 251 + TGradientCaption::BarHeight);
    QCOMPARE(editor.form.size(), whole);
    QCOMPARE(editor.form.minimumSize(), whole);
    QCOMPARE(editor.form.maximumSize(), whole);

    // What any window manager reads: no decorations of its own (so no minimize or
    // maximize box), and a minimum size equal to the maximum.
    const QList<quint32> motif = XServer::property32(editor.form, "_MOTIF_WM_HINTS", "_MOTIF_WM_HINTS");
    QCOMPARE(motif.size(), 5);
    QVERIFY(motif[0] & 2u); // decorations given
    QCOMPARE(motif[2], 0u);  // and there are none
    const QList<quint32> sizes = XServer::property32(editor.form, "WM_NORMAL_HINTS", "WM_SIZE_HINTS");
    QVERIFY(sizes.size() >= 9);
    QCOMPARE(sizes[0] & (16u | 32u), 16u | 32u); // minimum and maximum given
    QCOMPARE(QSize(int(sizes[5]), int(sizes[6])), whole);
    QCOMPARE(QSize(int(sizes[7]), int(sizes[8])), whole);
}

void TestEditor::centredOnTheScreenWhenFirstShown()
{
    Editor editor;
    QVERIFY(QTest::qWaitForWindowExposed(&editor.form));
    const QPoint offset = editor.form.frameGeometry().center() - editor.form.screen()->geometry().center();
    QVERIFY2(offset.manhattanLength() <= 1, qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));

    // Shown again, it stays where it was moved.
    editor.form.hide();
    editor.form.move(20, 30);
    editor.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor.form));
    QCOMPARE(editor.form.pos(), QPoint(20, 30));
}

void TestEditor::tabOrderOnceLoaded()
{
    SaveStateFixture file;
    Editor editor;
    QVERIFY(QTest::qWaitForWindowActive(&editor.form));
    editor.load(file.path());

    QStringList expected = {QStringLiteral("cmdSave"), QStringLiteral("cmdLoad"),
                            QStringLiteral("cmdClose"), QStringLiteral("cmdAbout")};
    expected << statusControls << QStringLiteral("cmdSave");
    editor.get(QStringLiteral("cmdSave"))->setFocus();
    QTRY_VERIFY(editor.get(QStringLiteral("cmdSave"))->hasFocus());
    QStringList visited = {QApplication::focusWidget()->objectName()};
    while (visited.size() < expected.size()) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited, expected);
}

void TestEditor::listsCarryTheCodeTexts()
{
    Editor editor;
    const auto entries = [&editor](const QString &name) {
        const TComboBox *list = editor.list(name);
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->itemText(i);
        return texts;
    };
    QCOMPARE(entries(QStringLiteral("cbSuit")), suitTexts);
    for (int n = 1; n <= 3; ++n)
        QCOMPARE(entries(QStringLiteral("cbCard%1").arg(n)), cardTexts);
    for (int n = 1; n <= 28; ++n)
        QCOMPARE(entries(QStringLiteral("cbItem%1").arg(n)), itemTexts);
}

void TestEditor::loadShowsEveryField()
{
    SaveStateFixture file;
    const QByteArray bytes = exampleState(file);
    Editor editor;
    editor.load(file.path());

    QCOMPARE(editor.errors, QStringList());
    QCOMPARE(editor.box("txtLives")->text(), QStringLiteral("5"));
    QCOMPARE(editor.box("txtCoins")->text(), QStringLiteral("42"));
    QCOMPARE(editor.list(QStringLiteral("cbSuit"))->currentText(), QStringLiteral("Racoon Suit"));
    QCOMPARE(editor.list(QStringLiteral("cbCard1"))->currentText(), QStringLiteral("Mushroom"));
    QCOMPARE(editor.list(QStringLiteral("cbCard2"))->currentText(), QStringLiteral("None"));
    QCOMPARE(editor.list(QStringLiteral("cbCard3"))->currentText(), QStringLiteral("Star"));
    for (int n = 1; n <= 28; ++n)
        QCOMPARE(editor.list(QStringLiteral("cbItem%1").arg(n))->currentText(), itemTexts[(n - 1) % 14]);
    QCOMPARE(file.bytes(), bytes);
}

void TestEditor::unshowableBytes_data()
{
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("shown");    // box value or list index
    QTest::addColumn<int>("afterSave"); // the byte once saved

    QTest::newRow("lives 200 shows and saves 99") << qint64(1875) << 200 << QStringLiteral("txtLives") << 99 << 99;
    QTest::newRow("coins 255 shows and saves 99") << qint64(14068) << 255 << QStringLiteral("txtCoins") << 99 << 99;
    QTest::newRow("suit 7 unselected, kept") << qint64(1891) << 7 << QStringLiteral("cbSuit") << -1 << 7;
    QTest::newRow("card 4 unselected, kept") << qint64(14063) << 4 << QStringLiteral("cbCard2") << -1 << 4;
    QTest::newRow("item 5 byte 20 kept") << qint64(14038) << 20 << QStringLiteral("cbItem5") << -1 << 20;
    QTest::newRow("item 28 byte 255 kept") << qint64(14061) << 255 << QStringLiteral("cbItem28") << -1 << 255;
}

void TestEditor::unshowableBytes()
{
    QFETCH(qint64, offset);
    QFETCH(int, stored);
    QFETCH(QString, control);
    QFETCH(int, shown);
    QFETCH(int, afterSave);
    SaveStateFixture file;
    QByteArray expected = exampleState(file);
    file.setByte(offset, stored);
    expected[offset] = static_cast<char>(afterSave);

    Editor editor;
    editor.load(file.path());
    QWidget *widget = editor.get(control);
    const auto value = [widget] {
        if (auto *box = qobject_cast<TSpinEdit *>(widget))
            return box->Value();
        return qobject_cast<TComboBox *>(widget)->ItemIndex();
    };
    QCOMPARE(value(), shown);

    editor.save();
    QCOMPARE(editor.errors, QStringList());
    QCOMPARE(file.bytes(), expected);
    QCOMPARE(value(), shown);
}

void TestEditor::saveRightAfterLoadChangesNothing()
{
    SaveStateFixture file;
    const QByteArray bytes = exampleState(file);
    Editor editor;
    editor.load(file.path());
    editor.save();
    QCOMPARE(editor.errors, QStringList());
    QCOMPARE(file.bytes(), bytes);
}

void TestEditor::saveWritesOnlyTheFieldsThenShowsTheFile()
{
    SaveStateFixture file;
    QByteArray expected = exampleState(file);
    Editor editor;
    editor.load(file.path());

    editor.type("txtLives", QStringLiteral("99"));
    editor.list(QStringLiteral("cbItem3"))->SetItemIndex(8); // P-Wing
    editor.list(QStringLiteral("cbSuit"))->SetItemIndex(6);
    editor.list(QStringLiteral("cbCard3"))->SetItemIndex(0);
    editor.type("txtCoins", QStringLiteral("1.5")); // no whole number: counts as 0
    expected[1875] = 99;
    expected[14036] = 8;
    expected[1891] = 6;
    expected[14064] = 0;
    expected[14068] = 0;

    editor.save();
    QCOMPARE(editor.errors, QStringList());
    QCOMPARE(file.bytes(), expected);
    // The window shows what the file holds now, not what was typed.
    QCOMPARE(editor.box("txtCoins")->text(), QStringLiteral("0"));
    QCOMPARE(editor.list(QStringLiteral("cbItem3"))->currentText(), QStringLiteral("P-Wing"));

    editor.save(); // a second press writes the same bytes again
    QCOMPARE(file.bytes(), expected);
}

// A file that ends right before the coins: lives and suit lie inside it.
void TestEditor::failingLoadStopsAtTheFailingField()
{
    SaveStateFixture full;
    exampleState(full);
    SaveStateFixture cut(14068, QStringLiteral("cut.ss0"));
    cut.setByte(1875, 7);
    cut.setByte(1891, 1);
    const QByteArray cutBytes = cut.bytes();

    Editor editor;
    editor.load(full.path());
    editor.load(cut.path());
    QCOMPARE(editor.errors, QStringList{QStringLiteral("Cannot read byte 14068 of file %1: the file is too short.")
                                            .arg(cut.path())});
    QCOMPARE(editor.captions, QStringList{QStringLiteral("Quillborne")});
    // Lives were read, then the coins failed: the suit, read after them, keeps its value.
    QCOMPARE(editor.box("txtLives")->text(), QStringLiteral("7"));
    QCOMPARE(editor.box("txtCoins")->text(), QStringLiteral("42"));
    QCOMPARE(editor.list(QStringLiteral("cbSuit"))->currentText(), QStringLiteral("Racoon Suit"));
    QCOMPARE(cut.bytes(), cutBytes);
}

void TestEditor::failingSaveStopsAtTheFailingField()
{
    SaveStateFixture cut(14068, QStringLiteral("cut.ss0"));
    Editor editor;
    editor.load(cut.path()); // fails at the coins, but leaves the window loaded
    editor.errors.clear();

    QByteArray expected = cut.bytes();
    editor.type("txtLives", QStringLiteral("9"));
    editor.list(QStringLiteral("cbSuit"))->SetItemIndex(5);
    editor.type("txtCoins", QStringLiteral("10"));
    editor.list(QStringLiteral("cbCard1"))->SetItemIndex(2);
    editor.list(QStringLiteral("cbItem1"))->SetItemIndex(13);
    expected[1875] = 9; // written in order: lives, suit, then the coins fail
    expected[1891] = 5;

    editor.save();
    QCOMPARE(editor.errors, QStringList{QStringLiteral("Cannot write byte 14068 of file %1: the file is too short.")
                                            .arg(cut.path())});
    QCOMPARE(cut.bytes(), expected); // cards and items untouched, length kept
    // No reload ran: the edits are still on screen.
    QCOMPARE(editor.list(QStringLiteral("cbItem1"))->ItemIndex(), 13);
    QCOMPARE(editor.box("txtCoins")->text(), QStringLiteral("10"));
}

// Without an event around it: the connection itself must catch and report.
void TestEditor::failureStopsWhereTheButtonIsConnected()
{
    SaveStateFixture file;
    const QString missing = QDir(file.dir()).filePath(QStringLiteral("gone.ss0"));
    Editor editor;
    {
        const HookGuard dialog(&TOpenDialog::SetExecuteHook, confirmFile(missing));
        Q_EMIT editor.get<QPushButton>(QStringLiteral("cmdLoad"))->clicked();
    }
    Q_EMIT editor.get<QPushButton>(QStringLiteral("cmdSave"))->clicked();
    QCOMPARE(editor.errors, (QStringList{cannotOpen(missing), cannotOpen(missing)}));
}

void TestEditor::cancelledFirstLoadChangesNothing()
{
    Editor editor;
    {
        const HookGuard dialog(&TOpenDialog::SetExecuteHook, cancelDialog());
        editor.click("cmdLoad");
    }
    QVERIFY(!editor.get(QStringLiteral("cmdSave"))->isEnabled());
    for (const QString &name : statusControls)
        QVERIFY2(!editor.get(name)->isEnabled(), qPrintable(name));
    QCOMPARE(editor.errors, QStringList());
}

// A file confirmed on any filter but the first enables the window, but neither
// Load nor Save touches it.
void TestEditor::loadOnAnotherFilterReadsAndWritesNothing()
{
    SaveStateFixture file;
    const QByteArray bytes = exampleState(file);
    Editor editor;
    {
        const HookGuard dialog(&TOpenDialog::SetExecuteHook, confirmFile(file.path(), 2));
        editor.click("cmdLoad");
    }
    QCOMPARE(editor.errors, QStringList());
    QVERIFY(editor.get(QStringLiteral("cmdSave"))->isEnabled());
    QVERIFY(editor.get(QStringLiteral("lblItems"))->isEnabled());
    for (const QString &name : statusControls)
        QVERIFY2(editor.get(name)->isEnabled(), qPrintable(name));
    QCOMPARE(editor.box("txtLives")->text(), QStringLiteral("0")); // the file holds 5
    QCOMPARE(editor.list(QStringLiteral("cbSuit"))->ItemIndex(), -1);

    editor.type("txtLives", QStringLiteral("9"));
    editor.list(QStringLiteral("cbItem1"))->SetItemIndex(8);
    editor.save();
    QCOMPARE(editor.errors, QStringList());
    QCOMPARE(file.bytes(), bytes);
    QCOMPARE(editor.box("txtLives")->text(), QStringLiteral("9")); // nothing read back either
}

void TestEditor::loadOfMissingFileEnablesAndReports()
{
    SaveStateFixture file;
    const QString missing = QDir(file.dir()).filePath(QStringLiteral("typed name.ss0"));
    Editor editor;
    editor.load(missing);

    QCOMPARE(editor.errors, QStringList{cannotOpen(missing)});
    QCOMPARE(editor.captions, QStringList{QStringLiteral("Quillborne")});
    QVERIFY(editor.get(QStringLiteral("cmdSave"))->isEnabled());
    QVERIFY(editor.get(QStringLiteral("lblItems"))->isEnabled());
    for (const QString &name : statusControls)
        QVERIFY2(editor.get(name)->isEnabled(), qPrintable(name));
    QCOMPARE(editor.box("txtLives")->text(), QStringLiteral("0"));
    QCOMPARE(editor.list(QStringLiteral("cbSuit"))->ItemIndex(), -1);
    QVERIFY(!QFile::exists(missing));
}

void TestEditor::saveGoesToLastConfirmedFile()
{
    SaveStateFixture first;
    QByteArray expected = exampleState(first);
    Editor editor;
    editor.load(first.path());
    {
        const HookGuard dialog(&TOpenDialog::SetExecuteHook, cancelDialog()); // a second Load, cancelled
        editor.click("cmdLoad");
    }
    QCOMPARE(editor.box("txtLives")->text(), QStringLiteral("5"));

    editor.type("txtLives", QStringLiteral("3"));
    expected[1875] = 3;
    editor.save();
    QCOMPARE(editor.errors, QStringList());
    QCOMPARE(first.bytes(), expected);
}

enum class SaveTrouble { ReadOnly, Deleted, Locked };
Q_DECLARE_METATYPE(SaveTrouble)

void TestEditor::saveFailures_data()
{
    QTest::addColumn<SaveTrouble>("trouble");
    QTest::newRow("read-only") << SaveTrouble::ReadOnly;
    QTest::newRow("deleted after load") << SaveTrouble::Deleted;
    QTest::newRow("locked by another holder") << SaveTrouble::Locked;
}

void TestEditor::saveFailures()
{
    QFETCH(SaveTrouble, trouble);
    SaveStateFixture file;
    const QByteArray bytes = exampleState(file);
    Editor editor;
    editor.load(file.path());
    editor.type("txtLives", QStringLiteral("77"));

    std::unique_ptr<LockHolder> lock;
    std::optional<ReadOnlyFile> readOnly;
    switch (trouble) {
    case SaveTrouble::ReadOnly:
        readOnly.emplace(file.path());
        QUILLBORNE_SKIP_UNLESS_READ_ONLY(*readOnly);
        break;
    case SaveTrouble::Deleted:
        QVERIFY(QFile::remove(file.path()));
        break;
    case SaveTrouble::Locked:
        lock = std::make_unique<LockHolder>(file.path());
        QVERIFY(lock->holds());
        break;
    }

    editor.save();
    QCOMPARE(editor.errors, QStringList{cannotOpen(file.path())});
    QCOMPARE(editor.box("txtLives")->text(), QStringLiteral("77")); // no reload
    if (trouble == SaveTrouble::Deleted)
        QVERIFY(!QFile::exists(file.path())); // not created again
    else
        QCOMPARE(file.bytes(), bytes);
}

void TestEditor::nameWithSpacesAndNonAsciiLetters()
{
    SaveStateFixture file(16 * 1024, QStringLiteral("Mário 3 – mundo 8 (cópia).ss2"));
    QByteArray expected = exampleState(file);
    Editor editor;
    editor.load(file.path());
    QCOMPARE(editor.box("txtLives")->text(), QStringLiteral("5"));
    editor.list(QStringLiteral("cbItem28"))->SetItemIndex(11);
    expected[14061] = 11;
    editor.save();
    QCOMPARE(editor.errors, QStringList());
    QCOMPARE(file.bytes(), expected);
}

void TestEditor::closeEndsWithoutPrompt()
{
    SaveStateFixture file;
    const QByteArray bytes = exampleState(file);
    Editor editor;
    QVERIFY(QTest::qWaitForWindowExposed(&editor.form));
    editor.load(file.path());
    editor.type("txtLives", QStringLiteral("1")); // not saved

    // Run the event loop as the program does: closing the window must end it.
    QTimer::singleShot(0, &editor.form, [&editor] { editor.click("cmdClose"); });
    QTimer::singleShot(10000, qApp, [] { QApplication::exit(1); }); // a prompt would stop here
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!editor.form.isVisible());
    QCOMPARE(editor.errors, QStringList());
    QCOMPARE(file.bytes(), bytes);
}

QUILLBORNE_TEST_MAIN(TestEditor)
#include "tst_editor.moc"
