#pragma once
// The function library of the formula engine: one definition per function, with its BIFF8
// function number, its name, the argument count a file token without a count implies, and the
// argument counts a call may have (checked when a formula compiles).
#include <string_view>

#include "platform/rtl/Types.h"

namespace kx {

struct TFunc {
  Word Number;        // the function's number in the BIFF8 function table
  const char* Name;   // upper-case name
  Byte Kind;          // 2: written with empty parentheses; 0 for every definition here
  Byte FixedCount;    // argument count for file tokens that carry none
  Byte MinArgs;
  Byte MaxArgs;
};
using TxlsFuncDefinition = TFunc;

constexpr Integer FunctionCount = 81;

// The definitions in table order (index 0 to 80).
const TFunc& FunctionAt(Integer index);
// Lookup by number (first match) and by name (case-insensitive, ASCII); -1 when absent.
Integer FindFunctionByNumber(Integer number);
Integer FindFunctionByName(std::string_view name);

}  // namespace kx
