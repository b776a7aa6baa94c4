#include "project/ClassHandler.h"

#include <exception>
#include <fstream>

void TSHandler::AnalyseFile(const std::string& fileName) {
  Content.clear();
  if (fileName.empty() || fileName.ends_with('/')) return;
  try {
    std::ifstream file(fileName, std::ios::binary | std::ios::ate);
    if (!file) return;
    std::streamoff size = file.tellg();
    if (size < 0 || static_cast<uint64_t>(size) > kMaxContent) return;
    Content.resize(static_cast<size_t>(size));
    file.seekg(0);
    if (!file.read(Content.data(), size)) {
      Content.clear();
      return;
    }
    Analyse();
  } catch (const std::exception&) {
    // One file that cannot be analysed must not stop the project.
  }
  Content.clear();
  Content.shrink_to_fit();
}

void TSHandler::AnalyseText(std::string content) {
  Content = std::move(content);
  if (Content.size() <= kMaxContent) {
    try {
      Analyse();
    } catch (const std::exception&) {
      // As for files: a failed analysis ends quietly.
    }
  }
  Content.clear();
}

std::string TSHandler::ReadHead(const std::string& fileName, size_t limit) {
  std::ifstream file(fileName, std::ios::binary);
  std::string head(limit, '\0');
  file.read(head.data(), static_cast<std::streamsize>(limit));
  head.resize(static_cast<size_t>(file.gcount()));
  return head;
}
