// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace sieve::cli {
namespace {

constexpr double kRateAfter = 0.2;  // seconds of work before a rate means anything
constexpr size_t kDefaultColumns = 80;
constexpr std::string_view kCut = "...";

std::string withDecimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// The name as a terminal may show it: control characters would move the
// cursor.
std::string printable(std::string name) {
  for (char& c : name) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) c = '?';
  }
  return name;
}

// The tail of `name` in at most `columns` bytes, cut before a character,
// never inside one.
std::string tail(const std::string& name, size_t columns) {
  if (name.size() <= columns) return name;
  size_t from = name.size() - columns;
  while (from < name.size() && (static_cast<unsigned char>(name[from]) & 0xC0) == 0x80) ++from;
  return name.substr(from);
}

}  // namespace

std::string byteSize(uint64_t bytes) {
  static constexpr const char* kUnits[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  if (bytes < 1024) return std::to_string(bytes) + " B";
  double value = static_cast<double>(bytes) / 1024;
  size_t unit = 0;
  // 1023.96 KiB would print as "1024.0 KiB": that is 1.0 MiB.
  while (value >= 1023.95 && unit + 1 < std::size(kUnits)) {
    value /= 1024;
    ++unit;
  }
  return withDecimal(value) + " " + kUnits[unit];
}

std::string duration(uint64_t seconds) {
  if (seconds < 60) return std::to_string(seconds) + " s";
  if (seconds < 3600) {
    return std::to_string(seconds / 60) + " min " + std::to_string(seconds % 60) + " s";
  }
  return std::to_string(seconds / 3600) + " h " + std::to_string(seconds % 3600 / 60) + " min";
}

std::string progressText(const ProgressFigures& f, size_t columns) {
  std::string figures = byteSize(f.done);
  const bool known = f.total > 0;
  if (known) {
    const uint64_t done = std::min(f.done, f.total);
    figures += " of " + byteSize(f.total) + ", " +
               std::to_string(static_cast<uint64_t>(static_cast<double>(done) * 100 /
                                                    static_cast<double>(f.total))) +
               "%";
  }
  if (f.seconds >= kRateAfter && f.done > 0) {
    const double rate = static_cast<double>(f.done) / f.seconds;
    figures += ", " + byteSize(static_cast<uint64_t>(rate)) + "/s";
    if (known) {
      const double left = static_cast<double>(f.total - std::min(f.done, f.total)) / rate;
      figures += ", " + duration(static_cast<uint64_t>(std::ceil(left))) + " left";
    }
  }
  const std::string number =
      f.count > 1 ? "[" + std::to_string(f.number) + "/" + std::to_string(f.count) + "] " : "";
  const std::string name = printable(f.name);
  const size_t fixed = number.size() + 2 + figures.size();  // 2: ": "
  // Every byte is taken as a column: a character of more bytes never takes
  // more columns than it has bytes, so the line never wraps.
  if (fixed + name.size() <= columns) return number + name + ": " + figures;
  if (fixed + kCut.size() < columns) {
    return number + std::string(kCut) + tail(name, columns - fixed - kCut.size()) + ": " + figures;
  }
  return (number + figures).substr(0, columns);
}

ProgressLine::ProgressLine(std::FILE* err, bool atOnce, Clock::time_point start)
    : err_(err), nextDraw_(atOnce ? start : start + kDelay), fileStart_(start) {}

void ProgressLine::beginFile(int number, int count, std::string name, int stages,
                             Clock::time_point now) {
  file_.number = number;
  file_.count = count;
  file_.name = std::move(name);
  fileStart_ = now;
  stages_ = std::max(stages, 1);
  stage_ = 0;
  stageBase_ = lastDone_ = shown_ = 0;
}

void ProgressLine::nextStage() {
  stageBase_ += lastDone_;
  lastDone_ = 0;
  ++stage_;
}

void ProgressLine::draw(uint64_t done, uint64_t total, Clock::time_point now) {
  nextDraw_ = now + kInterval;
  uint64_t all = 0;
  uint64_t read = stageBase_ + done;
  if (total > 0) {
    // Each stage reads the file once: the earlier ones read it whole.
    all = total * static_cast<uint64_t>(stages_);
    read = total * static_cast<uint64_t>(stage_) + std::min(done, total);
  }
  // A command that goes back over what it has read (an export whose source
  // changed reads it from the start for each session) moves the line on
  // only when it passes the furthest point shown.
  shown_ = std::max(shown_, read);
  file_.done = shown_;
  file_.total = all;
  file_.seconds = std::chrono::duration<double>(now - fileStart_).count();
  // The last column is left free: writing into it wraps on some terminals.
  const std::string line = progressText(file_, columns() - 1);
  std::string out = "\r" + line;
  if (line.size() < width_) out.append(width_ - line.size(), ' ');  // what is left of the last
  width_ = std::max(width_, line.size());
  std::fwrite(out.data(), 1, out.size(), err_);
  std::fflush(err_);
}

void ProgressLine::erase() {
  if (width_ == 0) return;
  const std::string out = "\r" + std::string(width_, ' ') + "\r";
  std::fwrite(out.data(), 1, out.size(), err_);
  std::fflush(err_);
  width_ = 0;
}

size_t ProgressLine::columns() const {
  struct winsize size {};
  if (::ioctl(::fileno(err_), TIOCGWINSZ, &size) == 0 && size.ws_col > 1) return size.ws_col;
  return kDefaultColumns;
}

}  // namespace sieve::cli
