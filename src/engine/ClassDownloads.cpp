/*
 * Owns download records in a vector that keeps their order, with a map from Id to record for
 * lookups; every add enters both, and every removal goes through Take, which leaves both. The
 * record class comes from the stored Type or from the URL's scheme. Pick chooses the next waiting
 * record either by priority alone or by a weighted lot, which then lowers each waiting record's
 * RoundRobin.
 */
#include "engine/ClassDownloads.h"

#include <algorithm>
#include <stdexcept>

#include "core/StrUtils.h"
#include "core/XuXml.h"
#include "engine/ClassDFtp.h"
#include "engine/ClassDHttp.h"
#include "engine/ClassDNntp.h"

// Each record leaves through Delete, so an active one is set back to waiting first.
TSDownloads::~TSDownloads() {
  while (!items_.empty()) Delete(0);
}

std::unique_ptr<TSDownload> TSDownloads::ReadRecord(const TXuXmlElem& elem) {
  const std::string type = elem.Props().ReadString("Type", "");
  std::unique_ptr<TSDownload> record;
  // Type is compared case-sensitively; an unknown or missing one gives null without reading the
  // element.
  if (type == "Http") {
    record = std::make_unique<TSDHttp>();
  } else if (type == "Ftp") {
    record = std::make_unique<TSDFtp>();
  } else if (type == "Nntp") {
    record = std::make_unique<TSDNntp>();
  }
  if (record && !record->LoadFromXml(elem)) record.reset();
  return record;
}

TSDownload& TSDownloads::AddUrl(const std::string& url, bool named) {
  // Only the trimmed upper-case copy picks the class; the record keeps the URL as given.
  const std::string key = UpperCase(Trim(url));
  std::unique_ptr<TSDownload> record;
  if (key.rfind("NEWS://", 0) == 0) {
    record = std::make_unique<TSDNntp>();
  } else if (key.rfind("FTP://", 0) == 0) {
    record = std::make_unique<TSDFtp>();
  } else {
    record = std::make_unique<TSDHttp>();
  }
  if (named) {
    record->SetUrl(url);
  } else {
    record->Url = url;
  }
  byId_.emplace(record->Id, record.get());
  items_.push_back(std::move(record));
  return *items_.back();
}

void TSDownloads::AddUnique(std::unique_ptr<TSDownload> record) {
  if (!record || FindById(record->Id)) return;
  byId_.emplace(record->Id, record.get());
  items_.push_back(std::move(record));
}

std::unique_ptr<TSDownload> TSDownloads::Take(
    std::vector<std::unique_ptr<TSDownload>>::iterator it) {
  std::unique_ptr<TSDownload> record = std::move(*it);
  items_.erase(it);
  byId_.erase(record->Id);
  return record;
}

std::unique_ptr<TSDownload> TSDownloads::RemoveById(const std::string& id) {
  const TSDownload* found = FindById(id);
  if (!found) return nullptr;
  return Take(std::find_if(items_.begin(), items_.end(),
                           [found](const auto& record) { return record.get() == found; }));
}

void TSDownloads::Delete(int index) {
  if (index < 0 || index >= Count()) throw std::out_of_range("download index out of range");
  // SetStatus runs on a record that is already out of the vector and the map; the record is
  // destroyed on return.
  std::unique_ptr<TSDownload> record = Take(items_.begin() + index);
  if (record->Status == dsActive) record->SetStatus(dsWaiting);
}

TSDownload* TSDownloads::FindById(const std::string& id) const {
  const auto found = byId_.find(id);
  return found == byId_.end() ? nullptr : found->second;
}

TSDownload* TSDownloads::FindByUrl(const std::string& url) const {
  for (const auto& record : items_) {
    // Returns the first record whose whole URL matches, without regard to case.
    if (EqualsNoCase(record->Url, url)) return record.get();
  }
  return nullptr;
}

void TSDownloads::SaveToXml(TXuXmlElem& list) const {
  for (const auto& record : items_) {
    // A project's records are saved in its own file.
    if (record->Status == dsDone || record->Project) continue;
    record->SaveToXml(list.Elems());
  }
}

TSDownload* TSDownloads::Pick(bool dynamic, std::mt19937& random) {
  if (!dynamic) {
    TSDownload* best = nullptr;
    for (const auto& record : items_) {
      // Strictly greater, so among equal priorities the earliest listed wins.
      if (record->Status == dsWaiting && (!best || record->Priority > best->Priority)) {
        best = record.get();
      }
    }
    return best;
  }
  int64_t sum = 0;
  int32_t smallest = INT32_MAX;
  for (const auto& record : items_) {
    if (record->Status != dsWaiting) continue;
    // Example: priorities 100 and 10, with RoundRobin 1 each, give a sum of 110; a draw from 1 to
    // 100 picks the first, and 101 to 110 the second.
    sum += static_cast<int64_t>(record->Priority) * record->RoundRobin;
    smallest = std::min(smallest, record->RoundRobin);
  }
  if (sum <= 0) return nullptr;
  int64_t b = std::uniform_int_distribution<int64_t>(1, sum)(random);
  TSDownload* picked = nullptr;
  for (const auto& record : items_) {
    if (record->Status != dsWaiting) continue;
    b -= static_cast<int64_t>(record->Priority) * record->RoundRobin;
    if (b <= 0) {
      picked = record.get();
      break;
    }
  }
  for (const auto& record : items_) {
    if (record->Status != dsWaiting) continue;
    // Every waiting record, picked or not, loses the smallest RoundRobin, floored at 1.
    const int32_t value = record->RoundRobin - smallest;
    record->RoundRobin = value > 0 ? value : 1;
  }
  return picked;
}
