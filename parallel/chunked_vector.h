// SPDX-License-Identifier: GPL-3.0-or-later
// A sequence that grows a chunk at a time. Unlike a vector it never copies
// what it holds to grow, so a table of millions of entries takes its own
// size and little more, also while it grows: the session table stays within
// its share of the memory the tool may take.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

#include "io/invariant.h"

namespace sieve {

template <typename T, size_t kChunk = 8192>
class ChunkedVector {
 public:
  ChunkedVector() = default;
  ChunkedVector(ChunkedVector&&) noexcept = default;
  ChunkedVector& operator=(ChunkedVector&&) noexcept = default;
  // A copy is deep: a command that may rebuild a table keeps the old one
  // aside to put back.
  ChunkedVector(const ChunkedVector& other) { *this = other; }
  ChunkedVector& operator=(const ChunkedVector& other) {
    if (this == &other) return *this;
    clear();
    for (size_t c = 0; c < other.chunks_.size(); ++c) {
      chunks_.push_back(std::make_unique<T[]>(kChunk));
      std::copy(other.chunks_[c].get(), other.chunks_[c].get() + kChunk, chunks_.back().get());
    }
    size_ = other.size_;
    return *this;
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const T& operator[](size_t i) const {
    SIEVE_INVARIANT(i < size_);
    return chunks_[i / kChunk][i % kChunk];
  }
  T& operator[](size_t i) {
    SIEVE_INVARIANT(i < size_);
    return chunks_[i / kChunk][i % kChunk];
  }
  const T& back() const { return (*this)[size_ - 1]; }

  void push_back(const T& value) {
    if (size_ == chunks_.size() * kChunk) chunks_.push_back(std::make_unique<T[]>(kChunk));
    ++size_;
    SIEVE_INVARIANT(chunks_.size() == (size_ + kChunk - 1) / kChunk);
    (*this)[size_ - 1] = value;
  }
  // Grows to `n` entries, the new ones `value`; never shrinks.
  void growTo(size_t n, const T& value) {
    while (size_ < n) push_back(value);
  }
  // Keeps the first `n` entries (all when there are fewer).
  void shrinkTo(size_t n) {
    if (n >= size_) return;
    size_ = n;
    chunks_.resize((n + kChunk - 1) / kChunk);
  }
  void clear() {
    chunks_.clear();
    size_ = 0;
  }

 private:
  // Invariant: entries [0, size_) are the sequence, entry i at
  // chunks_[i / kChunk][i % kChunk]; chunks_ holds just the chunks they
  // need, the last one perhaps in part.
  std::vector<std::unique_ptr<T[]>> chunks_;
  size_t size_ = 0;
};

}  // namespace sieve
