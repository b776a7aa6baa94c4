/*
 * Plays a file by starting paplay, or else aplay, found on the search path, with the file as its
 * only argument and both outputs discarded. Putting a new QProcess into process_ destroys the
 * previous one, and a process still running is killed by that.
 */
#include "ui/SoundPlayer.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

TSoundPlayer::TSoundPlayer() = default;

TSoundPlayer::~TSoundPlayer() = default;

void TSoundPlayer::Play(const std::string& path) {
  const QString file = QString::fromStdString(path);
  if (!QFileInfo(file).isFile()) return;
  QString player = QStandardPaths::findExecutable(QStringLiteral("paplay"));
  if (player.isEmpty()) player = QStandardPaths::findExecutable(QStringLiteral("aplay"));
  if (player.isEmpty()) return;
  process_ = std::make_unique<QProcess>();
  process_->setStandardOutputFile(QProcess::nullDevice());
  process_->setStandardErrorFile(QProcess::nullDevice());
  process_->start(player, {file});
}
