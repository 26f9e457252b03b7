#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "core/HanWords.h"
#include "core/LetterModel.h"
#include "core/TextRoutines.h"
#include "platform/rtl/CodePage.h"
#include "support/IconvBytes.h"

namespace kx {
namespace {

// How a text of the corpus is written into a file.
enum class TWritten { Gbk, Gb18030, Big5, Utf8, Utf16LE, Utf16BE, Utf16LEMark, Utf16BEMark, Utf16LELf, Utf16BELf };

std::string Utf16Bytes(const std::u16string& w, bool bigEndian) {
  std::string s;
  for (char16_t c : w) {
    const char lo = char(c & 0xFF), hi = char(c >> 8);
    s += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
  }
  return s;
}

std::string WrittenBytes(const std::string& utf8, TWritten how) {
  const std::u16string w = Utf8ToWide(utf8);
  switch (how) {
    case TWritten::Gbk: return WideToAnsi(w, CP_GBK);
    case TWritten::Gb18030: return WideToAnsi(w, CP_GB18030);
    case TWritten::Big5: return WideToAnsi(w, CP_BIG5);
    case TWritten::Utf8: return utf8;
    case TWritten::Utf16LE: return Utf16Bytes(w, false);
    case TWritten::Utf16BE: return Utf16Bytes(w, true);
    case TWritten::Utf16LEMark: return Utf16Bytes(u"\uFEFF" + w, false);
    case TWritten::Utf16BEMark: return Utf16Bytes(u"\uFEFF" + w, true);
    // A line end an 8-bit tool added to UTF-16 without a mark: one byte more.
    case TWritten::Utf16LELf: return Utf16Bytes(w, false) + "\n";
    case TWritten::Utf16BELf: return Utf16Bytes(w, true) + "\n";
  }
  return std::string();
}

// The class a text written so must be read as.
Integer ClassOfWritten(const std::string& bytes, TWritten how) {
  switch (how) {
    case TWritten::Gbk: return bytes.size() % 2 ? kxteOddSize : kxteAnsi;
    case TWritten::Gb18030: return kxteGb18030;
    case TWritten::Big5: return kxteBig5;
    case TWritten::Utf8: return kxteUtf8;
    case TWritten::Utf16BE:
    case TWritten::Utf16BELf: return kxteUtf16BE;
    default: return kxteUtf16;
  }
}

std::string Repeated(const std::vector<std::string>& lines, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += lines[size_t(i) % lines.size()] + "\r\n";
  return s;
}

struct TCorpusText {
  std::string Text;  // UTF-8 in the source
  TWritten How;
};

// Texts of both sides: short GBK Chinese whose bytes are also UTF-8 ("3楼" is "3¥", "小写" is
// "Сд"), with digits and letters beside it; UTF-8 with Latin signs standing apart, accented
// words, Cyrillic, Greek and Japanese; long files of each; UTF-16 of both orders with and
// without a mark.
std::vector<TCorpusText> Corpus() {
  std::vector<TCorpusText> corpus;
  for (const char* gbk :
       {"3楼", "12楼", "B2楼", "陆1", "楼", "陆", "毛", "路", "十", "小", "一", "每", "同",
        "陆毛梅", "违约 100元", "小学", "小写", "实施", "统一", "营业", "职员", "学校", "医院",
        "准时", "之前", "只要", "一直", "小时", "源头", "指示", "志愿", "住址", "状态", "原址",
        "一楼", "十楼", "陆路", "陆仟元", "壹拾", "拾元", "十元", "一元", "十一", "5元",
        "100元", "1楼", "A座", "C3室", "第3条", "押金3000元", "买卖", "马路", "小区3号楼",
        "每月5日", "十二楼B座", "乙方：张三", "没", "忙", "盲", "梅", "眉", "茅", "美元", "平米",
        "路1号", "1路", "小李", "老马", "马5", "每人", "小马", "卢", "鲁A", "十米",
        // Japanese in GBK's rows of kana: runs of hiragana or katakana.
        "こんにちは、契約書", "カタカナ", "ひらがな", "テスト", "ちょっと", "きょう", "しゃしん", "びょういん",
        "チェック", "ティッシュ", "ジュース", "言って", "3ヶ月", "霞ヶ関", "ウィンドウ", "ファイル", "フォルダ",
        "パーティー", "ショック", "ぎゅうにゅう"})
    corpus.push_back({gbk, TWritten::Gbk});
  // GBK's characters beyond GB2312: traditional words and names, and the rare characters of
  // personal names.
  for (const char* traditional :
       {"臺灣", "張偉", "喆", "堃", "犇", "曌", "劉備", "陳偉", "黃曉明", "鄭州", "謝謝", "蕭", "羅馬", "會議", "國際",
        "電話", "銀行", "發票", "購買", "號碼", "學校", "醫院", "資料", "經濟", "開發", "實驗", "語言", "時間", "這個",
        "們", "壹佰圓", "貳", "參", "萬元", "億", "樓層", "單價", "總計", "廣東", "廣州", "澳門", "臺北", "問題", "關係",
        "見面", "買賣", "貸款", "帳戶", "簽約", "違約", "賠償", "條款", "聯繫", "認識", "運輸", "車輛", "機場", "飛機",
        "鐵路", "電腦", "網絡", "軟體", "顯示", "設計", "圖紙", "業務", "負責", "經理", "總經理", "董事長", "員工",
        "薪資", "獎金", "農業", "漁業", "礦業", "環境", "衛生", "藥品", "醫療", "護理", "蘇州", "無錫", "溫州", "瀋陽",
        "長春", "鄧", "閆", "龔", "嚴", "韓", "馮", "蔣", "喬", "鄒", "龐", "玥", "璟", "昉", "頔", "祎", "王喆", "李堃",
        "張犇", "武曌", "劉德華", "陳奕迅", "周傑倫"})
    corpus.push_back({traditional, TWritten::Gbk});
  for (const char* utf8 :
       {"© 2024 Acme Ltd.", "§ 3 Zahlung", "« Bonjour »", "вода", "да", "на", "он", "Сад",
        "мама", "кино", "Привет", "Москва", "Αθήνα", "αβγ", "λόγος", "café", "naïve",
        "Müller, café", "25°C", "£100", "€ 20", "à la carte", "Größe", "Straße", "Ärger",
        "Übersicht", "façade", "São Paulo", "Łódź", "Zürich", "résumé", "½ cup", "5 × 3",
        "±5", "¿Qué?", "¡Hola!", "Ångström", "Øre", "æ", "ü", "é", "日本語", "こんにちは",
        "カタカナ", "合同", "违约 100元", "甲方：张三", "Ω", "µm", "10 µs", "– dash —",
        "“quoted”", "a • b", "Fußball", "Crème brûlée", "Déjà vu", "El niño", "Señor",
        "Ça va", "Œuvre", "İstanbul", "Şişli", "ß", "Nr. 5 · Seite 2", "© Müller",
        "½ Liter", "3½", "m²", "x²", "Mañana", "Ñandú", "Ü-Ei", "°", "CHF 5.–", "¬", "¥500",
        "¥ 500", "单价：¥500", "¥500\r\n¥1,200\r\n¥30\r\n", "合计 ¥ 1,280.00"})
    corpus.push_back({utf8, TWritten::Utf8});
  const std::vector<std::string> german = {
      "§ 1 Vertragsgegenstand: Der Vermieter überlässt dem Mieter die Wohnung.",
      "Die Miete beträgt 850 € monatlich, zahlbar bis zum 3. Werktag.",
      "Schönheitsreparaturen übernimmt der Mieter; Kündigung nur schriftlich.",
      "Größe: 72 m², Zimmer: 3, Küche, Bad, Balkon. © 2024 Hausverwaltung Müller"};
  const std::vector<std::string> russian = {"Договор аренды квартиры № 5",
                                            "Арендатор обязуется вносить плату до 10 числа.",
                                            "Стороны подписали договор в двух экземплярах."};
  const std::vector<std::string> chinese = {
      "房屋租赁合同", "甲方（出租方）：张三，乙方（承租方）：李四",
      "第一条 房屋位于北京市朝阳区建国路88号3楼，面积120平方米。",
      "第二条 租金每月5000元，押一付三，于每月5日前支付。",
      "第三条 违约：任何一方违约，应向对方支付违约金10000元。"};
  const std::vector<std::string> japanese = {"賃貸借契約書", "第1条 借主は毎月末日までに家賃を支払う。",
                                             "本契約の成立を証するため、本書2通を作成する。"};
  corpus.push_back({Repeated(german, 100), TWritten::Utf8});
  corpus.push_back({Repeated(russian, 60), TWritten::Utf8});
  corpus.push_back({Repeated(chinese, 60), TWritten::Utf8});
  corpus.push_back({Repeated(chinese, 60), TWritten::Gbk});
  corpus.push_back({Repeated(japanese, 60), TWritten::Utf8});
  const std::vector<std::string> taiwanese = {"房屋租賃契約書", "出租人：陳大華，承租人：林美玲",
                                              "第一條 租賃標的位於臺北市信義區松仁路100號5樓。",
                                              "第二條 租金每月新臺幣三萬元整，於每月五日前給付。"};
  // Big5: lines of a few words.
  for (const std::string& line : taiwanese) corpus.push_back({line, TWritten::Big5});
  for (const char* line : {"統一編號：12345678", "臺北市政府", "中華民國一百一十三年五月一日", "甲方簽章：________"})
    corpus.push_back({line, TWritten::Big5});
  // Short Big5 words: names and contract words of two to four characters, whose GBK reading
  // holds pairs GBK has not or kana ("王明" is two pairs of no character, "甲方" "ヒよ"), or
  // common characters of both forms, or of the simplified forms only.
  for (const char* word : {"王明", "甲方", "乙方", "日期", "陳美玲", "林志明", "租金", "押金", "簽名", "統一編號",
                           "新臺幣", "臺北市", "高雄市", "地址", "合約", "契約", "保證金",
                           // Words whose GBK reading is common characters too.
                           "醫院", "學校", "時間", "問題", "資料", "經理", "會議", "關係", "鐵路",
                           "銀行", "車輛", "總計", "廣告", "營業稅", "電費", "備品", "貨運", "說明書", "聯絡人",
                           // Words of a character of two simplified forms ("乾" is "乾" and "干"), and
                           // of Taiwan's form of a character ("淨" beside "凈", of "净").
                           "乾淨", "裡面", "著作",
                           // A word whose GBK reading holds a box-drawing sign glued to a character.
                           "雅房"})
    corpus.push_back({word, TWritten::Big5});
  corpus.push_back({Repeated(taiwanese, 30), TWritten::Big5});
  // Hong Kong's written Cantonese, with the characters only Big5-HKSCS has, a sentence a text.
  for (const char* line : {"呢部𨋢壞咗，搵人嚟整。", "租金每個月一萬蚊，唔該準時俾錢㗎。", "佢話嗰間舖頭啱啱執笠喎，你知唔知呀？"})
    corpus.push_back({line, TWritten::Big5});
  corpus.push_back({Repeated(taiwanese, 30), TWritten::Gbk});
  // GB18030: GBK's text with characters only its four-byte sequences hold (beyond the BMP, Latin
  // letters GBK has not, Mongolian, Tibetan).
  for (const char* gb18030 : {"𠮷野家", "张𠀋", "合同 Größe", "Ürümqi 乌鲁木齐", "ᠮᠣᠩᠭᠣᠯ", "བོད་ཡིག",
                              "甲方：王𪚥\r\n乙方：李四\r\n",
                              // Pairs GB18030 has and GBK has not: the euro sign, two pinyin letters,
                              // vertical punctuation, radicals, description signs.
                              "单价：€25/件", "€100", "合计€1,200", "ǹ", "ḿ", "嗯ǹg", "︐︒", "部首⺄", "⺁", "⿰木目"})
    corpus.push_back({gb18030, TWritten::Gb18030});
  // A table's row of single letters and digits between tabs is 8-bit text, though its pairs are
  // letters of Devanagari and Gurmukhi in UTF-16 (below).
  for (const char* row : {"1\t2\t3\t4\t5\t6\n", "A\tB\tC\tD\tE\tF\n", "a\tb\tc\td\te\tf\n", "Y\tN\tY\tN\n"})
    corpus.push_back({row, TWritten::Gbk});
  // A table drawn with GBK's box-drawing signs, its sides beside Chinese characters.
  for (const char* table : {"┌──┬──┐\r\n│甲方│乙方│\r\n├──┼──┤\r\n│张三│李四│\r\n└──┴──┘\r\n", "║合计║\r\n"})
    corpus.push_back({table, TWritten::Gbk});
  // UTF-16 without a mark of the scripts of India: every high byte is 09 to 0D, a tab, a line
  // end or a form feed to an 8-bit reader.
  for (TWritten how : {TWritten::Utf16LE, TWritten::Utf16BE})
    for (const char* indic : {"नमस्ते दुनिया", "भारत का संविधान", "অনুচ্ছেদ ১", "ਪੰਜਾਬੀ ਭਾਸ਼ਾ", "ગુજરાતી", "ଓଡ଼ିଆ",
                              "தமிழ் நாடு", "తెలుగు భాష", "ಕನ್ನಡ", "മലയാളം", "සිංහල", "हिन्दी",
                              "किराया अनुबंध\r\nमकान मालिक: राम\r\n"})
      corpus.push_back({indic, how});
  // Short UTF-16 without a mark: Japanese and traditional words, Tibetan, Mongolian; and with a
  // line end an 8-bit tool added.
  for (TWritten how : {TWritten::Utf16LE, TWritten::Utf16BE, TWritten::Utf16LELf, TWritten::Utf16BELf})
    for (const char* text : {"見積書", "契約書", "請求書", "བོད་ཡིག", "ཁྲིམས", "ᠮᠣᠩᠭᠣᠯ", "ᠬᠣᠲᠠ", "租赁合同"})
      corpus.push_back({text, how});
  // Two characters of UTF-16 without a mark, of either order, simplified and traditional (a word
  // whose four bytes are all printable ASCII, "地址" is "0W@W", is the ASCII text it reads as).
  for (TWritten how : {TWritten::Utf16LE, TWritten::Utf16BE})
    for (const char* text : {"備註", "备注", "會議", "醫院", "電話", "管轄", "時間", "開發", "購買", "軟體", "電腦", "價錢"})
      corpus.push_back({text, how});
  for (TWritten how : {TWritten::Utf16LELf, TWritten::Utf16BELf})
    for (const char* text : {"合同", "甲方", "Größe", "вода", "房屋租赁合同\r\n甲方：张三\r\n"})
      corpus.push_back({text, how});
  for (TWritten how : {TWritten::Utf16LE, TWritten::Utf16BE, TWritten::Utf16LEMark,
                       TWritten::Utf16BEMark}) {
    for (const char* text : {"вода", "こんにちは", "合同", "违约金", "租赁合同", "3楼", "Hi",
                             "© 2024 Acme Ltd.", "Αθήνα", "ab", "甲方", "Größe"})
      corpus.push_back({text, how});
    corpus.push_back({Repeated(chinese, 20), how});
    corpus.push_back({Repeated(german, 20), how});
    corpus.push_back({Repeated(russian, 20), how});
  }
  return corpus;
}

// Every text reads as written, but for texts whose bytes the other side writes too: a lone
// letter or sign ("æ", "ü", "é", "¬" in UTF-8 are the bytes of "忙", "眉", "茅", "卢" in GBK)
// has no text around it to tell; of such a pair one reads right (a lone Chinese character of
// GB2312's first level rather than a lone Latin letter, a lone Latin sign rather than a rarer
// Chinese character).
TEST(TextEncodingCorpus, EveryTextReadsAsWritten) {
  const std::vector<TCorpusText> corpus = Corpus();
  std::map<std::string, std::vector<Integer>> expectedOfBytes;
  for (const TCorpusText& c : corpus) {
    const std::string bytes = WrittenBytes(c.Text, c.How);
    expectedOfBytes[bytes].push_back(ClassOfWritten(bytes, c.How));
  }
  int right = 0, total = 0;
  std::vector<std::string> twins;
  for (const auto& [bytes, expected] : expectedOfBytes) {
    const Integer got = DetectTextEncoding(bytes);
    const bool twin = std::count(expected.begin(), expected.end(), expected.front()) != Integer(expected.size());
    const bool readRight = std::find(expected.begin(), expected.end(), got) != expected.end();
    total += Integer(expected.size());
    if (twin) twins.push_back(bytes);
    right += Integer(std::count(expected.begin(), expected.end(), got));
    EXPECT_TRUE(readRight) << "\"" << bytes.substr(0, 60) << "\" read as " << got;
  }
  // The four lone characters above; no other text is written alike by both sides.
  EXPECT_EQ(twins, (std::vector<std::string>{"\xc2\xac", "\xc3\xa6", "\xc3\xa9", "\xc3\xbc"}));
  std::printf("text encoding corpus: %d of %d texts read as written; %d pairs of texts share their bytes\n",
              right, total, int(twins.size()));
}


// Big5's commonest characters are GBK's kana: "不" is a small "ぃ", which begins no Japanese word,
// so "不止" is no Japanese text in GBK but Chinese in Big5. Japanese in GBK, small kana where
// Japanese has them, stays GBK (the corpus above: "ちょっと", "ティッシュ", "言って").
TEST(ShortTexts, KanaWhereNoJapaneseWordHasThemAreBig5sCharacters) {
  for (const char* word : {"不止", "不及", "不太", "不比", "不分", "中文", "文化"}) {
    const std::string bytes = WideToAnsi(Utf8ToWide(word), CP_BIG5);
    SCOPED_TRACE(word);
    EXPECT_EQ(DetectTextEncoding(bytes), kxteBig5) << WideToUtf8(AnsiToWide(bytes, CP_GBK));
  }
}

// UTF-16 without a mark whose bytes are printable ASCII: Chinese words with a sign among their
// bytes are read as UTF-16 of their order; codes and words of letters and digits, and texts whose
// UTF-16 reading makes no known word, stay ASCII.
TEST(ShortTexts, Utf16WordsWhoseBytesArePrintableAscii) {
  const struct {
    const char* Bytes;
    Integer Class;
  } cases[] = {
      {"0W@W", kxteUtf16},    // 地址
      {"W0W@", kxteUtf16BE},  // 地址
      {"ag>k", kxteUtf16},    // 条款
      {"OO@W", kxteUtf16},    // 住址
      {"0W:S0W@W", kxteUtf16},  // 地区地址
      {"USMO", kxteAnsi},     // 单位, but letters only
      {"6enc", kxteAnsi},     // 收据, but letters and digits only
      {"0W@", kxteOddSize},  {"0W@W0", kxteOddSize}, {"a@b.", kxteAnsi}, {"No.1", kxteAnsi},
      {"x=1;", kxteAnsi},    {"0W@W0W@W0W", kxteAnsi},  {"code", kxteAnsi}, {"<br>", kxteAnsi},
      {"0W W", kxteAnsi},    {"@W0W", kxteAnsi},  // "址地" is no word
      // A line end after a code: "aNQg" is "乡村" in UTF-16, "\n" no character of it.
      {"aNQg\n", kxteOddSize}, {"USMO\r\n", kxteAnsi}, {"USMO\n", kxteOddSize}, {"N-S;l8\n", kxteOddSize},
      // A line end an 8-bit tool added to such a word is a byte or two more.
      {"0W@W\n", kxteUtf16}, {"W0W@\r", kxteUtf16BE}, {"0W:S0W@W\n", kxteUtf16}, {"ag>k\r\n", kxteUtf16},
      {"0W@W\n\n", kxteAnsi}, {"0W@W\n\r", kxteAnsi},
      // Codes whose bytes are everyday words in UTF-16 (中午, 中华, 但是, 好久) stay ASCII: only the
      // words of contracts and addresses read so.
      {"N-SH", kxteAnsi}, {"N-SN", kxteAnsi}, {"OFf/", kxteAnsi}, {"}YEN", kxteAnsi}, {"N-SH\n", kxteOddSize},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Bytes);
    EXPECT_EQ(DetectTextEncoding(c.Bytes), c.Class);
  }
}

// Korean in UTF-16 without a mark is read as Korean, not as Big5's pairs ("한국" is "惝衫" in
// Big5); Hong Kong's Cantonese in Big5-HKSCS is read as Big5, not as GBK ("咗啦" is "濛罢").
TEST(ShortTexts, KoreanUtf16AndHongKongBig5) {
  const struct {
    std::string Bytes;
    Integer Class;
  } cases[] = {
      {std::string("\xD5\x5C\xAD\x6D"), kxteUtf16BE},             // 한국
      {std::string("\xD5\x5C\xAD\x6D\xC5\xB4"), kxteUtf16BE},     // 한국어
      {std::string("\xAC\xC4\xC5\x7D"), kxteUtf16BE},             // 계약
      {std::string("\x5C\xD5\x6D\xAD"), kxteUtf16},               // 한국
      {std::string("\x9D\xF7\xB0\xD5"), kxteBig5},                // 咗啦
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Bytes);
    EXPECT_EQ(DetectTextEncoding(c.Bytes), c.Class);
  }
}

// A text of a few bytes that reads plausibly both ways is read as Chinese but said to be in doubt;
// a known Chinese word or a text that reads plainly one way is not.
TEST(ShortTexts, TextsThatReadPlausiblyBothWaysAreInDoubt) {
  const struct {
    std::string Bytes;
    Integer Class;
    bool Doubtful;
  } cases[] = {
      {"\xC1\xD6\xBC\xD2", kxteAnsi, true},                  // 주소 in EUC-KR, 林家 in GBK
      {"\xC1\xD6\xBC\xD2\r\n", kxteAnsi, true},
      {"\\qu0Y*\x90\xCE", kxteAnsi, true},                     // 山田太郎 in UTF-16BE
      {"\xC4\xE0", kxteAnsi, true},                            // Да in Windows-1251
      {"\xBC\xDB\xB8\xF1", kxteAnsi, false},                 // 价格 in GBK, 송목 in EUC-KR
      {"\xB5\xA5\xBC\xDB", kxteAnsi, false},                 // 单价
      {"\xD6\xD0\xCE\xC4", kxteAnsi, false},                 // 中文
      {"\xBA\xCF\xCD\xAC\xCA\xE9", kxteAnsi, false},         // 合同书
      {"\xD5\x5C\xAD\x6D\xC5\xB4", kxteUtf16BE, false},     // 한국어 in UTF-16BE
      // Two characters that read plainly better as Japanese or Korean than as Chinese.
      {"\xBA\xB4\xC6\xA3", kxteAnsi, true},                 // 佐藤 in EUC-JP
      {"\xBB\xB3\xB8\xFD", kxteAnsi, true},                 // 山口 in EUC-JP
      {"\xBD\xC3\xB0\xA3", kxteAnsi, true},                 // 시간 in EUC-KR
      {"\xE3\xC5\xCE\xC1", kxteAnsi, true},                 // Цена in KOI8-R
      {"\xC7\xE1\xD3\xE1\xC7\xE3", kxteAnsi, true},         // السلام in Windows-1256
      // A few Korean words about as plausible as their Chinese reading, and UTF-8 read as GBK.
      {"\xBB\xE7\xB6\xF7", kxteAnsi, true},                 // 사람 in EUC-KR
      {"\xB0\xA1\xB0\xDD\r\n", kxteAnsi, true},             // 가격
      {"\xC0\xD3\xB4\xEB\xB7\xE1", kxteAnsi, true},         // 임대료
      {"\xBA\xCE\xBB\xEA \xB5\xBF\xB7\xA1\xB1\xB8", kxteOddSize, true},  // 부산 동래구
      {"\xE6\xB8\xA1\xE8\xBE\xBA", kxteAnsi, true},         // 渡辺 in UTF-8
      // Korean in UTF-16 without a mark weighs as Korean, not as a Chinese reading dearer than a
      // Thai one (Windows-874's "1มฤผ", "1มฉฌ").
      {"\x31\xC1\xC4\xBC", kxteUtf16, false},                // 성별
      {"\x31\xC1\xA9\xAC", kxteUtf16, false},                // 성격
      // Chinese words whose bytes make no likely text of another language: a katakana alone, a
      // table's line or a rare Cyrillic letter among letters, a character of written Cantonese.
      {"\xB1\xBE\xA5\xA2", kxteBig5, false},                // 掛失, EUC-JP's 云ア
      {"\xA8\xAD\xA4\xC0\xC3\xD2", kxteBig5, false},        // 身分證, EUC-JP's ┃だ智
      {"\xC9\x4E", kxteBig5, false},                        // 冇, Windows-1252's ÉN
      {"\xCF\xCA\xCF\xBA", kxteAnsi, false},                // 鲜虾, Windows-1256's دتد؛
      {"\xD6\xC0\xB9\x52", kxteAnsi, false},                // 掷筊, UTF-16BE's 훀륒 (beyond KS X 1001)
      {"\xE0\xC5\xA8\xBF" "g", kxteGb18030, false},           // 嗯ǹg, UTF-16LE's 엠뾨 and half a character
      {"\xAB\xD1\xA7\xCB", kxteBig5, false},                // 巷弄, Windows-874's ซังห (ho hip ends it)
      // A reading of letters that make no word (a small letter before a capital, Latin glued to
      // Cyrillic) is no second text, however cheap its letters.
      {"\xCD\xF1\xA6\x42", kxteBig5, false},                // 剉冰, KOI8-U's мЯіB
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Bytes);
    const TTextEncodingGuess guess = GuessTextEncoding(c.Bytes);
    EXPECT_EQ(guess.Class, c.Class);
    EXPECT_EQ(guess.Doubtful, c.Doubtful);
  }
}

// A reading in one code page is weighed as its language writes: a table's lines among Russian
// letters (KOI8-R's "яВ╦Р ╧") are no rival to the Windows-1251 text, and three common Russian
// letters are not taken for three Arabic ones in silence.
TEST(ShortTexts, ReadingsOfOtherCodePagesWeighTheirOwnLetters) {
  TTextEncodingGuess guess = GuessTextEncoding("\xD1\xF7\xB8\xF2 \xB9 15");  // Счёт № 15 in Windows-1251
  EXPECT_EQ(guess.Class, kxteCodePage);
  EXPECT_EQ(guess.CodePage, 1251);
  EXPECT_FALSE(guess.Doubtful);
  guess = GuessTextEncoding("\xE4\xCF\xCD");  // Дом in KOI8-R, ندح in Windows-1256
  EXPECT_EQ(guess.Class, kxteCodePage);
  EXPECT_TRUE(guess.CodePage == 20866 || guess.Doubtful) << guess.CodePage;
}

// The bytes of a text in the encoding iconv names, as another program writes them.
std::string WrittenIn(const std::string& utf8, const char* encoding) {
  return test::IconvConverted(utf8, encoding, "UTF-8");
}

// Words of leases and addresses alone in a file, in a Japanese or Korean code page, read as
// Chinese no more plausible than they are: read as written or said. A Chinese word whose Japanese
// reading is Chinese characters alone, no known word, is not said ("网咖" is EUC-JP's "利色"), nor one
// whose Korean reading is rare syllables or signs ("肠粉" is "낌뢴", "芋圓" in Big5 "Æ띔").
TEST(ShortTexts, JapaneseAndKoreanWordsAloneAreReadOrSaid) {
  const struct {
    const char* Word;
    const char* Encoding;
    Integer CodePage;  // of UTF-16 without a mark: 0
  } cases[] = {
      {"주택", "EUC-KR", 949},      {"날짜", "EUC-KR", 949},         {"부동산", "EUC-KR", 949},
      {"매매가", "EUC-KR", 949},    {"渡辺", "EUC-JP", 20932},       {"連絡先", "EUC-JP", 20932},
      {"敷金", "EUC-JP", 20932},    {"振込先", "EUC-JP", 20932},     {"渡辺", "SHIFT_JIS", 932},
      {"連絡先", "SHIFT_JIS", 932}, {"敷金", "SHIFT_JIS", 932},      {"振込先", "SHIFT_JIS", 932},
      // UTF-16 without a mark: GBK's "赛休", UTF-8's "weё" and Windows-1252's "vzlè" (no words) in
      // their bytes.
      {"주택", "UTF-16BE", 0},      {"敷金", "UTF-16LE", 0},         {"계약서", "UTF-16BE", 0},
      {"発注", "UTF-16BE", 0},
      // Kanji alone, a little cheaper than GBK's "省铂辉".
      {"福岡市", "EUC-JP", 20932},
  };
  for (const auto& c : cases)
    for (const char* end : {"", "\r\n", "\n"}) {
      const std::string bytes = WrittenIn(c.Word, c.Encoding) + end;
      SCOPED_TRACE(std::string(c.Encoding) + " " + c.Word + (*end ? " with a line end" : ""));
      const TTextEncodingGuess guess = GuessTextEncoding(bytes);
      const Integer utf16 = c.Encoding == std::string("UTF-16BE") ? kxteUtf16BE : kxteUtf16;
      EXPECT_TRUE(guess.Doubtful || (c.CodePage ? guess.Class == kxteCodePage && guess.CodePage == c.CodePage
                                                : guess.Class == utf16))
          << guess.Class << " " << guess.CodePage;
    }
  for (const auto& [word, encoding] : std::vector<std::pair<const char*, const char*>>{
           {"丝袜奶茶", "GBK"}, {"脚踏车", "GBK"}, {"网咖", "GBK"}, {"补办", "GBK"}, {"肠粉", "GBK"},
           {"菠萝包", "GBK"}, {"芋圓", "BIG5"},
           // EUC-JP's kanji alone, "付苦" and "恒来明", about as cheap as the Chinese words.
           {"烧鹅", "GBK"}, {"贡丸汤", "GBK"}}) {
    SCOPED_TRACE(word);
    const TTextEncodingGuess guess = GuessTextEncoding(WrittenIn(word, encoding));
    EXPECT_EQ(guess.Class, encoding == std::string("GBK") ? kxteAnsi : kxteBig5);
    EXPECT_FALSE(guess.Doubtful);
  }
}

// Two characters of UTF-16 without a mark whose bytes read otherwise: as UTF-8 of two letters of
// two scripts ("우편" in UTF-16BE is "ưӸ"), as Chinese characters of no word beside a reading of
// two Korean syllables ("우편" in UTF-16LE is GBK's "捌赣", "직원" in UTF-16BE "闪菩"), as a Chinese
// character glued before small letters ("営業" in UTF-16LE is "禪mi") or a vertical form beside
// ASCII ("価格" in UTF-16BE is Big5's "O︺<"): each is read as written or said. So is "邨" of
// Big5-HKSCS (GBK's "恏") with a line end after it as without.
TEST(ShortTexts, Utf16WordsWithoutAMarkAndWordsWithALineEndAreReadOrSaid) {
  struct TCase {
    const char* Word;
    const char* Encoding;
    Integer Class;  // read as written
  };
  for (const TCase& c : std::vector<TCase>{{"우편", "UTF-16BE", kxteUtf16BE},
                                           {"우편", "UTF-16LE", kxteUtf16},
                                           {"직원", "UTF-16BE", kxteUtf16BE},
                                           {"営業", "UTF-16LE", kxteUtf16},
                                           {"価格", "UTF-16BE", kxteUtf16BE},
                                           {"邨", "BIG5-HKSCS", kxteBig5}})
    for (const char* end : {"", "\r\n", "\n"}) {
      const std::string bytes = WrittenIn(c.Word, c.Encoding) + end;
      SCOPED_TRACE(std::string(c.Encoding) + " " + c.Word + (*end ? " with a line end" : ""));
      const TTextEncodingGuess guess = GuessTextEncoding(bytes);
      EXPECT_TRUE(guess.Doubtful || guess.Class == c.Class) << guess.Class;
    }
}

// The guess of the bytes: the code page, without a word (CodePage), or said (0).
void ExpectReadInOrSaid(const std::string& bytes, Integer codePage) {
  const TTextEncodingGuess guess = GuessTextEncoding(bytes);
  EXPECT_EQ(guess.Doubtful, codePage == 0) << guess.Class << " " << guess.CodePage;
  if (codePage) { EXPECT_EQ(guess.Class, kxteCodePage); }
  if (codePage) { EXPECT_EQ(guess.CodePage, codePage); }
}

// Texts of code pages the guess does not read come in as the nearest code page it reads, which
// is said: Russian of ISO-8859-5 or of DOS is broken words of Windows-1251 or KOI8-R ("руЮАьО",
// signs inside words), UTF-32 is UTF-16 with a zero between letters, and ISO-2022's escapes stand
// among ASCII. Texts of the code pages read keep their reading without a word: Polish of
// Windows-1250 is no Polish line with Czech words in ISO-8859-2 ("piątego" as "pištego"), a
// Swedish name of Latin-1 no Slovak and German one in Windows-1250 ("Åsa" as "Ĺsa"); Turkish is
// Turkish's letters in Windows-1254 where Windows-1252 makes words of no language of it ("yýl"),
// Italian's accented vowels are no Vietnamese tone marks standing on a consonant ("così"), and
// Greek of ISO-8859-7 and Hungarian of ISO-8859-2 read in Windows-1253 and Windows-1250, which
// read their letters alike.
TEST(ForeignTexts, ACodePageNotReadIsSaidAndOneReadIsNot) {
  const std::string russian = "Договор аренды квартиры заключён сроком на один год. Арендатор вносит "
                              "плату ежемесячно до пятого числа, без напоминания.";
  const std::string greek = "Η σύμβαση μίσθωσης υπογράφεται από τους δύο συμβαλλόμενους και ισχύει "
                            "για ένα έτος από την ημέρα της υπογραφής.";
  const std::string polish = "Umowa najmu lokalu mieszkalnego zawarta w Łodzi. Najemca płaci czynsz do "
                             "piątego dnia każdego miesiąca, a kaucja wynosi dwa czynsze.";
  const std::string turkish = "Kira sözleşmesi iki yıl için imzalandı. Kiracı kirayı her ayın beşinde "
                              "ödeyecek, depozito ise sözleşme bitince geri verilecektir.";
  const std::string hungarian = "A bérleti szerződés egyszerű, két évre szól. A bérlő minden hónap ötödik napjáig fizeti "
                                "a díjat, a kaució összege két havi bérleti díj, amelyet a szerződés végén visszakap.";
  const std::string italian = "Il contratto è così com'è: lì si firma, poi si paga la caparra e si "
                              "riceve la chiave. Però la cauzione si restituisce più tardi.";
  const std::string french = "Le locataire paiera le loyer à l'échéance, charges comprises, et rendra "
                             "les clés à la fin du bail après l'état des lieux.";
  struct TCase {
    std::string Text;
    const char* Encoding;
    Integer CodePage;  // read in it without a word; 0: said
  };
  for (const TCase& c : std::vector<TCase>{{russian, "ISO-8859-5", 0},
                                           {russian, "IBM866", 0},
                                           {greek, "ISO-8859-7", 1253},
                                           {polish, "CP1250", 1250},
                                           {"Åsa Öberg", "ISO-8859-1", 1252},
                                           {turkish, "CP1254", 1254},
                                           {hungarian, "ISO-8859-2", 1250},
                                           {"Contrat de bail, 合同 2024", "UTF-32", 0},
                                           {"Contrat de bail, 合同 2024", "UTF-32BE", 0},
                                           {"賃貸借契約書を送ります。", "ISO-2022-JP", 0},
                                           {"계약서를 보냅니다.", "ISO-2022-KR", 0},
                                           {russian, "CP1251", 1251},
                                           {russian, "KOI8-R", 20866},
                                           {french, "CP1252", 1252},
                                           {italian, "ISO-8859-1", 1252}}) {
    const std::string bytes = WrittenIn(c.Text, c.Encoding);
    SCOPED_TRACE(std::string(c.Encoding) + " " + c.Text);
    ASSERT_FALSE(bytes.empty());
    ExpectReadInOrSaid(bytes, c.CodePage);
  }
}

// Texts of Baltic and ISO-8859-15 code pages read as the Western or Vietnamese code page the
// guess reads ("nîderlandieđu", "2212 ¤/m2"), Russian of a Mac as Windows-1251 with Serbian
// capitals ("Ђфиша"), and a long English log with a Mac's apostrophe read as Big5 ("lanchard掇s")
// are said; Western texts, a list of lines in several Western languages among them, and Estonian
// and Portuguese, whose õ is no Hungarian ő, are not. Czech, Slovene, Croatian, Romanian and
// Hungarian (Western text's "plaèa in pošten" once) read in Windows-1250, which reads their
// letters as ISO-8859-2 does.
TEST(ForeignTexts, LettersThatNoOneLanguageWritesTogetherAreSaid) {
  struct TCase {
    std::string Text;
    const char* Encoding;
    Integer CodePage;  // read in it without a word; 0: said
  };
  std::string log;
  for (int k = 0; k < 400; ++k)
    log += "  | +-o Device" + std::to_string(k) + "  <class IOService, id 0x1000" + std::to_string(k) +
           ", registered, matched, active, busy 0>\n";
  log += "    \"Product\" = \"Blanchard\u2019s Trackpad\"\n";
  std::string addresses;
  for (int k = 0; k < 40; ++k)
    addresses += "Ångström Øresund\r\nCafé crème für Müller\r\nStraße\r\nSão Paulo\r\nNaïve façade, déjà vu.\r\n"
                 "Señor José Núñez\r\n";
  std::string names;  // õ, ö and acutes, as Hungarian has them, but never õ and an acute in one word
  for (int k = 0; k < 10; ++k) names += "Simões, Lúcia - Porto\r\nKöhler, Jürgen - Köln\r\nPérez, José - Sevilla\r\n";
  for (const TCase& c : std::vector<TCase>{
           {"Nájemce zaplatí nájemné vždy do pátého dne měsíce. Smlouva se uzavírá na dobu určitou, kauce činí "
            "dvě měsíční platby a vrací se po předání bytu.",
            "CP1250", 1250},
           {"Najemnik plača najemnino do petega v mesecu. Pogodba velja eno leto, varščina znaša dve mesečni "
            "najemnini, ki se vrneta ob izročitvi ključev.",
            "CP1250", 1250},
           {"Zakupnik plaća zakupninu do petog dana u mjesecu. Ugovor vrijedi godinu dana, a jamčevina iznosi "
            "dvije mjesečne zakupnine i vraća se na kraju.",
            "ISO-8859-2", 1250},
           {"Chiriaşul plăteşte chiria până în ziua a cincea a fiecărei luni. Contractul este încheiat pe un an, "
            "iar garanţia se restituie la predarea cheilor.",
            "CP1250", 1250},
           {"A bérlő minden hónap ötödik napjáig fizeti a díjat, a kaució összege két havi bérleti díj.", "ISO-8859-2",
            1250},
           // Hungarian whose every line reads as one Western language (ő and acutes as Portuguese, ö and
           // acutes as Dutch), but a word of ő and an acute vowel no other language writes.
           {"Jelentős árhullámra számítanak a folyókon\r\nÖsszesen négy megyében rendeltek el készültséget\r\n"
            "A rendőrség kihallgatta a nevelőapját\r\n",
            "ISO-8859-2", 1250},
           {"Nuomininkas moka nuomą iki kiekvieno mėnesio penktos dienos. Sutartis sudaroma vieneriems metams, "
            "užstatas lygus dviejų mėnesių nuomai.",
            "ISO-8859-13", 0},
           {"Īrnieks maksā īri līdz katra mēneša piektajai dienai. Līgums ir noslēgts uz vienu gadu, drošības "
            "nauda ir divu mēnešu īre.",
            "ISO-8859-13", 0},
           {"Le loyer de 850 € est payé chaque mois, charges comprises ; le dépôt de 1 700 € est rendu à la fin.",
            "ISO-8859-15", 0},
           {"Договор аренды квартиры заключён сроком на один год. Арендатор вносит плату ежемесячно, а "
            "Арендодатель выдаёт ключи в день подписания.",
            "MAC-CYRILLIC", 0},
           {log, "MACINTOSH", 0},
           {addresses, "CP1252", 1252},
           {names, "CP1252", 1252},
           {"Der Mieter zahlt die Miete bis zum fünften Werktag. Die Kaution für Schäden beträgt zwei Monatsmieten "
            "und wird nach der Rückgabe erstattet.",
            "CP1252", 1252},
           {"As obrigações do locatário são pagar o aluguel até o quinto dia útil e devolver as chaves no fim.",
            "CP1252", 1252},
           {"Üürnik maksab üüri iga kuu viiendaks kuupäevaks. Leping kehtib ühe aasta ja kõik kõrvalkulud on "
            "üürniku kanda, tagatisraha makstakse tagasi.",
            "ISO-8859-15", 1252},
           {"Lejer betaler huslejen senest den femte i måneden. Depositum på to måneders leje tilbagebetales, "
            "når nøglerne er afleveret i god stand.",
            "ISO-8859-1", 1252},
       }) {
    const std::string bytes = WrittenIn(c.Text, c.Encoding);
    SCOPED_TRACE(std::string(c.Encoding) + " " + c.Text.substr(0, 60));
    ASSERT_FALSE(bytes.empty());
    ExpectReadInOrSaid(bytes, c.CodePage);
  }
}

// One line of a party's name or an address, or a word, in a code page the guess does not read is
// judged by the share of its words that no language writes, not by their count: one broken word of
// two is enough (Lithuanian of ISO-8859-4, Latvian of Windows-1257). Turkish of ISO-8859-9 is
// Windows-1254's and reads in it, Ukrainian of KOI8-U in KOI8-U, Greek, Polish and Slovak in
// their code pages; Hungarian's ő read as Portuguese's or Estonian's õ before a consonant is
// said; a line of Estonian and Spanish names is no Hungarian.
TEST(ForeignTexts, OneLineOfANameOrAnAddressIsJudgedByTheShareOfItsBrokenWords) {
  struct TCase {
    const char* Text;
    const char* Encoding;
    Integer CodePage;  // read in it without a word; 0: said
  };
  for (const TCase& c : std::vector<TCase>{
           // Read in their code pages (ISO-8859-7 as Windows-1253, which reads Greek alike), the
           // final sigma a small letter.
           {"Μισθωτής: Γεώργιος Παπαδόπουλος", "CP1253", 1253},
           {"Εκμισθωτής: Νικόλαος Κωνσταντίνου", "ISO-8859-7", 1253},
           {"Zleceniodawca: Łukasz Wróbel, ul. Żółkiewskiego", "CP1250", 1250},
           {"Zmluva o nájme bytu, Košice", "ISO-8859-2", 28592},
           {"Договор купли-продажи", "ISO-8859-5", 0},
           {"Nuomininkė: Rūta Kazlauskienė", "ISO-8859-4", 0},
           {"Īrnieks: Mārtiņš Bērziņš, Rīga", "CP1257", 0},
           // A Latvian word of ISO-8859-4 whose "ī" is Windows-1252's "ï", a letter of French and
           // Dutch: "Lïgums" is a plausible Western word, and the Baltic reading about as plausible.
           {"Līgums", "ISO-8859-4", 0},
           {"Līgums ir noslēgts", "ISO-8859-4", 0},
           {"Tőzsdei hírek: a kőolaj ára", "ISO-8859-2", 0},
           {"Satış sözleşmesi, İzmir", "ISO-8859-9", 1254},
           // Ukrainian of KOI8-U reads in it (KOI8-R has table lines for its і, ї, є and ґ); a word
           // alone that reads as a rarer Chinese text is said.
           {"Орендар: Олександр Шевченко, вул. Хрещатик, 22, Київ", "KOI8-U", 21866},
           {"Підпис", "KOI8-U", 0},
           {"Tõnu Kõiv ja Ramón José kohvikus Café Köök", "CP1252", 1252},
           // Central European words whose bytes Windows-1252 reads as the same letters, though its
           // languages write no such word, are plausible by the languages of Windows-1250.
           {"Najemodajalec: Janez Žužek, Šmartinska 9, Ljubljana", "CP1250", 1252},
           {"Nájemné", "ISO-8859-2", 1252},
       })
    for (const char* end : {"", "\r\n"}) {
      const std::string bytes = WrittenIn(std::string(c.Text) + end, c.Encoding);
      SCOPED_TRACE(std::string(c.Encoding) + " " + c.Text + (*end ? " with a line end" : ""));
      ASSERT_FALSE(bytes.empty());
      ExpectReadInOrSaid(bytes, c.CodePage);
    }
}

// A word or a line of Central Europe or of Greek whose letters read as well in another code page
// ("Bérlő" of Windows-1250 is Windows-1258's "Bérlơ", "Jamčevina" Windows-1252's "Jamèevina",
// "Đorđe Petrović" Windows-1258's "Đorđe Petroviæ", "Σύμβαση" of Windows-1253 Windows-1251's
// "Уэмвбуз") is read as written or said, never taken in the other page in silence; nor is a
// Western name that reads as a Central European one ("Åsa" of Latin-1 is Windows-1250's "Ĺsa")
// taken in Windows-1250.
TEST(ForeignTexts, WordsOfCentralEuropeAndGreekAreReadAsWrittenOrSaid) {
  const std::pair<const char*, std::vector<const char*>> cases[] = {
      {"Bérlő", {"CP1250", "ISO-8859-2"}},
      {"Fizetendő díj", {"CP1250", "ISO-8859-2"}},
      {"Jamčevina", {"CP1250", "ISO-8859-2"}},
      {"Zakupac: Đorđe Petrović, Knez Mihailova 3, Beograd", {"CP1250", "ISO-8859-2"}},
      {"Σύμβαση", {"CP1253", "ISO-8859-7"}},
      {"Åsa Öberg", {"ISO-8859-1"}},
      {"Arrendador: Jordi Puigdomènech, carrer Major 3, Lleida", {"CP1252"}},
  };
  for (const auto& [text, encodings] : cases)
    for (const char* encoding : encodings)
      for (const char* end : {"", "\r\n", "\n"}) {
        const std::string bytes = WrittenIn(std::string(text) + end, encoding);
        SCOPED_TRACE(std::string(encoding) + " " + text + (*end ? " with a line end" : ""));
        const TTextEncodingGuess guess = GuessTextEncoding(bytes);
        ASSERT_EQ(guess.Class, kxteCodePage);
        EXPECT_TRUE(guess.Doubtful || AnsiToWide(bytes, guess.CodePage) == Utf8ToWide(std::string(text) + end))
            << guess.CodePage;
        const std::string page = encoding;
        if (page == "ISO-8859-1" || page == "CP1252") { EXPECT_EQ(guess.CodePage, 1252); }
      }
  // A word of a few letters tells nothing of its language: "祎" of GBK, ISO-8859-2's "ľt", is
  // not said.
  EXPECT_FALSE(GuessTextEncoding("\xB5\x74").Doubtful);
  // Greek words end in a final sigma, a small letter: no capital after a small one.
  EXPECT_EQ(JudgeLetters(u"Εκμισθωτής: Νικόλαος, οδός Ερμού").Broken, 0);
}

// UTF-16 without a mark of the letters of a script the letter model does not weigh (Georgian,
// Armenian, Devanagari), twelve lines of a party's name and town, is read as UTF-16: a code page's
// reading of its bytes is control characters between single letters, which its words' letters
// cannot make cheaper than the reading of real letters (Georgian of UTF-16BE came in as
// Windows-1256 once).
TEST(ForeignTexts, TwelveLinesOfOneScriptInUtf16ReadAsUtf16) {
  for (const char* line : {"მეიჯარე: გიორგი ბერიძე, თბილისი", "Վարձատու՝ Արամ Պետրոսյան, Երևան",
                           "किरायेदार: राहुल शर्मा, नई दिल्ली"})
    for (const auto& [encoding, klass] : {std::pair{"UTF-16BE", kxteUtf16BE}, std::pair{"UTF-16LE", kxteUtf16}}) {
      std::string text;
      for (int k = 0; k < 12; ++k) text += std::string(line) + "\r\n";
      SCOPED_TRACE(std::string(encoding) + " " + line);
      const TTextEncodingGuess guess = GuessTextEncoding(WrittenIn(text, encoding));
      EXPECT_EQ(guess.Class, klass) << guess.CodePage;
      EXPECT_FALSE(guess.Doubtful);
    }
}

// A long text is first weighed in other languages on its first lines: lines of ASCII at its top
// hold no evidence and do not count, so the code page of what follows them still decides.
TEST(LongTexts, TheCodePageOfTheLinesAfterAnAsciiTopDecides) {
  std::string top;
  while (top.size() < 30000) top += "Section 12. The parties agree to the terms below.\r\n";
  // 契約書を作成する。 in Shift-JIS
  const std::string japanese = "\x8C\x5F\x96\xF1\x8F\x91\x82\xF0\x8D\xEC\x90\xAC\x82\xB7\x82\xE9\x81\x42\r\n";
  const std::string chinese = "\xBA\xCF\xCD\xAC\xC4\xA3\xB0\xE5 contract 2024;\r\n";  // 合同模板
  for (const auto& [line, klass, codePage] :
       {std::tuple{japanese, kxteCodePage, 932}, std::tuple{chinese, kxteAnsi, 0}}) {
    std::string text = top;
    while (text.size() < 200000) text += line;
    const TTextEncodingGuess guess = GuessTextEncoding(text);
    EXPECT_EQ(guess.Class, klass);
    EXPECT_EQ(guess.CodePage, codePage);
    EXPECT_FALSE(guess.Doubtful);
  }
}

// A Korean page whose first lines beyond ASCII are the cells of a table, each in the font "돋움"
// (Big5's "絡遺") beside a month, is read as Korean by what follows: its top is no evidence that
// drops the Korean reading before the rest is weighed.
TEST(LongTexts, AKoreanPageWhoseTopIsATableOfOneFontsCellsIsKorean) {
  std::string page = "<html><body><table>\r\n";
  for (int row = 0; row < 16; ++row) {
    page += "<tr>";
    for (int month = 1; month <= 12; ++month)
      page += "<td style=\"FONT-SIZE: 11px; FONT-FAMILY: 돋움; TEXT-ALIGN: center\">" + std::to_string(month) +
              "월</td>";
    page += "</tr>\r\n";
  }
  page += "</table>\r\n";
  for (int k = 0; k < 12; ++k)
    page += "<p>올해에도 블로그를 찾아 주신 여러분께 진심으로 감사드립니다. 새해에는 더 좋은 글로 "
            "찾아뵙겠습니다. 임대차 계약서를 쓸 때는 보증금과 월세, 계약 기간을 꼭 확인하세요.</p>\r\n";
  page += "</body></html>\r\n";
  const TTextEncodingGuess guess = GuessTextEncoding(WrittenIn(page, "CP949"));
  EXPECT_EQ(guess.Class, kxteCodePage);
  EXPECT_EQ(guess.CodePage, 949);
  EXPECT_FALSE(guess.Doubtful);
}

// The list of common words is read two characters and a blank at a time: a word of another length
// or a doubled blank would shift every word after it into nonsense pairs.
TEST(HanCommonWords, EachIsTwoChineseCharactersGbkHoldsThenABlank) {
  const std::u16string words = Utf8ToWide(HanCommonWords());
  ASSERT_EQ(words.size() % 3, 0u);
  std::vector<std::u16string> seen;
  for (size_t k = 0; k < words.size(); k += 3) {
    const std::u16string word = words.substr(k, 2);
    EXPECT_TRUE(word[0] >= 0x4E00 && word[0] <= 0x9FFF && word[1] >= 0x4E00 && word[1] <= 0x9FFF)
        << WideToUtf8(words.substr(k, 3)) << " at " << k / 3;
    EXPECT_EQ(words[k + 2], u' ') << WideToUtf8(word);
    EXPECT_EQ(AnsiToWide(WideToAnsi(word, CP_GBK), CP_GBK), word) << WideToUtf8(word);
    seen.push_back(word);
  }
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end()) << "a word stands twice";
}

}  // namespace
}  // namespace kx
