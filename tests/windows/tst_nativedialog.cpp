// SPDX-License-Identifier: GPL-3.0-or-later
// The Load dialog on Windows is the system's own: found by its title as a window
// of the system's, its file types read from its list, a name typed into it and
// confirmed as a user would, from a thread of the test's own while the dialog
// runs its modal loop on the test's main thread.
#include "OpenDialog.h"
#include "TestMain.h"

#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>

#include <string>
#include <thread>
#include <vector>

#include <windows.h>

namespace {

const wchar_t Title[] = L"Please choose a save state";

QString textOf(HWND window)
{
    std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<size_t>(::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return QString::fromStdWString(text);
}

QString classOf(HWND window)
{
    wchar_t name[64] = {};
    ::GetClassNameW(window, name, 64);
    return QString::fromWCharArray(name);
}

std::vector<HWND> descendantsOf(HWND window)
{
    std::vector<HWND> found;
    ::EnumChildWindows(
        window,
        [](HWND child, LPARAM list) {
            reinterpret_cast<std::vector<HWND> *>(list)->push_back(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

LRESULT sent(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    DWORD_PTR answer = 0;
    ::SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL, 10000, &answer);
    return static_cast<LRESULT>(answer);
}

// What the user saw of the dialog, and did.
struct Seen
{
    bool found = false;
    QStringList types;      // the entries of its list of file types
    int typeShown = -1;     // the one it opened on, from 0
    QString controls;       // every control, should a step fail
};

// Plays the user: waits for the dialog, reads its list of file types, types name
// into its file name box and confirms it with its default button.
void answerTheDialog(const QString &name, Seen &seen)
{
    // The system's dialogs are of the class "#32770"; Qt's windows are Qt's own.
    HWND dialog = nullptr;
    for (int i = 0; i < 400 && !dialog; ++i) {
        dialog = ::FindWindowW(L"#32770", Title);
        if (!dialog)
            ::Sleep(50);
    }
    if (!dialog) {
        // A dialog of Qt's own: closed, so that the test goes on to fail.
        if (HWND other = ::FindWindowW(nullptr, Title))
            ::PostMessageW(other, WM_CLOSE, 0, 0);
        return;
    }
    seen.found = true;
    ::Sleep(500); // its folder listed
    HWND types = nullptr;
    HWND nameBox = nullptr;
    for (HWND control : descendantsOf(dialog)) {
        const QString kind = classOf(control);
        seen.controls += QStringLiteral("%1 %2 '%3'\n").arg(kind).arg(::GetDlgCtrlID(control)).arg(textOf(control));
        if (kind.compare(QLatin1String("ComboBox"), Qt::CaseInsensitive) == 0 && !types
            && sent(control, CB_GETCOUNT, 0, 0) > 0)
            types = control;
        else if (kind.compare(QLatin1String("Edit"), Qt::CaseInsensitive) == 0 && !nameBox
                 && ::IsWindowVisible(control))
            nameBox = control;
    }
    if (types) {
        const auto count = sent(types, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            std::wstring text(static_cast<size_t>(sent(types, CB_GETLBTEXTLEN, WPARAM(i), 0)) + 1, L'\0');
            sent(types, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text.data()));
            seen.types << QString::fromWCharArray(text.c_str());
        }
        seen.typeShown = static_cast<int>(sent(types, CB_GETCURSEL, 0, 0));
    }
    if (nameBox) {
        const std::wstring typed = name.toStdWString();
        sent(nameBox, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(typed.c_str()));
        sent(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(dialog, IDOK)));
    }
    // A dialog still up, whatever failed, must not keep the test waiting.
    for (int i = 0; i < 100 && ::IsWindow(dialog); ++i)
        ::Sleep(50);
    if (::IsWindow(dialog))
        ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
}

} // namespace

class TestNativeDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void typedNameInTheSystemsDialog_data();
    void typedNameInTheSystemsDialog();
};

void TestNativeDialog::typedNameInTheSystemsDialog_data()
{
    QTest::addColumn<QString>("lastState"); // in folder "last", or none
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("confirmed"); // in the work folder
    QTest::newRow("no state yet: in its initial folder")
        << QString() << QStringLiteral("not there yet.fc0") << QStringLiteral("initial/not there yet.fc0");
    QTest::newRow("in the last state's folder")
        << QStringLiteral("Mario.ss1") << QStringLiteral("another.ss2") << QStringLiteral("last/another.ss2");
}

void TestNativeDialog::typedNameInTheSystemsDialog()
{
    QFETCH(QString, lastState);
    QFETCH(QString, typed);
    QFETCH(QString, confirmed);
    QTemporaryDir work;
    QVERIFY(work.isValid());
    QVERIFY(QDir(work.path()).mkpath(QStringLiteral("initial")) && QDir(work.path()).mkpath(QStringLiteral("last")));

    TOpenDialog dialog;
    dialog.SetTitle(QString::fromWCharArray(Title));
    dialog.SetFilter(QStringLiteral("NESten Save State (*.ss*)|*.ss*|FCEUX Save State|*.fc[0-9] *.fcs|"
                                    "All save states|*.ss* *.fc[0-9] *.fcs|All files (*)|*"));
    dialog.SetFilterIndex(3);
    dialog.SetInitialDir(work.filePath(QStringLiteral("initial")));
    if (!lastState.isEmpty())
        dialog.SetFileName(work.filePath(QStringLiteral("last/") + lastState));

    Seen seen;
    std::thread user(answerTheDialog, typed, std::ref(seen));
    const bool accepted = dialog.Execute(nullptr);
    user.join();

    const QByteArray controls = "\ncontrols:\n" + seen.controls.toUtf8();
    QVERIFY2(seen.found, "no window of the system's has the dialog's title");
    // Windows matches "*" and "?" only; Qt names the entry of every file itself.
    QCOMPARE(seen.types, (QStringList{QStringLiteral("NESten Save State (*.ss*)"),
                                      QStringLiteral("FCEUX Save State (*.fc? *.fcs)"),
                                      QStringLiteral("All save states (*.ss* *.fc? *.fcs)"),
                                      QStringLiteral("All files")}));
    QCOMPARE(seen.typeShown, 2);
    QVERIFY2(accepted, controls.constData());
    QCOMPARE(QDir::cleanPath(dialog.FileName()), QDir::cleanPath(work.filePath(confirmed)));
    QCOMPARE(dialog.FilterIndex(), 3);
    QVERIFY(!QFile::exists(dialog.FileName()));
}

QUILLBORNE_TEST_MAIN(TestNativeDialog)
#include "tst_nativedialog.moc"
