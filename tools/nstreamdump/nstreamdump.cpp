// Prints a native document stream as readable records, for debugging stored documents:
//   nstreamdump FILE        (a native stream; "-" reads standard input)
// Each record shows its kind, its header fields and its lines; ANSI text is shown as UTF-8,
// UTF-16 lines decoded, binary blocks and hexadecimal bodies by size with their first bytes.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>

#include "document/stream/StreamHelpers.h"
#include "platform/classes/ObjectText.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Process.h"
#include "platform/rtl/Streams.h"

namespace {

using kx::AnsiString;
using kx::Integer;

// A forward reader over the whole stream. It holds a reference, so the string must outlive it.
// Line, Block and Wide share pos and cannot tell what comes next; the caller picks the right one
// from the record's header.
struct Cursor {
  const std::string& d;
  size_t pos = 0;
  bool AtEnd() const { return pos >= d.size() || d[pos] == '\0'; }
  std::string Line() {
    size_t start = pos;
    while (pos < d.size() && d[pos] != '\r' && d[pos] != '\n' && d[pos] != '\0') ++pos;
    std::string s = d.substr(start, pos - start);
    // Takes one line end, be it CR LF, a single CR or a single LF, so an empty line comes back as
    // an empty string. A zero byte stays unread, and AtEnd then reports the end.
    if (pos < d.size() && d[pos] == '\r') ++pos;
    if (pos < d.size() && d[pos] == '\n') ++pos;
    return s;
  }
  bool Block(std::string& out) {
    // pos never passes the size, so this unsigned subtraction cannot wrap.
    if (d.size() - pos < 4) return false;
    Integer n = 0;
    std::memcpy(&n, d.data() + pos, 4);
    pos += 4;
    // The length must fit in what is left: 10 with 6 bytes remaining fails. The four length bytes
    // are already consumed by then, so the caller has to stop and not try again.
    if (n < 0 || size_t(n) > d.size() - pos) return false;
    out = d.substr(pos, size_t(n));
    pos += size_t(n);
    return true;
  }
  std::string Wide() {
    std::string raw;
    while (d.size() - pos >= 2) {
      // The low byte comes first: 2D 4E gives U+4E2D. The Byte casts keep a char with its top bit
      // set from being sign-extended into the high half.
      char16_t u = char16_t(kx::Byte(d[pos]) | (kx::Byte(d[pos + 1]) << 8));
      pos += 2;
      // The paragraph separator or a zero unit ends the line. It is consumed but not returned.
      if (u == 0x2029 || u == 0) break;
      raw += d[pos - 2];
      raw += d[pos - 1];
    }
    return raw;
  }
};

std::string Utf8(const std::string& ansi) { return kx::AnsiToUtf8(ansi); }

// The data of a style section as the framework's text form of a collection, indented.
void PrintCollection(const std::string& bytes) {
  // A section that cannot be converted is reported in place, and the dump goes on with the next
  // record.
  try {
    kx::TMemoryStream in(bytes);
    in.SetPosition(0);
    kx::TMemoryStream out;
    kx::CollectionBinaryToText(in, out);
    std::string text = out.Bytes();
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      // A last line without a line feed ends at the text's end; start then passes the size and the
      // loop stops.
      if (end == std::string::npos) end = text.size();
      std::printf("      %s\n", text.substr(start, end - start).c_str());
      start = end + 1;
    }
  } catch (const std::exception& e) {
    std::printf("      !! not a collection: %s\n", e.what());
  }
}

// The layout block: margins, widths, reading order and the optional partial-save fields.
void PrintLayout(const std::string& bytes) {
  // Copies four bytes, since the fields from offset 33 on are not aligned. An offset too near the
  // end gives 0 instead of reading past it.
  auto get = [&bytes](size_t at) {
    Integer v = 0;
    if (at + 4 <= bytes.size()) std::memcpy(&v, bytes.data() + at, 4);
    return v;
  };
  // The fixed part is eight integers in bytes 0 to 31 and the BiDi byte at 32.
  if (bytes.size() < 33) {
    std::printf("      !! layout block of %zu bytes\n", bytes.size());
    return;
  }
  std::printf("      size %d, margins %d %d %d %d, text width %d..%d, BiDi %d\n", get(4), get(8),
              get(12), get(16), get(20), get(24), get(28), int(kx::Byte(bytes[32])));
  // The optional integers at 33, 37, 41 and 45 end at byte 49. They are shown if the size stored
  // in the block reaches 41 and the bytes are really there.
  if (get(4) >= 41 && bytes.size() >= 49)
    std::printf("      partial %d %d, marker list %d level %d\n", get(33), get(37), get(41), get(45));
}
std::string FromRaw16(const std::string& raw) {
  std::u16string w;
  // The bound i + 1 drops an odd byte at the end.
  for (size_t i = 0; i + 1 < raw.size(); i += 2)
    w += char16_t(kx::Byte(raw[i]) | (kx::Byte(raw[i + 1]) << 8));
  return kx::WideToUtf8(w);
}
// A block of 30 bytes shows its size, the first 24 bytes in hexadecimal and an ellipsis; one of 24
// or fewer is shown whole.
std::string Preview(const std::string& bytes) {
  std::string hex = kx::StrToHex(bytes.substr(0, 24));
  return "<" + std::to_string(bytes.size()) + " bytes: " + hex + (bytes.size() > 24 ? "...>" : ">");
}
// Negative kinds are items, the rest text. An unlisted negative kind still gets a name, so the
// dump can go on.
const char* KindName(Integer k) {
  switch (k) {
    case -1: return "horizontal rule";
    case -2: return "checkpoint";
    case -3: return "picture";
    case -4: return "hotspot";
    case -5: return "control";
    case -6: return "bullet";
    case -7: return "background";
    case -8: return "version";
    case -9: return "section";
    case -10: return "hot picture";
    case -11: return "list marker";
    case -12: return "tab";
    case -60: return "table";
    default: return k >= 0 ? "text" : "item";
  }
}

}  // namespace

// Reads a header line, then as many body lines as it announces, and repeats until the data ends.
// Returns 2 for wrong usage and 1 for an unreadable file or a malformed record; what was printed
// up to there remains.
int main(int argc, char** argv) {
  kx::IgnoreFileSizeSignal();
  if (argc != 2) {
    std::fprintf(stderr, "usage: nstreamdump FILE\n");
    return 2;
  }
  std::string data;
  if (std::strcmp(argv[1], "-") == 0) {
    data.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  } else {
    try {
      kx::TMemoryStream ms;
      ms.LoadFromFile(argv[1]);
      data = ms.Bytes();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "nstreamdump: %s\n", e.what());
      return 1;
    }
  }
  Cursor c{data};
  // Set by a version record. Headers after it carry one more integer, the options, before the body
  // mode.
  bool versioned = false;
  while (!c.AtEnd()) {
    // Printed before the header is parsed, so a bad header can be found by its offset.
    size_t at = c.pos;
    std::string header = c.Line();
    std::printf("@%zu  %s\n", at, Utf8(header).c_str());
    size_t k = 0;
    Integer kind = 0, count = 0, options = 0, mode = 0;
    AnsiString quoted;
    // A quoted string may stand in place of the kind number and means text. Parsing goes on after
    // it, so the remaining fields are read the same way.
    if (!header.empty() && header[0] == '"') {
      kx::ReadQuotedTokenAt(header, k, quoted);
      kind = 0;
    } else if (!kx::ReadIntToken(header, k, kind)) {
      std::printf("  !! bad header\n");
      return 1;
    }
    if (kind == -8) {
      versioned = true;
      std::printf("  version record\n");
      continue;
    }
    // The fields have a fixed order: kind, count, paragraph token, options if versioned, body
    // mode. After a version record, "-9 2 0 8 2" is a section of two lines with options 8 and body
    // mode 2.
    bool ok = kx::ReadIntToken(header, k, count);
    AnsiString token;
    kx::ReadToken(header, k, token);
    if (versioned) ok = ok && kx::ReadIntToken(header, k, options);
    ok = ok && kx::ReadIntToken(header, k, mode);
    if (!ok || count < 0) {
      std::printf("  !! bad header\n");
      return 1;
    }
    std::printf("  %s%s: %d line(s), paragraph %s, options %d, body mode %d, rest \"%s\"\n",
                KindName(kind), quoted.empty() ? "" : (" \"" + Utf8(quoted) + "\"").c_str(),
                count, token.c_str(), options, mode, Utf8(header.substr(std::min(k, header.size()))).c_str());
    // UTF-16 lines need a text kind, bit 8 of the options and body mode 0. Without a version
    // record options stays 0, so the lines are read as ANSI.
    bool wide = kind >= 0 && (options & 8) && mode == 0;
    for (Integer i = 0; i < count; ++i) {
      if (c.AtEnd()) {
        std::printf("  !! stream ends inside the record\n");
        return 1;
      }
      // Binary blocks: the last line of a mode-2 record.
      std::string line;
      // A block has a length prefix because its bytes may contain line ends, which Line would stop
      // at. Earlier lines of the record, and checkpoints, are still read as text.
      if (mode == 2 && i == count - 1 && kind < 0 && kind != -2) {
        if (!c.Block(line)) {
          std::printf("  !! bad block\n");
          return 1;
        }
        std::printf("  [%d] block %s\n", i, Preview(line).c_str());
        if (kind == -9) {
          Integer section = 0;
          size_t k2 = 0;
          // Reads the header again from its start and keeps the seventh integer: "-9 2 0 8 2 0 3"
          // gives section 3, the layout.
          for (int f = 0; f < 7; ++f) kx::ReadIntToken(header, k2, section);
          if (section == 3) PrintLayout(line);
          else if (section == 1 || section == 2 || section == 4) PrintCollection(line);
        }
      } else if (wide) {
        std::printf("  [%d] utf-16 \"%s\"\n", i, FromRaw16(c.Wide()).c_str());
      } else {
        line = c.Line();
        if (kind >= 0 && mode == 3)
          std::printf("  [%d] hex utf-16 \"%s\"\n", i, FromRaw16(kx::HexToStr(line)).c_str());
        else if (kind == -9 && i == 1 && mode == 0) {
          // The same section data as in a block, but written as a hexadecimal line, so it is
          // decoded before being printed the same way.
          std::string bytes = kx::HexToStr(line);
          std::printf("  [%d] hex %s\n", i, Preview(bytes).c_str());
          Integer section = 0;
          size_t k2 = 0;
          for (int f = 0; f < 7; ++f) kx::ReadIntToken(header, k2, section);
          if (section == 3) PrintLayout(bytes);
          else if (section == 1 || section == 2 || section == 4) PrintCollection(bytes);
        } else if (line.size() > 64 && line.find_first_not_of("0123456789ABCDEFabcdef") == std::string::npos)
          std::printf("  [%d] hex %s\n", i, Preview(kx::HexToStr(line)).c_str());
        else
          std::printf("  [%d] \"%s\"\n", i, Utf8(kx::UnescapeLineBreaks(line)).c_str());
      }
    }
  }
  return 0;
}
