// A text looked for in many lines: the search is set up once per text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sieve {

class Finder {
 public:
  static constexpr size_t npos = std::string_view::npos;

  explicit Finder(std::string_view needle);

  // Index of the first occurrence in [hay, hay + n), or npos. An empty
  // needle is found nowhere.
  size_t find(const char* hay, size_t n) const;

  // Whether the needle occurs in `line`.
  bool in(std::string_view line) const { return find(line.data(), line.size()) != npos; }

  const std::string& needle() const { return needle_; }

 private:
  std::string needle_;
  // The needle's byte that ordinary text holds least often: memchr runs on
  // it, and each hit is checked whole.
  size_t rare_ = 0;
};

}  // namespace sieve
