// SPDX-License-Identifier: GPL-3.0-or-later
#include "ServedFormats.h"
#include "Version.h"
#include "formats/SaveFormats.h"

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTest>

namespace {

// A file that cannot be opened comes back as a null string, so the caller must notice: the desktop
// test checks isEmpty(), and the README test fails when the table's header is not found.
QString ReadText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// The first capture of pattern in text, or a null string.
QString Capture(const QString &text, const QString &pattern)
{
    // With MultilineOption, ^ and $ match at each line, so "^Name=(.*)$" finds its line in the
    // middle of a file. The dot does not cross a newline, which keeps a capture on one line.
    const QRegularExpressionMatch match =
        QRegularExpression(pattern, QRegularExpression::MultilineOption).match(text);
    return match.hasMatch() ? match.captured(1) : QString();
}

// The captures keep the order of the text, repeats included, so comparing the result with a list
// checks order and count as well as content.
QStringList CaptureAll(const QString &text, const QString &pattern)
{
    QStringList all;
    QRegularExpressionMatchIterator it = QRegularExpression(pattern, QRegularExpression::MultilineOption).globalMatch(text);
    while (it.hasNext())
        all << it.next().captured(1);
    return all;
}

} // namespace

class TestResources : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void iconIsEmbedded32x32WithPalette();
    void versionRecord();
    void desktopFilesAgreeOnNames();
    void readmeTableListsEveryFormat();
};

void TestResources::iconIsEmbedded32x32WithPalette()
{
    QVERIFY(QFile::exists(Quillborne::IconResource));
    const QImage icon(Quillborne::IconResource);
    QCOMPARE(icon.size(), QSize(32, 32));
    // An indexed image carries its colours in a table. More than 16 of them means that 4 bits a
    // pixel would not do, and 256 is the most that 8 bits can number.
    QCOMPARE(icon.format(), QImage::Format_Indexed8);
    QVERIFY(icon.colorCount() > 16);
    QVERIFY(icon.colorCount() <= 256);
}

void TestResources::versionRecord()
{
    QCOMPARE(QString(Quillborne::ApplicationName), QStringLiteral("Quillborne"));
    // The version is spelled out here and again in the --version rows of tst_startup.cpp, so a new
    // version has to change both.
    QCOMPARE(QString(Quillborne::ApplicationVersion), QStringLiteral("1.0.0.0"));
    QVERIFY(!QString(Quillborne::OrganizationName).isEmpty());
}

// The validators check each file alone; the names that tie them together are checked here.
void TestResources::desktopFilesAgreeOnNames()
{
    // One id ties the three files together: it is their base name, the icon's name and the
    // metainfo's id, and with ".desktop" added it is the launchable.
    const QString id = Quillborne::DesktopFileName;
    const QString dir = QStringLiteral(QUILLBORNE_FREEDESKTOP_DIR "/");
    const QString entry = ReadText(dir + id + QStringLiteral(".desktop"));
    const QString metainfo = ReadText(dir + id + QStringLiteral(".metainfo.xml"));
    const QString mime = ReadText(dir + id + QStringLiteral(".mime.xml"));
    // QVERIFY leaves the test when it fails, so a file that could not be read is reported here and
    // not as a wrong name further down.
    QVERIFY(!entry.isEmpty());
    QVERIFY(!metainfo.isEmpty());
    QVERIFY(!mime.isEmpty());

    QCOMPARE(Capture(entry, QStringLiteral("^Name=(.*)$")), QStringLiteral("Quillborne"));
    // %f hands over a single file, which suits a program that refuses two paths.
    QCOMPARE(Capture(entry, QStringLiteral("^Exec=(.*)$")), QStringLiteral("quillborne %f"));
    QCOMPARE(Capture(entry, QStringLiteral("^Icon=(.*)$")), id);
    QCOMPARE(Capture(metainfo, QStringLiteral("<id>(.*)</id>")), id);
    QCOMPARE(Capture(metainfo, QStringLiteral("<launchable type=\"desktop-id\">(.*)</launchable>")),
        id + QStringLiteral(".desktop"));
    QCOMPARE(Capture(metainfo, QStringLiteral("<binary>(.*)</binary>")), QStringLiteral("quillborne"));
    QCOMPARE(Capture(metainfo, QStringLiteral("<name>(.*)</name>")), QStringLiteral("Quillborne"));

    // The program is offered for the types the MIME package defines: one for each
    // emulator whose states it edits, none for those it refuses.
    QStringList types;
    // Both lists are built in the order of Served::formats(), and the files must keep that order
    // too.
    QString keywords;
    for (const ServedFormat &format : Served::formats()) {
        types << format.mimeType;
        keywords += format.name + QLatin1Char(';');
    }
    QCOMPARE(CaptureAll(mime, QStringLiteral("<mime-type type=\"(.*)\">")), types);
    // join() puts semicolons between the types and the last one is added by hand: types a and b
    // give "a;b;". The keywords below already end in one, from the loop.
    QCOMPARE(Capture(entry, QStringLiteral("^MimeType=(.*)$")), types.join(QLatin1Char(';')) + QLatin1Char(';'));
    QCOMPARE(CaptureAll(metainfo, QStringLiteral("<mediatype>(.*)</mediatype>")), types);
    QCOMPARE(Capture(entry, QStringLiteral("^Keywords=(.*)$")),
             keywords + QStringLiteral("Super Mario Bros 3;SMB3;save state;emulator;"));
    QCOMPARE(Capture(metainfo, QStringLiteral("(state of the .* emulator:)")),
             QStringLiteral("state of the %1 emulator:").arg(Served::names(QStringLiteral("or"))));
}

// The README is written by hand: its table of formats must still say what each
// format in the program's list says of itself, and name no format the list lacks;
// its opening must name each emulator whose states are edited.
void TestResources::readmeTableListsEveryFormat()
{
    const QString readme = ReadText(QStringLiteral(QUILLBORNE_README));
    const QString header = QStringLiteral("| Emulator | Its files | Signature | Quillborne |\n|---|---|---|---|\n");
    const qsizetype start = readme.indexOf(header);
    QVERIFY2(start >= 0, "no table of formats in README.md");
    QStringList rows;
    // The rows start right after the header and end at the first line that does not begin with
    // '|'.
    for (const QString &line : readme.mid(start + header.size()).split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1Char('|')))
            break;
        rows << line;
    }

    const auto code = [](const QString &text) { return QLatin1Char('`') + text + QLatin1Char('`'); };
    QStringList expected;
    for (const SaveFormat *format : SaveFormats()) {
        QStringList files;
        for (const QString &pattern : format->patterns()) {
            const QStringList globs = Globs(pattern);
            // A pattern of several globs is shown by its first and last: a.0, a.1 and a.2 become
            // `a.0` … `a.2`. Globs() must give at least one, since constFirst() needs an element.
            files << (globs.size() == 1 ? code(globs.constFirst())
                                        : code(globs.constFirst()) + QStringLiteral(" … ") + code(globs.constLast()));
        }
        QStringList signatures;
        for (const QByteArray &signature : format->signatures()) {
            QString shown;
            for (const char c : signature) {
                // char may be signed, and a byte such as 0xFF would then be negative and print
                // wrongly. Bytes 0x20 to 0x7E are shown as they are, others as two capital hex
                // digits: 0x1A becomes \x1A, and 7 becomes \x07.
                const auto byte = static_cast<unsigned char>(c);
                shown += byte >= 0x20 && byte < 0x7f
                    ? QString(QLatin1Char(c))
                    : QStringLiteral("\\x") + QString::number(byte, 16).toUpper().rightJustified(2, QLatin1Char('0'));
            }
            signatures << code(shown);
        }
        expected << QStringLiteral("| %1 | %2 | %3 | %4 |")
                        .arg(format->name(), files.join(QStringLiteral(", ")),
                             signatures.isEmpty() ? QStringLiteral("none") : signatures.join(QStringLiteral(", ")),
                             QStringLiteral("reads and writes"));
    }
    // Comparing whole lists makes a missing, extra or misplaced row fail as surely as a wrong
    // cell.
    QCOMPARE(rows, expected);

    // Its opening paragraph names every emulator whose states are edited.
    const QString opening = readme.section(QStringLiteral("\n\n"), 1, 1);
    // Field 1, counted from 0, is the text between the first and second blank lines of the README,
    // so a new paragraph above it would shift what is searched.
    for (const SaveFormat *format : SaveFormats())
        QVERIFY2(opening.contains(format->name()), qPrintable(format->name()));
}

// A core application is enough, because QImage, unlike QPixmap, works without a GUI application.
QTEST_GUILESS_MAIN(TestResources)
#include "tst_resources.moc"
