#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/OptionKeys.h"

class TXuXmlElems;

// The scalar settings of options.xml. Before anything is loaded every member is zero, off or
// empty; loading gives a missing key its default, so a file damaged half-way keeps zeros for
// what it could not read.
class TSOptions {
 public:
#define MORVEX_I(name, def) int64_t name = 0;
#define MORVEX_B(name, def) bool name = false;
#define MORVEX_S(name, def) std::string name;
  MORVEX_SCALAR_OPTIONS(MORVEX_I, MORVEX_B, MORVEX_S)
#undef MORVEX_I
#undef MORVEX_B
#undef MORVEX_S

  // Called with a list section's name at its place in the read and write order.
  using SectionHook = std::function<void(const std::string& section)>;

  // Reads every scalar key in the load order. A boolean that cannot be converted throws, and
  // every later key keeps its current value: the caller's guard ends the group there.
  void Read(const TXuXmlElems& root, const std::string& defaultDownloadDir,
            const SectionHook& readSection);
  // Appends every scalar key in file order, with the sections at their fixed places.
  void Write(TXuXmlElems& root, const SectionHook& writeSection) const;
};
