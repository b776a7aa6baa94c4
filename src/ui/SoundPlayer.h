#pragma once

#include <memory>
#include <string>

class QProcess;

// Plays sound files through the desktop's command-line player (paplay, else aplay), one at a
// time and without waiting: a new sound stops the one playing. Without a player nothing plays.
class TSoundPlayer {
 public:
  TSoundPlayer();
  ~TSoundPlayer();
  TSoundPlayer(const TSoundPlayer&) = delete;
  TSoundPlayer& operator=(const TSoundPlayer&) = delete;

  void Play(const std::string& path);

 private:
  std::unique_ptr<QProcess> process_;
};
