// SPDX-License-Identifier: GPL-3.0-or-later
// What the engine asks of its surroundings where a test answers otherwise:
// whether one more thread can be made, how an output's temporary file is
// made, how large the parts of shared work are, whether runs of lines are
// passed at once, when the cleaned copy's count may read, and whether the
// system gives notices of a followed file's changes (and when a look at it
// reads). The engine
// asks env(); a test wraps the Env in effect (EnvWrapper), changes the
// answers it wants, and puts its wrapper in effect for its scope
// (ScopedEnv). The default answers are the ones for speed and for real
// files.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sieve {

// The steps of setting up the kernel's notices of a followed file's changes.
enum class NoticeStep : std::uint8_t {
  kInstance,  // the notices' descriptor
  kFolder,    // the watch of the file's folder, for a file made at its path
  kFile,      // the watch of the file, also of one made at its path later
};

class Env {
 public:
  virtual ~Env() = default;

  // Whether one more worker thread may be made (the system's refusal is
  // seen when it comes).
  virtual bool threadAllowed() { return true; }
  // Whether an output's temporary file gets a name while it is written even
  // where the file system can make one without (and a long line's copy a
  // name for a moment).
  virtual bool namesTemporaries() { return false; }
  // The size of the parts of work shared among workers, whatever the
  // file's size, whenever more than one worker is asked for; 0: the sizes
  // for speed.
  virtual uint64_t fixedPartBytes() { return 0; }
  // Whether runs of whole lines are passed at once where the line rules
  // allow; false: a line at a time everywhere.
  virtual bool runsOfLines() { return true; }
  // Where the cleaned copy counts the lines beside the copy: how many of the
  // copy's parts are written before a worker begins a part of the count
  // (SIZE_MAX: the calling thread counts it all after the copy).
  virtual size_t countAfterCopiedParts() { return 0; }
  // Whether the count's part `part` fails as on a failing disk.
  virtual bool countPartFails(size_t part) {
    (void)part;
    return false;
  }
  // Told when a long line's text has been copied whole and is about to be
  // matched (io/line_copy.h): a test changes the source there.
  virtual void wholeLineCopied() {}
  // Told when a look at a followed file is about to read the bytes it
  // gained (commands/follow.h): a test cancels the look there.
  virtual void lookReads() {}
  // Zero, or the error number with which `step` fails as if the system
  // refused it (no watches or descriptors left).
  virtual int noticeRefused(NoticeStep step) {
    (void)step;
    return 0;
  }
};

// The Env in effect.
Env& env();

// An Env that gives another's answers: a test overrides the ones it changes.
class EnvWrapper : public Env {
 public:
  explicit EnvWrapper(Env& target) : target_(target) {}
  bool threadAllowed() override { return target_.threadAllowed(); }
  bool namesTemporaries() override { return target_.namesTemporaries(); }
  uint64_t fixedPartBytes() override { return target_.fixedPartBytes(); }
  bool runsOfLines() override { return target_.runsOfLines(); }
  size_t countAfterCopiedParts() override { return target_.countAfterCopiedParts(); }
  bool countPartFails(size_t part) override { return target_.countPartFails(part); }
  void wholeLineCopied() override { target_.wholeLineCopied(); }
  void lookReads() override { target_.lookReads(); }
  int noticeRefused(NoticeStep step) override { return target_.noticeRefused(step); }

 private:
  Env& target_;
};

// Puts `e` in effect while it lives, and the Env before it back after. Made
// and ended while no command runs.
class ScopedEnv {
 public:
  explicit ScopedEnv(Env& e);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  Env* before_;
};

}  // namespace sieve
