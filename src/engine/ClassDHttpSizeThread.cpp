/*
 * Probes an HTTP URL with HEAD requests before a download is split. The record's URL and file name
 * are copied on the main thread, then the client follows redirects while the last Location becomes
 * FinalUrl. Each HEAD reads the size, date and suggested name, then a one-byte range request
 * checks for a 206 reply. Up to 20 attempts are made; an HTTP status or a hopeless error ends
 * them. The public fields hold the results, and the record reads them once the thread has ended.
 */
#include "engine/ClassDHttpSizeThread.h"

#include "core/ClassSucker.h"
#include "core/DateTime.h"
#include "core/Messages.h"
#include "core/TextVars.h"
#include "engine/ClassDHttp.h"
#include "net/HttpClient.h"
#include "net/NetError.h"

TSDHttpSizeThread::TSDHttpSizeThread(int id, TSDHttp* record)
    : TSDHttpThread(id, record, nullptr, false) {}

void TSDHttpSizeThread::Execute() {
  OnMain([&] {
    if (!record_) return;
    url_ = record_->Url;
    fileName_ = record_->Filename;
  });
  // No record or an empty URL: nothing is probed, and every result keeps its default.
  if (url_.empty()) return;
  FinalUrl = url_;
  Connect();
  client_->FollowRedirects = true;
  client_->OnRedirect = [this](const std::string& location) { FinalUrl = location; };
  ProbedDate = Now();
  const std::string shown = ReplaceVar(Msg().HintGetSize, "%url%", FileNamePart(fileName_));
  for (int attempt = 0; attempt < 20 && !Aborted; ++attempt) {
    try {
      ShowStatus(shown);
      try {
        client_->RangeStart = client_->RangeEnd = 0;
        client_->Head(FinalUrl);
        ReplyReceived = true;
        const int64_t length = client_->ContentLength();
        // Lengths below 10 count as unknown (0), which also skips the range check below.
        ProbedSize = length < 10 ? 0 : length;
        if (client_->LastModified() != 0) ProbedDate = client_->LastModified();
        SuggestedName = DispositionName();
        client_->CloseConnection();
      } catch (const EHopelessError&) {
        throw;
      } catch (const EHttpError& e) {
        // An error status is an answer too: the transfer decides what it means.
        ReplyReceived = e.Status > 0;
        LogError("THTTP " + ErrorText(e));
        LastError = e.what();
        if (ReplyReceived) break;
        continue;
      }
      if (ProbedSize > 0) {
        // Asks for two bytes from the middle, e.g. size 1000 asks for bytes 500 to 501; only a 206
        // reply counts as resumable.
        client_->RangeStart = ProbedSize / 2;
        client_->RangeEnd = client_->RangeStart + 1;
        try {
          client_->Head(FinalUrl);
        } catch (const EHttpError&) {
        }
        ProbedResumable = client_->ResponseCode() == 206;
      }
      break;
    } catch (const EHopelessError& e) {
      LastError = e.what();
      break;
    } catch (const std::exception& e) {
      LogDetail("THTTP " + ErrorText(e));
      LastError = e.what();
      client_->CloseConnection();
    }
  }
  // Uses the last reply's code, whichever attempt ended the loop.
  NotFound = client_->ResponseCode() == 404;
  client_->OnRedirect = nullptr;
  client_->FollowRedirects = false;
  ShowStatus("");
  ReleaseConnection();
}
