#!/usr/bin/env python3
"""Writes src/core/HanFrequency.cpp: how common each Chinese character is in real text.

The text reader weighs the readings of a text's bytes (GBK, GB18030, Big5, UTF-8, UTF-16) by how
common the characters of each reading are. This script derives a frequency class for every code
point of the Chinese blocks the readings meet (CJK Unified Ideographs and Extension A, the
compatibility ideographs) from the Unicode Han database as Debian's package unicode-data ships
it (/usr/share/unicode/Unihan_*.txt.bz2; `apt-get install unicode-data`). Each field below is a
count or a list that someone made of real text; a character takes the commonest class any of
them gives it:

  kHanyuPinlu    counts of each character in a corpus of modern written Chinese (mainland
                 text): the top 300 or so class 1, then by count
  kFrequency     five bands of frequency in traditional Chinese text (Usenet postings)
  kTGH           the list of standard characters of 2013: its 3,500 common characters class 3,
                 the next 3,000 class 4, the rest class 5
  kGB0           GB2312: its first level class 3, its second class 4
  kBigFive       Big5: its common characters class 4, its second level class 5
  kSimplifiedVariant / kTraditionalVariant
                 a traditional form is as common in traditional text as its simplified form is
                 in simplified text: it takes that form's class, one class rarer (but for a
                 variant in Big5's second level, a rare form beside the everyday one)

The program's texts are simplified Chinese: a character that GB2312 has not is at best class 3,
as common as GB2312's first level.

Beside the classes it writes the forms of each character from the same variants: the pairs of a
traditional form (a character whose simplified form is another) and its simplified form, the
characters that are simplified forms only (whose traditional form is another), and the pairs of a
character that is its own simplified form and another's too ("乾" is "乾" and "干") and that
other. A reader weighs a traditional text by the classes of the simplified forms, and a text that
mixes the two kinds of form, which real text seldom does, as unlikely.

Class 6 is a character none of them names. Run it again after unicode-data changes:
  python3 tools/hanfrequency/make-han-frequency.py [UNIHAN_FOLDER]
"""
import bz2
import os
import re
import sys

UNIHAN = sys.argv[1] if len(sys.argv) > 1 else '/usr/share/unicode'
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'src', 'core',
                   'HanFrequency.cpp')

# The blocks of the table, in the order the generated code looks them up.
BLOCKS = [(0x3400, 0x4DBF), (0x4E00, 0x9FFF), (0xF900, 0xFAFF)]
RARE = 6
GB2312_FIRST = 3


def fields(name, wanted):
    path = os.path.join(UNIHAN, 'Unihan_%s.txt.bz2' % name)
    plain = os.path.join(UNIHAN, 'Unihan_%s.txt' % name)
    f = bz2.open(path, 'rt', encoding='utf-8') if os.path.exists(path) else open(plain, encoding='utf-8')
    with f:
        for line in f:
            if line.startswith('#') or not line.strip():
                continue
            code, field, value = line.rstrip('\n').split('\t', 2)
            if field in wanted:
                yield int(code[2:], 16), field, value


def code_points(value):
    return [int(m, 16) for m in re.findall(r'U\+([0-9A-F]+)', value)]


def main():
    base = {}

    def offer(cp, klass):
        if klass < base.get(cp, RARE):
            base[cp] = klass

    for cp, _, value in fields('Readings', {'kHanyuPinlu'}):
        count = sum(int(n) for n in re.findall(r'\((\d+)\)', value))
        offer(cp, 1 if count >= 1500 else 2 if count >= 300 else 3 if count >= 50 else 4 if count >= 8 else 5)
    for cp, _, value in fields('DictionaryLikeData', {'kFrequency'}):
        offer(cp, int(value))
    simplified_of = {}
    gb2312 = set()
    big5_second_level = set()
    for cp, field, value in fields('OtherMappings', {'kTGH', 'kGB0', 'kBigFive'}):
        if field == 'kTGH':
            position = int(value.split()[0].split(':')[1])
            offer(cp, 3 if position <= 3500 else 4 if position <= 6500 else 5)
        elif field == 'kGB0':
            gb2312.add(cp)
            offer(cp, GB2312_FIRST if int(value[:2]) < 56 else 4)  # rows 16-55 are the first level
        else:
            offer(cp, 4 if 0xA440 <= int(value, 16) <= 0xC67E else 5)
            if int(value, 16) >= 0xC940:
                big5_second_level.add(cp)
    for cp, field, value in fields('Variants', {'kSimplifiedVariant', 'kTraditionalVariant'}):
        for other in code_points(value):
            if other == cp:
                continue
            if field == 'kSimplifiedVariant':
                simplified_of.setdefault(cp, set()).add(other)
            else:
                simplified_of.setdefault(other, set()).add(cp)
    # The variants as the database gives them, a character's own code among them when it is
    # both forms.
    variants = {'kSimplifiedVariant': {}, 'kTraditionalVariant': {}}
    semantic = {}
    for cp, field, value in fields('Variants', set(variants) | {'kSemanticVariant'}):
        if field == 'kSemanticVariant':
            semantic[cp] = code_points(value)
        else:
            variants[field][cp] = set(code_points(value))
    # Taiwan's everyday form of a few characters is not the traditional form the database pairs
    # with the simplified one but its semantic variant ("淨" beside "凈", of "净"; "証", "箇",
    # "歎"): a character of Big5's common level that GB2312 has not, without forms of its own,
    # whose semantic variant is a traditional form of GB2312's characters, is that form too.
    big5_common = {cp for cp, field, value in fields('OtherMappings', {'kBigFive'})
                   if 0xA440 <= int(value, 16) <= 0xC67E}
    all_variants = set(variants['kSimplifiedVariant']) | set(variants['kTraditionalVariant'])
    for cp in sorted(big5_common - gb2312 - all_variants):
        for other in semantic.get(cp, []):
            forms = variants['kSimplifiedVariant'].get(other, set())
            if forms and other not in forms and forms <= gb2312:
                variants['kSimplifiedVariant'][cp] = set(forms)
                simplified_of.setdefault(cp, set()).update(forms)
                break
    klass = dict(base)
    for traditional, simplified in simplified_of.items():
        # A variant that Big5 puts among its rare characters (its second level) is no everyday
        # traditional form ("曏" beside "向"): it keeps its own class.
        if traditional in big5_second_level:
            continue
        best = min(base.get(s, RARE) for s in simplified)
        if best < RARE and best + 1 < klass.get(traditional, RARE):
            klass[traditional] = best + 1
    # A character of neither GB2312 level is at most as common as GB2312's first level: the
    # program's texts are simplified Chinese.
    for cp in list(klass):
        if cp not in gb2312:
            klass[cp] = max(klass[cp], GB2312_FIRST)

    out = []
    out.append('// Generated by tools/hanfrequency/make-han-frequency.py from the Unicode Han database (the')
    out.append('// package unicode-data): do not edit; run the script again. How common each Chinese character')
    out.append('// is in real text, simplified and traditional, a class 1 (the commonest) to 6 (rare), a digit')
    out.append('// per code point of each block; and which characters are traditional or simplified forms only.')
    out.append('#include "core/HanFrequency.h"')
    out.append('')
    out.append('namespace kx {')
    out.append('')
    out.append('namespace {')
    out.append('')
    for first, last in BLOCKS:
        digits = ''.join(str(klass.get(cp, RARE)) for cp in range(first, last + 1))
        out.append('constexpr const char kHanClasses%04X[] =' % first)
        for i in range(0, len(digits), 96):
            out.append('    "%s"%s' % (digits[i:i + 96], ';' if i + 96 >= len(digits) else ''))
        out.append('')
    in_blocks = lambda cp: any(first <= cp <= last for first, last in BLOCKS)
    simplified_forms, traditional_forms = variants['kSimplifiedVariant'], variants['kTraditionalVariant']
    pairs = ''.join(chr(t) + chr(s) for t in sorted(simplified_forms)
                    if in_blocks(t) and t not in simplified_forms[t]
                    for s in sorted(simplified_forms[t]) if in_blocks(s))
    simplified_only = ''.join(chr(cp) for cp in sorted(traditional_forms)
                              if in_blocks(cp) and cp not in traditional_forms[cp])
    # A character that is its own simplified form and another's too ("乾" is "乾" and "干"): the
    # other forms, each after it.
    both_forms = ''.join(chr(t) + chr(s) for t in sorted(simplified_forms)
                         if in_blocks(t) and t in simplified_forms[t]
                         for s in sorted(simplified_forms[t]) if s != t and in_blocks(s))
    for name, text in (('kHanTraditionalPairs', pairs), ('kHanSimplifiedOnly', simplified_only),
                       ('kHanBothFormsPairs', both_forms)):
        out.append('constexpr const char %s[] =' % name)
        for i in range(0, len(text), 48):
            out.append('    "%s"%s' % (text[i:i + 48], ';' if i + 48 >= len(text) else ''))
        out.append('')
    out.append('}  // namespace')
    out.append('')
    out.append('const char* HanTraditionalPairs() { return kHanTraditionalPairs; }')
    out.append('')
    out.append('const char* HanSimplifiedOnly() { return kHanSimplifiedOnly; }')
    out.append('')
    out.append('const char* HanBothFormsPairs() { return kHanBothFormsPairs; }')
    out.append('')
    out.append('int HanFrequencyClass(char32_t c) {')
    for first, last in BLOCKS:
        out.append('  if (c >= 0x%04X && c <= 0x%04X) return kHanClasses%04X[c - 0x%04X] - \'0\';' %
                   (first, last, first, first))
    out.append('  return kHanRareClass;')
    out.append('}')
    out.append('')
    out.append('}  // namespace kx')
    with open(OUT, 'w', encoding='utf-8') as f:
        f.write('\n'.join(out) + '\n')
    counts = {}
    for cp in range(0x4E00, 0xA000):
        counts[klass.get(cp, RARE)] = counts.get(klass.get(cp, RARE), 0) + 1
    print('classes of U+4E00..U+9FFF:', dict(sorted(counts.items())))
    print('traditional forms: %d pairs; simplified forms only: %d; both forms: %d pairs' %
          (len(pairs) // 2, len(simplified_only), len(both_forms) // 2))


if __name__ == '__main__':
    main()
