#pragma once

#include <QListWidget>

#include <string>

// A window's protocol log: one line per event, "[date time] text", the newest selected so the
// box follows the end. Holds the last kMaxLines lines.
class TStatusBox : public QListWidget {
 public:
  static constexpr int kMaxLines = 2000;

  explicit TStatusBox(QWidget* parent);
  void Add(const std::string& text);
  // Every line's text, oldest first.
  std::string Text() const;
};
