#pragma once

#include <functional>
#include <string>
#include <vector>

// A file the end-of-project dialog asks for before it exports.
struct TFileQuestion {
  std::string Title;
  // Pairs of caption and patterns, all joined by "|": "Text File (*.txt)|*.txt|All (*.*)|*.*".
  std::string Filter;
  std::string DefaultExtension;  // without the dot; added when the chosen name has none
  std::string ProposedName;
};

// Answers a file question: the chosen path, empty when the user cancelled.
using TAskFile = std::function<std::string(const TFileQuestion&)>;

// One check box of the dialog shown when a project ends ("Project Terminated").
struct TProjectEndBox {
  std::string Caption;
  bool Enabled = true;
  bool Checked = false;
  // Run when the box is checked and the dialog confirmed, in the order of the boxes. False when
  // the user cancelled its file question: the dialog then stays open.
  std::function<bool(const TAskFile& askFile)> Act;
};

using TProjectEndBoxes = std::vector<TProjectEndBox>;
