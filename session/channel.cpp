#include "session/channel.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "session/byte_scan.h"
#include "session/error.h"

namespace sieve {
namespace {

constexpr char kLf = '\n';
constexpr char kCr = '\r';
constexpr char kEndOfText = 0x1A;

// The whole lines of [p, stop): through the last LF before `stop`.
size_t wholeLines(const char* p, const char* stop) {
  const void* lastLf = ::memrchr(p, kLf, static_cast<size_t>(stop - p));
  return lastLf ? static_cast<size_t>(static_cast<const char*>(lastLf) - p) + 1 : 0;
}

}  // namespace

TextChannel::TextChannel(size_t bufferSize) : bufferSize_(std::max<size_t>(bufferSize, 1)) {}

TextChannel::~TextChannel() { release(); }

void TextChannel::release() noexcept {
  if (fd_ < 0) return;
  flushQuietly();
  ::close(fd_);
  fd_ = -1;
}

void TextChannel::flushQuietly() noexcept {
  if (state_ != State::kWriting) return;
  try {
    flush();
  } catch (const IoError&) {
    // The failure that left the file open has been reported already.
  }
}

void TextChannel::bind(std::string name) {
  release();
  name_ = std::move(name);
  watcher_ = nullptr;
  state_ = State::kClosed;
  pos_ = end_ = 0;
  bufOffset_ = 0;
}

void TextChannel::openWith(int flags) {
  if (isOpen()) close();
  const int fd = ::open(name_.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == EISDIR) throw IoError::folder(name_);
    failFromErrno();
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    throw IoError(ioCodeFromErrno(err), name_);
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    throw IoError::folder(name_);
  }
  fd_ = fd;
  buf_.resize(bufferSize_);
  pos_ = end_ = 0;
  plain_ = crLf_ = Run();
  bufOffset_ = 0;
}

void TextChannel::openRead() {
  openWith(O_RDONLY);
  state_ = State::kReading;
}

void TextChannel::openWrite() {
  openWith(O_WRONLY | O_CREAT | O_TRUNC);
  state_ = State::kWriting;
}

void TextChannel::failFromErrno() const { throw IoError(ioCodeFromErrno(errno), name_); }

void TextChannel::requireState(State wanted) const {
  if (state_ != wanted) throw IoError(io_code::kFileNotOpen, name_);
}

bool TextChannel::fill() {
  bufOffset_ += end_;
  pos_ = end_ = 0;
  plain_ = crLf_ = Run();
  ssize_t n;
  do {
    n = ::read(fd_, buf_.data(), buf_.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0) failFromErrno();
  end_ = static_cast<size_t>(n);
  if (watcher_ && n > 0) watcher_(bufOffset_ + end_);
  return n > 0;
}

bool TextChannel::atEnd() {
  requireState(State::kReading);
  if (pos_ == end_ && !fill()) return true;
  return buf_[pos_] == kEndOfText;
}

void TextChannel::skipAfterEndOfText() {
  for (;;) {
    if (pos_ == end_ && !fill()) return;
    const char* p = buf_.data() + pos_;
    const size_t n = end_ - pos_;
    const char* lf = static_cast<const char*>(std::memchr(p, kLf, n));
    const size_t scope = lf ? static_cast<size_t>(lf - p) : n;
    if (const void* sub = std::memchr(p, kEndOfText, scope)) {
      pos_ += static_cast<const char*>(sub) - p;  // left for the next read
      return;
    }
    if (lf) {
      pos_ += scope + 1;
      return;
    }
    pos_ = end_;
  }
}

template <bool kKeep>
void TextChannel::readLineInto(std::string* line) {
  requireState(State::kReading);
  if (kKeep) line->clear();
  for (;;) {
    if (pos_ == end_ && !fill()) return;  // the end of the file ends the line
    const char* const p = buf_.data() + pos_;
    const size_t n = end_ - pos_;
    const char* const special = findLineByte(p, n);
    if (special == nullptr) {
      if (kKeep) line->append(p, n);
      pos_ = end_;
      continue;
    }
    const size_t text = static_cast<size_t>(special - p);
    if (kKeep) line->append(p, text);
    pos_ += text + 1;
    switch (*special) {
      case kLf:
        return;
      case kEndOfText:
        skipAfterEndOfText();
        return;
      default:  // CR: never part of the text; with an LF right after, the end
        if (pos_ < end_ && buf_[pos_] == kLf) {
          ++pos_;
          return;
        }
    }
  }
}

void TextChannel::readLine(std::string& line) { readLineInto<true>(&line); }

void TextChannel::discardLine() { readLineInto<false>(nullptr); }

void TextChannel::discardLines(int64_t count) {
  requireState(State::kReading);
  while (count > 0) {
    if (pos_ == end_ && !fill()) return;  // reads past the end move nothing
    const char* const p = buf_.data() + pos_;
    if (!plain_.holds(pos_)) {
      const char* stop = findRunBreak(p, end_ - pos_);
      plain_ = {pos_, pos_ + wholeLines(p, stop ? stop : p + (end_ - pos_))};
    }
    const size_t run = plain_.holds(pos_) ? plain_.end - pos_ : 0;
    if (run == 0) {
      discardLine();
      --count;
      continue;
    }
    // A run of n bytes holds at most n lines.
    if (static_cast<uint64_t>(count) < run) {
      if (const char* after = afterLineFeeds(p, run, static_cast<size_t>(count))) {
        pos_ += static_cast<size_t>(after - p);
        return;
      }
    }
    count -= static_cast<int64_t>(countLineFeeds(p, run));
    pos_ += run;
  }
}

int64_t TextChannel::countLinesToEnd(std::string& lastLine) {
  int64_t count = 0;
  uint64_t lastStart = 0;  // offset of the last line counted
  while (!atEnd()) {
    // Whole lines that hold no 0x1A are counted by their LFs, a buffer at a
    // time; a line with 0x1A, or one that runs past the buffer, is read.
    const char* p = buf_.data() + pos_;
    const size_t n = end_ - pos_;
    const void* sub = std::memchr(p, kEndOfText, n);
    const size_t plain = sub ? static_cast<const char*>(sub) - p : n;
    const char* lastLf = static_cast<const char*>(::memrchr(p, kLf, plain));
    if (lastLf == nullptr) {
      lastStart = tell();
      discardLine();
      ++count;
      continue;
    }
    const char* prevLf = static_cast<const char*>(::memrchr(p, kLf, lastLf - p));
    lastStart = bufOffset_ + pos_ + (prevLf ? prevLf - p + 1 : 0);
    const size_t through = lastLf - p + 1;
    count += static_cast<int64_t>(countLineFeeds(p, through));
    pos_ += through;
  }
  if (count > 0) {
    // Reading the last line again ends where the count ended.
    seek(lastStart);
    readLine(lastLine);
  }
  return count;
}

bool TextChannel::readToMatch(const Finder& needle, int64_t& lines, uint64_t& lineStart,
                              uint64_t& lastStart) {
  while (!atEnd()) {
    const char* const p = buf_.data() + pos_;
    if (!plain_.holds(pos_)) {
      // The run: whole lines from here that hold no 0x1A and no lone CR. In
      // it a line's text is its bytes less the CR before its LF, and the
      // needle holds neither, so a search of the raw bytes finds what a
      // search of each line's text would.
      const size_t n = end_ - pos_;
      const char* stop = findRunBreak(p, n);
      plain_ = {pos_, pos_ + wholeLines(p, stop ? stop : p + n)};
    }
    const size_t run = plain_.holds(pos_) ? plain_.end - pos_ : 0;
    if (run == 0) {
      // The next line holds 0x1A or a lone CR, or runs past the buffer.
      lastStart = tell();
      readLine(scratch_);
      ++lines;
      if (needle.in(scratch_)) {
        lineStart = lastStart;
        return true;
      }
      continue;
    }
    size_t lineFeeds;  // before the hit, or in the whole run
    const size_t hit = needle.findCounting(p, run, lineFeeds);
    if (hit == Finder::npos) {
      const char* prevLf = static_cast<const char*>(::memrchr(p, kLf, run - 1));
      lastStart = bufOffset_ + pos_ + (prevLf ? static_cast<size_t>(prevLf - p) + 1 : 0);
      lines += static_cast<int64_t>(lineFeeds);
      pos_ += run;
      continue;
    }
    const char* lf = static_cast<const char*>(::memrchr(p, kLf, hit));
    const char* start = lf ? lf + 1 : p;
    const char* end = static_cast<const char*>(std::memchr(p + hit, kLf, run - hit));
    lines += static_cast<int64_t>(lineFeeds) + 1;
    lineStart = lastStart = bufOffset_ + static_cast<uint64_t>(start - buf_.data());
    pos_ = static_cast<size_t>(end - buf_.data()) + 1;
    return true;
  }
  return false;
}

size_t TextChannel::crLfRun() const {
  if (crLf_.holds(pos_)) return crLf_.end - pos_;
  // Whole lines from pos_ that hold no 0x1A and no lone CR and end with
  // CR LF: their bytes are what writeLine would write for their texts.
  const char* const p = buf_.data() + pos_;
  const size_t n = end_ - pos_;
  const char* stop = findRunBreak(p, n);
  if (stop == nullptr) stop = p + n;
  if (const char* bare = findBareLf(p, static_cast<size_t>(stop - p))) stop = bare;
  const size_t run = wholeLines(p, stop);
  crLf_ = {pos_, pos_ + run};
  return run;
}

TextChannel::CopyResult TextChannel::copyLinesUntil(int64_t count, const LineTest& stop,
                                                    TextChannel& out, std::string& line) {
  requireState(State::kReading);
  out.requireState(State::kWriting);
  static constexpr char kCrLf[] = {kCr, kLf};
  CopyResult r;
  while (r.read < count) {
    if (pos_ == end_ && !fill()) {
      // Past the end every read yields an empty line, which meets no test.
      line.clear();
      for (; r.read < count; ++r.read) out.writeRaw(kCrLf, sizeof kCrLf);
      return r;
    }
    const char* const p = buf_.data() + pos_;
    size_t run = crLfRun();
    if (run == 0) {
      readLine(line);
      ++r.read;
      if (stop.in(line)) {
        r.stopped = true;
        return r;
      }
      out.writeLine(line);
      continue;
    }
    const size_t left = static_cast<size_t>(count - r.read);
    if (const char* after = afterLineFeeds(p, run, left)) run = static_cast<size_t>(after - p);
    const size_t hit = stop.firstIn(p, run);
    if (hit == LineTest::npos) {
      // Every line of the run belongs to the body; the last one is kept.
      out.writeRaw(p, run);
      r.read += static_cast<int64_t>(countLineFeeds(p, run));
      const char* prevLf = static_cast<const char*>(::memrchr(p, kLf, run - 1));
      const char* last = prevLf ? prevLf + 1 : p;
      line.assign(last, p + run - 2);
      pos_ += run;
      continue;
    }
    const char* lf = static_cast<const char*>(::memrchr(p, kLf, hit));
    const char* stopLine = lf ? lf + 1 : p;
    const char* stopEnd = static_cast<const char*>(std::memchr(p + hit, kLf, run - hit));
    out.writeRaw(p, static_cast<size_t>(stopLine - p));
    r.read += static_cast<int64_t>(countLineFeeds(p, static_cast<size_t>(stopLine - p))) + 1;
    line.assign(stopLine, stopEnd - 1);
    pos_ = static_cast<size_t>(stopEnd - buf_.data()) + 1;
    r.stopped = true;
    return r;
  }
  return r;
}

bool TextChannel::copyRunWithout(const Finder& drop, TextChannel& out, int64_t& lines,
                                 uint64_t& lastStart) {
  if (atEnd()) return false;
  out.requireState(State::kWriting);
  const char* const p = buf_.data() + pos_;
  const size_t run = crLfRun();
  if (run == 0) {
    lastStart = tell();
    readLine(scratch_);
    ++lines;
    if (!drop.in(scratch_)) out.writeLine(scratch_);
    return true;
  }
  const char* const stop = p + run;
  const char* from = p;  // bytes from here on are still to be copied
  while (from < stop) {
    const size_t hit = drop.find(from, static_cast<size_t>(stop - from));
    if (hit == Finder::npos) break;
    const char* lf = static_cast<const char*>(::memrchr(from, kLf, hit));
    const char* lineStart = lf ? lf + 1 : from;
    const char* lineEnd = static_cast<const char*>(
        std::memchr(from + hit, kLf, static_cast<size_t>(stop - from) - hit));
    out.writeRaw(from, static_cast<size_t>(lineStart - from));
    from = lineEnd + 1;
  }
  out.writeRaw(from, static_cast<size_t>(stop - from));
  const char* prevLf = static_cast<const char*>(::memrchr(p, kLf, run - 1));
  lastStart = bufOffset_ + pos_ + (prevLf ? static_cast<size_t>(prevLf - p) + 1 : 0);
  lines += static_cast<int64_t>(countLineFeeds(p, run));
  pos_ += run;
  return true;
}

bool TextChannel::lineStartBefore(uint64_t lineStart, int64_t back, uint64_t& out) const {
  if (lineStart < bufOffset_ || lineStart > bufOffset_ + end_) return false;
  const char* const b = buf_.data();
  const char* const from = b + (lineStart - bufOffset_);
  if (back <= 0) {
    out = lineStart;
    return back == 0;
  }
  // The LF before `from` ends the line before; the line `back` lines
  // before starts after the LF before that one's, or at the file's start.
  // A line that starts otherwise (at a 0x1A) is not walked back from.
  if (from == b || from[-1] != kLf) return false;
  const size_t k = static_cast<size_t>(back);
  const char* start;
  if (const char* lf = beforeLineFeeds(b, from, k + 1)) {
    start = lf + 1;
  } else if (bufOffset_ == 0 && (k == 0 || beforeLineFeeds(b, from, k) != nullptr)) {
    start = b;
  } else {
    return false;  // not in view
  }
  if (std::memchr(start, kEndOfText, static_cast<size_t>(from - start)) != nullptr) return false;
  out = bufOffset_ + static_cast<uint64_t>(start - b);
  return true;
}

void TextChannel::seek(uint64_t offset) {
  requireState(State::kReading);
  if (offset >= bufOffset_ && offset <= bufOffset_ + end_) {
    pos_ = static_cast<size_t>(offset - bufOffset_);
    return;
  }
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) failFromErrno();
  bufOffset_ = offset;
  pos_ = end_ = 0;
  plain_ = crLf_ = Run();
}

FileIdentity TextChannel::identity() const {
  struct stat st;
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return {};
  const auto ns = [](const struct timespec& t) {
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
  };
  return {st.st_dev, st.st_ino, st.st_size, ns(st.st_mtim), ns(st.st_ctim)};
}

void TextChannel::flush() {
  size_t done = 0;
  while (done < pos_) {
    const ssize_t n = ::write(fd_, buf_.data() + done, pos_ - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      // Keep what did not go out, so a retry writes each byte once.
      std::memmove(buf_.data(), buf_.data() + done, pos_ - done);
      pos_ -= done;
      throw IoError(ioCodeFromErrno(err), name_);
    }
    done += static_cast<size_t>(n);
  }
  pos_ = 0;
}

void TextChannel::writeRaw(const char* p, size_t n) {
  const size_t cap = buf_.size();
  while (n > 0) {
    if (pos_ == cap) flush();
    const size_t k = std::min(n, cap - pos_);
    std::memcpy(buf_.data() + pos_, p, k);
    pos_ += k;
    p += k;
    n -= k;
  }
}

void TextChannel::writeLine(std::string_view text) {
  requireState(State::kWriting);
  static constexpr char kCrLf[] = {kCr, kLf};
  writeRaw(text.data(), text.size());
  writeRaw(kCrLf, sizeof kCrLf);
}

void TextChannel::close() {
  if (!isOpen()) throw IoError(io_code::kFileNotOpen, name_);
  if (state_ == State::kWriting) flush();  // on failure the channel stays open
  const int fd = fd_;
  fd_ = -1;
  state_ = State::kClosed;
  if (::close(fd) != 0 && errno != EINTR) failFromErrno();
}

}  // namespace sieve
