/*
 * Turns names from URLs or options into single directory entries and joins them into spool paths
 * by plain concatenation onto spoolDir, so spoolDir must already end in a separator.
 */
#include "news/SpoolLayout.h"

#include "net/Md5.h"

namespace {

// Below the file systems' 255 bytes per name, with room for the digest.
constexpr size_t kMaxSegment = 200;

}  // namespace

std::string TSpoolLayout::Segment(const std::string& name) {
  std::string segment;
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    segment += c == '/' || byte < 0x20 || byte == 0x7F ? '_' : c;
  }
  // An empty name becomes "_", "." becomes "_." and ".." becomes "_..", so no segment can name the
  // current or parent directory.
  if (segment.empty() || segment == "." || segment == "..") segment = "_" + segment;
  if (segment.size() > kMaxSegment)
    segment = segment.substr(0, kMaxSegment - 33) + "~" + TMd5::HexDigest(name);
  return segment;
}

std::string TSpoolLayout::ArticlePath(const std::string& spoolDir, const std::string& owner,
                                      const std::string& serverId, const std::string& group,
                                      int64_t number) {
  return spoolDir + Segment(owner) + "/" + Segment(serverId) + "/" + Segment(group) + "/" +
         std::to_string(number);
}

std::string TSpoolLayout::LocalSpool(const std::string& spoolDir) {
  return spoolDir + "0/local.spl";
}
