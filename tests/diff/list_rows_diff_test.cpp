// SPDX-License-Identifier: GPL-3.0-or-later
// The session list's rows made in the scan's pass (commands/list_rows.h,
// cli::ListInScan) on 2, 3 and 16 workers against the rows read after a scan
// on one thread, in every form `list` writes them, at offsets that carry the
// windows across the parts' edges and above line 1, at every part size of
// small sources; and the rows read after the scan where it is not shared,
// by workers or, when the system makes no thread, on the calling thread.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "cli/row_output.h"
#include "cli/session_list.h"
#include "commands/commands.h"
#include "commands/list_rows.h"
#include "io/line_reader.h"
#include "tests/diff/sources.h"
#include "tests/harness.h"
#include "tests/test_env.h"

namespace sieve {
namespace {

// A form of the rows: the plain lines (in the source's encoding or in
// UTF-8), or the rows for programs.
struct Form {
  const char* name;
  cli::RowFormat format;
  bool utf8;
};
constexpr Form kForms[] = {{"text", cli::RowFormat::kText, false},
                           {"text in UTF-8", cli::RowFormat::kText, true},
                           {"tsv", cli::RowFormat::kTsv, false},
                           {"csv", cli::RowFormat::kCsv, false},
                           {"jsonl", cli::RowFormat::kJsonl, false}};

// What a listing wrote into a stream in memory, and how many rows its pass
// wrote.
struct Listed {
  std::string text;
  int64_t inPass = 0;
  int64_t sessions = 0;
};

// The list of `source` by start mark "#S", end mark "END" and
// `offset`, on `workers` workers in parts of `part` bytes (0: the sizes for
// speed), in `form`; the heading is written as "HEAD\n". With
// LastRow::kLeftOut, only the pass's rows (the list that follows).
Listed listOf(const std::string& source, int offset, unsigned workers, uint64_t part,
              const Form& form, LastRow last = LastRow::kListed,
              Encoding encoding = Encoding::kWindows1251) {
  testing::Harness h;
  h.st.settings.workers = workers;
  h.st.settings.encoding = encoding;
  h.win.textEncoding = encoding;
  h.source(source);
  h.win.fields[Field::kStartMark] = "#S";
  h.win.fields[Field::kEndMark] = "END";
  takeStartMark(h.st, h.win.entered(Field::kStartMark));
  takeEndMark(h.st, h.win.entered(Field::kEndMark));
  h.win.offset = offset;
  char* bytes = nullptr;
  size_t size = 0;
  std::FILE* out = ::open_memstream(&bytes, &size);
  const std::string file = "src.txt";
  cli::RowOutput rows(form.format, cli::RowKind::kList, out);
  const cli::RowText text = form.format == cli::RowFormat::kText ? cli::plainRow(h.st, form.utf8)
                                                                 : cli::dataRow(h.st, rows, file);
  Listed l;
  {
    testing::usePartsOf(part);
    cli::ListInScan listing(
        out, text, [out] { std::fputs("HEAD\n", out); }, last);
    listing.scan(h.st, h.win, h.win.startMarkField());
    testing::usePartsOf(0);
    if (last == LastRow::kListed) listing.finish(h.st, h.win);
    l.inPass = listing.listed();
  }
  std::fclose(out);
  l.text.assign(bytes, size);
  std::free(bytes);
  l.sessions = h.st.table.sessTotal;
  return l;
}

struct Source {
  const char* name;
  std::string bytes;
  Encoding encoding = Encoding::kWindows1251;
};

std::vector<Source> sources() {
  const std::string longLine(3000, 'w');
  std::vector<Source> all = {
      {"CR LF, a date line's trailer, an end mark's",
       "intro\r\n#S one\r\nbody\r\n5 \xf1\xe5\xed\xf2\xff\xe1\xf0\xff:\r\n#S two\r\nx END y\r\n"
       "#S three\r\nlast\r\n"},
      {"a session a line, the last without a line end", "#S a\n#S b\n#S c\n#S d"},
      {"a long first line, cut in its row", "#S " + longLine + "\nbody\n#S b\n" + longLine + "\n"},
      {"a 0x1A ends the text",
       "#S a\r\nb\r\n\x1A"
       "after\r\n#S c\r\nd\r\n"},
      {"lone CRs", "#S a\rstill a\n#S b\r\n\r\n  \n#S c"},
      {"a UTF-8 byte order mark", "\xef\xbb\xbf#S a\nb\n#S c\n", Encoding::kUtf8},
      {"no session", "nothing\nhere\n"},
  };
  std::mt19937 rng(31);
  for (int i = 0; i < 2; ++i) all.push_back({"generated", testing::generate(rng, 90, i == 1)});
  return all;
}

// Every part size of the small sources in the plain form, and a few in
// every form, at offsets from -7 to 7: the rows of the pass are the one
// thread's, in order, with the heading once before them; the pass is taken
// wherever the scan is shared.
TEST(ListRowsDifferential, TheRowsOfTheScansPassAreTheOneThreadRows) {
  for (const Source& s : sources()) {
    for (const int offset : {-7, -2, 0, 1, 7}) {
      for (const Form& form : kForms) {
        const Listed one = listOf(s.bytes, offset, 1, 0, form, LastRow::kListed, s.encoding);
        ASSERT_EQ(one.inPass, 0) << s.name;
        ASSERT_EQ(one.text.rfind("HEAD\n", 0), 0u) << s.name << ", " << form.name;
        std::vector<uint64_t> parts = {1, 5, 17, 64};
        if (&form == &kForms[0]) {
          const size_t step = s.bytes.size() > 200 ? 43 : 1;
          for (size_t part = 2; part <= s.bytes.size(); part += step) parts.push_back(part);
        }
        for (const unsigned workers : {2u, 3u, 16u}) {
          for (const uint64_t part : parts) {
            const Listed got =
                listOf(s.bytes, offset, workers, part, form, LastRow::kListed, s.encoding);
            const std::string where = std::string(s.name) + ", offset " + std::to_string(offset) +
                                      ", " + form.name + ", " + std::to_string(workers) +
                                      " workers, parts of " + std::to_string(part);
            ASSERT_EQ(got.text, one.text) << where;
            ASSERT_EQ(got.inPass, got.sessions) << where;
          }
        }
      }
    }
  }
}

// The list that follows: the pass writes every row but the last session's,
// which waits until that session is whole; they are the one thread's rows.
TEST(ListRowsDifferential, AFollowedListLeavesTheLastSessionOut) {
  const Form& plain = kForms[0];
  for (const Source& s : sources()) {
    for (const int offset : {-3, 0, 2}) {
      const Listed one = listOf(s.bytes, offset, 1, 0, plain, LastRow::kListed, s.encoding);
      // The one thread's rows less the last one's line.
      std::string allButLast = one.text.substr(5);
      if (!allButLast.empty()) {
        allButLast.pop_back();
        allButLast.erase(allButLast.rfind('\n') + 1);
      }
      for (const unsigned workers : {2u, 3u, 16u}) {
        for (const uint64_t part : {1u, 9u, 40u}) {
          const Listed got =
              listOf(s.bytes, offset, workers, part, plain, LastRow::kLeftOut, s.encoding);
          const std::string where = std::string(s.name) + ", offset " + std::to_string(offset) +
                                    ", " + std::to_string(workers) + " workers, parts of " +
                                    std::to_string(part);
          ASSERT_EQ(got.inPass, std::max<int64_t>(0, got.sessions - 1)) << where;
          ASSERT_EQ(got.text, got.inPass > 0 ? "HEAD\n" + allButLast : "") << where;
        }
      }
    }
  }
}

// Where the scan is not shared (a source under 2 MiB, at the part sizes for
// speed) the rows are read after it, by the workers in chunks of sessions,
// or on the calling thread when the system makes no thread; and where the
// system makes fewer threads than the pass asks for, those made do it.
// Every way gives the one thread's rows.
TEST(ListRowsDifferential, RowsAfterTheScanAndThreadsTheSystemRefuses) {
  std::string many;
  for (int i = 0; i < 20000; ++i) {
    many += "#S " + std::to_string(i) + (i % 7 == 0 ? "\r\nEND\r\n" : "\r\n");
  }
  for (const Form& form : {kForms[0], kForms[4]}) {
    const Listed one = listOf(many, -1, 1, 0, form);
    ASSERT_EQ(one.sessions, 20000);
    for (const uint64_t part : {0u, 4096u}) {
      for (const int left : {0, 1, 2, 16}) {
        testing::limitThreads(left);
        const Listed got = listOf(many, -1, 3, part, form);
        testing::limitThreads(-1);
        const std::string where = std::string(form.name) + ", parts of " + std::to_string(part) +
                                  ", " + std::to_string(left) + " threads left";
        ASSERT_EQ(got.text, one.text) << where;
        // The pass is taken where the scan is shared.
        ASSERT_EQ(got.inPass, part > 0 && left > 0 ? got.sessions : 0) << where;
      }
    }
  }
}

}  // namespace
}  // namespace sieve
