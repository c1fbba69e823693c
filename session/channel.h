// A text channel: a file name bound to an open file, read or written line by
// line under the text-mode rules of this tool (lines end at LF or CR LF, every
// CR is dropped, byte 0x1A ends the text; output lines end with CR LF).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "session/finder.h"

namespace sieve {

// What identifies the contents of an open file well enough to trust byte
// offsets recorded from it earlier.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  int64_t mtimeNs = 0;
  // The time of the last change to the file's data or attributes: unlike
  // the modification time, no program can set it back after a rewrite.
  int64_t ctimeNs = 0;

  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

class TextChannel {
 public:
  // Bytes moved between the file and memory per system call: large enough
  // that calls are few, small enough that the buffer stays in the cache.
  static constexpr size_t kBufferSize = 64 * 1024;

  // `bufferSize` (at least 1) is for tests that move the buffer's edges.
  explicit TextChannel(size_t bufferSize = kBufferSize);
  ~TextChannel();
  TextChannel(const TextChannel&) = delete;
  TextChannel& operator=(const TextChannel&) = delete;

  // Forgets the previous name and state and leaves the channel closed, bound
  // to `name`. A file still open on the channel is released: pending output
  // is written out if it can be, and the descriptor is closed.
  void bind(std::string name);

  // Opens the existing bound file for reading at its first byte. Closes the
  // channel first if it is open.
  void openRead();
  // Creates or empties the bound file and opens it for writing. Closes the
  // channel first if it is open.
  void openWrite();

  // The end test: true when no byte remains or the next byte is 0x1A.
  // Consumes nothing.
  bool atEnd();
  // Replaces `line` by the next line. A read when nothing remains yields an
  // empty line.
  void readLine(std::string& line);
  // Reads the next line as readLine does, without keeping its text.
  void discardLine();
  // Reads the next `count` lines as readLine does, without keeping them;
  // runs of plain lines are passed over at once.
  void discardLines(int64_t count);
  // Reads lines while the end test answers false and returns how many. The
  // last line read is put into `lastLine`, which stays as it was when there
  // is none.
  int64_t countLinesToEnd(std::string& lastLine);

  // Reads lines, as readLine does, while the end test answers false, and
  // stops after the first line whose text holds `needle`. Returns whether
  // one did; then that line's start offset is in `lineStart`. `lines` grows
  // by the number of lines read, and `lastStart` is set to the start offset
  // of the last line read (read it again for its text). Runs of whole lines
  // in the buffer are searched at once, so `needle` must hold no CR, LF or
  // 0x1A (no line's text can hold those).
  bool readToMatch(const Finder& needle, int64_t& lines, uint64_t& lineStart,
                   uint64_t& lastStart);

  // Copies the next run of whole lines to `out`, which is open for writing,
  // as writeLine would write their texts, leaving out the lines whose text
  // holds `drop` (which must hold no CR, LF or 0x1A). A line that cannot be
  // copied as it stands (it holds 0x1A or a lone CR, ends without CR, or
  // runs past the buffer) is read and written on its own. False at the end
  // test; else `lines` grows by the lines read and `lastStart` is the start
  // offset of the last one.
  bool copyRunWithout(const Finder& drop, TextChannel& out, int64_t& lines, uint64_t& lastStart);

  // Reads at most `count` lines as readLine does, and ends after the first
  // whose text meets `stop` (which must be plain in runs); every line read
  // before that one is written to `out` as writeLine would write it. `line`
  // gets the text of the last line read; it stays as it was when none is.
  struct CopyResult {
    int64_t read = 0;      // lines read, the stop line included
    bool stopped = false;  // whether the last line read met `stop`
  };
  CopyResult copyLinesUntil(int64_t count, const LineTest& stop, TextChannel& out,
                            std::string& line);

  // The start offset of the line `back` lines before the line that starts
  // at `lineStart`, when the bytes between are still in the buffer and no
  // line among them was cut short by 0x1A. False otherwise.
  bool lineStartBefore(uint64_t lineStart, int64_t back, uint64_t& out) const;

  // Writes the bytes of `text` unchanged, then CR LF.
  void writeLine(std::string_view text);

  // Writes out pending output if it can, keeping the channel open; for a
  // file left open by a command that failed, so that it holds every line
  // written before the failure.
  void flushQuietly() noexcept;

  // Writes out pending output and closes the file. Fails with code 103 when
  // the channel is not open; a failed write leaves the channel open.
  void close();

  // Byte offset of the next unread byte, and a jump to such an offset, which
  // must lie at the start of a line as read by this channel.
  uint64_t tell() const { return bufOffset_ + pos_; }
  void seek(uint64_t offset);

  // Calls `watcher` with the file offset reached after each block read
  // while reading, for a progress display. bind() forgets it.
  void watchReads(std::function<void(uint64_t)> watcher) { watcher_ = std::move(watcher); }

  // The identity of the open file.
  FileIdentity identity() const;

  const std::string& name() const { return name_; }
  bool isOpen() const { return state_ == State::kReading || state_ == State::kWriting; }

 private:
  enum class State { kUnbound, kClosed, kReading, kWriting };

  void requireState(State wanted) const;
  // Throws the error for the failed call's errno, naming the bound file.
  [[noreturn]] void failFromErrno() const;
  void release() noexcept;
  void openWith(int flags);
  // Refills the buffer after pos_ reached end_. False at the end of the file.
  bool fill();
  // Consumes the rest of a line after a 0x1A: through the next LF, or up to
  // (not including) a further 0x1A, or to the end of the file.
  void skipAfterEndOfText();
  template <bool kKeep>
  void readLineInto(std::string* line);
  void flush();
  // The length of the run of whole CR LF lines from pos_ that copy as they
  // stand (see copyRunWithout); 0 when the next line is not one.
  size_t crLfRun() const;
  // Appends bytes to the output buffer, writing it out when it is full.
  void writeRaw(const char* p, size_t n);

  std::string name_;             // bound file name; empty while unbound
  State state_ = State::kUnbound;
  int fd_ = -1;                  // open descriptor, or -1
  size_t bufferSize_;            // size of buf_ once opened
  std::vector<char> buf_;        // transfer buffer, bufferSize_ once opened
  size_t pos_ = 0;               // reading: next unread byte in buf_;
                                 // writing: number of pending bytes in buf_
  size_t end_ = 0;               // reading: end of the valid bytes in buf_
  uint64_t bufOffset_ = 0;       // reading: file offset of buf_[0]
  std::function<void(uint64_t)> watcher_;  // reading: told of each block read
  std::string scratch_;          // reading: a line read whole by the run
                                 // operations
  // Runs found in the buffer, kept so that a run is searched once however
  // many calls it serves: from any line start in [begin, end) to end, buf_
  // holds whole lines of the kind.
  struct Run {
    size_t begin = 0, end = 0;
    bool holds(size_t at) const { return begin <= at && at < end; }
  };
  mutable Run plain_;  // no 0x1A, no lone CR (readToMatch)
  mutable Run crLf_;   // the same, all ended by CR LF (the copies)
};

}  // namespace sieve
