/*
 * Cuts a file into yEnc articles, one per segment, and keeps a message-id for each. Post sends the
 * chosen segments to INN and replaces their ids with the posted ones. NzbFile and NzbDocument then
 * write those ids into NZB XML, so segments left unposted keep ids no article has.
 */
#include "support/NzbPosting.h"

#include <algorithm>

#include "support/InnServer.h"
#include "support/YencEncoder.h"

NzbPosting::NzbPosting(std::string fileName, std::string bytes, size_t size)
    : name(std::move(fileName)), data(std::move(bytes)), segmentSize(size) {
  // Rounds up: 2500 bytes with size 1000 makes 3 segments, holding 1000, 1000 and 500 bytes. Empty
  // data gives none.
  const int total = static_cast<int>((data.size() + size - 1) / size);
  for (int part = 1; part <= total; ++part) {
    const size_t begin = (part - 1) * size;
    // A file of one segment passes part number 0; otherwise parts count from 1.
    articles.push_back(YencArticle(name, data, total > 1 ? part : 0, total, begin,
                                   std::min(begin + size, data.size())));
    ids.push_back("never-posted." + std::to_string(part) + "@test.invalid");
  }
}

void NzbPosting::Post(const InnServer& inn, const std::vector<int>& except) {
  for (size_t i = 0; i < articles.size(); ++i) {
    // except holds segment numbers counted from 1, so i + 1 is compared.
    if (std::find(except.begin(), except.end(), static_cast<int>(i + 1)) != except.end()) continue;
    // Clearing the id makes InnServer::Post generate a fresh one and write it into ids[i].
    ids[i].clear();
    inn.Post("test.binaries", "\"" + name + "\" yEnc", articles[i], &ids[i]);
  }
}

std::string NzbPosting::NzbFile(bool quotedName) const {
  const std::string named = quotedName ? "&quot;" + name + "&quot;" : "a post";
  // Every segment declares segmentSize bytes, even a shorter last one.
  std::string text = "<file poster=\"t@test.invalid\" date=\"1\" subject=\"" + named + " yEnc (1/" +
                     std::to_string(ids.size()) +
                     ")\"><groups><group>test.binaries</group></groups><segments>";
  for (size_t i = 0; i < ids.size(); ++i)
    text += "<segment bytes=\"" + std::to_string(segmentSize) + "\" number=\"" +
            std::to_string(i + 1) + "\">" + ids[i] + "</segment>";
  return text + "</segments></file>";
}

std::string NzbDocument(const std::vector<std::string>& files) {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"iso-8859-1\" ?>\n<!DOCTYPE nzb PUBLIC \"-//newzBin//DTD "
      "NZB 1.1//EN\" \"http://www.newzbin.com/DTD/nzb/nzb-1.1.dtd\">\n"
      "<nzb xmlns=\"http://www.newzbin.com/DTD/2003/nzb\">";
  for (const std::string& file : files) text += file;
  return text + "</nzb>";
}
