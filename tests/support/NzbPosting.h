#pragma once

#include <string>
#include <vector>

class InnServer;

// A file cut into yEnc segments for the NZB tests: their articles and the message-ids INN gave
// them (made-up ids for segments never posted).
struct NzbPosting {
  std::string name;
  std::string data;
  size_t segmentSize;
  std::vector<std::vector<std::string>> articles;
  std::vector<std::string> ids;

  NzbPosting(std::string fileName, std::string bytes, size_t size);
  // Posts the segments to test.binaries but those listed (numbers from 1).
  void Post(const InnServer& inn, const std::vector<int>& except = {});
  // Its <file> element; without quotedName the subject has no quoted name.
  std::string NzbFile(bool quotedName = true) const;
};

// An NZB document with DOCTYPE and namespace listing the <file> elements.
std::string NzbDocument(const std::vector<std::string>& files);
