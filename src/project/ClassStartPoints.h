#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "project/ClassFStartPoint.h"
#include "project/ClassNStartPoint.h"
#include "project/ClassWStartPoint.h"

// A project's start points, in order. New ones take their Id from newId (the controller's next
// id in a running program).
class TStartPoints {
 public:
  using TNewId = std::function<std::string()>;
  explicit TStartPoints(TNewId newId);

  int Count() const { return static_cast<int>(items_.size()); }
  TStartPoint& Items(int index) const;  // throws std::out_of_range
  TWStartPoint& AddWeb();
  TFStartPoint& AddFtp();
  TNStartPoint& AddNntp();
  // The kind its "Type" names, kept even when reading it failed; nullptr for an unknown kind.
  TStartPoint* AddFromXml(const TXuXmlElem& elem);
  void Delete(int index);  // throws std::out_of_range
  void Clear() { items_.clear(); }
  int NewCount() const;
  TStartPoint* FindById(const std::string& id) const;
  // Replaces the list; false when there is no element.
  bool LoadFromXml(const TXuXmlElem* elem);
  TXuXmlElem& ToXml(TXuXmlElems& parent) const;

 private:
  template <class T>
  T& Append();

  TNewId newId_;
  std::vector<std::unique_ptr<TStartPoint>> items_;
};
