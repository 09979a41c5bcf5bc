// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Application.h"
#include "Fonts.h"

#include <QTest>

// The control a .ui file names; a test without it cannot go on.
template<typename T = QWidget>
T *controlOf(const QObject &window, const QString &name)
{
    T *control = window.findChild<T *>(name);
    if (!control)
        qFatal("no control %s", qPrintable(name));
    return control;
}

// Like QTEST_MAIN, with our application object, so that failures reach the same
// reporter as in the program, and with the fonts the program adds.
#define QUILLBORNE_TEST_MAIN(TestObject) QUILLBORNE_TEST_MAIN_FONTS(TestObject, true)
// Without them, when a test stands for a system where Wine's Tahoma is missing.
#define QUILLBORNE_TEST_MAIN_FONTS(TestObject, addLayoutFonts)                 \
    int main(int argc, char *argv[])                                           \
    {                                                                          \
        TApplication app(argc, argv);                                          \
        TApplication::SetTitle(QStringLiteral("Quillborne"));                  \
        app.setAttribute(Qt::AA_Use96Dpi, true);                               \
        if (addLayoutFonts)                                                    \
            AddLayoutFonts();                                                  \
        TestObject test;                                                       \
        return QTest::qExec(&test, argc, argv);                                \
    }
