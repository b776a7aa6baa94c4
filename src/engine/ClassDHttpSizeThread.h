#pragma once

#include <string>

#include "engine/ClassDHttpThread.h"

// Asks the server for the size, the date and whether ranges are honoured, before a download
// is split; follows redirects so the record can move to where the file really is.
class TSDHttpSizeThread : public TSDHttpThread {
 public:
  TSDHttpSizeThread(int id, TSDHttp* record);

  // Read by the record when the probe has ended (main thread).
  int64_t ProbedSize = 0;
  bool ProbedResumable = false;
  double ProbedDate = 0;
  bool ReplyReceived = false;
  std::string FinalUrl;
  bool NotFound = false;

 protected:
  void Execute() override;
};
