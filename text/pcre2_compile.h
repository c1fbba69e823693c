// SPDX-License-Identifier: GPL-3.0-or-later
// How every pattern here is compiled for a source's encoding: UTF-8 in UTF
// mode with Unicode properties, tolerant of ill-formed bytes; a single-byte
// encoding in 8-bit mode with its own character tables (pcre2TablesFor), so
// that case, \w and \b know its Cyrillic letters. And the room a thread
// matches in.
#pragma once

#ifndef PCRE2_CODE_UNIT_WIDTH
#define PCRE2_CODE_UNIT_WIDTH 8
#endif
#include <pcre2.h>

#include <cstdint>
#include <string_view>

#include "text/encoding.h"

namespace sieve {

// Compiles `bytes`, a pattern in the encoding `e`, with `options` and what
// the encoding adds to them. Null when it does not compile: then `error` and
// `offset` are PCRE2's code and where it stopped, in code units.
pcre2_code* compileFor(std::string_view bytes, Encoding e, uint32_t options, int& error,
                       PCRE2_SIZE& offset);

// A thread's room for matching: match data for `pairs` pairs of offsets,
// and a JIT stack of up to 4 MiB, so that a deep pattern does not run out
// of the small default one. Made once per thread and kept, not per match.
struct MatchRoom {
  explicit MatchRoom(uint32_t pairs)
      : data(pcre2_match_data_create(pairs, nullptr)),
        context(pcre2_match_context_create(nullptr)),
        stack(pcre2_jit_stack_create(32 * 1024, 4 * 1024 * 1024, nullptr)) {
    pcre2_jit_stack_assign(context, nullptr, stack);
  }
  ~MatchRoom() {
    pcre2_jit_stack_free(stack);
    pcre2_match_context_free(context);
    pcre2_match_data_free(data);
  }
  MatchRoom(const MatchRoom&) = delete;
  MatchRoom& operator=(const MatchRoom&) = delete;

  pcre2_match_data* data;
  pcre2_match_context* context;
  pcre2_jit_stack* stack;
};

}  // namespace sieve
