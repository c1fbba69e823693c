// SPDX-License-Identifier: GPL-3.0-or-later
// How every pattern here is compiled for a source's encoding: UTF-8 in UTF
// mode with Unicode properties, tolerant of ill-formed bytes; a single-byte
// encoding in 8-bit mode with its own character tables (pcre2TablesFor), so
// that case, \w and \b know its Cyrillic letters.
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

}  // namespace sieve
