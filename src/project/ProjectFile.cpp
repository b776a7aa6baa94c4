/*
 * Opens a project file for running, returning null with a reason at the first failed check. The
 * checks run in order: the file can be stat'ed, it is a regular file, it is within the size cap,
 * it parses as XML with a Project root, and it has a known Type. Then come the project's own load,
 * start points free of refused control characters, and masks without errors. The Type attribute
 * picks the class: Web, Nntp or Ftp.
 */
#include "project/ProjectFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "core/StrUtils.h"
#include "core/XuXml.h"
#include "net/UrlControls.h"
#include "project/ClassPFtp.h"
#include "project/ClassPNntp.h"
#include "project/ClassPWeb.h"

std::unique_ptr<TSProject> OpenProjectFile(const std::string& path, int id, std::string& reason) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    reason = "Cannot open project file " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  if (!S_ISREG(info.st_mode)) {
    reason = path + " is not a project file (not a regular file)";
    return nullptr;
  }
  // The size is checked before parsing, so an oversized file is never read; st_size is cast so the
  // comparison is unsigned.
  if (static_cast<uint64_t>(info.st_size) > TSProject::kMaxFileBytes) {
    reason = path + " is too large for a project file (" + std::to_string(info.st_size) + " bytes)";
    return nullptr;
  }
  TXuXml doc;
  try {
    doc.LoadFromFile(path);
  } catch (const std::exception& e) {
    reason = path + " is not a project file (" + e.what() + ")";
    return nullptr;
  }
  if (doc.Root().Name != "Project") {
    reason = path + " is not a project file (no Project element)";
    return nullptr;
  }
  const std::string kind = doc.Root().Props().ReadString("Type", "");
  std::unique_ptr<TSProject> project;
  if (kind == "Web") {
    project = std::make_unique<TPWeb>(id);
  } else if (kind == "Nntp") {
    project = std::make_unique<TPNntp>(id);
  } else if (kind == "Ftp") {
    project = std::make_unique<TPFtp>(id);
  } else {
    reason = path + ": projects of type \"" + kind + "\" cannot be run";
    return nullptr;
  }
  project->FileName = path;
  if (!project->LoadFromXml(doc.Root())) {
    reason = path + ": " + project->LoadError;
    return nullptr;
  }
  for (int i = 0; i < project->StartPoints.Count(); ++i) {
    const std::string& address = project->StartPoints.Items(i).Address;
    // The trimmed address is tested, but the reason shows the untrimmed one passed through
    // EncodeControlChars rather than raw.
    if (const std::string refusal = ControlCharRefusal(Trim(address)); !refusal.empty()) {
      reason = path + ": start point " + EncodeControlChars(address) + ": " + refusal;
      return nullptr;
    }
  }
  std::string masks = project->MaskErrors();
  // Any non-empty MaskErrors text rejects the file and becomes the reason.
  if (!masks.empty()) {
    reason = path + ": " + masks;
    return nullptr;
  }
  return project;
}
