#pragma once
// How plausible the words of a text are in a language of their script: the letter model the guess
// of a text's encoding weighs each reading of its bytes by (TextEncoding.cpp).
//
// A word is a run of letters of one script. Its letters are weighed pair by pair, the start and
// the end of the word counting as a letter, by the pairs of each language of its script
// (LetterPairs.h: Latin's languages and pinyin, Cyrillic's, Greek, Arabic's, Hebrew), and it
// takes the language that writes it most plausibly. A word is broken, written by no language,
// when in every language of its script at least two of its pairs are never seen or its pairs cost
// more than kBrokenPairCost tenths of a bit on average; when a small letter stands before a
// capital inside it ("МйуищфЮт", Greek read as Cyrillic); when a sign, a letter of another script
// or a Chinese character stands between two of its letters ("¯ó³kiewskiego", "Ko¹ice",
// "K］digungsfrist"), or a sign that stands before no word is glued before it ("£ukasz") or one
// that stands after no word after it ("Chiria؛"). Apostrophes, the middle dot, the soft hyphen and
// the dashes stand inside words; a word of capitals alone of up to four letters is an abbreviation,
// and a word of Latin letters without one beyond ASCII says nothing of a code page: neither is
// weighed.
#include <cstdint>
#include <string_view>

#include "platform/rtl/Types.h"

namespace kx {

struct TLetterJudgement {
  Int64 Words = 0;   // words weighed
  Int64 Broken = 0;  // of them, words no language of their script writes
  // What the letters of the words weighed cost beside one another beyond what they cost alone,
  // in bits: below zero where their neighbours make them likelier, as in a language's words they
  // do; a broken word a fixed cost more.
  Int64 Cost = 0;
};

// The languages of LetterPairs.h, a bit each (of their order there): those a reading's words are
// weighed in. A code page's reading takes the languages whose letters it holds every one of, but
// for those their texts write seldom (WrittenLanguages of its characters): Windows-1252 writes no Vietnamese nor pinyin, whose tones
// it lacks, so a Czech text read in it is no Vietnamese text ("mìsíce" is "misice" to a reader
// of Vietnamese without its tones, and pinyin's "mì-sí-ce").
using TLanguageSet = uint64_t;
constexpr TLanguageSet kEveryLanguage = ~TLanguageSet(0);
TLanguageSet WrittenLanguages(std::u16string_view characters);

TLetterJudgement JudgeLetters(std::u16string_view text, TLanguageSet languages = kEveryLanguage);

// Whether a judgement's words are those of a text: no broken word, or few among many (a name of
// another language, a word cut by a line end). A short text is judged by the share of its words
// that are broken: one of a line of a few words is enough.
bool LettersArePlausible(const TLetterJudgement& judgement);

}  // namespace kx
