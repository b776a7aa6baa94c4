#include "support/SuckerFixture.h"

SuckerFixture::SuckerFixture() {
  sucker = std::make_unique<TSucker>(home.path(), loop, nullptr);
  LoadOptions("");
}

void SuckerFixture::LoadOptions(const std::string& body) {
  // A save of the previous download may still be on its way to the file and would replace the
  // new one: saving now waits for it.
  sucker->SaveOptions(home.file("options.xml"), false);
  WriteFileText(home.file("options.xml"), "<Options Version=\"1.0\">\r\n <DownloadDir>" +
                                              DownloadDir() + "</DownloadDir>\r\n" + body +
                                              "</Options>\r\n");
  sucker->LoadOptions(home.file("options.xml"));
}

uint8_t SuckerFixture::Download(const std::string& url,
                                const std::function<void(TSDownload&)>& prepare) {
  TSDownload* record = sucker->AddDownload(url);
  EXPECT_NE(record, nullptr) << url;
  if (!record) return 0;
  if (prepare) prepare(*record);
  const std::string id = record->Id;
  TCatSucker& list = record->Scheduler();
  sucker->KickSchedulers();
  uint8_t status = 0;
  const bool ended = loop.pumpUntil(
      [&] {
        status = dsDone;  // unless still listed: finished records leave the list
        for (int i = 0; i < list.Downloads.Count(); ++i) {
          const TSDownload& listed = list.Downloads.Item(i);
          if (listed.Id == id) {
            status = listed.Status;
            error = listed.ErrorText;
          }
          if (listed.Status != dsFailed) return false;
        }
        return TDownThread::LiveCount() == 0;
      },
      std::chrono::seconds(60));
  EXPECT_TRUE(ended) << url;
  return status;
}

std::string SuckerFixture::LastFile() const {
  const TSHistory& history = sucker->History;
  return history.Count() ? history.Items(history.Count() - 1).Filename : std::string();
}
