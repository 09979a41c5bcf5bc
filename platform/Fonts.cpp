// SPDX-License-Identifier: GPL-3.0-or-later
#include "Fonts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QStringList>
#include <QTextLayout>
#include <QTextOption>

namespace {

// A line of a word-wrapped label: where it starts in the text, and what it shows
// (without the spaces it ends in).
struct WrappedLine
{
    qsizetype start;
    QString shown;
};

// The lines a word-wrapped label breaks text into at width.
QList<WrappedLine> wrappedLines(const QString &text, const QFont &font, int width)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QList<WrappedLine> lines;
    qsizetype start = 0;
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        const qsizetype before = lines.size();
        QTextLayout layout(paragraph, font);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            QString shown = paragraph.mid(line.textStart(), line.textLength());
            while (shown.endsWith(QLatin1Char(' ')))
                shown.chop(1);
            lines.append({start + line.textStart(), shown});
        }
        layout.endLayout();
        if (lines.size() == before) // an empty paragraph: an empty line
            lines.append({start, QString()});
        start += paragraph.size() + 1;
    }
    return lines;
}

} // namespace

void AddLayoutFonts()
{
#ifndef Q_OS_WIN
    // A tree unpacked anywhere (the portable build) carries its faces beside the
    // program, Liberation Sans among them, which its host may lack; a system's own
    // fontconfig already serves that one, so only Tahoma is looked for elsewhere.
    const QDir own(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/quillborne/fonts"));
    QStringList found;
    for (const QString &name : own.entryList({QStringLiteral("*.ttf")}, QDir::Files, QDir::Name)) {
        QFontDatabase::addApplicationFont(own.filePath(name));
        found << name.toLower();
    }
    const QStringList elsewhere = {QStringLiteral(QUILLBORNE_WINE_FONTS), QStringLiteral(QUILLBORNE_EXTRA_FONTS)};
    for (const QString &face : {QStringLiteral("tahoma.ttf"), QStringLiteral("tahomabd.ttf")}) {
        if (found.contains(face))
            continue;
        for (const QString &folder : elsewhere) {
            const QString path = folder + QLatin1Char('/') + face;
            if (!folder.isEmpty() && QFileInfo::exists(path)) {
                QFontDatabase::addApplicationFont(path);
                break;
            }
        }
    }
#endif
    // Windows has Tahoma and Arial of its own.
}

void FitLabelText(QLabel &label, const QString &text, const QRect &room)
{
    label.setText(text);
    const QSize space(room.right() + 1 - label.x(), room.bottom() + 1 - label.y());
    const QFontMetrics metrics(label.font());
    const int margins = label.width() - label.contentsRect().width();

    if (!label.wordWrap()) {
        QSize wanted = label.sizeHint();
        if (wanted.width() > space.width()) {
            label.setText(metrics.elidedText(text, Qt::ElideRight, space.width() - margins));
            label.setToolTip(text);
            wanted = label.sizeHint();
        }
        label.resize(wanted.boundedTo(space));
        return;
    }

    const int width = label.width();
    if (label.heightForWidth(width) <= label.height())
        return;
    if (label.heightForWidth(width) > space.height()) {
        // Whole lines, as many as fit; the last holds as much of the rest, on one
        // line, as its width does.
        const QList<WrappedLine> lines = wrappedLines(text, label.font(), width - margins);
        for (qsizetype kept = lines.size() - 1; kept >= 1; --kept) {
            QStringList shown;
            for (qsizetype i = 0; i + 1 < kept; ++i)
                shown << lines[i].shown;
            const QString rest = text.mid(lines[kept - 1].start).simplified();
            shown << metrics.elidedText(rest, Qt::ElideRight, width - margins);
            label.setText(shown.join(QLatin1Char('\n')));
            if (label.heightForWidth(width) <= space.height())
                break;
        }
        label.setToolTip(text);
    }
    label.resize(width, qMax(label.height(), qMin(label.heightForWidth(width), space.height())));
}
