#include "core/LetterModel.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/LetterPairs.h"

namespace kx {

namespace {

// What a pair costs that takes a letter the language has not, and at most one of two letters it
// has (a pair never seen among its words, as "ßn" of "Fußnote" or "úñ" of "Núñez" in the
// translations the pairs are counted in, is rare, not impossible).
constexpr int kLetterNotOfLanguage = 15, kRarestPair = 12;
// A word is written by no language of its script when in each it has a letter the language has
// not or its pairs cost more than kBrokenPairCost tenths of a bit each on average
// (kShortBrokenPairCost for a word of up to kShortWordLetters letters: names of places and persons
// of a few letters often pair them as no longer word does, "دبي"): of the words beyond ASCII of
// the translated manual pages of eighteen languages fewer than one in a thousand (bytes of another
// encoding in the pages themselves, abbreviations), of their words read in the code pages of
// other languages five in six.
constexpr Int64 kBrokenPairCost = 60, kShortBrokenPairCost = 80;
constexpr size_t kShortWordLetters = 3;
// A word of capitals alone of up to so many letters is an abbreviation ("ТЦП", "ÖBB").
constexpr size_t kAbbreviationLetters = 4;
// How many languages a line's words are of at most.
constexpr int kLanguagesOfALine = 2;
// What a broken word costs beyond what its letters cost.
constexpr Int64 kBrokenWordCost = 12;
// What a word costs more that only the second language of its line writes: a line of one
// language is likelier than one whose words two languages share out ("Åsa Öberg" is Swedish,
// Windows-1250's "Ĺsa Öberg" Slovak and German; Polish's "piątego" in ISO-8859-2 is Czech's
// "pištego" among Polish words).
constexpr Int64 kSecondLanguageWordCost = 4;
// A text is written in no language when one in kBrokenShare of its words weighed, or more, is
// broken.
constexpr Int64 kBrokenShare = 12;

enum TKind : uint8_t {
  kSeparator,  // a blank, a digit, ASCII's signs, the joiners (apostrophes, dashes, the middle dot)
  kLetter,
  kMark,       // a combining mark, Hebrew's points, Arabic's vowel marks: part of the letter before
  kSign,       // any other character beyond ASCII that is no letter
  kCjk,        // Chinese characters, kana, Hangul, their signs and full-width forms
};

// The scripts of letters: TLetterScript's, and the others, whose words are not weighed.
constexpr uint8_t kOtherScript = 5;

struct TKindOf {
  TKind Kind;
  uint8_t Script;
};

TKindOf KindOf(char32_t c) {
  if (c < 0x80) return {(c | 0x20) >= 'a' && (c | 0x20) <= 'z' ? kLetter : kSeparator, lsLatin};
  if (c == 0xA0 || c == 0xAD || c == 0xB7 || c == 0xB4 || c == 0x2BC || (c >= 0x2000 && c <= 0x200B) ||
      c == 0x200E || c == 0x200F || (c >= 0x2010 && c <= 0x2015) || c == 0x2018 || c == 0x2019 || c == 0x201B ||
      c == 0x2026 || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x3000 || c == 0x5BE || c == 0x5F3 ||
      c == 0x5F4)
    return {kSeparator, 0};
  if (c >= 0x300 && c < 0x370) return {kMark, 0};
  if (c == 0x200C || c == 0x200D) return {kMark, 0};  // Persian's joiners inside a word
  if ((c >= 0xC0 && c < 0x250 && c != 0xD7 && c != 0xF7) || (c >= 0x1E00 && c < 0x1F00)) return {kLetter, lsLatin};
  if (c < 0x250) return {kSign, 0};
  if (c < 0x2B0) return {kLetter, kOtherScript};  // phonetic letters
  if (c < 0x300) return {kSign, 0};               // modifier letters: lone accents
  if (c < 0x400) return {c == 0x386 || c >= 0x388 ? kLetter : kSign, lsGreek};
  if (c < 0x530) {
    if (c >= 0x482 && c < 0x48A) return {c == 0x482 ? kSign : kMark, 0};
    return {kLetter, lsCyrillic};
  }
  if (c < 0x590) return {(c >= 0x531 && c < 0x557) || (c >= 0x561 && c < 0x588) ? kLetter : kSign, kOtherScript};
  if (c < 0x600) {
    if (c >= 0x5D0 && c <= 0x5EA) return {kLetter, lsHebrew};
    if (c >= 0x591 && c <= 0x5C7 && c != 0x5C0 && c != 0x5C3 && c != 0x5C6) return {kMark, 0};
    return {c >= 0x5F0 && c <= 0x5F2 ? kLetter : kSign, lsHebrew};
  }
  if (c < 0x700) {
    if ((c >= 0x64B && c <= 0x65F) || c == 0x670 || (c >= 0x6D6 && c <= 0x6ED)) return {kMark, 0};
    if ((c >= 0x620 && c <= 0x64A) || (c >= 0x66E && c <= 0x6D3) || c == 0x6D5) return {kLetter, lsArabic};
    return {kSign, lsArabic};  // its punctuation and digits
  }
  if (c >= 0xE00 && c < 0xE80) {
    // Thai, whose words are not parted by blanks: its letters are weighed as Thai's reading weighs
    // them (TextEncoding.cpp), not here.
    if ((c >= 0xE01 && c <= 0xE2E) || (c >= 0xE30 && c <= 0xE3A) || (c >= 0xE40 && c <= 0xE4E))
      return {kLetter, kOtherScript};
    return {kSign, kOtherScript};  // its digits and signs
  }
  if (c < 0x1E00) return {kLetter, kOtherScript};  // the scripts of India, Georgian, Tibetan, ...
  if (c < 0x2000) return {kLetter, lsGreek};       // Greek with its accents
  if ((c >= 0x2E80 && c < 0xA000) || (c >= 0xAC00 && c < 0xD7B0) || (c >= 0xF900 && c < 0xFB00) ||
      (c >= 0xFE30 && c < 0xFE50) || (c >= 0xFF00 && c < 0xFFF0) || c >= 0x20000)
    return {kCjk, 0};
  return {kSign, 0};
}

// The signs that no text holds: the general currency sign, a broken bar, and the spacing macron,
// cedilla and diaeresis, which are what the bytes of other code pages' letters are in Western
// code pages (ISO-8859-15's "€" is "¤").
bool IsSignOfNoText(char32_t c) { return c == 0xA4 || c == 0xA6 || c == 0xA8 || c == 0xAF || c == 0xB8; }

// The signs that stand before a word ("«Bonjour", "¿Qué", "°C", "µm") and after one ("m²", "nº",
// "Müller¹", "Ltd.»"), besides ASCII's.
bool StandsBeforeWord(char32_t c) {
  static constexpr std::u16string_view kBefore = u"«‹„‚“”‘¿¡°µ©®§¶•";
  return c < 0x10000 && kBefore.find(char16_t(c)) != std::u16string_view::npos;
}

bool StandsAfterWord(char32_t c, uint8_t script) {
  static constexpr std::u16string_view kAfter = u"»›”“’‘¹²³°ºª©®™‰•†‡";
  if (script == lsArabic && c >= 0x600 && c < 0x700) return true;                  // its punctuation and digits
  // The signs of the scripts not weighed (Armenian's, the dandas of India's, Thai's) after their words.
  if (script == kOtherScript && c >= 0x530 && c < 0x1E00) return true;
  if (script == lsGreek && c == 0x37E) return true;
  return c < 0x10000 && kAfter.find(char16_t(c)) != std::u16string_view::npos;
}

// The small letter of a capital of the cased scripts (Latin, Greek, Cyrillic); any other as it is.
char32_t SmallLetter(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
  if (c < 0x100) return c >= 0xC0 && c <= 0xDE && c != 0xD7 ? c + 32 : c;
  if (c < 0x180) {
    if (c == 0x130) return 'i';
    if (c == 0x178) return 0xFF;
    const bool evenCapital = (c < 0x138 && c != 0x131) || (c >= 0x14A && c < 0x178);
    const bool oddCapital = (c >= 0x139 && c < 0x149) || (c >= 0x179 && c < 0x17F);
    return (evenCapital && c % 2 == 0) || (oddCapital && c % 2 == 1) ? c + 1 : c;
  }
  if (c < 0x250) {
    if (c == 0x18F) return 0x259;
    if (c == 0x1A0 || c == 0x1AF) return c + 1;
    if (c >= 0x1CD && c <= 0x1DC && c % 2 == 1) return c + 1;
    if (c >= 0x200 && c < 0x234 && c % 2 == 0) return c + 1;
    return c;
  }
  if (c >= 0x370 && c < 0x400) {
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 0x20;
    if (c == 0x386) return 0x3AC;
    if (c >= 0x388 && c <= 0x38A) return c + 0x25;
    if (c == 0x38C) return 0x3CC;
    if (c == 0x38E || c == 0x38F) return c + 0x3F;
    if (c == 0x3C2) return 0x3C3;  // the final sigma is the sigma
    return c;
  }
  if (c >= 0x400 && c < 0x530) {
    if (c < 0x410) return c + 0x50;
    if (c < 0x430) return c + 0x20;
    if (c < 0x460) return c;
    if (c == 0x4C0) return 0x4CF;
    if (c >= 0x4C1 && c <= 0x4CE) return c % 2 == 1 ? c + 1 : c;
    if ((c < 0x482 || c >= 0x48A) && c % 2 == 0) return c + 1;
    return c;
  }
  if (c >= 0x1E00 && c < 0x1F00 && c % 2 == 0 && (c < 0x1E96 || c >= 0x1EA0)) return c + 1;
  return c;
}

bool IsCased(uint8_t script) { return script == lsLatin || script == lsGreek || script == lsCyrillic; }

// The languages of LetterPairs with the index of each letter of their script's range.
struct TLanguageTable {
  const TLetterLanguage* Language;
  size_t Letters;
  char32_t First;               // the script's range
  std::vector<uint8_t> Index;   // letter k (from 1) of a code point from First; 0: none of its letters
  bool Dotless;                 // Turkish and Azerbaijani: the capital of ı is I
  bool Toneless;                // Vietnamese: a vowel is counted without its tone
  int Cost(size_t a, size_t b) const {
    const size_t cell = a * (Letters + 1) + b;
    const unsigned char pair = Language->Pairs[cell / 2];
    return cell % 2 ? pair >> 4 : pair & 15;
  }
};

std::pair<char32_t, char32_t> ScriptRange(TLetterScript script) {
  switch (script) {
    case lsLatin: return {0, 0x250};
    case lsGreek: return {0x370, 0x400};
    case lsCyrillic: return {0x400, 0x530};
    case lsArabic: return {0x600, 0x700};
    case lsHebrew: return {0x590, 0x600};
  }
  return {0, 0};
}

const std::vector<TLanguageTable>& LanguageTables() {
  static const std::vector<TLanguageTable> tables = [] {
    std::vector<TLanguageTable> made;
    size_t count = 0;
    const TLetterLanguage* languages = LetterLanguages(count);
    for (size_t k = 0; k < count; ++k) {
      const TLetterLanguage& l = languages[k];
      const auto [first, end] = ScriptRange(l.Script);
      TLanguageTable t{&l, std::char_traits<char16_t>::length(l.Alphabet), first,
                       std::vector<uint8_t>(end - first, 0), false, false};
      for (size_t i = 0; i < t.Letters; ++i)
        if (l.Alphabet[i] >= first && l.Alphabet[i] < end) t.Index[l.Alphabet[i] - first] = uint8_t(i + 1);
      const std::string code = l.Code;
      t.Dotless = code == "tr" || code == "az";
      t.Toneless = code == "vi";
      made.push_back(std::move(t));
    }
    return made;
  }();
  return tables;
}

struct TWordVerdict {
  TLanguageSet Writers = 0;  // the languages that write it (none: it is broken)
  Int64 Context = 0;         // tenths of a bit
};

// A word of letters of a script weighed, as it stands (capitals and all): the languages of its
// script that write it, and what its letters cost beside one another beyond what they cost alone
// in the language of its script whose letters they are that finds them likeliest so.
TWordVerdict WeighWord(const std::u32string& word, uint8_t script, TLanguageSet languages) {
  TWordVerdict verdict;
  bool known = false;
  const std::vector<TLanguageTable>& tables = LanguageTables();
  for (size_t l = 0; l < tables.size(); ++l) {
    const TLanguageTable& t = tables[l];
    if (t.Language->Script != script || !(languages >> l & 1)) continue;
    size_t previous = 0;  // the start of the word
    bool previousUnknown = false, unknownLetter = false;
    Int64 sum = 0, context = 0;
    for (size_t k = 0; k <= word.size(); ++k) {
      size_t letter = 0;  // the end of the word
      bool unknown = false;
      if (k < word.size()) {
        char32_t c = word[k];
        if (t.Dotless && c == 'I') c = 0x131;
        c = SmallLetter(c);
        if (t.Toneless && c < 0x10000) c = VietnameseToneless(char16_t(c));
        letter = c >= t.First && c - t.First < t.Index.size() ? t.Index[c - t.First] : 0;
        unknown = letter == 0;
      }
      const int cost = unknown || previousUnknown ? kLetterNotOfLanguage : std::min(t.Cost(previous, letter), kRarestPair);
      sum += cost;
      context += cost * 10 - t.Language->Alone[letter];
      unknownLetter = unknownLetter || unknown;
      previous = letter;
      previousUnknown = unknown;
    }
    const Int64 pairs = Int64(word.size()) + 1;
    const bool broken = unknownLetter || sum * 10 > (word.size() <= kShortWordLetters ? kShortBrokenPairCost
                                                                                      : kBrokenPairCost) * pairs;
    verdict.Writers |= broken ? 0 : TLanguageSet(1) << l;
    if (!unknownLetter && (!known || context < verdict.Context)) verdict.Context = context;
    known = known || !unknownLetter;
  }
  return verdict;
}

}  // namespace

TLanguageSet WrittenLanguages(std::u16string_view characters) {
  TLanguageSet set = 0;
  const std::vector<TLanguageTable>& tables = LanguageTables();
  for (size_t l = 0; l < tables.size() && l < 64; ++l) {
    bool all = true;
    for (int k = 0; k < tables[l].Language->Core && all; ++k)
      all = characters.find(tables[l].Language->Alphabet[k]) != std::u16string_view::npos;
    set |= all ? TLanguageSet(1) << l : 0;
  }
  return set;
}

TLetterJudgement JudgeLetters(std::u16string_view text, TLanguageSet languages) {
  TLetterJudgement judgement;
  std::unordered_map<std::u32string, TWordVerdict> seen;
  // The languages that write each word of the line that is not broken. A line is of one language,
  // or of two (a name or a place of another among them): a word that neither of the two that
  // write the most of them writes is of no language of the line ("Jamèevina" among Portuguese
  // and Catalan words, Czech read in Windows-1252).
  std::vector<TLanguageSet> lineWriters;
  const auto endLine = [&] {
    for (int pick = 0; pick < kLanguagesOfALine && !lineWriters.empty(); ++pick) {
      int counts[64] = {};
      for (const TLanguageSet w : lineWriters)
        for (int l = 0; l < 64; ++l) counts[l] += int(w >> l & 1);
      const int most = int(std::max_element(counts, counts + 64) - counts);
      const auto rest = std::remove_if(lineWriters.begin(), lineWriters.end(),
                                       [&](TLanguageSet w) { return (w >> most & 1) != 0; });
      if (pick > 0) judgement.Cost += Int64(lineWriters.end() - rest) * kSecondLanguageWordCost * 10;
      lineWriters.erase(rest, lineWriters.end());
    }
    judgement.Broken += Int64(lineWriters.size());
    judgement.Cost += Int64(lineWriters.size()) * kBrokenWordCost * 10;
    lineWriters.clear();
  };
  std::u32string word;
  uint8_t script = 0;
  bool mixed = false, beyondAscii = false, broken = false, capitalsOnly = true, lowerBefore = false;
  bool capitalInside = false;  // a capital after a small letter
  auto at = [&](size_t k) -> char32_t {
    const char32_t c = text[k];
    if (c >= 0xD800 && c < 0xDC00 && k + 1 < text.size() && text[k + 1] >= 0xDC00 && text[k + 1] < 0xE000)
      return 0x10000 + ((c - 0xD800) << 10) + (text[k + 1] - 0xDC00);
    return c;
  };
  auto width = [](char32_t c) { return c >= 0x10000 ? size_t(2) : size_t(1); };
  auto endWord = [&] {
    if (word.empty()) return;
    const bool weighed = broken || mixed || (script != kOtherScript && (script != lsLatin || beyondAscii) &&
                                             !(capitalsOnly && IsCased(script) && word.size() <= kAbbreviationLetters));
    if (weighed) {
      ++judgement.Words;
      bool wordBroken = broken || mixed || capitalInside;
      Int64 context = 0;
      if (!mixed && script != kOtherScript) {
        auto found = seen.find(word);
        if (found == seen.end()) found = seen.emplace(word, WeighWord(word, script, languages)).first;
        wordBroken = wordBroken || !found->second.Writers;
        context = found->second.Context;
        if (!wordBroken) lineWriters.push_back(found->second.Writers);
      }
      judgement.Broken += wordBroken ? 1 : 0;
      // A word of a few letters says too little of its language to cost more for its pairs.
      if (!wordBroken && word.size() <= kShortWordLetters) context = std::min<Int64>(context, 0);
      judgement.Cost += wordBroken ? std::max<Int64>(context, 0) + kBrokenWordCost * 10 : context;
    }
    word.clear();
    mixed = beyondAscii = broken = lowerBefore = capitalInside = false;
    capitalsOnly = true;
  };
  // The letter or sign before the next character.
  char32_t before = 0;
  // How many letters and signs of each script the text holds (of another script: Thai's).
  Int64 scriptLetters[kOtherScript + 1] = {}, scriptSigns[kOtherScript + 1] = {};
  for (size_t k = 0; k < text.size();) {
    const char32_t c = at(k);
    const TKindOf kind = KindOf(c);
    size_t next = k + width(c);
    if (kind.Kind == kLetter) ++scriptLetters[kind.Script];
    if (kind.Kind == kSign && kind.Script != 0) ++scriptSigns[kind.Script];
    if (IsSignOfNoText(c)) {
      ++judgement.Words;
      ++judgement.Broken;
      judgement.Cost += kBrokenWordCost * 10;
    }
    if (kind.Kind == kLetter) {
      if (word.empty()) {
        script = kind.Script;
        // A sign glued before a word that no word follows ("£ukasz", "¯ak").
        if (before && KindOf(before).Kind == kSign && !StandsBeforeWord(before)) broken = true;
      } else if (kind.Script != script) {
        mixed = true;
      }
      // The final sigma is a small letter, which SmallLetter takes to the sigma for its pairs.
      const bool capital = SmallLetter(c) != c && c != 0x3C2;
      if (IsCased(kind.Script) && capital) {
        // A capital after a small letter inside a word.
        if (lowerBefore) capitalInside = true;
      } else {
        capitalsOnly = false;
      }
      lowerBefore = IsCased(kind.Script) && !capital && c != 0xDF;
      beyondAscii = beyondAscii || c >= 0x80;
      word += c;
    } else if (kind.Kind == kMark) {
      if (!word.empty()) beyondAscii = true;
    } else if (!word.empty() && (kind.Kind == kSign || kind.Kind == kCjk)) {
      // Between two letters, the word goes on across it and is broken; after the last, the word
      // ends, broken when no word ends so.
      size_t after = next;
      while (after < text.size() && KindOf(at(after)).Kind == kMark) after += width(at(after));
      const char32_t following = after < text.size() ? at(after) : 0;
      const TKindOf followingKind = KindOf(following);
      const bool inside = followingKind.Kind == kLetter &&
                          (kind.Kind == kSign || (script == lsLatin && followingKind.Script == lsLatin &&
                                                  SmallLetter(following) == following));
      if (inside) {
        broken = true;
        beyondAscii = true;
      } else {
        if (kind.Kind == kSign && !StandsAfterWord(c, script)) broken = true, beyondAscii = true;
        endWord();
      }
    } else {
      endWord();
      if (c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029) endLine();
    }
    before = c;
    k = next;
  }
  endWord();
  endLine();
  // The signs of a script in a text of none of its letters: Hebrew's punctuation among Latin
  // letters is a byte of another code page ("“n•׃", Japanese of Shift-JIS read as Windows-1255).
  for (uint8_t s = 0; s <= kOtherScript; ++s)
    if (scriptSigns[s] > 0 && scriptLetters[s] == 0) {
      judgement.Words += scriptSigns[s];
      judgement.Broken += scriptSigns[s];
      judgement.Cost += scriptSigns[s] * kBrokenWordCost * 10;
    }
  judgement.Cost /= 10;
  return judgement;
}

bool LettersArePlausible(const TLetterJudgement& judgement) {
  return judgement.Broken == 0 || judgement.Broken * kBrokenShare < judgement.Words;
}

}  // namespace kx
