// SPDX-License-Identifier: GPL-3.0-or-later
// The Env the test programs run under (io/env.h): the default's answers,
// less those a test changes through the functions below. It is put in
// effect at the first of them and stays for the program; each function
// says how to go back to the usual answer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "io/env.h"

namespace sieve::testing {

// From now on the commands cut a file into parts of about `bytes` bytes (a
// range of bytes, or a group of sessions whose source spans about that
// many) and share them out whenever more than one worker is asked for,
// however small the file; 0 goes back to the sizes for speed.
void usePartsOf(uint64_t bytes);
// From now on only `threads` more worker threads can be made, as if the
// system refused the ones after; -1 lifts the limit.
void limitThreads(int threads);
// From the next open on, every output is first a named temporary file, as
// where the file system makes no unnamed one (true), or tries an unnamed
// one first again (false).
void nameTemporaries(bool named);
// With false, from now on every command reads a line at a time everywhere;
// true goes back to the runs.
void useRunsOfLines(bool on);
// From now on, where the cleaned copy counts the lines beside the copy, no
// worker begins a part of the count before the copy has written
// `copiedParts` of its parts (SIZE_MAX: the calling thread counts it all
// after the copy), and reading the count's part `failingPart` fails as on
// a failing disk (SIZE_MAX: none). (0, SIZE_MAX) goes back to the usual.
void holdCleanedCopyCount(size_t copiedParts, size_t failingPart = SIZE_MAX);
// From now on `then` is called, on the thread that matches, each time a long
// line has been copied whole and is about to be matched (io/line_copy.h);
// an empty function goes back to nothing.
void whenWholeLineCopied(std::function<void()> then);
// From now on `then` is called, on the thread that runs it, each time a
// look at a followed file is about to read the bytes it gained; an empty
// function goes back to nothing.
void whenLookReads(std::function<void()> then);
// From now on setting up the change notices' `step` fails with the error
// number `error`, as where the system has no more to give; 0 goes back to
// the system's answer.
void refuseNotices(NoticeStep step, int error);

}  // namespace sieve::testing
