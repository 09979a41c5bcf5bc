// SPDX-License-Identifier: GPL-3.0-or-later
// The program itself, started on a save state and used through its window as
// Windows hands a user's input to it: messages posted to its window, a click in
// the lives box, the Up key, a click on Save. Then the whole file is judged, and
// the copy the Save kept. Posted messages need no window manager and no keyboard
// focus on the X server, which Wine under a bare Xvfb does not give. Started as
// the user types "quillborne" at a console, quillborne.com hands the window to
// quillborne.exe with the same command line and ends, giving the prompt back.
#include "ProgramRun.h"
#include "SaveStateFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QGuiApplication>
#include <QScreen>
#include <QPixmap>

#include <windows.h>
#include <tlhelp32.h>

namespace {

// Where the window's controls are, in its client area: a border of 1 pixel and
// the title bar of 22 above the controls' own places.
constexpr POINT LivesBox = {1 + 48 + 20, 1 + 22 + 8 + 11};
constexpr POINT SaveButton = {1 + 568 + 52, 1 + 22 + 8 + 12};

// The program's process, which the test holds until it has ended.
class Program
{
public:
    explicit Program(DWORD id)
        : m_id(id)
        , m_handle(::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE, id))
    {
    }
    ~Program()
    {
        if (running()) {
            ::TerminateProcess(m_handle, 1);
            ::WaitForSingleObject(m_handle, 10000);
        }
        if (m_handle)
            ::CloseHandle(m_handle);
    }
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    DWORD id() const { return m_id; }
    bool running() const { return m_handle && ::WaitForSingleObject(m_handle, 0) == WAIT_TIMEOUT; }
    // Its exit code once it has ended within the time, else -1.
    int ended(DWORD milliseconds) const
    {
        DWORD code = 0;
        if (!m_handle || ::WaitForSingleObject(m_handle, milliseconds) != WAIT_OBJECT_0
            || !::GetExitCodeProcess(m_handle, &code))
            return -1;
        return static_cast<int>(code);
    }

private:
    DWORD m_id;
    HANDLE m_handle;
};

// The process named program that parent started, or 0. A console program may
// have a console host of its own beside it.
DWORD childOf(DWORD parent, const QString &program)
{
    const std::wstring name = QFileInfo(program).fileName().toStdWString();
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 0;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    DWORD child = 0;
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more && !child; more = ::Process32NextW(snapshot, &entry)) {
        if (entry.th32ParentProcessID == parent && ::_wcsicmp(entry.szExeFile, name.c_str()) == 0)
            child = entry.th32ProcessID;
    }
    ::CloseHandle(snapshot);
    return child;
}

struct Search
{
    DWORD process;
    HWND window;
};

BOOL CALLBACK visibleWindowOf(HWND window, LPARAM lParam)
{
    auto *search = reinterpret_cast<Search *>(lParam);
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    if (process != search->process || !::IsWindowVisible(window))
        return TRUE;
    search->window = window;
    return FALSE;
}

// The program's window once it is on screen and its thread idle, or nullptr.
HWND windowOf(const Program &program)
{
    Search search = {program.id(), nullptr};
    QElapsedTimer waited;
    waited.start();
    while (!search.window && program.running() && waited.elapsed() < 30000) {
        ::EnumWindows(visibleWindowOf, reinterpret_cast<LPARAM>(&search));
        QTest::qWait(50);
    }
    if (!search.window)
        return nullptr;
    // The file is read once the window is first shown, from the program's event
    // loop: a message answered after a pause has let that through.
    for (int i = 0; i < 3; ++i) {
        QTest::qWait(200);
        DWORD_PTR answer = 0;
        ::SendMessageTimeoutW(search.window, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &answer);
    }
    return search.window;
}

void click(HWND window, POINT at)
{
    const LPARAM where = MAKELPARAM(at.x, at.y);
    ::PostMessageW(window, WM_MOUSEMOVE, 0, where);
    ::PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, where);
    ::PostMessageW(window, WM_LBUTTONUP, 0, where);
}

// A key as the keyboard gives it: its scan code in bits 16-23, the extended bit
// for the arrows, and on release the previous-state and transition bits.
void press(HWND window, WPARAM key, UINT scanCode, bool extended)
{
    const LPARAM down = 1 | LPARAM(scanCode) << 16 | (extended ? LPARAM(1) << 24 : 0);
    ::PostMessageW(window, WM_KEYDOWN, key, down);
    ::PostMessageW(window, WM_KEYUP, key, down | LPARAM(1) << 30 | LPARAM(1) << 31);
}

// When the file was last written, as the system keeps it, without opening it: an
// open of ours would meet the program's own, which shares nothing, and make it fail.
quint64 writtenAt(const QString &path)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!::GetFileAttributesExW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()),
                                GetFileExInfoStandard, &data))
        return 0;
    return quint64(data.ftLastWriteTime.dwHighDateTime) << 32 | data.ftLastWriteTime.dwLowDateTime;
}

// Waits until the file has been written since before, or the program has ended.
bool writtenSince(const QString &path, quint64 before, const Program &program)
{
    QElapsedTimer waited;
    waited.start();
    while (writtenAt(path) == before && program.running() && waited.elapsed() < 15000)
        QTest::qWait(50);
    return writtenAt(path) != before;
}

} // namespace

class TestWindowProgram : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void editAndSaveThroughTheWindow_data();
    void editAndSaveThroughTheWindow();
};

void TestWindowProgram::editAndSaveThroughTheWindow_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("console"); // started as quillborne.com
    QTest::newRow("plain name") << QStringLiteral("Super Mario Bros 3.ss0") << false;
    // Reaches the program through its UTF-16 command line.
    QTest::newRow("name beyond the code page") << QStringLiteral("Супер Марио \u2605 3.ss0") << false;
    // Each on to quillborne.exe as it came.
    QTest::newRow("console program, name beyond the code page") << QStringLiteral("Супер Марио \u2605 3.ss0") << true;
    QTest::newRow("console program, spaces and what cmd.exe reads")
        << QStringLiteral("Mario & Luigi 3 (100%) ^!.ss0") << true;
}

void TestWindowProgram::editAndSaveThroughTheWindow()
{
    QFETCH(QString, name);
    QFETCH(bool, console);
    SaveStateFixture file(16 * 1024, name);
    const QByteArray before = exampleState(file);
    QTemporaryDir local; // %LOCALAPPDATA%, where the Save keeps its copy
    QVERIFY(local.isValid());

    QProcess started;
    started.setProcessChannelMode(QProcess::ForwardedChannels);
    const QProcessEnvironment environment =
        environmentWith({QStringLiteral("LOCALAPPDATA=") + QDir::toNativeSeparators(local.path())});
    if (console) {
        started.setProgram(QStringLiteral(QUILLBORNE_CONSOLE));
        started.setArguments({QDir::toNativeSeparators(file.path())});
        started.setProcessEnvironment(environment);
        started.start();
    } else {
        startProgram(started, {QDir::toNativeSeparators(file.path()).toUtf8()}, environment);
    }
    QVERIFY2(started.waitForStarted(), qPrintable(started.errorString()));
    const auto id = static_cast<DWORD>(started.processId());
    const auto stop = qScopeGuard([&] {
        if (started.state() != QProcess::NotRunning) {
            started.kill();
            started.waitForFinished();
        }
    });
    if (console) {
        // Ended while the window program goes on: the console has its prompt back.
        QVERIFY2(started.waitForFinished(15000), "quillborne.com waited for the window");
        QCOMPARE(started.exitStatus(), QProcess::NormalExit);
        QCOMPARE(started.exitCode(), 0);
    }
    const Program program(console ? childOf(id, QStringLiteral(QUILLBORNE_PROGRAM)) : id);
    QVERIFY2(program.running(), "no window program runs");
    const HWND window = windowOf(program);
    QVERIFY2(window, "the program showed no window");

    const quint64 loaded = writtenAt(file.path());
    click(window, LivesBox);
    press(window, VK_UP, 0x48, true); // lives 5 becomes 6
    click(window, SaveButton);
    QVERIFY2(writtenSince(file.path(), loaded, program), "the Save wrote nothing");
    // Handled once the Save is over; a box left open would keep the program running.
    ::PostMessageW(window, WM_CLOSE, 0, 0);
    QCOMPARE(program.ended(15000), 0); // -1: a box may have stayed open

    QByteArray expected = before;
    expected[1875] = 6;
    QCOMPARE(file.bytes(), expected);
    // The Save kept what it replaced.
    const QString backups = local.filePath(QStringLiteral("Quillborne/backups"));
    const QStringList kept = folderEntries(backups);
    QCOMPARE(kept.size(), 1);
    QCOMPARE(readAll(QDir(backups).filePath(kept.first())), before);
}

QTEST_MAIN(TestWindowProgram)
#include "tst_windowprogram.moc"
