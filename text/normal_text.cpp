// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/normal_text.h"

#include "text/case_table.h"
#include "text/utf8.h"

namespace sieve {
namespace {

constexpr char32_t kYo = 0x451, kYe = 0x435;

}  // namespace

NormalText::NormalText(Encoding e) : encoding_(e) {
  if (e == Encoding::kUtf8) return;
  const CaseTable& t = caseTable(e);
  std::array<unsigned char, 256> byteOf{};  // the byte each becomes
  for (unsigned b = 0; b < 256; ++b) byteOf[b] = t.small[b];
  // ё and Ё as е, where the encoding has them.
  const std::optional<std::string> yo = encode("ё", e), yoCapital = encode("Ё", e),
                                   ye = encode("е", e);
  if (ye && ye->size() == 1) {
    const auto to = static_cast<unsigned char>((*ye)[0]);
    if (yo && yo->size() == 1) byteOf[static_cast<unsigned char>((*yo)[0])] = to;
    if (yoCapital && yoCapital->size() == 1) {
      byteOf[static_cast<unsigned char>((*yoCapital)[0])] = to;
    }
  }
  byteOf['\t'] = ' ';
  for (unsigned b = 0; b < 256; ++b) byteOf_[b] = byteOf[b];
  byteOf_[' '] |= kSpace;
  byteOf_['\t'] |= kSpace;
  byteOf_['\r'] |= kCr;
}

void NormalText::character(std::string_view bytes, std::string& out) {
  inSpaces_ = false;
  const utf8::Step s = utf8::step(utf8::bytes(bytes), bytes.size());
  if (s.kind != utf8::Step::Kind::kChar || bytes.size() == 1) {
    // Bytes that are no character: as they stand.
    out += bytes;
    return;
  }
  const auto* p = utf8::bytes(bytes);
  char32_t c = 0;
  if (s.length == 2) c = ((p[0] & 0x1Fu) << 6) | (p[1] & 0x3Fu);
  if (s.length == 3) c = ((p[0] & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
  if (s.length == 4) {
    c = ((p[0] & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
  }
  c = smallLetterOf(c);
  if (c == kYo) c = kYe;
  utf8::append(c, out);
}

void NormalText::feed(std::string_view piece, std::string& out) {
  if (encoding_ != Encoding::kUtf8) {
    // Written in place: at most a byte for each byte. Every byte is written
    // (a tab as a space), and the place moves on but for a space after a
    // space: no branch on the text, whose spaces come where they will, and
    // one table says what each byte becomes and is.
    const size_t at = out.size();
    out.resize(at + piece.size());
    char* w = out.data() + at;
    unsigned before = inSpaces_ ? kSpace : 0;  // kSpace after a space
    const uint16_t* table = byteOf_.data();
    for (const char ch : piece) {
      const unsigned e = table[static_cast<unsigned char>(ch)];
      *w = static_cast<char>(e);
      w += (e & before) == 0;
      before = e & kSpace;
    }
    inSpaces_ = before != 0;
    out.resize(static_cast<size_t>(w - out.data()));
    return;
  }
  std::string joined;
  if (!held_.empty()) {
    joined = held_ + std::string(piece);
    held_.clear();
    piece = joined;
  }
  const auto* p = utf8::bytes(piece);
  for (size_t i = 0; i < piece.size();) {
    if (p[i] < 0x80) {
      // ASCII, the most of most texts: made small here.
      const unsigned char c = p[i++];
      const bool space = c == ' ' || c == '\t';
      if (!space) {
        out += c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : static_cast<char>(c);
      } else if (!inSpaces_) {
        out += ' ';
      }
      inSpaces_ = space;
      continue;
    }
    const utf8::Step s = utf8::step(p + i, piece.size() - i);
    if (s.kind == utf8::Step::Kind::kCut) {
      held_.assign(piece.substr(i));
      return;
    }
    character(piece.substr(i, s.length), out);
    i += s.length;
  }
}

void NormalText::endLine(std::string& out) {
  out.append(held_);
  held_.clear();
  inSpaces_ = false;
  out += '\n';
}

void NormalText::lines(std::string_view run, std::string& out) {
  if (encoding_ != Encoding::kUtf8) {
    // The run in one loop, as feed() makes a line: a CR (which stands only
    // before a LF here) leaves nothing, a LF is written as it is and ends
    // the spaces.
    const size_t at = out.size();
    out.resize(at + run.size());
    char* w = out.data() + at;
    unsigned before = inSpaces_ ? kSpace : 0;  // kSpace after a space
    const uint16_t* table = byteOf_.data();
    for (const char ch : run) {
      const unsigned e = table[static_cast<unsigned char>(ch)];
      *w = static_cast<char>(e);
      // Not moved on for a space after a space, nor for a CR.
      w += ((e & before) | (e & kCr)) == 0;
      before = e & kSpace;
    }
    inSpaces_ = before != 0;
    out.resize(static_cast<size_t>(w - out.data()));
    return;
  }
  while (!run.empty()) {
    const size_t lf = run.find('\n');
    std::string_view text = run.substr(0, lf);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    feed(text, out);
    endLine(out);
    run.remove_prefix(lf == std::string_view::npos ? run.size() : lf + 1);
  }
}

}  // namespace sieve
