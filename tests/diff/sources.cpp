#include "tests/diff/sources.h"

namespace sieve::testing {
namespace {

const std::string kMarta = "\xec\xe0\xf0\xf2\xe0:";  // марта:
const std::string kMaya = "\xec\xe0\xff:";           // мая:

}  // namespace

std::string generate(std::mt19937& rng, int lines, bool allowEndOfText) {
  std::string out;
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  for (int i = 0; i < lines; ++i) {
    switch (pick(allowEndOfText ? 14 : 12)) {
      case 0: case 1: case 2: out += "#S start " + std::to_string(i); break;
      case 3: out += std::to_string(pick(28) + 1) + " " + kMarta + " news " + std::to_string(i); break;
      case 4: out += "1" + kMaya + "x"; break;
      case 5: out += "END of issue"; break;
      case 6: break;  // empty line
      case 7: out += "lone\rcr #S"; break;
      case 8: out += "mid\x1A" "text " + std::to_string(i); break;
      case 9: out += std::string(static_cast<size_t>(pick(300)), 'w'); break;
      case 10: out += "#S and END"; break;
      case 11: out += "plain " + std::to_string(i); break;
      case 12: out += "\x1A" "ends the pass"; break;
      case 13: out += "a\x1A" "second\x1A" "ends the pass"; break;
    }
    const int eol = pick(10);
    out += eol < 6 ? "\r\n" : eol < 9 ? "\n" : "\r";
  }
  return out;
}

}  // namespace sieve::testing
