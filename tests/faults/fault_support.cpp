#include "tests/faults/fault_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <vector>

#include "session/error.h"

namespace sieve::testing {

Outcome outcomeOf(const std::function<void()>& command) {
  try {
    command();
  } catch (const IoError& e) {
    return {e.code(), errorBoxText(e.message())};
  } catch (const ConversionError& e) {
    return {-1, errorBoxText(e.message())};
  }
  return {};
}

Fingerprint fingerprint(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) throw std::runtime_error("cannot open " + path);
  std::vector<char> block(1 << 20);
  Fingerprint f;
  uint64_t h = 0x9E3779B97F4A7C15ull;
  ssize_t n;
  while ((n = ::read(fd, block.data(), block.size())) > 0) {
    const size_t whole = static_cast<size_t>(n) / 8 * 8;
    for (size_t i = 0; i < whole; i += 8) {
      uint64_t w;
      std::memcpy(&w, block.data() + i, 8);
      h = (h ^ w) * 0x100000001B3ull;
      h ^= h >> 29;
    }
    for (size_t i = whole; i < static_cast<size_t>(n); ++i) {
      h = (h ^ static_cast<unsigned char>(block[i])) * 0x100000001B3ull;
    }
    f.size += static_cast<uint64_t>(n);
  }
  ::close(fd);
  if (n < 0) throw std::runtime_error("cannot read " + path);
  f.hash = h;
  return f;
}

}  // namespace sieve::testing
