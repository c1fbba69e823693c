// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/resume.h"

namespace sieve {

// Ties the points of one scan to the file they were read from. begin drops the old points and
// clears complete_, so until complete() is called describes fails and fitOf answers kUnfinished.
void ResumeIndex::begin(const std::string& path, const FileIdentity& identity) {
  complete_ = false;
  path_ = path;
  identity_ = identity;
  points_.clear();
  end_ = End();
}

bool ResumeIndex::describes(const std::string& path, const LineReader& reader) const {
  return complete_ && path == path_ && reader.isOpen() && reader.identity() == identity_;
}

ReadAgain ResumeIndex::fitOf(const std::string& path, const FileIdentity& now,
                             const Basis& basis) const {
  if (!complete_) return ReadAgain::kUnfinished;
  // Size takes no part here, so a file that only grew still passes as the same one.
  if (path != path_ || now.device != identity_.device || now.inode != identity_.inode ||
      now.birthNs != identity_.birthNs) {
    return ReadAgain::kReplaced;
  }
  if (now.size < identity_.size) return ReadAgain::kShrank;
  if (!(basis == end_.basis)) return ReadAgain::kOtherMarks;
  return ReadAgain::kNo;
}

bool ResumeIndex::pointFor(int64_t k, Point& point) const {
  // With three points, k = 3 reads index 2, while 0 and 4 fail and leave `point` untouched.
  if (k < 1 || static_cast<uint64_t>(k) > points_.size()) return false;
  point = points_[static_cast<size_t>(k - 1)];
  return true;
}

}  // namespace sieve
