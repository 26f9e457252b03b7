/*
 * Holds the function table of the formula engine and the searches over it. Both searches walk the
 * table from the start and return a position, not a function number, and FunctionAt turns that
 * position into the definition. A caller therefore searches first, tests for -1, and only then
 * fetches. The table is constant, so lookups share no changing state.
 */
#include "workbook/FormulaFunctions.h"

namespace kx {

namespace {

// The largest value a Byte holds, used as the upper bound where the argument count is open.
constexpr Byte kMany = 255;

// Order and numbers are fixed: a routine table of the evaluator follows the same order.
constexpr TFunc kFunctions[FunctionCount] = {
    {24, "ABS", 0, 1, 1, 1},
    {99, "ACOS", 0, 1, 1, 1},
    {233, "ACOSH", 0, 1, 1, 1},
    {36, "AND", 0, 1, 0, kMany},
    {98, "ASIN", 0, 1, 1, 1},
    {232, "ASINH", 0, 1, 1, 1},
    {18, "ATAN", 0, 1, 1, 1},
    {97, "ATAN2", 0, 2, 2, 2},
    {234, "ATANH", 0, 1, 1, 1},
    {5, "AVERAGE", 0, 1, 0, kMany},
    {361, "AVERAGEA", 0, 1, 0, kMany},
    {16, "COS", 0, 1, 1, 1},
    {230, "COSH", 0, 1, 1, 1},
    {0, "COUNT", 0, 1, 0, kMany},
    {169, "COUNTA", 0, 1, 0, kMany},
    {347, "COUNTBLANK", 0, 1, 0, kMany},
    {346, "COUNTIF", 0, 2, 2, kMany},
    {65, "DATE", 0, 3, 3, 3},
    {67, "DAY", 0, 1, 1, 1},
    {13, "DOLLAR", 0, 1, 1, 2},
    {21, "EXP", 0, 1, 1, 1},
    {184, "FACT", 0, 1, 1, 1},
    {25, "INT", 0, 1, 1, 1},
    {1, "IF", 0, 2, 2, 3},
    {22, "LN", 0, 1, 1, 1},
    {109, "LOG", 0, 1, 1, 2},
    {23, "LOG10", 0, 1, 1, 1},
    {7, "MAX", 0, 1, 0, kMany},
    {6, "MIN", 0, 1, 0, kMany},
    {39, "MOD", 0, 2, 2, 2},
    {68, "MONTH", 0, 1, 1, 1},
    {38, "NOT", 0, 1, 1, 1},
    {74, "NOW", 0, 0, 0, 0},
    {298, "ODD", 0, 1, 1, 1},
    {37, "OR", 0, 1, 0, kMany},
    {19, "PI", 0, 0, 0, 0},
    {337, "POWER", 0, 2, 2, 2},
    {342, "RADIANS", 0, 1, 1, 1},
    {63, "RAND", 0, 0, 0, 0},
    {27, "ROUND", 0, 2, 2, 2},
    {213, "ROUNDDOWN", 0, 2, 2, 2},
    {212, "ROUNDUP", 0, 2, 2, 2},
    {26, "SIGN", 0, 1, 1, 1},
    {15, "SIN", 0, 1, 1, 1},
    {229, "SINH", 0, 1, 1, 1},
    {20, "SQRT", 0, 1, 1, 1},
    {4, "SUM", 0, 1, 0, kMany},
    {321, "SUMSQ", 0, 1, 0, kMany},
    {17, "TAN", 0, 1, 1, 1},
    {231, "TANH", 0, 1, 1, 1},
    {66, "TIME", 0, 3, 3, 3},
    {221, "TODAY", 0, 0, 0, 0},
    {197, "TRUNC", 0, 1, 1, 2},
    {69, "YEAR", 0, 1, 1, 1},
    {70, "WEEKDAY", 0, 1, 1, 2},
    {35, "FALSE", 0, 0, 0, 0},
    {34, "TRUE", 0, 0, 0, 0},
    {118, "TRIM", 0, 1, 1, 1},
    {279, "EVEN", 0, 1, 1, 1},
    {288, "CEILING", 0, 2, 1, 2},
    {285, "FLOOR", 0, 2, 1, 2},
    {336, "CONCATENATE", 0, 1, 0, kMany},
    {343, "DEGREES", 0, 1, 1, 1},
    {14, "FIXED", 0, 1, 1, 3},
    {71, "HOUR", 0, 1, 1, 1},
    {72, "MINUTE", 0, 1, 1, 1},
    {73, "SECOND", 0, 1, 1, 1},
    {198, "ISLOGICAL", 0, 1, 1, 1},
    {126, "ISERR", 0, 1, 1, 1},
    {3, "ISERROR", 0, 1, 1, 1},
    {190, "ISNONTEXT", 0, 1, 1, 1},
    {129, "ISBLANK", 0, 1, 1, 1},
    {2, "ISNA", 0, 1, 1, 1},
    {128, "ISNUMBER", 0, 1, 1, 1},
    {127, "ISTEXT", 0, 1, 1, 1},
    {32, "LEN", 0, 1, 1, 1},
    {115, "LEFT", 0, 1, 1, 2},
    {116, "RIGHT", 0, 1, 1, 2},
    {31, "MID", 0, 3, 3, 3},
    {112, "LOWER", 0, 1, 1, 1},
    {113, "UPPER", 0, 1, 1, 1},
};

// Shifts only a to z, for example 'a' (97) to 'A' (65). Other bytes pass unchanged and no locale
// is involved, so the bytes of a UTF-8 character stay intact.
char UpperAsciiChar(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

}  // namespace

// The index is not checked: it must lie in 0 to 80, so a -1 from a search must not reach this
// call.
const TFunc& FunctionAt(Integer index) { return kFunctions[index]; }

Integer FindFunctionByNumber(Integer number) {
  // The rows are not sorted by number, which rules out a binary search.
  for (Integer i = 0; i < FunctionCount; ++i)
    if (kFunctions[i].Number == number) return i;
  return -1;
}

Integer FindFunctionByName(std::string_view name) {
  for (Integer i = 0; i < FunctionCount; ++i) {
    std::string_view n = kFunctions[i].Name;
    // Equal length is required before comparing, so LOG does not match LOG10 and name[k] stays
    // within the caller's text.
    if (n.size() != name.size()) continue;
    bool same = true;
    // Only the caller's letter is raised to upper case; a table name with a lower-case letter
    // would never match.
    for (size_t k = 0; k < n.size() && same; ++k) same = UpperAsciiChar(name[k]) == n[k];
    if (same) return i;
  }
  return -1;
}

}  // namespace kx
