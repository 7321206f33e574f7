// The test programs' main: a QApplication on the offscreen platform, so window tests
// create real widgets without a display, then every test.
#include "connections/access/DataAccess.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int result = RUN_ALL_TESTS();
    bramblecast::ShutDownDatabaseEngines();
    return result;
}
