// SPDX-License-Identifier: GPL-3.0-or-later
// The editor window itself: its controls as the user finds them, the keys that
// work them and what its tooltips say.
#include "EditorFixture.h"
#include "FceuxStates.h"
#include "GradientCaption.h"
#include "OtherPrograms.h"
#include "SaveStateFixture.h"

#include <QAccessible>
#include <QDir>
#include <QDropEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <QWindow>

#include <optional>

class TestEditorWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsWithOnlyLoadCloseAndAbout();
    void windowIsFixedWithoutMinimizeOrMaximize();
    void borderOnTheEdge();
    void centredOnTheScreenWhenFirstShown();
    void tabOrderOnceLoaded();
    void listsCarryTheCodeTexts();
    void saveShortcutCorrectsTheBoxBeingEdited();
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
    void saveButtonNamesItsFile();
    void saveButtonSaysWhyTheLastLoadFailed_data();
    void saveButtonSaysWhyTheLastLoadFailed();
    void saveThatReadsTheStatusWholeEndsTheFailure();
    void namesInTooltipsShowAsGiven_data();
    void namesInTooltipsShowAsGiven();
};

void TestEditorWindow::startsWithOnlyLoadCloseAndAbout()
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

void TestEditorWindow::windowIsFixedWithoutMinimizeOrMaximize()
{
    Editor editor;
    QVERIFY(QTest::qWaitForWindowExposed(&editor.form));
    // Our own title bar sits above the client area, and our own one-pixel border
    // around both; the window system adds no frame.
    auto *caption = editor.get<TGradientCaption>(QStringLiteral("RxGradientCaption1"));
    QCOMPARE(caption->FormCaption(), QStringLiteral("Quillborne"));
    QCOMPARE(caption->geometry(), QRect(1, 1, 676, TGradientCaption::BarHeight));
    QWidget *client = editor.get(QStringLiteral("Client"));
    QCOMPARE(client->geometry(), QRect(1, 1 + TGradientCaption::BarHeight, 676, 251));
    QCOMPARE(editor.form.contentsRect(), client->geometry());
    // The controls keep their places in the client area.
    const auto place = [&editor, client](const char *name) {
        const QWidget *control = editor.get(QLatin1String(name));
        return QRect(control->mapTo(client, QPoint()), control->size());
    };
    QCOMPARE(place("txtLives"), QRect(48, 8, 121, 23));
    QCOMPARE(place("cbItem1"), QRect(0, 128, 95, 22));
    QCOMPARE(place("cbItem28"), QRect(576, 224, 95, 22));
    QCOMPARE(place("cmdSave"), QRect(568, 8, 105, 25));
    QCOMPARE(place("cmdAbout"), QRect(568, 80, 105, 25));
    const QSize whole(678, 1 + TGradientCaption::BarHeight + 251 + 1);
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

// What the X server shows at the window's edge: the border's colour all round,
// next to the title bar and the client area's face.
void TestEditorWindow::borderOnTheEdge()
{
    Editor editor;
    QVERIFY(QTest::qWaitForWindowActive(&editor.form));
    const QColor frame = editor.get<TGradientCaption>(QStringLiteral("RxGradientCaption1"))->FrameColor();
    const QColor face = editor.form.palette().color(QPalette::Window);
    QVERIFY2(frame.lightness() < face.lightness(), qPrintable(frame.name() + QLatin1Char(' ') + face.name()));

    const QList<QPoint> edge = {QPoint(0, 0),   QPoint(677, 0),   QPoint(0, 274), QPoint(677, 274),
                                QPoint(338, 0), QPoint(0, 11),    QPoint(677, 11), QPoint(0, 150),
                                QPoint(677, 150), QPoint(338, 274)};
    const auto edgeColours = [&editor, &edge] {
        const QImage image = XServer::shown(editor.form);
        QList<QRgb> colours;
        for (const QPoint point : edge)
            colours << image.pixel(point);
        return colours;
    };
    QTRY_COMPARE(edgeColours(), QList<QRgb>(edge.size(), frame.rgb()));
    const QImage image = XServer::shown(editor.form);
    QCOMPARE(image.size(), QSize(678, 275));
    // Inside the ring: the client area's face where no control is, in its corners.
    for (const QPoint inside : {QPoint(1, 23), QPoint(1, 273), QPoint(676, 273)})
        QCOMPARE(image.pixel(inside), face.rgb());
}

void TestEditorWindow::centredOnTheScreenWhenFirstShown()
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

void TestEditorWindow::tabOrderOnceLoaded()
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

void TestEditorWindow::listsCarryTheCodeTexts()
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

// Ctrl+S leaves the focus where it was; the number typed must still be corrected
// as when the button is clicked.
void TestEditorWindow::saveShortcutCorrectsTheBoxBeingEdited()
{
    SaveStateFixture file;
    QByteArray expected = exampleState(file);
    Editor editor;
    QVERIFY(QTest::qWaitForWindowActive(&editor.form));
    editor.load(file.path());
    editor.userType("txtLives", QStringLiteral("150"));
    expected[1875] = 99;
    QVERIFY(XServer::keyClick(XServer::Key::Char('s'), Qt::ControlModifier));
    QTRY_COMPARE(file.bytes(), expected);
    QCOMPARE(editor.errors, QStringList());
}

void TestEditorWindow::enterPressesTheFocusedButton_data()
{
    using namespace XServer::Key;
    QTest::addColumn<QString>("button");
    QTest::addColumn<quint32>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("pressed");
    for (const char *button : {"cmdLoad", "cmdSave", "cmdClose"}) {
        const QString name = QLatin1String(button);
        QTest::addRow("%s, Return", button) << name << Return << 0 << true;
        QTest::addRow("%s, keypad Enter", button) << name << KP_Enter << 0 << true;
        QTest::addRow("%s, Ctrl+Return", button) << name << Return << int(Qt::ControlModifier) << false;
    }
    QTest::newRow("cmdSave, Shift+Return") << QStringLiteral("cmdSave") << Return << int(Qt::ShiftModifier) << false;
    QTest::newRow("cmdLoad, Space as before") << QStringLiteral("cmdLoad") << Char(' ') << 0 << true;
}

// Keys on the X server's keyboard while a button has the focus: Return and the
// keypad's Enter press it; with Ctrl or Shift held they do not.
void TestEditorWindow::enterPressesTheFocusedButton()
{
    QFETCH(QString, button);
    QFETCH(quint32, key);
    QFETCH(int, modifiers);
    QFETCH(bool, pressed);
    QVERIFY(XServer::available());
    SaveStateFixture file;
    QByteArray expected = exampleState(file);
    Editor editor;
    QVERIFY(QTest::qWaitForWindowActive(&editor.form));
    editor.load(file.path());
    editor.type("txtLives", QStringLiteral("12"));

    int dialogs = 0;
    const HookGuard dialog(&TOpenDialog::SetExecuteHook, [&dialogs, &file](TOpenDialog &open) {
        ++dialogs;
        return confirmFile(file.path())(open);
    });
    auto *target = editor.get<QPushButton>(button);
    QSignalSpy clicks(target, &QAbstractButton::clicked);
    Editor::focus(target);
    QVERIFY(XServer::keyClick(key, Qt::KeyboardModifiers(modifiers)));

    QCOMPARE(clicks.count(), pressed ? 1 : 0);
    QCOMPARE(editor.errors, QStringList());
    if (button == QLatin1String("cmdLoad")) {
        QCOMPARE(dialogs, pressed ? 1 : 0);
        // A Load reads the file again over the typed value.
        QCOMPARE(editor.box("txtLives")->text(), pressed ? QStringLiteral("5") : QStringLiteral("12"));
    } else if (button == QLatin1String("cmdSave") && pressed) {
        expected[1875] = 12;
    }
    QCOMPARE(file.bytes(), expected);
    QCOMPARE(editor.form.isVisible(), !(button == QLatin1String("cmdClose") && pressed));
}

namespace {

// The format is named once the Load has read it.
QString saveTip(const QString &path, const QString &format = QString())
{
    const QString tip = QStringLiteral("Saves into %1").arg(path);
    return format.isEmpty() ? tip : tip + QStringLiteral(" (%1 save state)").arg(format);
}

} // namespace

void TestEditorWindow::saveButtonNamesItsFile()
{
    SaveStateFixture first(16 * 1024, QStringLiteral("first.ss0"));
    exampleState(first);
    // Its bytes run through every value: most coded fields lie outside their lists.
    SaveStateFixture second(16 * 1024, QStringLiteral("second.ss7"));
    const QString missing = QDir(first.dir()).filePath(QStringLiteral("typed.ss0"));
    Editor editor;
    auto *save = editor.get<QPushButton>(QStringLiteral("cmdSave"));
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(save);
    QVERIFY(accessible);
    QCOMPARE(save->toolTip(), QString());

    editor.load(first.path());
    QCOMPARE(save->toolTip(), saveTip(first.path(), QStringLiteral("NESten")));
    QCOMPARE(accessible->text(QAccessible::Description), saveTip(first.path(), QStringLiteral("NESten")));
    {
        const HookGuard dialog(&TOpenDialog::SetExecuteHook, cancelDialog()); // a cancelled Load changes nothing
        editor.click("cmdLoad");
    }
    QCOMPARE(save->toolTip(), saveTip(first.path(), QStringLiteral("NESten")));

    editor.load(second.path());
    const QString notTheGame = saveTip(second.path(), QStringLiteral("NESten"))
        + QStringLiteral(".\n29 of its 32 suit, card and item bytes lie outside their lists: it may hold no status "
                         "of Super Mario Bros 3");
    QCOMPARE(save->toolTip(), notTheGame);
    QCOMPARE(accessible->text(QAccessible::Description), notTheGame);
    QCOMPARE(editor.errors, QStringList()); // loaded all the same
    // Named even when the reading fails: Save would still write there.
    editor.load(missing);
    QCOMPARE(editor.errors, QStringList{cannotOpen(missing, "There is no such file.")});
    QCOMPARE(save->toolTip(), saveTip(missing) + QStringLiteral("\nThe last Load failed: ")
                                  + cannotOpen(missing, "There is no such file."));
}

void TestEditorWindow::saveButtonSaysWhyTheLastLoadFailed_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("why"); // after "Cannot read file FILE: "
    QByteArray rom = QByteArray("NES\x1a\x02\x01", 6) + QByteArray(10 + 2 * 16384 + 8192, '\0');
    QTest::newRow("a NES ROM") << QStringLiteral("Super Mario Bros. 3 (USA).nes") << rom
                               << QStringLiteral("it is a NES ROM, not a save state Quillborne can edit.");
    QByteArray zip(20000, '\0');
    zip.replace(0, 4, QByteArray("PK\x03\x04", 4));
    QTest::newRow("a zip") << QStringLiteral("smb3.zip") << zip
                           << QStringLiteral("it is a zip archive (a zipped ROM, or a BizHawk save state?), not a save state "
                                             "Quillborne can edit.");
    // As the emulator leaves it while it is still writing: the first 700 bytes.
    const QByteArray fceux = Fceux::file(Fceux::payload(), true);
    QTest::newRow("a compressed state cut short")
        << QStringLiteral("Super Mario Bros 3.fc0") << fceux.left(700)
        << QStringLiteral("not a valid FCEUX save state (the header gives %1 compressed bytes, the file holds 684; the "
                          "emulator may still be writing it: try again in a moment)")
               .arg(fceux.size() - 16);
}

// After a Load that was refused, Save's tooltip says why, and Save, even of a
// field the user set, writes nothing; the next Load that reads the status whole
// says no more of it.
void TestEditorWindow::saveButtonSaysWhyTheLastLoadFailed()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, why);
    SaveStateFixture good(16 * 1024, QStringLiteral("World 1.ss0"));
    exampleState(good);
    SaveStateFixture refused(16 * 1024, name);
    refused.write(bytes);
    const QString failure = QStringLiteral("Cannot read file %1: %2").arg(refused.path(), why);
    Editor editor;
    QVERIFY(QTest::qWaitForWindowActive(&editor.form));
    auto *save = editor.get<QPushButton>(QStringLiteral("cmdSave"));
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(save);
    QVERIFY(accessible);
    editor.load(good.path());
    QCOMPARE(save->toolTip(), saveTip(good.path(), QStringLiteral("NESten")));

    editor.load(refused.path());
    QCOMPARE(editor.errors, QStringList{failure});
    const QString tip = saveTip(refused.path()) + QStringLiteral("\nThe last Load failed: ") + failure;
    QCOMPARE(save->toolTip(), tip);
    QCOMPARE(accessible->text(QAccessible::Description), tip);
    editor.errors.clear();
    editor.userType("txtLives", QStringLiteral("9"));
    editor.save();
    QCOMPARE(editor.errors, QStringList{failure});
    QCOMPARE(refused.bytes(), bytes);
    QCOMPARE(save->toolTip(), tip);

    editor.errors.clear();
    editor.load(good.path());
    QCOMPARE(editor.errors, QStringList());
    QCOMPARE(save->toolTip(), saveTip(good.path(), QStringLiteral("NESten")));
}

// A Load refused while another program held the file; once it lets go, a Save of
// the field the user set writes that byte alone, reads the status whole, and
// the tooltip says no more of the failure.
void TestEditorWindow::saveThatReadsTheStatusWholeEndsTheFailure()
{
#ifdef Q_OS_UNIX
    SaveStateFixture file;
    QByteArray bytes = exampleState(file);
    Editor editor;
    QVERIFY(QTest::qWaitForWindowActive(&editor.form));
    auto *save = editor.get<QPushButton>(QStringLiteral("cmdSave"));
    const QString held = cannotOpen(file.path(), "Another program holds it or has locked it.");
    {
        LockHolder lock(file.path());
        QVERIFY(lock.holds());
        editor.load(file.path());
    }
    QCOMPARE(editor.errors, QStringList{held});
    QCOMPARE(save->toolTip(), saveTip(file.path()) + QStringLiteral("\nThe last Load failed: ") + held);
    editor.errors.clear();
    editor.userType("txtLives", QStringLiteral("9"));
    editor.save();
    QCOMPARE(editor.errors, QStringList());
    const QByteArray before = bytes;
    bytes[1875] = 9;
    QCOMPARE(file.bytes(), bytes);
    // The failure gone, and where the copy of the state as it was went said instead.
    const QString tip = saveTip(file.path(), QStringLiteral("NESten"))
        + QStringLiteral("\nThe state as it was before the last change is kept in ");
    QVERIFY2(save->toolTip().startsWith(tip), qPrintable(save->toolTip()));
    QCOMPARE(readAll(save->toolTip().mid(tip.size())), before);
#else
    QSKIP("Linux's locks");
#endif
}

namespace {

// The tooltip a control shows, as the user reads it: its text, and whether any
// of it is a link or set in bold. Asked for as the pointer resting there asks.
QString shownToolTip(QWidget *control, bool &formatted)
{
    const QPoint centre = control->rect().center();
    QHelpEvent help(QEvent::ToolTip, centre, control->mapToGlobal(centre));
    QCoreApplication::sendEvent(control, &help);
    QLabel *tip = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->inherits("QTipLabel") && widget->isVisible())
            tip = qobject_cast<QLabel *>(widget);
    }
    formatted = false;
    if (!tip)
        return QStringLiteral("(no tooltip)");
    QString shown = tip->text();
    // Rich text is laid out in a document of its own; plain text is not.
    if (const QTextDocument *document = tip->findChild<QTextDocument *>()) {
        shown = document->toPlainText();
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            for (auto part = block.begin(); !part.atEnd(); ++part) {
                const QTextCharFormat format = part.fragment().charFormat();
                formatted = formatted || format.isAnchor() || format.fontWeight() > QFont::Normal;
            }
        }
    }
    QToolTip::hideText();
    return shown;
}

} // namespace

void TestEditorWindow::namesInTooltipsShowAsGiven_data()
{
    QTest::addColumn<QString>("name"); // of a file in a temporary folder that is not there
    QTest::newRow("markup") << QStringLiteral("<b>All values saved</b><a href=https:x.example>Details</a> &amp; co.ss0");
    QTest::newRow("an escaped tag") << QStringLiteral("&lt;b&gt;bold&lt;/b&gt;.ss0");
    QTest::newRow("an entity alone") << QStringLiteral("Tom &amp; Jerry.ss0");
    QTest::newRow("markup and a double space") << QStringLiteral("<i>two  spaces</i>.ss0");
}

// Whatever a file name holds, the two tooltips that name it show it as it is, and
// screen readers get the same text.
void TestEditorWindow::namesInTooltipsShowAsGiven()
{
    QFETCH(QString, name);
    SaveStateFixture file;
    const QString path = file.dir() + QLatin1Char('/') + name;
    const QString saves = QStringLiteral("Saves into %1\nThe last Load failed: ").arg(path)
        + cannotOpen(path, "There is no such file.");
    const QString notRead = QStringLiteral("Not read from %1: Save leaves this byte as it is").arg(path);
    Editor editor;
    QVERIFY(QTest::qWaitForWindowActive(&editor.form));
    editor.load(path);
    QCOMPARE(editor.errors, QStringList{cannotOpen(path, "There is no such file.")});

    bool formatted = true;
    QWidget *save = editor.get(QStringLiteral("cmdSave"));
    QCOMPARE(shownToolTip(save, formatted), saves);
    QVERIFY(!formatted);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(save);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Description), saves);

    for (const QString &control : {QStringLiteral("txtCoins"), QStringLiteral("cbItem28")}) {
        formatted = true;
        QCOMPARE(shownToolTip(editor.get(control), formatted), notRead);
        QVERIFY(!formatted);
        QCOMPARE(editor.get(control)->accessibleDescription(), notRead);
    }
}

QUILLBORNE_TEST_MAIN(TestEditorWindow)
#include "tst_editorwindow.moc"
