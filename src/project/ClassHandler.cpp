#include "project/ClassHandler.h"

#include "project/ReadWholeFile.h"

#include <exception>
#include <fstream>

void TSHandler::AnalyseFile(const std::string& fileName) {
  Content.clear();
  if (fileName.empty() || fileName.ends_with('/')) return;
  try {
    if (!ReadWholeFile(fileName, kMaxContent, Content)) return;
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
