// Included (without a guard, at the end of a file) after the display library's headers: the test
// program compiles its files in batches, so the library's macros end here and the next file's
// names (an enum's None, a field's Status) stay names.
#undef None
#undef Bool
#undef Status
#undef True
#undef False
#undef Success
#undef Always
