#pragma once
// How common a Chinese character is in real text, simplified and traditional alike: a class from
// 1 (the few hundred commonest characters) to 6 (a character no list of real text names). The
// table (HanFrequency.cpp) is generated from the Unicode Han database by
// tools/hanfrequency/make-han-frequency.py, which says how each class is made.

namespace kx {

constexpr int kHanCommonClass = 1;
constexpr int kHanRareClass = 6;

// The class of C; kHanRareClass for every code point outside the Chinese blocks the table holds
// (CJK Unified Ideographs, Extension A, the compatibility ideographs).
int HanFrequencyClass(char32_t c);

// The traditional forms whose simplified form is another character, each followed by that
// simplified form (UTF-8, two characters a pair; a traditional form with two simplified forms
// stands twice), ordered by the traditional form: "國国", "們们", "單单".
const char* HanTraditionalPairs();

// The simplified forms whose traditional form is another character ("国", "们", "单"; not "干",
// which is a traditional form too), UTF-8 and ordered.
const char* HanSimplifiedOnly();

// The characters that are their own simplified form and another character's too, each followed
// by that other form (UTF-8, ordered): "乾干" (dry), "著着", "裡里".
const char* HanBothFormsPairs();

}  // namespace kx
