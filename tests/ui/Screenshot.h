#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <cstdlib>
#include <string>

// Renders a window into DIR/name, DIR being $MORVEX_SCREENSHOT_DIR (the pictures of the
// README) or else `fallbackDir`, and checks that the picture shows something: more than one
// colour.
inline void SaveScreenshot(QWidget& window, const std::string& fallbackDir,
                           const std::string& name) {
  const char* wanted = std::getenv("MORVEX_SCREENSHOT_DIR");
  const std::string path = (wanted && *wanted ? std::string(wanted) : fallbackDir) + "/" + name;
  window.show();
  QApplication::processEvents();
  const QImage image = window.grab().toImage();
  ASSERT_FALSE(image.isNull()) << name;
  const QRgb first = image.pixel(0, 0);
  bool varied = false;
  for (int y = 0; y < image.height() && !varied; y += 3) {
    for (int x = 0; x < image.width() && !varied; x += 3) varied = image.pixel(x, y) != first;
  }
  EXPECT_TRUE(varied) << name << " is blank";
  EXPECT_TRUE(image.save(QString::fromStdString(path), "PNG")) << path;
}
