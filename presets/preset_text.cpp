// SPDX-License-Identifier: GPL-3.0-or-later
#include "presets/preset_text.h"

#include <cstdio>

namespace sieve {

// Writes a preset back as TOML that the presets reader takes. presetText builds the table a line
// at a time, sends its text values through tomlString, and leaves out unset fields so that they
// are still unset when read back.
std::string tomlString(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (u < 0x20 || u == 0x7F) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\u%04X", u);
          out += hex;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

std::string exactNamePattern(std::string_view name) {
  std::string out;
  for (const char c : name) {
    // A closing bracket needs no escape once the opening one has it: "a[1]*.txt" becomes
    // "a\[1]\*.txt".
    if (c == '*' || c == '?' || c == '[' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

std::string presetText(const PresetEntry& e, std::string_view eol) {
  std::string text = "[[preset]]" + std::string(eol);
  const auto line = [&](std::string_view key, const std::string& value) {
    text += std::string(key) + " = " + value + std::string(eol);
  };
  // The file has no key for isPattern, and an entry read back is a pattern by default, so a name
  // compared whole must be escaped to keep its meaning.
  line("file", tomlString(e.isPattern ? e.file : exactNamePattern(e.file)));
  if (e.startMark) line("start", tomlString(*e.startMark));
  if (e.endMark) line("end", tomlString(*e.endMark));
  if (e.offset) line("offset", std::to_string(*e.offset));
  if (e.encoding) {
    line("encoding", tomlString(e.encoding->kind == EncodingChoice::Kind::kFixed
                                    ? encodingName(e.encoding->encoding)
                                    : "auto"));
  }
  if (e.regex) line("regex", *e.regex ? "true" : "false");
  if (e.lineEnds) line("line_ends", tomlString(std::string(lineEndsName(*e.lineEnds))));
  if (e.outputEncoding)
    line("output_encoding", tomlString(std::string(encodingName(*e.outputEncoding))));
  return text;
}

}  // namespace sieve
