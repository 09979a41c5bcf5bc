#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

// A made-up save state in a temporary folder: every byte differs from its
// neighbours, so a byte written to the wrong place shows in a whole-file compare.
class SaveStateFixture
{
public:
    explicit SaveStateFixture(qint64 size = 16 * 1024,
                              const QString &name = QStringLiteral("Super Mario Bros 3.ss0"))
        : m_path(m_dir.filePath(name))
    {
        QByteArray content(size, '\0');
        for (qint64 i = 0; i < size; ++i)
            content[i] = static_cast<char>((i * 31 + 7) % 251);
        write(content);
    }

    QString path() const { return m_path; }
    QString dir() const { return m_dir.path(); }

    QByteArray bytes() const
    {
        QFile f(m_path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return f.readAll();
    }

    void write(const QByteArray &content) const
    {
        QFile f(m_path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(content), content.size());
    }

    void setByte(qint64 offset, int value) const
    {
        QByteArray content = bytes();
        content[offset] = static_cast<char>(value);
        write(content);
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
};
