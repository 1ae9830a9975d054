#pragma once
// What is wrong with a file given to the import: the first problems in
// full, the rest only counted, so that a file of a million bad records
// costs no more memory than one of twenty.
#include <cstddef>
#include <string>
#include <vector>

namespace velk {

class ImportProblems {
 public:
  // More would hide the first ones in a terminal; they are enough to start on.
  static constexpr size_t Kept = 20;

  void Add(std::string text) {
    if (shown_.size() < Kept) shown_.push_back(std::move(text));
    ++count_;
  }
  // The problem that ended the reading, or sums it up: shown whatever came
  // before it.
  void Stop(std::string text) {
    if (Full()) shown_.pop_back();
    shown_.push_back(std::move(text));
    ++count_;
  }
  // Counts problems without their texts, once Full().
  void Count(size_t more) { count_ += more; }
  bool Full() const { return shown_.size() == Kept; }
  bool Empty() const { return count_ == 0; }
  size_t Total() const { return count_; }
  const std::vector<std::string>& Shown() const { return shown_; }

 private:
  std::vector<std::string> shown_;
  size_t count_ = 0;
};

}  // namespace velk
