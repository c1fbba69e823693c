#include "session/resume.h"

namespace sieve {

void ResumeIndex::begin(const std::string& path, const FileIdentity& identity) {
  complete_ = false;
  path_ = path;
  identity_ = identity;
  offsets_.clear();
}

bool ResumeIndex::describes(const std::string& path, const TextChannel& channel) const {
  return complete_ && path == path_ && channel.isOpen() && channel.identity() == identity_;
}

bool ResumeIndex::offsetFor(int64_t k, uint64_t& offset) const {
  if (k < 1 || static_cast<uint64_t>(k) > offsets_.size()) return false;
  offset = offsets_[static_cast<size_t>(k - 1)];
  return true;
}

}  // namespace sieve
