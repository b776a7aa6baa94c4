#include <gtest/gtest.h>

#include <QApplication>

// One QApplication for every test of the window. Without a chosen platform the tests use the
// offscreen one, so they run without a display, as CTest runs them.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
