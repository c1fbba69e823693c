// SPDX-License-Identifier: GPL-3.0-or-later
// Work done in the shared scan's own pass. A worker of the shared scan, having
// found the start-mark lines of its part of the file, goes on to read that
// part's sessions from the bytes it holds (the export writes them, the find
// tests them, the list makes its rows, the bookmarks hash them); what it puts
// out is taken by the calling thread in the file's order. A part's sessions
// are those whose start-mark line begins in it; the last reads on past the
// part's end to the next start-mark line when the work asks for it.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "commands/inputs.h"
#include "parallel/ordered_work.h"
#include "session/state.h"
#include "session/window.h"

namespace sieve {

// How a scan went: refused (no start mark), read on one thread, or shared
// among workers.
enum class ScanRun : std::uint8_t { kRefused, kOneThread, kShared };

// Where the window of a part's last session ends, as the worker found it by
// reading on past the part: `lines` on from the part's last line is the next
// start-mark line (`nextFound`), or the text's end comes after `lines` more
// lines (none: the part's own lines end the text).
struct PartTail {
  int64_t lines = 0;
  bool nextFound = false;
};

// Whether the work needs to know where its part's last session ends.
enum class PartReach : std::uint8_t {
  kOwnLines,     // the part's own lines are enough
  kThroughTail,  // the worker reads on past the part first (PartTail)
};

// Whether the work needs the file's numbers of its part's lines and sessions,
// which are known once the parts before it are scanned: the worker waits for
// them after its own scan.
enum class PartNumbering : std::uint8_t {
  kOwn,   // numbered from 1 at the part's first line
  kFile,  // PartBefore given
};

// Whether the work puts out blocks of bytes for the calling thread to write,
// and how many next to the bytes it reads; what waits is then weighed in
// bytes.
enum class PartOutput : std::uint8_t {
  kNone,
  // About as many as it reads (the export): smaller parts
  // (kOutputPartMost), so that a part's whole output can wait.
  kBlocks,
  // Far fewer (a row a session): the scan's own parts, what waits of each
  // bounded as for the smaller parts.
  kFewBlocks,
};

// The lines and sessions of the file before a part.
struct PartBefore {
  int64_t lines = 0;
  int64_t sessions = 0;
};

// What a worker knows of its part once it has scanned it.
struct ScannedPart {
  uint64_t begin = 0;  // where its first line starts
  const std::vector<int64_t>* marks =
      nullptr;        // its start-mark lines, from 1 at `begin` (not empty)
  int64_t lines = 0;  // its lines
  PartTail tail;      // with PartReach::kThroughTail
  PartBefore before;  // with PartNumbering::kFile
};

// A worker's way to hand blocks of output to the calling thread.
class PartBlocks {
 public:
  virtual ~PartBlocks() = default;
  // A block given back after it was written, or a new one (empty).
  virtual OutputBlock spare() = 0;
  // Hands `block` on; waits while the part has its limit of output waiting.
  virtual void put(OutputBlock&& block) = 0;
};

// What a work keeps of one part until the calling thread takes it.
class PartResult {
 public:
  virtual ~PartResult() = default;
};

// Work in the scan's pass. inPart runs on workers, at the same time for
// several parts, and must only read; the rest runs on the calling thread.
class PartWork {
 public:
  virtual ~PartWork() = default;
  virtual PartReach reach() const { return PartReach::kOwnLines; }
  virtual PartNumbering numbering() const { return PartNumbering::kOwn; }
  virtual PartOutput output() const { return PartOutput::kNone; }
  // Once the source is open and the scan shared, before the workers are
  // made.
  virtual void begin(WorkingState&) {}
  // On a worker: the part's work, `ws` reading the file. Its blocks go to
  // `out`; what it returns goes to take().
  virtual std::unique_ptr<PartResult> inPart(WorkingState& ws, const ScannedPart& part,
                                             PartBlocks& out) const = 0;
  // On the calling thread, in the file's order: each block a part put out,
  // once that part's sessions are in the table.
  virtual void write(WorkingState&, std::string_view) {}
  // On the calling thread, after the part's blocks: its result (null for a
  // part with no start-mark line); the part's sessions are the table's
  // last `sessions`.
  virtual void take(WorkingState& st, PartResult* result, int64_t sessions) = 0;
  // On the calling thread, once every part is taken and before the source
  // is closed; `opened` is the source as it was opened.
  virtual void end(WorkingState&, const FileIdentity& /*opened*/) {}
};

// A PartWork whose result for a part is a value of `Result`.
template <typename Result>
class PartWorkOf : public PartWork {
 public:
  std::unique_ptr<PartResult> inPart(WorkingState& ws, const ScannedPart& part,
                                     PartBlocks& out) const final {
    return std::make_unique<Held>(work(ws, part, out));
  }
  void take(WorkingState& st, PartResult* result, int64_t sessions) final {
    if (result != nullptr) fold(st, static_cast<Held*>(result)->value, sessions);
  }

 protected:
  virtual Result work(WorkingState& ws, const ScannedPart& part, PartBlocks& out) const = 0;
  virtual void fold(WorkingState& st, Result& result, int64_t sessions) = 0;

 private:
  struct Held final : PartResult {
    explicit Held(Result v) : value(std::move(v)) {}
    Result value;
  };
};

// "Proceed filtering !!!" as scan() does it, with `work` done on each part
// when the scan is shared among workers. When it is not, `work` was given
// nothing (not even begin).
ScanRun scanWith(WorkingState& st, Window& win, const StartMarkField& field, PartWork& work);

}  // namespace sieve
