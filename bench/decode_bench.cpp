// SPDX-License-Identifier: GPL-3.0-or-later
// Google Benchmark: how fast text is decoded for reading, per encoding, on
// 16 MiB of Russian text (a paragraph repeated) fed in 64 KiB pieces as the
// view and `show --utf8` feed it. Bytes per second are bytes of the source.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "text/encoding.h"

namespace {

using sieve::Encoding;

constexpr size_t kSource = 16 << 20;
constexpr size_t kPiece = 64 << 10;

// Has a form in every supported encoding.
const char kParagraph[] =
    "Рассказал(а) Ольга: вчера мы с мужем ездили на дачу, и по дороге нас остановил гаишник.\r\n"
    "- Ваши документы, пожалуйста! Цитата: \"Спартак\" - чемпион. PS: e-mail не работает.\r\n"
    "Как вам этот выпуск? 12 марта: из почты.\r\n\r\n";

std::string source(Encoding e) {
  const std::string paragraph = *sieve::encode(kParagraph, e);
  std::string out;
  while (out.size() < kSource) out += paragraph;
  out.resize(kSource);
  return out;
}

void BM_Decode(benchmark::State& state) {
  const auto e = static_cast<Encoding>(state.range(0));
  const std::string src = source(e);
  std::string out;
  for (auto _ : state) {
    sieve::Decoder d(e);
    out.clear();
    for (size_t at = 0; at < src.size(); at += kPiece)
      d.feed(std::string_view(src).substr(at, kPiece), out);
    d.finish(out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * src.size()));
  state.SetLabel(std::string(sieve::encodingName(e)));
}
BENCHMARK(BM_Decode)
    ->Arg(static_cast<int>(Encoding::kUtf8))
    ->Arg(static_cast<int>(Encoding::kWindows1251))
    ->Arg(static_cast<int>(Encoding::kKoi8R))
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
