#include "support/SuckerFixture.h"

SuckerFixture::SuckerFixture() {
  sucker = std::make_unique<TSucker>(home.path(), loop, nullptr);
  LoadOptions("");
}

void SuckerFixture::LoadOptions(const std::string& body) {
  // A save of the lists still on its way would replace the options written here.
  sucker->SaveOptions(home.file("before-reload.xml"), false);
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

uint8_t SuckerFixture::CheckForUpdate(const std::string& url, const std::string& file,
                                      double reference) {
  std::string id;
  uint8_t last = 0;
  sucker->Hooks.OnDownloadChanged = [&](TSDownload& d) {
    if (d.Id == id) last = d.Status;
  };
  const uint8_t listed = Download(url, [&](TSDownload& d) {
    id = d.Id;
    d.UpdateReference = reference;
    d.Filename = file;
    d.FileClaimed = true;
  });
  sucker->Hooks.OnDownloadChanged = nullptr;
  return listed == dsDone ? last : listed;
}

std::string SuckerFixture::LastFile() const {
  const TSHistory& history = sucker->History;
  return history.Count() ? history.Items(history.Count() - 1).Filename : std::string();
}
