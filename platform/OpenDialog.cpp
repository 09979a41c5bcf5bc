// SPDX-License-Identifier: GPL-3.0-or-later
#include "OpenDialog.h"

#include <QAbstractItemView>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStyledItemDelegate>
#include <QUrl>

#include <utility>

namespace {

TOpenDialog::ExecuteHook executeHook;

// Shows the side bar's entries of the places under their names. Qt's side bar
// names each entry after its folder, and names it again whenever the folder's
// entry in the file system model changes, so the name is given where the entry
// is drawn, by the address the side bar keeps for it.
class PlaceNames : public QStyledItemDelegate
{
public:
    PlaceNames(const QList<TOpenDialog::Place> &places, QObject *parent)
        : QStyledItemDelegate(parent)
    {
        for (const TOpenDialog::Place &place : places)
            m_names.insert(QUrl::fromLocalFile(place.path), place.name);
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // The role under which Qt's side bar keeps each entry's address.
        constexpr int UrlRole = Qt::UserRole + 1;
        const auto name = m_names.constFind(index.data(UrlRole).toUrl());
        if (name != m_names.constEnd())
            option->text = *name;
    }

private:
    QHash<QUrl, QString> m_names;
};

#ifdef Q_OS_WIN
// Windows' own dialog knows "*" and "?" only: a class of characters in brackets
// is one character there, so "*.fc[0-9]" lists as "*.fc?".
QString ShownPattern(QString pattern)
{
    static const QRegularExpression characterClass(QStringLiteral(R"(\[[^\]]*\])"));
    return pattern.replace(characterClass, QStringLiteral("?"));
}
#else
QString ShownPattern(const QString &pattern)
{
    return pattern;
}
#endif

} // namespace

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
        const QString pattern = ShownPattern(parts[i + 1]);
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
#ifndef Q_OS_WIN
    // Desktop dialogs (GTK, portals) may refuse a name that does not exist, and
    // report filters their own way; Qt's own shows the places in its side bar.
    // Windows' own dialog, every Windows program's, takes a typed name as it is.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
#endif
    const QStringList filters = NameFilters();
    dialog.setNameFilters(filters);
    if (m_filterIndex >= 1 && m_filterIndex <= filters.size())
        dialog.selectNameFilter(filters[m_filterIndex - 1]);
    if (!m_fileName.isEmpty()) {
        // Windows' dialog takes the folder from the file only when the file exists.
        dialog.setDirectory(QFileInfo(m_fileName).absolutePath());
        dialog.selectFile(m_fileName);
    } else if (!m_initialDir.isEmpty()) {
        dialog.setDirectory(m_initialDir);
    }
#ifndef Q_OS_WIN
    showPlaces(dialog);
#endif
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    confirm(dialog.selectedFiles().constFirst(),
            static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1);
    return true;
}

void TOpenDialog::showPlaces(QFileDialog &dialog) const
{
    if (m_places.isEmpty())
        return;
    QList<QUrl> urls = dialog.sidebarUrls();
    for (const Place &place : m_places)
        urls << QUrl::fromLocalFile(place.path);
    dialog.setSidebarUrls(urls);
    // Folder names say little ("fcs", "states", and "SaveStates" for both Mesens):
    // the emulator's name says more. The path stays in the entry's tooltip.
    if (auto *sidebar = dialog.findChild<QAbstractItemView *>(QStringLiteral("sidebar")))
        sidebar->setItemDelegate(new PlaceNames(m_places, sidebar));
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
