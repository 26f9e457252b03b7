#pragma once
// Pieces of the component stream as bytes, for writing expected streams in tests.
#include <string>

// In a namespace of their own, which a test file takes in whole: the names are short.
namespace kx::test::component_bytes {

// A short string: its length byte and its bytes.
inline std::string S(const std::string& s) { return std::string(1, char(s.size())) + s; }
// A property name followed by a value.
inline std::string P(const std::string& name, const std::string& value) { return S(name) + value; }
inline std::string Ident(const std::string& s) { return "\x07" + S(s); }
inline std::string Str(const std::string& s) { return "\x06" + S(s); }
inline std::string Int8(int v) { return std::string("\x02") + char(v); }
inline const std::string kFalse = "\x08", kTrue = "\x09", kEnd(1, '\0');

}  // namespace kx::test::component_bytes
