#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TXuXmlElem;

// One search service: how to ask it for a page of results and how to read the links it gives.
struct TSearchService {
  std::string Name;
  std::string Host;    // "http://host" or "https://host"; a service without one is not offered
  std::string Query;   // path and query up to the key of the search text
  std::string Middle;  // between the text and the page number; "%home%" stands for the Host
  int64_t First = 0;
  int64_t Step = 1;
  std::string Result;  // a link holding it is a result
  std::string CutAfter;
  std::string CutBefore;
  std::string Skip;
  std::string Extensions;  // comma list such as ".JPG,.GIF"; empty accepts all
  std::string NextPage;
  std::string CleanUp;  // "", "Rambler" or "Sunet"
};

// A search type ("File", "Picture", "MP3/Sound", "Video") and the services it offers.
struct TSearchType {
  std::string Name;
  std::vector<TSearchService> Services;
};

// The service table, from "search-engines.xml": the copy in the Morvex home when there is one,
// else the shipped one. Services without a host are left out, and so are types left empty.
class TSearchEngines {
 public:
  static constexpr const char* kFileName = "search-engines.xml";

  // The copy in the home when there is one, else the shipped file.
  static std::string FilePath(const std::string& home, const std::string& resources);
  static std::vector<TSearchType> Load(const std::string& home, const std::string& resources);
  static std::vector<TSearchType> Read(const TXuXmlElem& root);
};
