#include "support/SuckerFixture.h"

SuckerFixture::SuckerFixture() {
  sucker = std::make_unique<TSucker>(home.path(), loop, nullptr);
  LoadOptions("");
}

void SuckerFixture::LoadOptions(const std::string& body) {
  WriteFileText(home.file("options.xml"), "<Options Version=\"1.0\">\r\n <DownloadDir>" +
                                              DownloadDir() + "</DownloadDir>\r\n" + body +
                                              "</Options>\r\n");
  sucker->LoadOptions(home.file("options.xml"));
}
