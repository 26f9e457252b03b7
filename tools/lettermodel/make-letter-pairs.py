#!/usr/bin/env python3
"""Writes src/core/LetterPairs.cpp: how often each letter follows another in the languages of
the alphabets (Latin, Cyrillic, Greek, Arabic, Hebrew).

The guess of a text file's encoding (src/core/TextEncoding.cpp) weighs each reading of a text's
bytes by how plausible its letters are in a language of their script: a word of Polish read in
Windows-1252 ("¯ó³kiewskiego"), of Greek read in Windows-1251 ("Геюсгйпт") or of Turkish read in
Windows-1258 ("Satư₫") holds pairs of letters that no language writes. This script counts the
pairs of letters of each language, the start and the end of a word counting as a letter, in the
translations of programs that Debian ships for that language: the gettext catalogues of
/usr/share/locale/<language>/LC_MESSAGES (GNU libc, coreutils, GLib, GTK, systemd, the ISO code
lists with the names of countries, their regions and languages, ...; GPL and LGPL, freely
licensed), each string as translated (English from the strings they translate). A word of a
translation that its English string holds too (a name, a command, an option) is not counted.

For each language it writes its alphabet (the letters of its script that make at least one in
20,000 of its letters, in small letters, and a few the catalogues hold too seldom), for each pair
of them what it costs: -log2 of the chance that the second follows the first, in whole bits up
to 15 (15: the pair was never or hardly ever seen), and what each letter costs whatever stands
before it, in tenths of a bit. Vietnamese is counted without its tone marks (a letter with a tone is its
vowel), Arabic without its vowel marks and Hebrew without its points, as Windows-1258's, -1256's
and -1255's readings hold them apart from their letters. Run it again after the catalogues change:
  python3 tools/lettermodel/make-letter-pairs.py [LOCALE_FOLDER]
"""
import collections
import math
import os
import re
import struct
import sys
import unicodedata

LOCALE = sys.argv[1] if len(sys.argv) > 1 and not sys.argv[1].startswith('--') else '/usr/share/locale'
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'src', 'core', 'LetterPairs.cpp')

# The languages by script: (code as the program names it, the locale folders of its catalogues).
LANGUAGES = [
    ('en', 'Latin', []),  # the catalogues' English strings
    ('de', 'Latin', ['de']), ('fr', 'Latin', ['fr']), ('es', 'Latin', ['es']), ('pt', 'Latin', ['pt', 'pt_BR']),
    ('it', 'Latin', ['it']), ('nl', 'Latin', ['nl']), ('ca', 'Latin', ['ca']), ('gl', 'Latin', ['gl']),
    ('eu', 'Latin', ['eu']), ('da', 'Latin', ['da']), ('nb', 'Latin', ['nb']), ('sv', 'Latin', ['sv']),
    ('fi', 'Latin', ['fi']), ('is', 'Latin', ['is']), ('et', 'Latin', ['et']), ('lv', 'Latin', ['lv']),
    ('lt', 'Latin', ['lt']), ('pl', 'Latin', ['pl']), ('cs', 'Latin', ['cs']), ('sk', 'Latin', ['sk']),
    ('hu', 'Latin', ['hu']), ('ro', 'Latin', ['ro']), ('hr', 'Latin', ['hr', 'bs', 'sr@latin']),
    ('sl', 'Latin', ['sl']), ('sq', 'Latin', ['sq']), ('tr', 'Latin', ['tr']), ('az', 'Latin', ['az']),
    ('vi', 'Latin', ['vi']), ('ga', 'Latin', ['ga']), ('cy', 'Latin', ['cy']), ('af', 'Latin', ['af']),
    ('id', 'Latin', ['id']), ('zh', 'Latin', []),
    ('ru', 'Cyrillic', ['ru']), ('uk', 'Cyrillic', ['uk']), ('be', 'Cyrillic', ['be']), ('bg', 'Cyrillic', ['bg']),
    ('sr', 'Cyrillic', ['sr']), ('mk', 'Cyrillic', ['mk']), ('kk', 'Cyrillic', ['kk']),
    ('el', 'Greek', ['el']),
    ('ar', 'Arabic', ['ar']), ('fa', 'Arabic', ['fa']), ('ug', 'Arabic', ['ug']),
    ('he', 'Hebrew', ['he']),
]
SCRIPTS = ['Latin', 'Cyrillic', 'Greek', 'Arabic', 'Hebrew']

# Pinyin, the Latin letters of Chinese names and places ("Zhāng Wěi", "Běijīng"): its syllables,
# written here, each with its four tones and without one, alone and two to a word.
PINYIN = """
a ai an ang ao ba bai ban bang bao bei ben beng bi bian biao bie bin bing bo bu ca cai can cang cao
ce cen ceng cha chai chan chang chao che chen cheng chi chong chou chu chua chuai chuan chuang chui
chun chuo ci cong cou cu cuan cui cun cuo da dai dan dang dao de dei den deng di dia dian diao die
ding diu dong dou du duan dui dun duo e ei en eng er fa fan fang fei fen feng fo fou fu ga gai gan
gang gao ge gei gen geng gong gou gu gua guai guan guang gui gun guo ha hai han hang hao he hei hen
heng hong hou hu hua huai huan huang hui hun huo ji jia jian jiang jiao jie jin jing jiong jiu ju
juan jue jun ka kai kan kang kao ke kei ken keng kong kou ku kua kuai kuan kuang kui kun kuo la lai
lan lang lao le lei leng li lia lian liang liao lie lin ling liu lo long lou lu luan lun luo lü lüe
ma mai man mang mao me mei men meng mi mian miao mie min ming miu mo mou mu na nai nan nang nao ne
nei nen neng ni nian niang niao nie nin ning niu nong nou nu nuan nuo nü nüe o ou pa pai pan pang
pao pei pen peng pi pian piao pie pin ping po pou pu qi qia qian qiang qiao qie qin qing qiong qiu
qu quan que qun ran rang rao re ren reng ri rong rou ru rua ruan rui run ruo sa sai san sang sao se
sen seng sha shai shan shang shao she shei shen sheng shi shou shu shua shuai shuan shuang shui shun
shuo si song sou su suan sui sun suo ta tai tan tang tao te teng ti tian tiao tie ting tong tou tu
tuan tui tun tuo wa wai wan wang wei wen weng wo wu xi xia xian xiang xiao xie xin xing xiong xiu xu
xuan xue xun ya yan yang yao ye yi yin ying yo yong you yu yuan yue yun za zai zan zang zao ze zei
zen zeng zha zhai zhan zhang zhao zhe zhei zhen zheng zhi zhong zhou zhu zhua zhuai zhuan zhuang
zhui zhun zhuo zi zong zou zu zuan zui zun zuo
""".split()
TONES = {'a': 'āáǎà', 'e': 'ēéěè', 'i': 'īíǐì', 'o': 'ōóǒò', 'u': 'ūúǔù', 'ü': 'ǖǘǚǜ'}


def pinyin_syllables():
    """Each syllable without a tone and with each of its four: the mark on a or e, on the o of
    ou, else on the last vowel."""
    for syllable in PINYIN:
        yield syllable
        if 'a' in syllable or 'e' in syllable:
            at = syllable.index('a') if 'a' in syllable else syllable.index('e')
        elif 'ou' in syllable:
            at = syllable.index('ou')
        else:
            at = max(syllable.rfind(v) for v in 'iouü')
        for tone in range(4):
            yield syllable[:at] + TONES[syllable[at]][tone] + syllable[at + 1:]
# The catalogues English is taken from (their original strings).
ENGLISH_FROM = 'de'
# Letters of a language's alphabet that its catalogues hold too seldom to count as its own.
RARE_LETTERS = {'fr': 'œæëÿü', 'es': 'ü', 'gl': 'ü', 'it': 'ìîó', 'ca': 'ŀ', 'fi': 'ž', 'sk': 'ŕ', 'tr': 'î',
                'cy': 'ŷî'}
MAX_COST = 15
ALPHABET_SHARE = 20000
VIETNAMESE_TONES = '\u0300\u0301\u0303\u0309\u0323'


def script_of(ch):
    name = unicodedata.name(ch, '')
    for script in SCRIPTS:
        if name.startswith(script.upper()):
            return script
    return None


def mo_strings(path):
    """(original, translation) of a gettext catalogue; plural forms and contexts apart."""
    with open(path, 'rb') as f:
        data = f.read()
    if len(data) < 28:
        return
    magic = struct.unpack('<I', data[:4])[0]
    order = '<' if magic == 0x950412de else '>' if magic == 0xde120495 else None
    if not order:
        return
    _, count, originals, translations = struct.unpack(order + '4I', data[4:20])
    for k in range(count):
        olen, ooff = struct.unpack(order + '2I', data[originals + 8 * k:originals + 8 * k + 8])
        tlen, toff = struct.unpack(order + '2I', data[translations + 8 * k:translations + 8 * k + 8])
        original = data[ooff:ooff + olen].decode('utf-8', 'replace')
        if not original:
            continue  # the header
        original = original.split('\x04')[-1].replace('\x00', '\n')
        translation = data[toff:toff + tlen].decode('utf-8', 'replace').replace('\x00', '\n')
        yield original, translation


NOISE = [re.compile(p) for p in (
    r'%(\d+\$)?[-+ #0\']*(\d+|\*)?(\.(\d+|\*))?(hh|ll|[hlLqjzt])?[a-zA-Z%]',
    r'%\([^)]*\)[a-zA-Z]', r'\{[^}]*\}', r'<[^>]*>', r'&[a-zA-Z]+;', r'\S+://\S+', r'\$\{?\w+\}?',
    r'\\[ntr]', r'--?[a-zA-Z][-a-zA-Z]*')]


def lower(word, code):
    if code in ('tr', 'az'):
        word = word.replace('I', 'ı').replace('İ', 'i')
    word = word.lower().replace('ς', 'σ')
    if code == 'vi':
        word = unicodedata.normalize('NFC', ''.join(
            c for c in unicodedata.normalize('NFD', word) if c not in VIETNAMESE_TONES))
    else:
        word = unicodedata.normalize('NFC', word)
    return word


def words_of(text, script, code):
    for noise in NOISE:
        text = noise.sub(' ', text)
    text = text.replace('_', '').replace('&', '')
    if code == 'vi':
        text = unicodedata.normalize('NFD', text)
    word = []
    for ch in text + ' ':
        cat = unicodedata.category(ch)
        if cat.startswith('M'):
            if code == 'vi' and ch not in VIETNAMESE_TONES and word:
                word.append(ch)  # a vowel's circumflex, breve or horn
            continue  # tone marks, vowel marks and points stand apart from the letters
        elif cat.startswith('L'):
            word.append(ch)
        else:
            if word:
                w = ''.join(word)
                if all(script_of(c) == script for c in w if unicodedata.category(c).startswith('L')):
                    yield lower(w, code)
                word = []


def catalogues(folder):
    path = os.path.join(LOCALE, folder, 'LC_MESSAGES')
    if not os.path.isdir(path):
        return []
    return sorted(os.path.join(path, n) for n in os.listdir(path) if n.endswith('.mo'))


def count_language(code, script, folders):
    pairs = collections.Counter()
    letters = collections.Counter()
    sources = []
    if code == 'en':
        texts = ((o, '') for path in catalogues(ENGLISH_FROM) for o, _ in mo_strings(path))
        sources = [ENGLISH_FROM + ' (originals)']
    else:
        texts = ((t, o) for folder in folders for path in catalogues(folder) for o, t in mo_strings(path))
        sources = folders
    seen = set()
    for text, original in texts:
        if (text, original) in seen:
            continue
        seen.add((text, original))
        english = set(words_of(original, 'Latin', 'en')) if original else set()
        for w in words_of(text, script, code):
            if w in english and script == 'Latin':
                continue
            letters.update(w)
            chain = ' ' + w + ' '
            for a, b in zip(chain, chain[1:]):
                pairs[a, b] += 1
    return pairs, letters, sources


def count_pinyin():
    pairs = collections.Counter()
    letters = collections.Counter()
    syllables = list(pinyin_syllables())
    firsts = collections.Counter(x[0] for x in syllables)
    lasts = collections.Counter(x[-1] for x in syllables)
    for x in syllables:
        letters.update(x * (len(syllables) + 1))
        # alone, and first and second of a word of two
        pairs[' ', x[0]] += 1 + len(syllables)
        pairs[x[-1], ' '] += 1 + len(syllables)
        for a, b in zip(x, x[1:]):
            pairs[a, b] += 1 + 2 * len(syllables)
    for a, n in lasts.items():
        for b, m in firsts.items():
            pairs[a, b] += n * m
    return pairs, letters, ['the syllables of pinyin, written here']


def model(code, script, folders):
    pairs, letters, sources = count_pinyin() if code == 'zh' else count_language(code, script, folders)
    total = sum(letters.values())
    # English's own letters are ASCII's: the accented ones of its strings are of names.
    core = sorted(c for c, n in letters.items()
                  if n * ALPHABET_SHARE >= total and len(c) == 1 and (code != 'en' or c < '\x80'))
    alphabet = core + sorted(c for c in RARE_LETTERS.get(code, '') if c not in core)
    symbols = [' '] + alphabet
    costs = []
    for a in symbols:
        row_total = sum(pairs[a, b] for b in symbols)
        row = []
        for b in symbols:
            n = pairs[a, b]
            if a == ' ' and b == ' ':
                row.append(MAX_COST)
                continue
            p = (n + 0.01) / (row_total + 0.01 * len(symbols))
            row.append(max(0, min(MAX_COST, int(round(-math.log2(p))))) if n >= 2 else MAX_COST)
        costs.append(row)
    counted = sum(pairs[a, b] for a in symbols for b in symbols)
    # What each letter costs alone, as the second of a pair whatever the first (the end of a word
    # first), in tenths of a bit.
    alone = []
    for b in symbols:
        n = sum(pairs[a, b] for a in symbols)
        alone.append(int(round(-math.log2((n + 0.01) / (counted + 0.01 * len(symbols))) * 10)))
    return {'code': code, 'script': script, 'alphabet': ''.join(alphabet), 'core': len(core), 'costs': costs,
            'letters': total,
            'sources': sources, 'alone': alone}


def cpp_string(s):
    return 'u"' + ''.join(c if 0x20 <= ord(c) < 0x7F and c not in '"\\' else '\\u%04X' % ord(c) for c in s) + '"'


def toneless():
    for code in list(range(0xC0, 0x250)) + list(range(0x1E00, 0x1F00)):
        c = chr(code)
        base = unicodedata.normalize('NFC', ''.join(
            x for x in unicodedata.normalize('NFD', c) if x not in VIETNAMESE_TONES))
        if base != c and len(base) == 1:
            yield code, ord(base)


def write_cpp(models):
    out = []
    out.append('// Generated by tools/lettermodel/make-letter-pairs.py from the gettext catalogues of the')
    out.append('// translations Debian ships (/usr/share/locale): do not edit. Of each language its alphabet in')
    out.append('// small letters and, for each pair of its letters (the start and the end of a word first),')
    out.append('// what the second costs after the first: -log2 of its chance, in bits up to 15, two to a byte.')
    out.append('#include "core/LetterPairs.h"')
    out.append('')
    out.append('namespace kx {')
    out.append('')
    out.append('namespace {')
    out.append('')
    for m in models:
        symbols = len(m['alphabet']) + 1
        cells = [c for row in m['costs'] for c in row]
        if len(cells) % 2:
            cells.append(MAX_COST)
        packed = [cells[i] | cells[i + 1] << 4 for i in range(0, len(cells), 2)]
        out.append('// %s: %d letters counted (%s)' % (m['code'], m['letters'], ', '.join(m['sources'])))
        out.append('constexpr unsigned char kPairs_%s[] = {' % m['code'])
        for i in range(0, len(packed), 24):
            out.append('    ' + ', '.join('%d' % v for v in packed[i:i + 24]) + ',')
        out.append('};')
        assert len(packed) == (symbols * symbols + 1) // 2
        out.append('constexpr unsigned char kAlone_%s[] = {%s};' % (m['code'], ', '.join('%d' % min(255, v) for v in m['alone'])))
    out.append('')
    out.append('constexpr TLetterLanguage kLanguages[] = {')
    for m in models:
        out.append('    {"%s", ls%s, %s, %d, kPairs_%s, kAlone_%s},' % (m['code'], m['script'], cpp_string(m['alphabet']),
                                                                   m['core'], m['code'], m['code']))
    out.append('};')
    out.append('')
    out.append('')
    out.append('// The Latin letters that carry a tone of Vietnamese and the vowel without it, by code point.')
    out.append('constexpr char16_t kToneless[][2] = {')
    row = []
    for code, base in toneless():
        row.append('{0x%04X, 0x%04X}' % (code, base))
        if len(row) == 6:
            out.append('    ' + ', '.join(row) + ',')
            row = []
    if row:
        out.append('    ' + ', '.join(row) + ',')
    out.append('};')
    out.append('')
    out.append('}  // namespace')
    out.append('')
    out.append('char16_t VietnameseToneless(char16_t c) {')
    out.append('  size_t lo = 0, hi = sizeof(kToneless) / sizeof(kToneless[0]);')
    out.append('  while (lo < hi) {')
    out.append('    const size_t mid = (lo + hi) / 2;')
    out.append('    if (kToneless[mid][0] < c) lo = mid + 1;')
    out.append('    else hi = mid;')
    out.append('  }')
    out.append('  return lo < sizeof(kToneless) / sizeof(kToneless[0]) && kToneless[lo][0] == c ? kToneless[lo][1] : c;')
    out.append('}')
    out.append('')
    out.append('const TLetterLanguage* LetterLanguages(size_t& count) {')
    out.append('  count = sizeof(kLanguages) / sizeof(kLanguages[0]);')
    out.append('  return kLanguages;')
    out.append('}')
    out.append('')
    out.append('}  // namespace kx')
    with open(OUT, 'w', encoding='utf-8') as f:
        f.write('\n'.join(out) + '\n')


def main():
    models = [model(code, script, folders) for code, script, folders in LANGUAGES]
    models = [m for m in models if m['letters'] > 0]
    if '--json' in sys.argv:
        import json
        json.dump(models, open(sys.argv[sys.argv.index('--json') + 1], 'w'), ensure_ascii=False)
        return
    write_cpp(models)
    for m in models:
        print('%-3s %-9s %8d letters  %2d in its alphabet: %s' % (m['code'], m['script'], m['letters'],
                                                               len(m['alphabet']), m['alphabet']))


if __name__ == '__main__':
    main()
