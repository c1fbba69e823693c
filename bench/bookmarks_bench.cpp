// SPDX-License-Identifier: GPL-3.0-or-later
// The bookmarks on a large digest, through a window without a screen; the
// bookmarks files go into STATE (a folder of the run's own). Marks are text
// (UTF-8); the file's encoding is detected as when a file is chosen.
//
//   bookmarks_bench set    FILE STATE START N   scans, bookmarks N sessions spread
//                                               over the table, then times on
//                                               standard error (medians of many):
//                                               the whole file written, toggling
//                                               one (a record of the log), and
//                                               placing them again on the
//                                               unchanged table
//   bookmarks_bench scan   FILE START           one scan (the reference)
//   bookmarks_bench refind FILE STATE START     one scan, then the bookmarks
//                                               placed (found again where the
//                                               file changed); says how many moved
//   bookmarks_bench insert FILE OUT START N     writes OUT: N new sessions, then FILE
//   bookmarks_bench append FILE OUT START N     writes OUT: FILE, then N new sessions
//
// Time the whole processes of scan and refind from outside (bench/bookmarks_run).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/headless_window.h"
#include "commands/bookmarks.h"
#include "commands/commands.h"
#include "commands/messages.h"
#include "io/error.h"
#include "session/source.h"
#include "session/state.h"
#include "text/encoding.h"

namespace {

using Clock = std::chrono::steady_clock;

int usage() {
  std::fprintf(stderr,
               "usage: bookmarks_bench set FILE STATE START N [GONE]\n"
               "       bookmarks_bench scan FILE START\n"
               "       bookmarks_bench refind FILE STATE START\n"
               "       bookmarks_bench insert FILE OUT START N\n"
               "       bookmarks_bench append FILE OUT START N\n");
  return 2;
}

// The file chosen and its start mark taken, ready for a scan.
void chosen(sieve::WorkingState& st, sieve::bench::HeadlessWindow& win, const char* file,
            const char* start) {
  st.source.srcPath = file;
  sieve::chooseEncoding(st, win,
                        {sieve::EncodingChoice::Kind::kAuto, sieve::Encoding::kWindows1251});
  win.fields[sieve::Field::kStartMark] = start;
  sieve::takeStartMark(st, win.entered(sieve::Field::kStartMark));
}

void scanned(sieve::WorkingState& st, sieve::bench::HeadlessWindow& win, const char* file,
             const char* start) {
  chosen(st, win, file, start);
  sieve::scan(st, win, win.startMarkField());
}

double medianMs(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return usage();
  const std::string mode = argv[1];
  sieve::WorkingState st;
  sieve::bench::HeadlessWindow win;
  try {
    if (mode == "scan" && argc == 4) {
      scanned(st, win, argv[2], argv[3]);
      std::printf("sessions: %lld\n", static_cast<long long>(st.table.sessTotal));
    } else if (mode == "refind" && argc == 5) {
      // The scan as the tool's bookmarks command does it: the sessions'
      // hashes in its pass where they will be needed.
      chosen(st, win, argv[2], argv[4]);
      sieve::Bookmarks marks(std::string(argv[3]) + "/bookmarks");
      marks.scan(st, win, win.startMarkField());
      const sieve::BookmarksPlaced placed = marks.place(st, win);
      std::printf("sessions: %lld, read: %s, moved: %lld, lost: %lld, bookmarks: %zu\n",
                  static_cast<long long>(st.table.sessTotal), placed.read ? "yes" : "no",
                  static_cast<long long>(placed.relocation.moved),
                  static_cast<long long>(placed.relocation.lost), marks.sessions().size());
    } else if (mode == "set" && (argc == 6 || argc == 7)) {
      scanned(st, win, argv[2], argv[4]);
      const int64_t n = std::stoll(argv[5]);
      const int64_t gone = argc == 7 ? std::stoll(argv[6]) : 0;
      const std::string folder = std::string(argv[3]) + "/bookmarks";
      // The hashes of every session, as the window's toggles would have
      // taken them one at a time.
      sieve::openSource(st);
      const std::vector<sieve::SessionHash> hashes = sieve::sessionHashes(st, win);
      st.source.srcFile.close();
      sieve::BookmarkFile book;
      book.path = std::filesystem::absolute(st.source.srcPath).lexically_normal().string();
      const sieve::FileIdentity id = st.table.scannedFile;
      book.device = static_cast<uint64_t>(id.device);
      book.inode = static_cast<uint64_t>(id.inode);
      sieve::BookmarkSet set{sieve::bookmarkMarksOf(st),
                             static_cast<uint64_t>(id.size),
                             id.mtimeNs,
                             id.ctimeNs,
                             st.table.sessTotal,
                             {}};
      const int64_t step = std::max<int64_t>(1, st.table.sessTotal / (n + 1));
      for (int64_t i = 1; i <= n && i * step <= st.table.sessTotal; ++i) {
        const int64_t k = i * step;
        set.bookmarks.push_back({k, hashes[static_cast<size_t>(k - 1)], false});
      }
      // The last GONE are written as gone (the file lists them last), as
      // after an edit that lost them: then every session is read to find
      // them again.
      for (size_t i = set.bookmarks.size(); i-- > 0 && set.bookmarks.size() - i <= size_t(gone);) {
        set.bookmarks[i].gone = true;
      }
      book.sets.push_back(std::move(set));
      const std::string file = sieve::bookmarksFileName(folder, book.path);
      sieve::writeBookmarks(file, book);

      // What a fold of the log costs (the whole file written), synced and
      // not; a toggle appends a record to the log instead.
      struct NoSync : sieve::DiskSync {
        int syncFile(int) const override { return 0; }
        int syncFolder(int) const override { return 0; }
      } noSync;
      std::vector<double> synced, unsynced;
      for (int i = 0; i < 51; ++i) {
        auto t0 = Clock::now();
        sieve::writeBookmarks(file, book);
        synced.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        t0 = Clock::now();
        sieve::writeBookmarks(file, book, noSync);
        unsynced.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
      }
      std::fprintf(stderr,
                   "the whole file written (a fold of the log): %.3f ms synced, %.3f ms unsynced "
                   "(medians of %zu)\n",
                   medianMs(synced), medianMs(unsynced), synced.size());

      std::vector<double> restore, toggle;
      for (int i = 0; i < 21; ++i) {
        sieve::Bookmarks marks(folder);
        const auto t0 = Clock::now();
        const sieve::BookmarksPlaced placed = marks.place(st, win);
        restore.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        if (placed.read) std::fprintf(stderr, "bookmarks_bench: the sessions were read\n");
      }
      sieve::Bookmarks marks(folder);
      marks.place(st, win);
      const int64_t k = step / 2 + 1;  // no bookmark there
      for (int i = 0; i < 101; ++i) {
        const auto t0 = Clock::now();
        marks.toggle(st, k);
        toggle.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
      }
      if (marks.has(k)) marks.toggle(st, k);  // the set as it was written
      std::fprintf(stderr,
                   "sessions: %lld, bookmarks: %zu, restore median: %.3f ms, toggle median: "
                   "%.3f ms (of %zu and %zu runs)\n",
                   static_cast<long long>(st.table.sessTotal), marks.sessions().size(),
                   medianMs(restore), medianMs(toggle), restore.size(), toggle.size());
      if (marks.has(k)) marks.toggle(st, k);  // the set as it was written
    } else if ((mode == "insert" || mode == "append") && argc == 6) {
      // New sessions whose texts are their own, in the digest's encoding.
      const std::string start =
          sieve::encode(argv[4], sieve::Encoding::kWindows1251).value_or(argv[4]);
      std::ofstream out(argv[3], std::ios::binary);
      std::ifstream in(argv[2], std::ios::binary);
      if (mode == "append") out << in.rdbuf();
      for (long long i = 0, n = std::stoll(argv[5]); i < n; ++i) {
        out << start << " new " << i << ":\r\nline " << i << " of a session added\r\n\r\n";
      }
      if (mode == "insert") out << in.rdbuf();
      if (!out) throw sieve::IoError(sieve::io_code::kDiskFull, argv[3]);
    } else {
      return usage();
    }
  } catch (const sieve::Error& e) {
    std::fprintf(stderr, "bookmarks_bench: %s\n", sieve::errorBoxText(e.what()).c_str());
    return 1;
  }
  return 0;
}
