// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ComboBox.h"
#include "Hooks.h"
#include "OpenDialog.h"
#include "SMB3.h"
#include "SpinEdit.h"
#include "TestMain.h"
#include "XServer.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTest>

inline const QStringList statusControls = [] {
    QStringList names = {QStringLiteral("txtLives"), QStringLiteral("cbSuit"), QStringLiteral("txtCoins")};
    for (int n = 1; n <= 3; ++n)
        names << QStringLiteral("cbCard%1").arg(n);
    for (int n = 1; n <= 28; ++n)
        names << QStringLiteral("cbItem%1").arg(n);
    return names;
}();

// The entry texts of the three lists, in the order of the codes the file stores.
inline const QStringList suitTexts = {QStringLiteral("Mario"),       QStringLiteral("Super Mario"),
                                      QStringLiteral("Fire Suit"),   QStringLiteral("Racoon Suit"),
                                      QStringLiteral("Frog Suit"),   QStringLiteral("Tanooki Suit"),
                                      QStringLiteral("Hammer Suit")};
inline const QStringList cardTexts = {QStringLiteral("None"), QStringLiteral("Mushroom"), QStringLiteral("Flower"),
                               QStringLiteral("Star")};
inline const QStringList itemTexts = {QStringLiteral("None"),   QStringLiteral("Mushroom"), QStringLiteral("Flower"),
                               QStringLiteral("Leaf"),   QStringLiteral("Frog"),     QStringLiteral("Tanooki"),
                               QStringLiteral("Hammer Suit"), QStringLiteral("Cloud"), QStringLiteral("P-Wing"),
                               QStringLiteral("Star"),   QStringLiteral("Anchor"),   QStringLiteral("Hammer"),
                               QStringLiteral("Whistle"), QStringLiteral("Music Box")};

// The editor window, shown, with failures collected instead of shown in a box,
// and the question before writing into what is not this game's state collected
// and answered with writeAnyway.
class Editor
{
public:
    Editor()
    {
        TApplication::SetExceptionHook([this](const QString &caption, const QString &text) {
            captions << caption;
            errors << text;
        });
        TfrmSMB3::SetQuestionHook([this](const QString &question) {
            questions << question;
            return writeAnyway;
        });
        form.show();
        form.activateWindow();
    }
    ~Editor()
    {
        TfrmSMB3::SetQuestionHook({});
        TApplication::SetExceptionHook({});
    }

    template<typename T = QWidget>
    T *get(const QString &name) const { return controlOf<T>(form, name); }
    TSpinEdit *box(const char *name) const { return get<TSpinEdit>(QLatin1String(name)); }
    TComboBox *list(const QString &name) const { return get<TComboBox>(name); }

    // Through the real mouse path, so that a failure travels as in the program.
    void click(const char *button) { QTest::mouseClick(get<QPushButton>(QLatin1String(button)), Qt::LeftButton); }
    void load(const QString &fileName)
    {
        const HookGuard dialog(&TOpenDialog::SetExecuteHook, confirmFile(fileName));
        click("cmdLoad");
    }
    void save() { click("cmdSave"); }
    // From code: a field that belongs to the file stays so, one that does not stays so.
    void type(const char *name, const QString &text) { box(name)->findChild<QLineEdit *>()->setText(text); }
    // As the user does it, with keys pressed on the X server's keyboard. The
    // window must be active.
    void userType(const char *name, const QString &text)
    {
        focus(box(name));
        box(name)->selectAll(); // selecting is no edit
        for (const QChar c : text)
            QVERIFY(XServer::keyClick(XServer::Key::Char(c.toLatin1())));
    }
    void userStep(const char *name, quint32 keysym)
    {
        focus(box(name));
        QVERIFY(XServer::keyClick(keysym));
    }
    // Moves the list's selection down by the given number of entries.
    void userPick(const QString &name, int steps)
    {
        focus(list(name));
        for (int i = 0; i < steps; ++i)
            QVERIFY(XServer::keyClick(XServer::Key::Down));
    }
    static void focus(QWidget *control)
    {
        control->setFocus();
        QTRY_VERIFY(control->hasFocus());
    }

    TfrmSMB3 form;
    QStringList captions;
    QStringList errors;
    QStringList questions;
    bool writeAnyway = true; // as the tests' patterned files, which are no status of the game, need
};

// The error box's text for a file that cannot be opened: why on its second line.
inline QString cannotOpen(const QString &path, const char *why)
{
    return QStringLiteral("Cannot open file %1.\n%2").arg(path, QString::fromUtf8(why));
}

