// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The formats the program serves, written out once by hand in the order the user
// sees them. Every test that names all the formats builds its expected text from
// this table rather than a list of its own, and tst_formats holds the table to the
// program's list: a new format is one more row here.

#include <QString>
#include <QStringList>

#include <vector>

struct ServedFormat
{
    QString name;         // as the user knows it
    QStringList patterns; // exactly as the format's patterns() gives them
    QString filter;       // its entry in the Load dialog
    // Names of files its entry lists, in the order the dialog lists them.
    QStringList dialogShows;
    // Its files as --help lists them after the name, with a line break where the
    // help wraps them.
    QString help;
    QString mimeType; // the desktop's type of its files
    // The extensions the Windows installer offers the program for, in its order.
    QStringList windowsExtensions;
};

namespace Served {

// prefix + first, ..., prefix + last: ".ss0" to ".ss9".
inline QStringList numbered(const QString &prefix, int first, int last)
{
    QStringList all;
    for (int n = first; n <= last; ++n)
        all << prefix + QString::number(n);
    return all;
}

inline const std::vector<ServedFormat> &formats()
{
    static const std::vector<ServedFormat> table = {
        {QStringLiteral("NESten"),
         {QStringLiteral("*.ss[0-9]")},
         QStringLiteral("NESten Save State (*.ss*)"),
         {QStringLiteral("a.ss"), QStringLiteral("a.ss0")},
         QStringLiteral("*.ss0 to *.ss9"),
         QStringLiteral("application/x-nesten-save-state"),
         numbered(QStringLiteral(".ss"), 0, 9)},
        {QStringLiteral("FCEUX"),
         {QStringLiteral("*.fc[0-9]"), QStringLiteral("*.fcs")},
         QStringLiteral("FCEUX Save State (*.fc[0-9] *.fcs)"),
         {QStringLiteral("b.fc0"), QStringLiteral("b.fc9"), QStringLiteral("b.fcs")},
         QStringLiteral("*.fc0 to *.fc9, *.fcs"),
         QStringLiteral("application/x-fceux-save-state"),
         numbered(QStringLiteral(".fc"), 0, 9) + QStringList{QStringLiteral(".fcs")}},
        {QStringLiteral("Mednafen"),
         {QStringLiteral("*.mc[0-9]"), QStringLiteral("*.mca")},
         QStringLiteral("Mednafen Save State (*.mc[0-9] *.mca)"),
         {QStringLiteral("c.mc3"), QStringLiteral("c.mca")},
         QStringLiteral("*.mc0 to *.mc9, *.mca"),
         QStringLiteral("application/x-mednafen-save-state"),
         numbered(QStringLiteral(".mc"), 0, 9) + QStringList{QStringLiteral(".mca")}},
        {QStringLiteral("RetroArch"),
         {QStringLiteral("*.state"), QStringLiteral("*.state[1-9]"), QStringLiteral("*.state[1-9][0-9]"),
          QStringLiteral("*.state.auto")},
         QStringLiteral("RetroArch Save State (*.state *.state[1-9] *.state[1-9][0-9] *.state.auto)"),
         {QStringLiteral("d.state"), QStringLiteral("d.state.auto"), QStringLiteral("d.state4"), QStringLiteral("d.state42")},
         QStringLiteral("*.state, *.state1 to *.state9, *.state10 to *.state99,\n*.state.auto"),
         QStringLiteral("application/x-retroarch-save-state"),
         // Not .auto, the last part of .state.auto, which many programs use.
         QStringList{QStringLiteral(".state")} + numbered(QStringLiteral(".state"), 1, 99)},
        {QStringLiteral("Nestopia"),
         {QStringLiteral("*.nst")},
         QStringLiteral("Nestopia Save State (*.nst)"),
         {QStringLiteral("e.nst")},
         QStringLiteral("*.nst"),
         QStringLiteral("application/x-nestopia-save-state"),
         {QStringLiteral(".nst")}},
        {QStringLiteral("Mesen"),
         {QStringLiteral("*.mst")},
         QStringLiteral("Mesen Save State (*.mst)"),
         {QStringLiteral("f.mst")},
         QStringLiteral("*.mst"),
         QStringLiteral("application/x-mesen-save-state"),
         {QStringLiteral(".mst")}},
        {QStringLiteral("Mesen 2"),
         {QStringLiteral("*.mss")},
         QStringLiteral("Mesen 2 Save State (*.mss)"),
         {QStringLiteral("g.mss")},
         QStringLiteral("*.mss"),
         QStringLiteral("application/x-mesen2-save-state"),
         {QStringLiteral(".mss")}},
    };
    return table;
}

// The names, in a sentence: "NESten, FCEUX and Mednafen" with conjunction "and".
inline QString names(const QString &conjunction)
{
    QStringList all;
    for (const ServedFormat &format : formats())
        all << format.name;
    const QString last = all.takeLast();
    return all.isEmpty() ? last : all.join(QStringLiteral(", ")) + QLatin1Char(' ') + conjunction + QLatin1Char(' ') + last;
}

} // namespace Served
