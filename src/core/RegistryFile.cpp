#include "core/RegistryFile.h"

#include "core/XuXml.h"

namespace {

// The file's document; an empty one named "Registry" when it is missing or damaged.
void Load(const std::string& path, TXuXml& registry) {
  try {
    registry.LoadFromFile(path);
  } catch (...) {
    registry.Root().Clear();
  }
  registry.Root().Name = "Registry";
}

}  // namespace

TRegistryFile::TRegistryFile(std::string path) : path_(std::move(path)) {}

bool TRegistryFile::Has(const std::string& name) const {
  TXuXml registry;
  Load(path_, registry);
  return registry.Root().Elems().Find(name) != nullptr;
}

std::string TRegistryFile::Read(const std::string& name, const std::string& def) const {
  TXuXml registry;
  Load(path_, registry);
  return registry.Root().Elems().ReadString(name, def);
}

bool TRegistryFile::Write(const std::string& name, const std::string& value) const {
  TXuXml registry;
  Load(path_, registry);
  if (TXuXmlElem* elem = registry.Root().Elems().Find(name)) {
    elem->Value = value;
  } else {
    registry.Root().Elems().AddValue(name, value);
  }
  try {
    registry.SaveToFile(path_);
    return true;
  } catch (...) {
    return false;
  }
}
