#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

// Stands in for the desktop: registered with QDesktopServices::setUrlHandler, it
// receives what would otherwise start a browser or mail program.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl &url) { urls.append(url); }
};
