// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QFileDialog;
class QWidget;

// The open-file dialog as a component: it keeps the last confirmed file name and
// filter index between showings, and offers that file again as the starting name.
class TOpenDialog : public QObject
{
    Q_OBJECT

public:
    explicit TOpenDialog(QObject *parent = nullptr);

    QString Title() const { return m_title; }
    void SetTitle(const QString &title) { m_title = title; }
    // Pairs of description and pattern, separated by '|': "Text files (*.txt)|*.txt".
    QString Filter() const { return m_filter; }
    void SetFilter(const QString &filter) { m_filter = filter; }
    // 1-based; 0 until a file is confirmed, then the filter the user was on.
    int FilterIndex() const { return m_filterIndex; }
    void SetFilterIndex(int index) { m_filterIndex = index; }
    QString FileName() const { return m_fileName; }
    void SetFileName(const QString &fileName) { m_fileName = fileName; }
    // The folder the dialog opens in while it has no file name; the folder of the
    // file name otherwise. Empty: the platform's choice.
    QString InitialDir() const { return m_initialDir; }
    void SetInitialDir(const QString &folder) { m_initialDir = folder; }

    // Folders the side bar offers below its own, each under a name of its own.
    // Windows' dialog is the system's, with the system's side bar.
    struct Place
    {
        QString name;
        QString path;
    };
    QList<Place> Places() const { return m_places; }
    void SetPlaces(const QList<Place> &places) { m_places = places; }

    // Shows the dialog modally. True when the user confirmed a file name, which need
    // not exist; a cancel changes nothing.
    bool Execute(QWidget *parent);

    // The filters as the file dialog lists them; on Windows, whose dialog knows
    // "*" and "?" only, a class of characters in brackets is a "?".
    QStringList NameFilters() const;
    // How many there are, counted without making them: asked on every Load.
    qsizetype FilterCount() const { return (m_filter.count(QLatin1Char('|')) + 1) / 2; }

    // Tests play the user here instead of showing a real dialog: the hook may set
    // FileName and FilterIndex, and returns true to confirm, false to cancel.
    // An empty function brings back the real dialog.
    using ExecuteHook = std::function<bool(TOpenDialog &dialog)>;
    static void SetExecuteHook(ExecuteHook hook);

private:
    void showPlaces(QFileDialog &dialog) const;
    void confirm(const QString &fileName, int filterIndex);

    QString m_title;
    QString m_filter;
    int m_filterIndex = 0;
    QString m_fileName;
    QString m_initialDir;
    QList<Place> m_places;
};
