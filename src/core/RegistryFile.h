#pragma once

#include <string>

// The small per-user store beside the options ("registry.xml", root "Registry"): one element
// per value. A missing or damaged file reads as empty.
class TRegistryFile {
 public:
  explicit TRegistryFile(std::string path);
  // The file in a Morvex home.
  static std::string InHome(const std::string& home) { return home + "/registry.xml"; }
  // "0" from a new home's first load until its first window's questions are answered ("1"); a
  // home older than the questions has no value and counts as answered.
  static constexpr const char* kDesktopAnswered = "DesktopAnswered";

  bool Has(const std::string& name) const;
  // The value stored under the name, or def.
  std::string Read(const std::string& name, const std::string& def) const;
  // Stores the value, keeping the others; false when the file could not be written.
  bool Write(const std::string& name, const std::string& value) const;

 private:
  std::string path_;
};
