// SPDX-License-Identifier: GPL-3.0-or-later
#include "OpenDialog.h"

#include <QFileDialog>

#include <utility>

namespace {
TOpenDialog::ExecuteHook executeHook;
}

TOpenDialog::TOpenDialog(QObject *parent)
    : QObject(parent)
{
}

QStringList TOpenDialog::NameFilters() const
{
    const QStringList parts = m_filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString &description = parts[i];
        const QString &pattern = parts[i + 1];
        // Qt takes the patterns from the parentheses; add them unless the text shows them.
        const QString shown = QLatin1Char('(') + pattern + QLatin1Char(')');
        filters << (description.contains(shown) ? description : description + QLatin1Char(' ') + shown);
    }
    return filters;
}

bool TOpenDialog::Execute(QWidget *parent)
{
    if (executeHook)
        return executeHook(*this);

    QFileDialog dialog(parent, m_title);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile); // a typed name need not exist
    // Desktop dialogs (GTK, portals) may refuse a name that does not exist, and
    // report filters their own way.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    const QStringList filters = NameFilters();
    dialog.setNameFilters(filters);
    if (m_filterIndex >= 1 && m_filterIndex <= filters.size())
        dialog.selectNameFilter(filters[m_filterIndex - 1]);
    if (!m_fileName.isEmpty())
        dialog.selectFile(m_fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    confirm(dialog.selectedFiles().constFirst(),
            static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1);
    return true;
}

void TOpenDialog::confirm(const QString &fileName, int filterIndex)
{
    m_fileName = fileName;
    m_filterIndex = filterIndex;
}

void TOpenDialog::SetExecuteHook(ExecuteHook hook)
{
    executeHook = std::move(hook);
}
