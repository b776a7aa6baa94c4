#pragma once

#include <vector>

// A built-in submenu of the explorers' "&Favorites" menu: public sites, name and address.
struct TSiteGroup {
  const char* Title;
  struct TSite {
    const char* Name;
    const char* Url;
  };
  std::vector<TSite> Sites;
};

const std::vector<TSiteGroup>& PublicFtpSites();
const std::vector<TSiteGroup>& PublicHttpSites();
