// compdump: shows a binary component stream in the framework's text form, and turns the text
// form back into bytes.
//
//   compdump [--collection | --resource] [--hex] FILE
//   compdump --to-binary [--collection | --resource NAME] TEXTFILE OUTFILE
//
// FILE holds a "TPF0" stream, a collection written alone (--collection) or a component behind a
// resource header (--resource); with --hex it holds the bytes as hexadecimal text. Classes need
// not be known. --to-binary writes the stream the text describes (behind a resource header named
// NAME with --resource).
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "platform/classes/ObjectText.h"
#include "platform/rtl/Process.h"

using namespace kx;

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: compdump [--collection | --resource] [--hex] FILE\n"
               "       compdump --to-binary [--collection | --resource NAME] TEXTFILE OUTFILE\n");
  return 2;
}

std::string FromHex(const std::string& text) {
  std::string digits;
  for (char c : text) {
    if (std::isxdigit(static_cast<unsigned char>(c)))
      digits += c;
    else if (!std::isspace(static_cast<unsigned char>(c)))
      throw EConvertError("Invalid hexadecimal text");
  }
  if (digits.size() % 2) throw EConvertError("Invalid hexadecimal text");
  std::string bytes(digits.size() / 2, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(std::stoi(digits.substr(2 * i, 2), nullptr, 16));
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  kx::IgnoreFileSizeSignal();
  bool toBinary = false, collection = false, resource = false, hex = false;
  std::string resName;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--to-binary")
      toBinary = true;
    else if (a == "--collection")
      collection = true;
    else if (a == "--resource")
      resource = true;
    else if (a == "--hex")
      hex = true;
    else if (a.rfind("--", 0) == 0)
      return Usage();
    else
      files.push_back(a);
  }
  if (collection && resource) return Usage();
  try {
    if (toBinary) {
      if (resource) {
        if (files.empty()) return Usage();
        resName = files.front();
        files.erase(files.begin());
      }
      if (files.size() != 2 || hex) return Usage();
      TFileStream in(files[0], fmOpenRead);
      TMemoryStream bytes;
      ObjectTextToBinary(in, bytes);
      TMemoryStream out;
      if (resource) {
        WriteResourceHeader(out, resName, Cardinal(bytes.GetSize()));
        out.WriteBuffer(bytes.Memory(), Integer(bytes.GetSize()));
      } else {
        out.WriteBuffer(bytes.Memory(), Integer(bytes.GetSize()));
      }
      out.SaveToFile(files[1]);
      return 0;
    }
    if (files.size() != 1) return Usage();
    TMemoryStream in;
    in.LoadFromFile(files[0]);
    if (hex) {
      TMemoryStream decoded(FromHex(in.Bytes()));
      in.Clear();
      in.LoadFromStream(decoded);
    }
    in.SetPosition(0);
    TMemoryStream out;
    if (resource) ReadResourceHeader(in);
    if (collection)
      CollectionBinaryToText(in, out);
    else
      ObjectBinaryToText(in, out);
    std::string text = out.Bytes();
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
  } catch (const Exception& e) {
    std::fprintf(stderr, "compdump: %s\n", e.Message.c_str());
    return 1;
  }
}
