#include "core/XuXml.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>
#include <system_error>

#include "core/XuXmlReader.h"
#include "platform/AtomicFile.h"

namespace {

const char* const kLineEnd = "\r\n";

void WriteElem(std::string& out, const TXuXmlElem& elem, const std::string& prefix) {
  std::string start = "<" + elem.Name;
  const TXuXmlProps& props = elem.Props();
  for (int i = 0; i < props.Count(); ++i) {
    const TXuXmlProp& prop = props.Item(i);
    start += " " + prop.Name + "=\"" + xuxml::Escape(prop.Value) + "\"";
  }
  const TXuXmlElems& children = elem.Elems();
  if (children.Count() > 0) {
    out += prefix + start + ">" + kLineEnd;
    for (int i = 0; i < children.Count(); ++i) WriteElem(out, children.Item(i), prefix + " ");
    out += prefix + "</" + elem.Name + ">" + kLineEnd;
  } else if (!elem.Value.empty()) {
    out += prefix + start + ">" + xuxml::Escape(elem.Value) + "</" + elem.Name + ">" + kLineEnd;
  } else {
    out += prefix + start + "/>" + kLineEnd;
  }
}

[[noreturn]] void FailFile(int error, const std::string& fileName) {
  throw std::system_error(error, std::generic_category(), fileName);
}

std::string ReadWholeFile(const std::string& fileName) {
  int fd = open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) FailFile(errno, fileName);
  std::string data;
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      int error = errno;
      close(fd);
      FailFile(error, fileName);
    }
    data.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return data;
}

}  // namespace

TXuXml::TXuXml() = default;

void TXuXml::LoadFromFile(const std::string& fileName) {
  LoadFromString(ReadWholeFile(fileName));
}

void TXuXml::LoadFromString(const std::string& text) {
  root_.Clear();
  lastChildCut_ = false;
  XuXmlReader(*this, text).Read();
}

void TXuXml::LoadFromStream(std::istream& stream) {
  LoadFromString(std::string(std::istreambuf_iterator<char>(stream), {}));
}

void TXuXml::SaveToFile(const std::string& fileName) const {
  platform::WriteFileAtomic(fileName, SaveToString());
}

void TXuXml::SaveToStream(std::ostream& stream) const {
  std::string text = SaveToString();
  stream.write(text.data(), static_cast<std::streamsize>(text.size()));
}

std::string TXuXml::SaveToString() const {
  std::string out = std::string("<?xml version=\"1.0\"?>") + kLineEnd;
  WriteElem(out, root_, "");
  return out;
}

void TXuXml::SetFileName(const std::string& fileName) {
  fileName_ = fileName;
  LoadFromFile(fileName);
}
