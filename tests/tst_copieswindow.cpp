// SPDX-License-Identifier: GPL-3.0-or-later
// The copies of the loaded state from the title bar's system menu: listed,
// put back, their folder shown; and where Save's tooltip says the last one went.
#include "CopiesFolder.h"
#include "CopiesWindow.h"
#include "EditorFixture.h"
#include "GradientCaption.h"
#include "ModalAnswer.h"
#include "SaveStateFixture.h"
#include "UrlRecorder.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <memory>

namespace {

// Takes the bytes by value, so the write goes to a detached copy and the caller's array stays as
// it was. changed(m_state, 1875, 1) is the loaded state with only the lives byte turned from 5
// into 1. The offset must lie inside the array.
QByteArray changed(QByteArray bytes, qsizetype offset, int value)
{
    bytes[offset] = static_cast<char>(value);
    return bytes;
}

// A row of the list: its columns after the time.
QStringList rowOf(const QTreeWidgetItem *item)
{
    // Columns 1 to 3 hold lives, suit and coins as text. The time in column 0 differs from run to
    // run, so it can't be compared with fixed text; copiesAreListedNewestFirst() checks it by
    // pattern.
    return {item->text(1), item->text(2), item->text(3)};
}

} // namespace

class TestCopiesWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void theMenuOffersThemOnceAStateIsLoaded();
    void copiesAreListedNewestFirst();
    void aCopyIsPutBack();
    void showInFolderOpensTheFolder();

private:
    // The example state under name (lives 5, Racoon Suit, 42 coins), loaded, then
    // saved with lives 1 and with lives 2: two copies.
    void loadAndSaveTwice(Editor &editor, SaveStateFixture &fixture);
    QAction *copiesEntry(Editor &editor) const;

    // Made anew by init() and dropped by cleanup(). The Editor is a local of each test function,
    // so it is gone before this is.
    std::unique_ptr<TemporaryCopies> m_home;
    QString m_folder; // the copies'
    // The file's bytes as loaded, with lives 5, set by loadAndSaveTwice() before it saves
    // anything.
    QByteArray m_state;
};

void TestCopiesWindow::init()
{
    m_home = std::make_unique<TemporaryCopies>();
    // A check that fails in init() makes Qt Test skip the test function, so no test goes on
    // without its own copies folder.
    QVERIFY(m_home->set);
    m_folder = m_home->path;
}

void TestCopiesWindow::cleanup()
{
    m_home.reset();
}

QAction *TestCopiesWindow::copiesEntry(Editor &editor) const
{
    auto *caption = editor.form.findChild<TGradientCaption *>();
    if (!caption)
        return nullptr;
    QMenu *menu = caption->SystemMenu();
    // The menu isn't opened here, so the signal that precedes an opening is sent by hand. The
    // actions are read only afterwards, when whatever is connected to it has run.
    Q_EMIT menu->aboutToShow();
    for (QAction *action : menu->actions()) {
        if (action->text() == QStringLiteral("Copies of this save state\u2026"))
            return action;
    }
    return nullptr;
}

void TestCopiesWindow::loadAndSaveTwice(Editor &editor, SaveStateFixture &fixture)
{
    m_state = exampleState(fixture);
    editor.load(fixture.path());
    // Each Save leaves a copy of what it replaces: the first writes 1 over 5 and leaves a copy
    // with lives 5, the second writes 2 over 1 and leaves one with lives 1. The file itself ends
    // with 2.
    for (const char *lives : {"1", "2"}) {
        editor.type("txtLives", QLatin1String(lives));
        editor.save();
    }
    QCOMPARE(editor.errors, QStringList());
}

void TestCopiesWindow::theMenuOffersThemOnceAStateIsLoaded()
{
    Editor editor;
    QAction *entry = copiesEntry(editor);
    QVERIFY(entry);
    QVERIFY(!entry->isEnabled());
    // Above Close, below Move.
    const QList<QAction *> entries = editor.form.findChild<TGradientCaption *>()->SystemMenu()->actions();
    // Greater than 0 rules out both an absent entry, for which indexOf() gives -1, and one in
    // first place.
    QVERIFY(entries.indexOf(entry) > 0);
    QCOMPARE(entries.constLast()->text(), QStringLiteral("&Close"));
    SaveStateFixture fixture;
    exampleState(fixture);
    editor.load(fixture.path());
    // Looked up again instead of reusing entry, so that aboutToShow is sent once more after the
    // load.
    QVERIFY(copiesEntry(editor)->isEnabled());
}

void TestCopiesWindow::copiesAreListedNewestFirst()
{
#ifdef Q_OS_WIN
    // Windows allows no angle brackets in file names, so a name with markup is tried only on other
    // systems.
    const QString name = QStringLiteral("World 1.ss0");
#else
    const QString name = QStringLiteral("<b>World 1.ss0"); // shown as it is
#endif
    SaveStateFixture fixture(16 * 1024, name);
    Editor editor;
    loadAndSaveTwice(editor, fixture);
    const QStringList copies = QDir(m_folder).entryList(QDir::Files);
    QCOMPARE(copies.size(), 2);
    const QString newest = m_folder + QLatin1Char('/') + copies.filter(QStringLiteral(" #2 ")).value(0);
    // The second Save made copy #2, so it holds what the first Save had written: lives 1.
    QCOMPARE(readAll(newest), changed(m_state, 1875, 1));
    // Save's tooltip says where the last copy went.
    const QString tip = editor.get<QPushButton>(QStringLiteral("cmdSave"))->accessibleDescription();
    QVERIFY2(tip.endsWith(QStringLiteral("\nThe state as it was before the last change is kept in ")
                          + QDir::toNativeSeparators(newest)),
             qPrintable(tip));

    QList<QStringList> rows;
    QStringList times;
    QString state;
    // Must exist before the entry is triggered, because the results are read as soon as trigger()
    // returns. The rows are copied out as strings, so nothing below touches the window's widgets
    // after it has closed.
    const AnswerModal<TfrmCopies> answer([&](TfrmCopies &window) {
        auto *list = window.findChild<QTreeWidget *>(QStringLiteral("lstCopies"));
        QVERIFY(list);
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            rows << rowOf(list->topLevelItem(i));
            times << list->topLevelItem(i)->text(0);
        }
        auto *label = window.findChild<QLabel *>(QStringLiteral("lblState"));
        QVERIFY(label);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        state = label->text();
        window.findChild<QPushButton *>(QStringLiteral("cmdClose"))->click();
    });
    copiesEntry(editor)->trigger();
    QVERIFY(answer.answeredInTime());
    // Lives 1 comes before lives 5. The lives 2 now in the file is no copy yet and must not be
    // listed.
    QCOMPARE(rows, (QList<QStringList>{{QStringLiteral("1"), QStringLiteral("Racoon Suit"), QStringLiteral("42")},
                                       {QStringLiteral("5"), QStringLiteral("Racoon Suit"), QStringLiteral("42")}}));
    for (const QString &time : times)
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d [+-]\\d{4}$")).match(time).hasMatch(),
                 qPrintable(time));
    QVERIFY2(state.contains(QDir::toNativeSeparators(fixture.path())), qPrintable(state));
    QCOMPARE(editor.errors, QStringList());
}

void TestCopiesWindow::aCopyIsPutBack()
{
    SaveStateFixture fixture;
    Editor editor;
    loadAndSaveTwice(editor, fixture);
    const QByteArray saved = fixture.bytes();
    QCOMPARE(saved, changed(m_state, 1875, 2));

    QList<QStringList> rows;
    const AnswerModal<TfrmCopies> answer([&](TfrmCopies &window) {
        auto *list = window.findChild<QTreeWidget *>(QStringLiteral("lstCopies"));
        QVERIFY(list && list->topLevelItemCount() == 2);
        list->setCurrentItem(list->topLevelItem(1)); // the oldest: the state as loaded
        QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("cmdPutBack")), Qt::LeftButton);
        // Read after the click but before the window closes, so the list must have taken in the
        // new copy without being opened again.
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            rows << rowOf(list->topLevelItem(i));
        window.findChild<QPushButton *>(QStringLiteral("cmdClose"))->click();
    });
    copiesEntry(editor)->trigger();
    QVERIFY(answer.answeredInTime());
    QCOMPARE(editor.errors, QStringList());
    QCOMPARE(fixture.bytes(), m_state);
    // Hidden files are listed too, so a temporary file left beside the state would fail this.
    QCOMPARE(QDir(fixture.dir()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Super Mario Bros 3.ss0")});
    // The state it replaced is the newest copy, listed at once.
    QCOMPARE(rows, (QList<QStringList>{{QStringLiteral("2"), QStringLiteral("Racoon Suit"), QStringLiteral("42")},
                                       {QStringLiteral("1"), QStringLiteral("Racoon Suit"), QStringLiteral("42")},
                                       {QStringLiteral("5"), QStringLiteral("Racoon Suit"), QStringLiteral("42")}}));
    const QString third = m_folder + QLatin1Char('/') + QDir(m_folder).entryList(QDir::Files).filter(QStringLiteral(" #3 ")).value(0);
    QCOMPARE(readAll(third), saved);
    // The window shows what the state holds now.
    QCOMPARE(editor.box("txtLives")->text(), QStringLiteral("5"));
    QVERIFY(editor.get<QPushButton>(QStringLiteral("cmdSave"))
                ->accessibleDescription()
                .endsWith(QStringLiteral(" is kept in ") + QDir::toNativeSeparators(third)));
}

void TestCopiesWindow::showInFolderOpensTheFolder()
{
    SaveStateFixture fixture;
    Editor editor;
    loadAndSaveTwice(editor, fixture);
    const UrlRecorder desktop;
    const AnswerModal<TfrmCopies> answer([&](TfrmCopies &window) {
        QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("cmdShowInFolder")), Qt::LeftButton);
        window.findChild<QPushButton *>(QStringLiteral("cmdClose"))->click();
    });
    copiesEntry(editor)->trigger();
    QVERIFY(answer.answeredInTime());
    QCOMPARE(editor.errors, QStringList());
    // Exactly one address, and that of the folder itself, not of a copy in it.
    QCOMPARE(desktop.urls, QList<QUrl>{QUrl::fromLocalFile(m_folder)});
}

QUILLBORNE_TEST_MAIN(TestCopiesWindow)
#include "tst_copieswindow.moc"
