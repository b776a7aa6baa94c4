/*
 * Keeps the FTP file list in first-listed order in entries_, with index_ mapping each URL to its
 * slot. It saves each entry as a File element with the date packed in FAT form, and leaves export
 * to ExportFileList.
 */
#include "project/ClassHFiles.h"

#include "core/XuXml.h"
#include "project/FatDate.h"
#include "project/FtpFileList.h"

void TSHFiles::AddFile(const std::string& url, int64_t size, double date) {
  // The index is the slot the push_back below will fill. An existing URL instead overwrites its
  // slot in place, so a relisted file keeps its position.
  auto [found, added] = index_.try_emplace(url, entries_.size());
  if (added) {
    entries_.push_back({url, date, size});
  } else {
    entries_[found->second] = {url, date, size};
  }
}

bool TSHFiles::LoadFromXml(const TXuXmlElem& elem) {
  for (int i = 0; i < elem.Elems().Count(); ++i) {
    const TXuXmlProps& props = elem.Elems().Item(i).Props();
    int64_t packed = props.ReadInt64("Date", -1);
    // The default of -1 marks a missing Date. The packed value must fit 32 bits, and any bad entry
    // stops the load with the earlier entries kept.
    if (packed < 0 || packed > UINT32_MAX) return false;
    std::optional<double> date = UnpackFatDate(static_cast<uint32_t>(packed));
    if (!date) return false;
    AddFile(props.ReadString("Url", ""), props.ReadInt64("Size", 0), *date);
  }
  return true;
}

TXuXmlElem& TSHFiles::ToXml(TXuXmlElems& parent) const {
  TXuXmlElem& list = parent.Add("Files");
  for (const TFileEntry& entry : entries_) {
    TXuXmlProps& props = list.Elems().Add("File").Props();
    props.Add("Url", entry.Url);
    props.AddInt64("Date", PackFatDate(entry.Date));
    props.AddInt64("Size", entry.Size);
  }
  return list;
}

void TSHFiles::Export(const std::string& fileName) const {
  ExportFileList(entries_, fileName);
}
