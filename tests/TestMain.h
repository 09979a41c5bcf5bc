#pragma once

#include "Application.h"

#include <QTest>

// Like QTEST_MAIN, with our application object, so that failures reach the same
// reporter as in the program.
#define QUILLBORNE_TEST_MAIN(TestObject)                                       \
    int main(int argc, char *argv[])                                           \
    {                                                                          \
        TApplication app(argc, argv);                                          \
        TApplication::SetTitle(QStringLiteral("Quillborne"));                  \
        app.setAttribute(Qt::AA_Use96Dpi, true);                               \
        TestObject test;                                                       \
        return QTest::qExec(&test, argc, argv);                                \
    }
