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

// Appended in place: a project's history makes documents of many thousand elements.
void WriteEscaped(std::string& out, const std::string& text) {
  if (text.find_first_of("\"&'<>\xE8\xE9") == std::string::npos) {
    out += text;
  } else {
    out += xuxml::Escape(text);
  }
}

void WriteElem(std::string& out, const TXuXmlElem& elem, size_t depth) {
  out.append(depth, ' ').append(1, '<').append(elem.Name);
  const TXuXmlProps& props = elem.Props();
  for (int i = 0; i < props.Count(); ++i) {
    const TXuXmlProp& prop = props.Item(i);
    out.append(1, ' ').append(prop.Name).append("=\"");
    WriteEscaped(out, prop.Value);
    out.append(1, '"');
  }
  const TXuXmlElems& children = elem.Elems();
  if (children.Count() > 0) {
    out.append(1, '>').append(kLineEnd);
    for (int i = 0; i < children.Count(); ++i) WriteElem(out, children.Item(i), depth + 1);
    out.append(depth, ' ').append("</").append(elem.Name).append(1, '>').append(kLineEnd);
  } else if (!elem.Value.empty()) {
    out.append(1, '>');
    WriteEscaped(out, elem.Value);
    out.append("</").append(elem.Name).append(1, '>').append(kLineEnd);
  } else {
    out.append("/>").append(kLineEnd);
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
  return DocumentText(root_);
}

std::string TXuXml::DocumentText(const TXuXmlElem& root) {
  std::string out = std::string("<?xml version=\"1.0\"?>") + kLineEnd;
  WriteElem(out, root, 0);
  return out;
}

void TXuXml::SetFileName(const std::string& fileName) {
  fileName_ = fileName;
  LoadFromFile(fileName);
}
