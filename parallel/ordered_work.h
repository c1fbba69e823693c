// SPDX-License-Identifier: GPL-3.0-or-later
// Work on one file shared by several threads. The long commands (the scan,
// the export, the cleaned copy) cut the file into parts, let worker threads
// do the parts, and take what each part gives on the calling thread, strictly
// in the file's order: the window is told everything from the thread that
// runs the command, and the one output file is written by that thread alone.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "io/env.h"
#include "io/invariant.h"
#include "io/line_writer.h"

namespace sieve {

// The processors this process may run on (its affinity mask), at least 1.
unsigned processorsAvailable();

// The size of the parts a file of `size` bytes is cut into for `workers`
// workers, at most `most` bytes, or 0 when the file is better read by one
// thread: one worker, a size that reads 0 (a file of /proc, whose content
// shows only as it is read), or a file too small to be worth it. An Env's
// fixedPartBytes, when not 0, is the size instead, however small the file.
uint64_t partBytes(uint64_t size, unsigned workers, uint64_t most = uint64_t{8} << 20);

// The largest part of a command whose workers make output (the export, the
// cleaned copy). Each worker's tasks begun ahead (two: see their Limits) must
// be able to hold their whole output while the calling thread writes the
// ones before, or the workers would wait on the writing one by one; so a
// part is small enough that two of them, with what waits of them
// (outputWaiting), stay within 8 MiB a worker.
inline constexpr uint64_t kOutputPartMost = uint64_t{2} << 20;

// How much output of one task of parts of `part` bytes may wait for the
// calling thread before its worker waits: about a part's output, so that a
// task begun ahead runs to its end, and at least a few blocks.
size_t outputWaiting(uint64_t part);

// The limits of the OrderedWork of a command whose `workers` workers make
// output in blocks of the writers' size, in parts of `part` bytes: two tasks
// ahead a worker, outputWaiting(part) of each, and the blocks kept to go
// round.
template <typename Work>
typename Work::Limits outputLimits(unsigned workers, uint64_t part) {
  const size_t ahead = 2 * size_t{workers};
  const size_t waiting = outputWaiting(part);
  return {ahead, waiting, ahead * (waiting / LineWriter::kBufferSize + 2)};
}

// The output of a worker's task as the calling thread takes it: the blocks
// of a writer opened with openBlocks.
using OutputBlock = std::vector<char>;

// Opens `writer` so that each block it fills goes to `out`, weighed by its
// bytes, and the writer goes on in a spare block given back by the calling
// thread (or a new one).
template <typename Out>
void sendBlocksTo(LineWriter& writer, Out& out) {
  writer.openBlocks([&out](OutputBlock& block) {
    OutputBlock full = out.spare();
    full.swap(block);
    const size_t n = full.size();
    out.put(std::move(full), n);
  });
}

// Thrown by OrderedWork::run when no worker thread can be made (the system
// refuses them), before any task is begun: the command does its work on the
// calling thread instead.
struct NoWorkers {};

// Thrown inside a task's work when the work is being stopped (the calling
// thread failed, or wants no more): it ends the task and nothing sees it.
struct WorkStopped {};

// Tasks 0 .. n-1 done by worker threads, what they put out taken by the
// calling thread in task order.
//
// Invariants, field by field (all under the one mutex):
// - next_: the lowest task no worker has begun. Workers begin tasks in
//   increasing order, and only while next_ < taken_ + ahead: no more than
//   `ahead` tasks are begun and not yet taken. So the task the calling
//   thread waits for has always been begun (or is next to be), and a worker
//   never waits for a task of its own to be taken.
// - taken_: the tasks wholly taken by the calling thread. Task t's slot is
//   slots_[t % ahead]; it is free for t once t - ahead is taken, which is
//   just when a worker may begin t.
// - A slot's queue holds its task's pieces in the order put, `queued` their
//   weights' sum. A worker whose task has `queued` weight waiting waits
//   (back-pressure) until the calling thread takes some: its pieces never
//   pile up while the calling thread is busy with an earlier task. The
//   calling thread takes only from the slot of the task it is on, so that
//   task's worker is never stuck; a worker on a later task waits at most
//   until the calling thread reaches it.
// - done: the task's work has returned (summary) or failed (error). Its
//   error reaches the calling thread when it gets to that task, after every
//   piece put before: the first failure in task order is the one seen.
// - stopping_: set when the calling thread fails or wants no more tasks;
//   every wait ends, a worker's put() throws WorkStopped, and no task is
//   begun any more. The threads are joined before run() returns or throws.
// - spares_: pieces taken and given back, for workers to fill again rather
//   than make new ones.
template <typename Piece, typename Summary>
class OrderedWork {
 public:
  struct Limits {
    size_t ahead;   // tasks begun and not yet taken, at most (at least 1)
    size_t queued;  // a task's waiting weight at which its worker waits
    // Pieces taken that are kept for the workers to fill again, at most: as
    // many as can be waiting at once, so that the pieces go round rather
    // than being freed and made again (0: twice `ahead`).
    size_t spares = 0;
  };

  // What a task's work puts out.
  class Out {
   public:
    // Hands `piece` on to the calling thread; waits while the task has its
    // limit of weight waiting. Throws WorkStopped when the work is stopped.
    void put(Piece&& piece, size_t weight) { work_.put(slot_, std::move(piece), weight); }
    // A piece given back after it was taken, or a new one.
    Piece spare() { return work_.spare(); }

   private:
    friend class OrderedWork;
    Out(OrderedWork& work, size_t slot) : work_(work), slot_(slot) {}
    OrderedWork& work_;
    size_t slot_;
  };

  // Runs `work(task, worker, out)`, which returns the task's Summary, for
  // tasks 0 .. tasks - 1 on up to `workers` threads (`worker` numbers the
  // thread, from 0). On the calling thread, in task order, `take(task,
  // piece)` gets each piece and then `done(task, summary)` the summary; when
  // `done` answers false no further task is begun or taken. An exception of
  // `work`, `take` or `done` stops the work and leaves run(). Throws
  // NoWorkers, having called nothing, when no thread can be made.
  template <typename Work, typename Take, typename Done>
  static void run(unsigned workers, size_t tasks, Limits limits, Work&& work, Take&& take,
                  Done&& done) {
    if (tasks == 0) return;
    OrderedWork w(limits);
    w.start(std::min<size_t>(workers == 0 ? 1 : workers, tasks), tasks, work);
    try {
      w.consume(tasks, take, done);
    } catch (...) {
      w.stop();
      throw;
    }
    w.stop();
  }

 private:
  struct Slot {
    size_t task = SIZE_MAX;  // the task the slot holds, or none
    std::deque<std::pair<Piece, size_t>> queue;
    size_t queued = 0;
    bool done = false;
    std::optional<Summary> summary;
    std::exception_ptr error;
    std::condition_variable space;  // its worker waits here for room
  };

  explicit OrderedWork(Limits limits)
      : limits_{std::max<size_t>(limits.ahead, 1), std::max<size_t>(limits.queued, 1),
                limits.spares},
        slots_(limits_.ahead) {}
  ~OrderedWork() {
    if (!threads_.empty()) stop();
  }
  OrderedWork(const OrderedWork&) = delete;
  OrderedWork& operator=(const OrderedWork&) = delete;

  template <typename Work>
  void start(size_t threads, size_t tasks, Work& work) {
    threads_.reserve(threads);
    try {
      for (size_t i = 0; i < threads; ++i) {
        if (!env().threadAllowed()) {
          throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        }
        threads_.emplace_back(
            [this, tasks, i, &work] { serve(tasks, static_cast<unsigned>(i), work); });
      }
    } catch (const std::system_error&) {
      // A thread that cannot be made: the ones made do the work.
      if (threads_.empty()) throw NoWorkers{};
    }
  }

  template <typename Work>
  void serve(size_t tasks, unsigned worker, Work& work) {
    for (;;) {
      size_t task;
      Slot* slot;
      {
        std::unique_lock lock(mutex_);
        claim_.wait(lock,
                    [&] { return stopping_ || next_ >= tasks || next_ < taken_ + limits_.ahead; });
        if (stopping_ || next_ >= tasks) return;
        task = next_++;
        slot = &slots_[task % limits_.ahead];
        // At most `ahead` tasks begun and not taken; the slot's task before
        // (task - ahead) has been taken, so nothing in the slot is lost.
        SIEVE_INVARIANT(task < taken_ + limits_.ahead);
        SIEVE_INVARIANT(slot->task == SIZE_MAX ||
                        (slot->task < taken_ && slot->task + limits_.ahead == task));
        slot->task = task;
        slot->queue.clear();
        slot->queued = 0;
        slot->done = false;
        slot->summary.reset();
        slot->error = nullptr;
      }
      Out out(*this, task % limits_.ahead);
      std::optional<Summary> summary;
      std::exception_ptr error;
      try {
        summary.emplace(work(task, worker, out));
      } catch (const WorkStopped&) {
        return;
      } catch (...) {
        error = std::current_exception();
      }
      {
        std::lock_guard lock(mutex_);
        slot->summary = std::move(summary);
        slot->error = error;
        slot->done = true;
      }
      ready_.notify_one();
    }
  }

  void put(size_t slotIndex, Piece&& piece, size_t weight) {
    Slot& slot = slots_[slotIndex];
    {
      std::unique_lock lock(mutex_);
      slot.space.wait(lock, [&] { return stopping_ || slot.queued < limits_.queued; });
      if (stopping_) throw WorkStopped{};
      slot.queue.emplace_back(std::move(piece), weight);
      slot.queued += weight;
    }
    ready_.notify_one();
  }

  Piece spare() {
    std::lock_guard lock(mutex_);
    if (spares_.empty()) return Piece();
    Piece p = std::move(spares_.back());
    spares_.pop_back();
    return p;
  }

  template <typename Take, typename Done>
  void consume(size_t tasks, Take& take, Done& done) {
    const size_t keepSpares = limits_.spares > 0 ? limits_.spares : 2 * limits_.ahead;
    for (size_t t = 0; t < tasks; ++t) {
      Slot& slot = slots_[t % limits_.ahead];
      for (;;) {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return slot.task == t && (!slot.queue.empty() || slot.done); });
        // The calling thread is on the first task not taken, which has been
        // begun.
        SIEVE_INVARIANT(taken_ == t && t < next_);
        if (!slot.queue.empty()) {
          std::pair<Piece, size_t> item = std::move(slot.queue.front());
          slot.queue.pop_front();
          SIEVE_INVARIANT(slot.queued >= item.second);  // `queued` sums the pieces' weights
          slot.queued -= item.second;
          lock.unlock();
          slot.space.notify_one();
          take(t, item.first);
          lock.lock();
          if (spares_.size() < keepSpares) spares_.push_back(std::move(item.first));
          continue;
        }
        // A task done has put all its pieces, and ended one way only.
        SIEVE_INVARIANT(slot.queued == 0 && slot.summary.has_value() != (slot.error != nullptr));
        if (slot.error) std::rethrow_exception(slot.error);
        Summary summary = std::move(*slot.summary);
        lock.unlock();
        const bool more = done(t, summary);
        lock.lock();
        taken_ = t + 1;
        if (!more) return;
        lock.unlock();
        claim_.notify_one();  // one more task may begin
        break;
      }
    }
  }

  void stop() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    claim_.notify_all();
    for (Slot& s : slots_) s.space.notify_all();
    for (std::thread& t : threads_) t.join();
    threads_.clear();
  }

  const Limits limits_;
  std::mutex mutex_;
  std::condition_variable claim_;  // idle workers wait here for a task
  std::condition_variable ready_;  // the calling thread waits here for its slot
  std::vector<Slot> slots_;
  std::vector<Piece> spares_;
  size_t next_ = 0;
  size_t taken_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

// A task's results gathered into pieces of `size` items, each taken from
// the work's spares and handed on as soon as it is full, weighing its count
// of items; finish() hands on what is left.
template <typename Out>
class PieceFiller {
 public:
  PieceFiller(Out& out, size_t size) : out_(out), size_(size), piece_(out.spare()) {
    piece_.clear();
  }
  template <typename Item>
  void add(Item&& item) {
    piece_.push_back(std::forward<Item>(item));
    if (piece_.size() == size_) {
      out_.put(std::move(piece_), size_);
      piece_ = out_.spare();
      piece_.clear();
    }
  }
  void finish() {
    if (!piece_.empty()) {
      const size_t count = piece_.size();
      out_.put(std::move(piece_), count);
    }
  }

 private:
  Out& out_;
  size_t size_;
  decltype(std::declval<Out&>().spare()) piece_;
};

}  // namespace sieve
