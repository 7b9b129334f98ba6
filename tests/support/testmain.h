#pragma once

#include "tests/support/testenvironment.h"

#include <QApplication>
#include <QtTest>

// Like QTEST_MAIN, but the per-user folders are isolated before the
// application object exists.
#define ZAV_TEST_MAIN(TestObject)                                                                  \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        TestEnvironment::setUp();                                                                  \
        QApplication app(argc, argv);                                                              \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
