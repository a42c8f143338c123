/*
 * Escapes text for a terminal and builds error texts from it. PrintableText copies printable ASCII
 * and tries to decode any other byte as the start of well-formed UTF-8. It escapes every byte of a
 * sequence whose character shows nothing, and each byte that starts no such sequence. RunError
 * applies it to its message when it is built and to the file name in Describe.
 */
#include "platform/run_error.h"

#include <cstdio>

namespace platform {

namespace {

// Length of the UTF-8 sequence at text[i] when it is a well-formed, shortest
// encoding of a scalar value; 0 otherwise. `codePoint` receives its value.
std::size_t Utf8Sequence(std::string_view text, std::size_t i, char32_t& codePoint) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  std::size_t length = 0;
  char32_t value = 0;
  // Lead bytes 0xC0 and 0xC1 could only start overlong two-byte forms, and 0xF5 and above only
  // values past 0x10FFFF, so neither range counts as a lead.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is no sequence: its lead is escaped alone, then its
  // continuation bytes one by one, since they fall in no lead range.
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    value = (value << 6) | (byte(i + k) & 0x3F);
  }
  const char32_t smallest = length == 3 ? 0x800 : 0x10000;
  // Rejects overlong three- and four-byte forms (E0 80 80 decodes to 0, under 0x800), values past
  // 0x10FFFF, and the surrogates (ED A0 80 decodes to 0xD800).
  if ((length > 2 && value < smallest) || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return 0;
  }
  codePoint = value;
  return length;
}

// Characters that print nothing visible or change how the rest of the line
// is shown: C1 controls, the soft hyphen, zero-width and direction marks,
// line and paragraph separators, invisible operators, the byte-order mark.
bool ShowsNothing(char32_t c) {
  return (c >= 0x80 && c <= 0x9F) || c == 0xAD || c == 0x61C || c == 0x180E ||
         (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) ||
         (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB);
}

void AppendEscaped(std::string& out, unsigned char byte) {
  switch (byte) {
    case '\0': out += "\\0"; return;
    case '\t': out += "\\t"; return;
    case '\r': out += "\\r"; return;
    case '\n': out += "\\n"; return;
    default: {
      // Bytes with no short escape, 0x7F among them, come out as four characters: 0x1B gives
      // "\x1B".
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      out += hex;
    }
  }
}

}  // namespace

std::string PrintableText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte < 0x7F) {
      out += text[i++];
      continue;
    }
    char32_t codePoint = 0;
    const std::size_t length = byte >= 0x80 ? Utf8Sequence(text, i, codePoint) : 0;
    if (length == 0) {
      AppendEscaped(out, byte);
      ++i;
      continue;
    }
    // A hidden character is escaped in all its bytes, so the soft hyphen C2 AD becomes "\xC2\xAD".
    for (std::size_t k = 0; k < length; ++k) {
      if (ShowsNothing(codePoint)) {
        AppendEscaped(out, static_cast<unsigned char>(text[i + k]));
      } else {
        out += text[i + k];
      }
    }
    i += length;
  }
  return out;
}

RunError::RunError(ErrorKind kind, std::string file, int line, const std::string& what)
    : std::runtime_error(PrintableText(what)), kind_(kind), file_(std::move(file)), line_(line) {}

std::string RunError::Describe(FileNaming naming) const {
  std::string text;
  // The program's naming is applied first, so the name that gets shown is the one made printable.
  if (!file_.empty()) text.append(PrintableText(naming ? naming(file_) : file_)).append(": ");
  if (line_ > 0) text.append("line ").append(std::to_string(line_)).append(": ");
  text.append(what());
  return text;
}

void RefuseInput(const std::string& file, int line, const std::string& what) {
  throw RunError(ErrorKind::InputRefused, file, line, what);
}

}  // namespace platform
