#pragma once

#include <string>

class TXuXmlElem;

// The addresses of Morvex's news, support and home pages, kept in "search-engines.xml" beside
// the search hosts (the home copy overriding the shipped one). An empty address is not offered.
struct TVendorPages {
  std::string News;
  std::string Support;
  std::string Home;

  static TVendorPages Load(const std::string& home, const std::string& resources);
  static TVendorPages Read(const TXuXmlElem& root);

  // The news page asked for this language and program version ("0.1.0.1"): its query names
  // the language and the version's four numbers. Empty without a news address.
  std::string NewsUrl(const std::string& language, const std::string& version) const;
  // The support page in this language; empty without a support address.
  std::string SupportUrl(const std::string& language) const;
};
