// SPDX-License-Identifier: GPL-3.0-or-later
#include "io/line_writer.h"

#include "io/line_copy.h"

#include <algorithm>
#include <cstring>

#include "io/byte_scan.h"
#include "io/error.h"

namespace sieve {

// Gathers output in a buffer and passes it on, either to a file object or, when a block sink is
// set, to that callback. Line texts go through an optional conversion and get the ending the form
// dictates, while raw blocks skip both. Nearly all output funnels through write(), which calls
// flush() once the buffer is full, or makeRoomWhileHeld() while bytes are on hold. An open call
// must come first and close() last; each open discards whatever was still in progress.
UnconvertibleOutput::UnconvertibleOutput(std::string path, uint64_t line, std::string wording,
                                         std::vector<std::string> values)
    : IoError(io_code::kUnconvertibleOutput, std::move(path), wording,
              [&] {
                // The line number goes first so that it fills %1 of the wording and the values
                // fill %2 on.
                std::vector<std::string> all{std::to_string(line)};
                all.insert(all.end(), values.begin(), values.end());
                return all;
              }()),
      line_(line),
      detail_(std::move(wording)),
      details_(std::move(values)) {}

UnconvertibleOutput UnconvertibleOutput::within(const std::string& path, uint64_t before) const {
  return UnconvertibleOutput(path, before + line_, detail_, details_);
}

// The minimum of 1 keeps write() from looping forever: with an empty buffer it would copy 0 bytes
// each time round.
LineWriter::LineWriter(size_t bufferSize) : cap_(std::max<size_t>(bufferSize, 1)), buf_(cap_) {}

LineWriter::~LineWriter() { discard(); }

void LineWriter::discard() noexcept {
  pending_ = 0;
  holding_ = false;
  if (spill_) spill_->clear();
  if (sink_) {
    sink_ = nullptr;
    return;
  }
  file_.discard();
}

// The conversion is made here as well as at each open, so that a file already open takes on the
// new form from its next byte.
void LineWriter::setForm(const OutputForm& form) {
  form_ = form;
  conversion_ = form_.conversion ? form_.conversion() : nullptr;
}

void LineWriter::open(const std::string& path, const FileIdentity* source) {
  open(path, source != nullptr ? std::span<const FileIdentity>(source, 1)
                               : std::span<const FileIdentity>());
}

void LineWriter::open(const std::string& path, std::span<const FileIdentity> sources) {
  discard();
  path_ = path;
  lines_ = 0;
  if (form_.conversion) conversion_ = form_.conversion();  // no piece held from before
  file_.open(path, sources);
}

void LineWriter::openInRun(FolderRun& run, const std::string& path, NameAt at) {
  discard();
  path_ = path;
  lines_ = 0;
  if (form_.conversion) conversion_ = form_.conversion();
  file_.openInRun(run, path, at);
}

void LineWriter::openOn(int fd) {
  discard();
  path_.clear();
  lines_ = 0;
  if (form_.conversion) conversion_ = form_.conversion();
  file_.openOn(fd);
}

void LineWriter::openBlocks(BlockSink sink) {
  discard();
  path_.clear();
  lines_ = 0;
  if (form_.conversion) conversion_ = form_.conversion();
  sink_ = std::move(sink);
}

void LineWriter::requireOpen() const {
  if (!isOpen()) throw IoError(io_code::kFileNotOpen, path_);
}

void LineWriter::writeOut(const char* p, size_t n) {
  try {
    file_.write(p, n);
  } catch (...) {
    pending_ = 0;  // the file is gone with what waited for it
    throw;
  }
}

void LineWriter::flush() {
  if (pending_ == 0) return;
  if (sink_) {
    buf_.resize(pending_);
    // Reset before the sink runs, so a block whose sink throws is not handed over a second time.
    pending_ = 0;
    // The buffer is whole again even when the sink throws.
    struct Regrow {
      std::vector<char>& buf;
      size_t cap;
      ~Regrow() { buf.resize(cap); }
    } regrow{buf_, cap_};
    sink_(buf_);
    return;
  }
  writeOut(buf_.data(), pending_);
  pending_ = 0;
}

void LineWriter::writeBlock(std::string_view bytes) {
  requireOpen();
  if (holding_) {
    copyBlock(bytes);
    return;
  }
  // Pending bytes must leave first, or the block would overtake them.
  flush();
  if (conversion_) lines_ += countLineFeeds(bytes.data(), bytes.size());
  if (sink_) {
    write(bytes);
  } else {
    writeOut(bytes.data(), bytes.size());
  }
}

void LineWriter::copyBlock(std::string_view bytes) {
  requireOpen();
  if (conversion_) lines_ += countLineFeeds(bytes.data(), bytes.size());
  write(bytes);
}

void LineWriter::write(std::string_view bytes) {
  requireOpen();
  while (!bytes.empty()) {
    // Checked before copying, so a buffer that has just become full stays pending until more bytes
    // arrive or something flushes it.
    if (pending_ == buf_.size()) {
      if (holding_) {
        makeRoomWhileHeld();
      } else {
        flush();
      }
    }
    const size_t k = std::min(bytes.size(), buf_.size() - pending_);
    std::memcpy(buf_.data() + pending_, bytes.data(), k);
    pending_ += k;
    bytes.remove_prefix(k);
  }
}

void LineWriter::hold() {
  requireOpen();
  holding_ = true;
  holdFrom_ = pending_;
  holdLines_ = lines_;
  if (spill_) spill_->clear();
}

uint64_t LineWriter::heldBytes() const {
  if (!holding_) return 0;
  return (spill_ ? spill_->size() : 0) + (pending_ - holdFrom_);
}

void LineWriter::makeRoomWhileHeld() {
  if (holdFrom_ > 0) {
    // The bytes before the held ones go on; the held ones move to the front.
    const std::string held(buf_.data() + holdFrom_, pending_ - holdFrom_);
    // Cutting the pending count back to where the hold began makes flush() send only the earlier
    // bytes. The held ones were copied out first because a sink may swap the buffer away.
    pending_ = holdFrom_;
    flush();
    holdFrom_ = 0;
    if (buf_.size() < held.size()) buf_.resize(held.size());
    std::memcpy(buf_.data(), held.data(), held.size());
    pending_ = held.size();
    // Still full only if a sink flush shrank a grown buffer to its basic size and it was then
    // resized to fit the held bytes exactly; in that case it must grow or spill below.
    if (pending_ < buf_.size()) return;
  }
  // Doubles up to the limit: from 256 KiB, four doublings reach 4 MiB, and the next full buffer
  // goes to the spill.
  if (buf_.size() < kHeldInMemory) {
    buf_.resize(std::min(2 * buf_.size(), kHeldInMemory));
    return;
  }
  if (!spill_) spill_ = std::make_unique<LineCopy>();
  spill_->append(std::string_view(buf_.data(), pending_));
  pending_ = 0;
}

void LineWriter::keepHeld() {
  if (!holding_) return;
  // Cleared before anything is written on, since write() would otherwise send a full buffer back
  // into the spill being read.
  holding_ = false;
  if (!spill_ || spill_->size() == 0) return;
  // Spilled: the buffer holds only held bytes, which follow the spilled ones.
  spill_->append(std::string_view(buf_.data(), pending_));
  pending_ = 0;
  writeOn(std::string_view(spill_->data(), spill_->size()));
  spill_->clear();
}

void LineWriter::dropHeld() {
  if (!holding_) return;
  holding_ = false;
  // Spilling happens only once the hold starts at 0, so this also empties a buffer whose earlier
  // held bytes were spilled.
  pending_ = holdFrom_;
  lines_ = holdLines_;
  if (spill_) spill_->clear();
}

void LineWriter::writeOn(std::string_view bytes) {
  if (sink_) {
    write(bytes);
    return;
  }
  flush();
  writeOut(bytes.data(), bytes.size());
}

std::string_view LineWriter::endingFor(LineEnd ending) const {
  switch (form_.ends) {
    case LineEnds::kCrLf: return kCrLf;
    case LineEnds::kLf: return endingBytes(LineEnd::kLf);
    case LineEnds::kSource: break;
  }
  return endingBytes(ending == LineEnd::kNone ? form_.fallback : ending);
}

void LineWriter::failConversion(const OutputConversion::Failure& f, std::string_view bytes) {
  const size_t at = std::min(f.at, bytes.size());
  const uint64_t line = lines_ + 1 + countLineFeeds(bytes.data(), at);
  discard();
  throw UnconvertibleOutput(path_, line, f.wording, f.values);
}

void LineWriter::writeConverted(std::string_view bytes) {
  if (!conversion_) {
    write(bytes);
    return;
  }
  requireOpen();
  converted_.clear();
  try {
    conversion_->convert(bytes, converted_);
  } catch (const OutputConversion::Failure& f) {
    failConversion(f, bytes);
  }
  write(converted_);
}

void LineWriter::writeText(std::string_view piece) {
  if (!piece.empty()) writeConverted(piece);
}

void LineWriter::endLine(LineEnd ending) {
  if (conversion_) {
    try {
      conversion_->endLine();
    } catch (const OutputConversion::Failure& f) {
      failConversion(f, {});
    }
    ++lines_;
  }
  write(endingFor(ending));
}

void LineWriter::writeLine(std::string_view text, LineEnd ending) {
  writeText(text);
  endLine(ending);
}

void LineWriter::writeRun(std::string_view lines, bool crLf) {
  const bool asTheyStand =
      form_.ends == LineEnds::kSource || (crLf && form_.ends == LineEnds::kCrLf);
  if (asTheyStand) {
    writeConverted(lines);
    // Counted after converting, because failConversion() adds the line feeds before the failure
    // itself and would count them twice.
    if (conversion_) lines_ += countLineFeeds(lines.data(), lines.size());
    return;
  }
  // Each line's ending replaced: its text goes out, then the form's ending.
  while (!lines.empty()) {
    const char* lf = static_cast<const char*>(std::memchr(lines.data(), kLf, lines.size()));
    const size_t end = lf ? static_cast<size_t>(lf - lines.data()) : lines.size();
    // For "a", CR, LF the LF is at 2 and the CR at 1, so the text is "a" and the source ending CR
    // LF.
    const bool cr = end > 0 && lines[end - 1] == kCr;
    writeLine(lines.substr(0, cr ? end - 1 : end), cr ? LineEnd::kCrLf : LineEnd::kLf);
    lines.remove_prefix(lf ? end + 1 : end);
  }
}

void LineWriter::close() {
  requireOpen();
  // Bytes still on hold at the close are kept, not dropped.
  keepHeld();
  if (sink_) {
    flush();
    sink_ = nullptr;
    return;
  }
  flush();
  file_.commit();
}

}  // namespace sieve
