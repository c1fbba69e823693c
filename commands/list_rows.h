// SPDX-License-Identifier: GPL-3.0-or-later
// The session list's rows made in the scan's pass (commands/part_work.h):
// each worker of the shared scan reads the rows of its part's sessions from
// the bytes it holds, the last one reading on past the part, formats them,
// and the calling thread writes them in order while the later parts are
// still being scanned. The rows are those SessionRowReader reads after the
// scan (session/session_rows.h).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "commands/part_work.h"
#include "session/encoded_text.h"
#include "session/session_rows.h"
#include "text/session_end.h"

namespace sieve {

// Whether the pass lists the file's last session: a list that follows the
// file leaves it until it is whole.
enum class LastRow : std::uint8_t { kListed, kLeftOut };

class RowsInScan final : public PartWorkOf<int64_t> {
 public:
  // Appends a row's text to a block; called on the workers.
  using Format = std::function<void(const SessionRow&, std::string&)>;
  // Writes a block of rows; called on the calling thread, in order.
  using Write = std::function<void(std::string_view)>;

  // `offset` is the one the scan's display takes (the window's offset).
  RowsInScan(int64_t offset, LastRow last, Format format, Write write)
      : offset_(offset), last_(last), format_(std::move(format)), write_(std::move(write)) {}

  PartReach reach() const override { return PartReach::kThroughTail; }
  PartNumbering numbering() const override { return PartNumbering::kFile; }
  PartOutput output() const override { return PartOutput::kFewBlocks; }
  void begin(WorkingState& st) override { stops_.emplace(stopTestFor(st)); }
  void write(WorkingState&, std::string_view block) override { write_(block); }

  // After a shared scan: the rows written, sessions 1 to `listed`.
  int64_t listed = 0;

 private:
  int64_t work(WorkingState& ws, const ScannedPart& part, PartBlocks& out) const override;
  void fold(WorkingState&, int64_t& rows, int64_t) override { listed += rows; }

  const int64_t offset_;
  const LastRow last_;
  const Format format_;
  const Write write_;
  std::optional<StopTest> stops_;  // made once the scan has its marks
};

}  // namespace sieve
