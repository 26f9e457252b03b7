// The encoding of a text without a mark: which reading of its bytes (GBK with GB18030's pairs and
// four-byte sequences, Big5 with Hong Kong's characters, UTF-8, UTF-16 in either order) is the most plausible text as a whole. Each reading is scored as a sum of costs,
// a character at a time, in one pass: a character costs more the rarer it is (a common Chinese
// character little, a character of a script nobody types here much, a control character or a
// byte that is no character a great deal), and more again where it stands oddly: letters of two
// scripts glued into one word ("F盲lle"), a Latin sign glued to a letter, an accented letter
// standing alone, a Chinese character alone among Latin words; a currency sign before a number
// ("¥500") costs as little as a digit. A Chinese character costs by how common it is in real text,
// simplified or traditional (HanFrequency.h): the Big5 reading as a traditional text, where a
// traditional form is as common as its simplified form is in a simplified one; a reading that
// mixes traditional and simplified forms only costs more, and two characters that make a common
// word (of contracts or of everyday text, HanWords.h) less. A text of two to four Chinese
// characters alone is most often a name, a place or a word: a reading that begins with a common
// surname, ends with a place's suffix ("縣", "區", "路") or holds a common word costs less, one
// that holds a character of the rarest classes more.
// The cheapest reading wins; a tie goes to GBK, the code page of the program's texts.
// The bytes are read in the code pages of other languages too (Japanese, Korean, Cyrillic,
// Western, Central European, Greek, Vietnamese, Thai, Arabic, Hebrew), each character weighed as that language's text has
// it (Hangul's common syllables, Russian's common letters, a word's case, Thai's and Vietnamese's
// marks after their letters), and the words of an alphabet by the letter model of its languages
// (LetterModel.h: letter pairs, case shape, signs inside words): such a reading must be plainly
// cheaper than every Chinese one to be taken.
// Whether the reading taken is to be said is one measure: a reading is plausible when few of its
// words are broken (the letter model's words no language of their script writes, runs of rare
// Chinese characters of no known word or of Hangul beyond KS X 1001, characters that are no
// character, a Chinese character glued to Latin small letters), judged by their share; a text
// whose reading taken is not plausible, or that another reading of another text reads about as
// well, is said. A few bytes hold too little evidence for the priors of the code pages to decide
// between readings: a text of a few bytes that reads plausibly both ways (as UTF-16 and as 8-bit
// text, two Korean syllables weighed as Korean among them; as Chinese and as letters of an
// alphabet), or that reads plainly better as Japanese or Korean than as Chinese, or whose UTF-16
// reading is a known word while the reading taken is none, is in doubt too.
#include <algorithm>
#include <cctype>
#include <array>
#include <climits>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "core/HanFrequency.h"
#include "core/HanWords.h"
#include "core/LetterModel.h"
#include "core/TextRoutines.h"
#include "platform/rtl/CodePage.h"

namespace kx {

namespace {

// The Chinese characters of everyday text and of contracts (about 1,200): they cost as the
// commonest do, whatever the frequency table says of them.
constexpr const char* kCommonHan =
    "的一是不了在人有我他这个们中来上大为和国地到以说时要就出会可也你对生能而"
    "子那得于着下自之年过发后作里用道行所然家种事成方多经么去法学如都同现当没"
    "动面起看定天分还进好小部其些主样理心她本前开但因只从想实日军者意无力它与"
    "长把机十民第公此已工使情明性知全三又关点正业外将两高间由问很最重并物手应"
    "战向头文体政美相见被利什二等产或新己制身果加西斯月话合回特代内信表化老给"
    "世位次度门任常先海通教儿原东声提立及比员解水名真论处走义各入几口认条平系"
    "气题活尔更别打女变四神总何电数安少报才结反受目太量再感建务做接必场件计管"
    "期市直德资命山金指克许统区保至队形社便空决治展马科司五基眼书非则听白却界"
    "达光放强即像难且权思王象完设式色路记南品住告类求据程北边死张该交规万取拉"
    "格望觉术领共确传师观清今切院让识候带导争运笑飞风步改收根干造言联持组每济"
    "车亲极林服快办议往元英士证近失转夫令准布始怎呢存未远叫台单影具罗字爱击流"
    "备兵连调深商算质团集百需价花党华城石级整府离况亚请技际约示复病息究线似官"
    "火断精满支视消越器容照须九增研写称企八功吗包片史委乎查轻易早曾除农找装广"
    "显吧阿李标谈吃图念六引历首医局突专费号尽另周较注语仅考落青随选列武红响虽"
    "推势参希古众构房半节土投某案黑维革划敌致陈律足态护七兴派孩验责营星够章音"
    "跟志底站严巴例防族供效续施留讲型料终答紧黄绝奇察母京段依批群项故按河米围"
    "江织害斗双境客纪采举杀攻父苏密低朝友诉止细愿千值仍男钱破网热助倒育属坐帝"
    "限船脸职速刻乐否刚威毛状率甚独球般普怕弹校苦创假久错承印晚兰试股拿脑预谁"
    "益阳若哪微尼继送急血惊伤素药适波夜省初喜卫源食险待述陆习置居劳财环排福纳"
    "欢雷警获模充负云停木游龙树疑层冷洲冲射略范竟句室异激汉村哈策演简卡罪判担"
    "州静退既衣您宗积余痛检差富灵协角占配征修皮挥胜降阶审沉坚善妈刘读啊超免压"
    "银买皇养伊怀执副乱抗犯追帮宣佛岁航优怪香著田铁控税左右份穿艺背阵草脚概恶"
    "块顿敢守酒岛托央户烈洋哥索胡款靠评版宝座释景顾弟登货互付伯慢欧换闻危忙核"
    "暗姐介坏讨丽良序升监临亮露永呼味野架域沙掉括舰鱼杂误湾吉减编楚肯测败屋跑"
    "梦散温困剑渐封救贵枪缺楼县尚毫移娘朋画班智亦耳恩短掌恐遗固席松秘谢鲁遇康"
    "虑幸均销钟诗藏赶剧票损忽巨炮旧端探湖录叶春乡附吸予礼港雨呀板庭妇归睛饭额"
    "含顺输摇招婚脱补谓督毒油疗旅泽材灭逐莫笔亡鲜词圣择寻厂睡博勒烟授诺伦岸奥"
    "唐卖俄炸载洛健堂旁宫喝借君禁阴园谋宋避抓荣姑孙逃牙束跳顶玉镇雪午练迫爷篇"
    "肉嘴馆遍凡础洞卷坦牛宁纸诸训私庄祖丝翻暴森塔默握戏隐熟骨访弱蒙歌店鬼软典"
    "欲萨伙遭盘爸扩盖弄雄稳忘亿刺拥徒姆杨齐赛趣曲刀床迎冰虚玩析窗醒妻透购替塞"
    "努休虎扬途侵刑绿兄迅套贸毕唯谷轮库迹尤竞街促延震弃甲伟麻川申缓潜闪售灯针"
    "哲络抵朱埃抱鼓植纯夏忍页杰筑折郑贝尊吴秀混臣雅振染盛怒舞圆搞狂措姓残秋培"
    "迷诚宽宇猛摆梅毁伸摩盟末乃悲拍丁赵滑疯弗敬宪喊淡胞鸡朵租赁乙签订违赔偿押"
    "届仲裁讼履币拾佰仟壹贰叁肆伍柒捌玖零栋幢码邮址账滞贷燃暖";

// The words of contracts, invoices and addresses, two characters each, in simplified forms: the
// second character of one (in either form: "條款" is "条款") costs less, as a word's characters
// are likelier together than apart. A short text whose bytes read as Chinese in two code pages
// is told by them where its characters are all equally common ("管轄" in Big5 is "恨烈" in GBK).
constexpr const char* kContractWords =
    "甲方 乙方 丙方 双方 合同 协议 契约 合约 条款 条件 条例 日期 期限 期间 期满 签字 签名 签章 签订 签署 "
    "签约 盖章 印章 公章 地址 住址 住所 电话 手机 传真 邮编 邮箱 邮政 邮递 区号 编号 号码 账号 账户 户名 "
    "开户 银行 姓名 名称 公司 单位 法人 代表 委托 代理 负责 联系 身份 证件 证明 证书 金额 价格 单价 总价 "
    "报价 价款 价金 费用 税金 税率 税额 发票 收据 付款 支付 请款 货款 租金 押金 定金 订金 保证 担保 违约 "
    "赔偿 责任 义务 权利 有效 生效 终止 解除 变更 续约 争议 仲裁 诉讼 法院 管辖 适用 法律 规定 备注 附件 "
    "说明 数量 质量 规格 型号 交货 交付 验收 运输 包装 装潢 装修 维修 保险 保修 买卖 买方 卖方 出卖 出租 "
    "承租 租赁 承揽 承包 发包 工程 施工 项目 服务 技术 劳动 工资 薪资 保密 产权 专利 商标 房屋 土地 面积 "
    "楼层 门牌 街道 地区 城市 县市 省市 乡镇 统一 营业 登记 执照 注册 资本 股东 董事 经理 员工 客户 厂商 "
    "货物 商品 产品 订单 订购 采购 销售 出货 进货 结算 汇款 转账 现金 支票 利息 贷款 借款 还款 本金 币别 "
    "台币 港币 人民 美元 元整 合计 总计 小计 共计 大写 小写 年度 月份 以上 以下 如下 本约 "
    "立约 检验 保管 通知 书面 送达 申请 批准 授权 审核 核准 确认 同意 履行 履约 逾期 延迟 罚款 损失 "
    "损害 赔款 退款 退货 换货 不可";

// The characters of Hong Kong's written Cantonese (particles, pronouns, everyday verbs), which
// Big5-HKSCS adds: as common in a Hong Kong text as the commonest characters are, though the
// frequency lists of written Chinese hardly name them.
constexpr const char* kCantoneseHan = "嘅咗冇佢哋嚟嘢啲喺乜嘥攞畀噉啱餸瞓揸嗰咁唔係咪囉喇啩喎㗎嚿冚揾搵睇嘈";

// The surnames of the mainland, Taiwan and Hong Kong, in simplified forms: a text of two to four
// Chinese characters and nothing else is most often a person's name, and a name begins with its
// surname. The thirty commonest of the mainland and of Taiwan (which more than half the people of
// each bear) first, then the others of the hundred commonest.
constexpr const char* kCommonSurnames =
    "王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩邓冯曹蔡洪邱曾廖赖叶苏庄吕江萧";
constexpr const char* kSurnames =
    "彭肖田董袁潘于蒋余杜程魏丁任沈姚卢姜崔钟谭陆汪范金石贾夏韦付方白邹孟熊秦尹薛闫段雷侯龙史"
    "陶黎贺顾毛郝龚邵万钱严覃武戴莫孔向汤简游詹施柯翁蓝颜温傅纪欧连巫涂卓康骆童阮倪";

// What ends the name of a place or an address, in simplified forms: provinces, counties, cities,
// districts, townships, villages, roads, streets, sections, numbers and floors.
constexpr const char* kPlaceSuffixes = "省县市区乡镇村里路街段号楼";

enum TCharClass : uint8_t {
  ccSpace,        // blank, tab, line and page ends
  ccDigit,        // 0-9
  ccAsciiLetter,  // A-Z, a-z
  ccAsciiSign,    // the other printable ASCII characters
  ccControl,      // control characters, NUL among them
  ccLatinLetter,  // accented and other Latin letters
  ccLatinSign,    // the signs of Latin-1 ("©", "§", "«", "°", "½", "×")
  ccGreek,
  ccCyrillic,
  ccOtherLetter,  // letters of other scripts, and characters of rarely typed blocks
  ccHan,          // Chinese characters
  ccKana,
  ccHangul,
  ccCjkSign,      // Chinese punctuation and full-width forms
  ccSymbol,       // typographic punctuation, currency, arrows, numbers in circles, emoji
  ccBad,          // no character: a private code, half a pair, a byte of no character
};

// The scripts whose letters make words; a character of no script is no letter.
enum TScript : uint8_t { scNone, scLatin, scGreek, scCyrillic, scCjk, scHangul, scOther };

TScript ScriptOf(TCharClass c) {
  switch (c) {
    case ccAsciiLetter:
    case ccLatinLetter: return scLatin;
    case ccGreek: return scGreek;
    case ccCyrillic: return scCyrillic;
    case ccHan:
    case ccKana: return scCjk;
    case ccHangul: return scHangul;
    case ccOtherLetter: return scOther;
    default: return scNone;
  }
}

struct TChar {
  TCharClass Class = ccSpace;
  uint8_t Cost = 0;
  bool Common = false;     // one of the most frequent Chinese characters
  bool Measure = false;    // a Chinese character that follows numbers ("3楼", "5元", "12月")
  bool Currency = false;   // a currency sign, which stands before amounts ("¥500", "£ 20")
  bool Break = false;      // a tab, a line end or a form feed
  bool Mark = false;       // a sign that joins the letter before it (an Indic vowel sign, virama)
  bool Apart = false;      // a sign that stands apart from Chinese characters (GBK's rows A8, A9 beyond GB2312)
  uint8_t Block = 0;       // of a letter of another script: its block, when each is a script
  uint8_t KanaRow = 0;     // of GBK's kana: its row (A4 hiragana, A5 katakana)
  char16_t Kana = 0;       // of GBK's and Big5's kana: the kana
  uint8_t Form = 0;        // of a Chinese character of one form only: kTraditionalBit or kSimplifiedBit
  char16_t Han = 0;        // of a Chinese character of THanTiers: its simplified form
  char16_t HanOther = 0;   // and its other simplified form, if it has two ("乾" is "乾" and "干")
  uint8_t Case = 0;        // of a letter of a text of another code page: kLowerCase or kUpperCase
};

constexpr uint8_t kLowerCase = 1, kUpperCase = 2;

constexpr uint8_t kBadCost = 30;
// What a character of GB18030's four-byte sequences costs beyond its cost in UTF-8 or UTF-16.
constexpr int kBeyondGbkCost = 12;
// A currency sign before a number ("¥500", "¥ 500") is among the commonest signs of an office's
// texts: it costs as little as a digit does.
constexpr uint8_t kCurrencyBeforeNumberCost = 4;

bool IsCurrencySign(char32_t c) {
  return (c >= 0xA2 && c <= 0xA5) || (c >= 0x20A0 && c < 0x20D0) || c == 0xFFE0 || c == 0xFFE1 ||
         c == 0xFFE5 || c == 0xFFE6;
}

// The Chinese characters that stand after numbers: units, measure words, dates, money.
constexpr const char* kMeasureHan =
    "楼号元月日年个条层室米次人份天时分秒岁家间套张本件项款章节点位名路栋幢单户平方角万千百亿"
    "倍种页周期台辆吨斤克度折成届批组栏级";
constexpr uint8_t kClassMask = 7, kMeasureBit = 8, kCantoneseClass = 2;
// Of a Chinese character that is one form only: a traditional form whose simplified form is
// another character ("國"), or a simplified form whose traditional form is another ("国").
constexpr uint8_t kTraditionalBit = 16, kSimplifiedBit = 32, kFormBits = kTraditionalBit | kSimplifiedBit;
// Of a character of written Cantonese (kCantoneseHan).
constexpr uint8_t kCantoneseBit = 64;
// The class of a simplified form only in a traditional text, where it hardly ever stands.
constexpr uint8_t kSimplifiedInTraditionalClass = 5;

// The frequency classes of the Chinese characters (HanFrequencyClass, the common ones of
// kCommonHan class 1), with the measure words and the characters of one form only marked: by
// code point from U+4E00 to U+9FFF.
constexpr char32_t kHanFirst = 0x4E00, kHanLast = 0x9FFF;

bool InHanTiers(char32_t c) { return c >= kHanFirst && c <= kHanLast; }

constexpr uint8_t kCommonSurnameBit = 1, kSurnameBit = 2, kPlaceSuffixBit = 4;

struct THanTiers {
  // As the characters of a simplified text (the program's own): a traditional form is a class
  // rarer than its simplified form.
  std::vector<uint8_t> ByCode = std::vector<uint8_t>(kHanLast - kHanFirst + 1, 0);
  // As the characters of a traditional text (what Big5 holds): a traditional form is as common
  // as its simplified form is in a simplified text, and a simplified form only is rare.
  std::vector<uint8_t> TraditionalByCode;
  // Each character's simplified form (itself when it is one), by code point as ByCode.
  std::u16string Simplified = std::u16string(kHanLast - kHanFirst + 1, u'\0');
  // A character's other simplified form (0: none): "干" of "乾", which is its own form too.
  std::u16string OtherSimplified = std::u16string(kHanLast - kHanFirst + 1, u'\0');
  // The words of kContractWords and HanCommonWords, a pair of simplified forms a word
  // (first << 16 | second), ordered.
  std::vector<uint32_t> Words;
  // Of each simplified form: kCommonSurnameBit, kSurnameBit, kPlaceSuffixBit (by code point as ByCode).
  std::vector<uint8_t> NameRoles = std::vector<uint8_t>(kHanLast - kHanFirst + 1, 0);

  bool IsWord(char16_t first, char16_t second) const {
    return std::binary_search(Words.begin(), Words.end(), uint32_t(first) << 16 | second);
  }
  // Of kContractWords alone.
  std::vector<uint32_t> ContractWords;
  bool IsContractWord(char16_t first, char16_t second) const {
    return std::binary_search(ContractWords.begin(), ContractWords.end(), uint32_t(first) << 16 | second);
  }
  // Whether two characters make a word in any of their simplified forms.
  bool AreWord(const TChar& first, const TChar& second) const {
    for (const char16_t a : {first.Han, first.HanOther})
      for (const char16_t b : {second.Han, second.HanOther})
        if (a && b && IsWord(a, b)) return true;
    return false;
  }
  // The character of each GBK pair (0: none), by DoubleBytePairChars' index.
  std::u16string GbkPairs = DoubleBytePairChars(CP_GBK);
  // The characters of GB18030's pairs that GBK has not (the euro sign, two pinyin letters,
  // vertical punctuation, description signs, radicals); 0 elsewhere.
  std::u32string Gb18030Pairs = [this] {
    std::u32string codes = DoubleBytePairCodes(CP_GB18030);
    for (size_t k = 0; k < codes.size(); ++k)
      if (GbkPairs[k] || (codes[k] >= 0xE000 && codes[k] < 0xF900)) codes[k] = 0;
    return codes;
  }();

  THanTiers() {
    for (char32_t c = kHanFirst; c <= kHanLast; ++c)
      ByCode[c - kHanFirst] = uint8_t(HanFrequencyClass(c));
    for (char16_t c : Utf8ToWide(kCommonHan))
      if (c >= kHanFirst && c <= kHanLast)
        ByCode[c - kHanFirst] = uint8_t((ByCode[c - kHanFirst] & ~kClassMask) | kHanCommonClass);
    for (char16_t c : Utf8ToWide(kCantoneseHan))
      if (c >= kHanFirst && c <= kHanLast) {
        ByCode[c - kHanFirst] |= kCantoneseBit;
        if ((ByCode[c - kHanFirst] & kClassMask) > kCantoneseClass)
          ByCode[c - kHanFirst] = uint8_t((ByCode[c - kHanFirst] & ~kClassMask) | kCantoneseClass);
      }
    for (char16_t c : Utf8ToWide(kMeasureHan))
      if (c >= kHanFirst && c <= kHanLast) ByCode[c - kHanFirst] |= kMeasureBit;
    const std::u16string pairs = Utf8ToWide(HanTraditionalPairs());
    for (size_t k = 0; k + 1 < pairs.size(); k += 2)
      if (InHanTiers(pairs[k])) ByCode[pairs[k] - kHanFirst] |= kTraditionalBit;
    const std::u16string simplifiedOnly = Utf8ToWide(HanSimplifiedOnly());
    for (char16_t c : simplifiedOnly)
      if (InHanTiers(c)) ByCode[c - kHanFirst] |= kSimplifiedBit;
    TraditionalByCode = ByCode;
    for (char32_t c = kHanFirst; c <= kHanLast; ++c) Simplified[c - kHanFirst] = char16_t(c);
    for (size_t k = pairs.size() & ~size_t(1); k >= 2; k -= 2)  // the first simplified form of each
      if (InHanTiers(pairs[k - 2]) && InHanTiers(pairs[k - 1])) {
        char16_t& first = Simplified[pairs[k - 2] - kHanFirst];
        if (first != pairs[k - 2]) OtherSimplified[pairs[k - 2] - kHanFirst] = first;
        first = pairs[k - 1];
      }
    const std::u16string bothForms = Utf8ToWide(HanBothFormsPairs());
    for (size_t k = 0; k + 1 < bothForms.size(); k += 2)
      if (InHanTiers(bothForms[k]) && InHanTiers(bothForms[k + 1]))
        OtherSimplified[bothForms[k] - kHanFirst] = bothForms[k + 1];
    for (const char* list : {kContractWords, HanCommonWords()}) {
      const std::u16string words = Utf8ToWide(list);
      for (size_t k = 0; k + 1 < words.size(); k += 3) {
        Words.push_back(uint32_t(words[k]) << 16 | words[k + 1]);
        if (list == kContractWords) ContractWords.push_back(Words.back());
      }
    }
    std::sort(ContractWords.begin(), ContractWords.end());
    std::sort(Words.begin(), Words.end());
    Words.erase(std::unique(Words.begin(), Words.end()), Words.end());
    for (char16_t c : Utf8ToWide(kCommonSurnames))
      if (InHanTiers(c)) NameRoles[c - kHanFirst] |= kCommonSurnameBit;
    for (char16_t c : Utf8ToWide(kSurnames))
      if (InHanTiers(c)) NameRoles[c - kHanFirst] |= kSurnameBit;
    for (char16_t c : Utf8ToWide(kPlaceSuffixes))
      if (InHanTiers(c)) NameRoles[c - kHanFirst] |= kPlaceSuffixBit;
    for (size_t k = 0; k + 1 < pairs.size(); k += 2) {
      if (!InHanTiers(pairs[k]) || !InHanTiers(pairs[k + 1])) continue;
      uint8_t& traditional = TraditionalByCode[pairs[k] - kHanFirst];
      // The simplified form's class by the frequency lists (kCommonHan is simplified text's).
      const uint8_t simplified = ByCode[pairs[k + 1] - kHanFirst];
      const uint8_t klass = uint8_t(HanFrequencyClass(pairs[k + 1]));
      if (klass < (traditional & kClassMask)) traditional = uint8_t((traditional & ~kClassMask) | klass);
      traditional |= simplified & kMeasureBit;
    }
    // A character of both forms is, in a traditional text, as common as its other form is in a
    // simplified one ("乾" of "乾淨" is "干" of "干净").
    for (size_t k = 0; k + 1 < bothForms.size(); k += 2) {
      if (!InHanTiers(bothForms[k]) || !InHanTiers(bothForms[k + 1])) continue;
      uint8_t& both = TraditionalByCode[bothForms[k] - kHanFirst];
      const uint8_t klass = uint8_t(HanFrequencyClass(bothForms[k + 1]));
      if (klass < (both & kClassMask)) both = uint8_t((both & ~kClassMask) | klass);
    }
    for (char16_t c : simplifiedOnly)
      if (InHanTiers(c) && (TraditionalByCode[c - kHanFirst] & kClassMask) < kSimplifiedInTraditionalClass)
        TraditionalByCode[c - kHanFirst] =
            uint8_t((TraditionalByCode[c - kHanFirst] & ~kClassMask) | kSimplifiedInTraditionalClass);
    // Written Cantonese's particles and pronouns are the commonest characters of a Hong Kong text.
    for (char16_t c : Utf8ToWide(kCantoneseHan))
      if (InHanTiers(c))
        TraditionalByCode[c - kHanFirst] = uint8_t((TraditionalByCode[c - kHanFirst] & ~kClassMask) | kHanCommonClass);
  }
};

const THanTiers& HanTiers() {
  static const THanTiers tiers;
  return tiers;
}

// The character of each Big5 pair (Hong Kong's supplementary ones among them), made when a text
// is first weighed as Big5.
const std::u32string& Big5Pairs() {
  static const std::u32string pairs = DoubleBytePairCodes(CP_BIG5);
  return pairs;
}

size_t PairIndex(Byte lead, Byte trail) { return size_t((lead - 0x81) * 191 + (trail - 0x40)); }

// GB18030's four-byte sequences: bytes 81-FE, 30-39, 81-FE, 30-39, numbered in that order. Those
// from 90 30 81 30 on are the characters beyond the BMP in order; those below, the BMP's
// characters that GBK has not, as the code page maps them (made when a text first has one).
bool IsFourByteSequence(std::string_view bytes, size_t i) {
  auto in = [&bytes](size_t k, Byte lo, Byte hi) { return Byte(bytes[k]) >= lo && Byte(bytes[k]) <= hi; };
  return i + 3 < bytes.size() && in(i, 0x81, 0xFE) && in(i + 1, 0x30, 0x39) && in(i + 2, 0x81, 0xFE) &&
         in(i + 3, 0x30, 0x39);
}

constexpr size_t kBmpFourByteCount = 39420;  // 81 30 81 30 to 84 31 A4 39

char32_t FourByteChar(std::string_view bytes, size_t i) {
  const size_t index = size_t(Byte(bytes[i]) - 0x81) * 12600 + size_t(Byte(bytes[i + 1]) - 0x30) * 1260 +
                       size_t(Byte(bytes[i + 2]) - 0x81) * 10 + size_t(Byte(bytes[i + 3]) - 0x30);
  constexpr size_t kBeyondBmp = size_t(0x90 - 0x81) * 12600;
  if (index >= kBeyondBmp) {
    const size_t c = 0x10000 + (index - kBeyondBmp);
    return c <= 0x10FFFF ? char32_t(c) : 0;
  }
  if (index >= kBmpFourByteCount) return 0;
  static const std::u16string bmp = [] {
    std::u16string chars(kBmpFourByteCount, u'\0');
    for (size_t k = 0; k < kBmpFourByteCount; ++k) {
      const char seq[4] = {char(0x81 + k / 12600), char(0x30 + k % 12600 / 1260),
                           char(0x81 + k % 1260 / 10), char(0x30 + k % 10)};
      const WideString one = AnsiToWide(std::string_view(seq, 4), CP_GB18030);
      if (one.size() == 1 && one[0] != u'#') chars[k] = one[0];
    }
    return chars;
  }();
  return bmp[index];
}

// What a Chinese character of the two rarest classes costs at least, and one of the four rarest.
constexpr uint8_t kRareHanCost = 17, kRareRunCost = 15;

// The cost of a Chinese character of a frequency class (with its measure and form bits).
TChar HanOfClass(uint8_t value);

// A Chinese character of THanTiers' range as a text of simplified or (Traditional) of
// traditional characters weighs it.
TChar HanChar(char32_t c, const THanTiers& han, bool traditional = false) {
  TChar ch = HanOfClass((traditional ? han.TraditionalByCode : han.ByCode)[c - kHanFirst]);
  ch.Han = han.Simplified[c - kHanFirst];
  ch.HanOther = han.OtherSimplified[c - kHanFirst];
  return ch;
}

TChar HanOfClass(uint8_t value) {
  static constexpr uint8_t kCost[] = {18, 8, 10, 13, 15, 17, 18, 18};
  const uint8_t klass = value & kClassMask;
  TChar c{ccHan, kCost[klass]};
  c.Common = klass == kHanCommonClass;
  c.Measure = (value & kMeasureBit) != 0;
  c.Form = value & kFormBits;
  return c;
}

TChar AsciiChar(Byte b) {
  if (b == ' ') return {ccSpace, 2};
  if (b == '\t' || b == '\r' || b == '\n' || b == '\f') {
    TChar c{ccSpace, 2};
    c.Break = true;
    return c;
  }
  if (b >= '0' && b <= '9') return {ccDigit, 3};
  if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z')) return {ccAsciiLetter, 3};
  if (b > ' ' && b < 0x7F) return {ccAsciiSign, 4};
  return {ccControl, kBadCost};
}

TChar CharOfCodeAlone(char32_t c, const THanTiers& han);

TChar CharOfCode(char32_t c, const THanTiers& han) {
  TChar ch = CharOfCodeAlone(c, han);
  ch.Currency = IsCurrencySign(c);
  return ch;
}

TChar CharOfCodeAlone(char32_t c, const THanTiers& han) {
  if (c < 0x80) return AsciiChar(Byte(c));
  if (c < 0xA0) return {ccControl, kBadCost};
  if (c < 0xC0 || c == 0xD7 || c == 0xF7) return {ccLatinSign, 8};
  if (c < 0x100) return {ccLatinLetter, 6};
  if (c < 0x250) return {ccLatinLetter, 8};
  if (c < 0x2B0) return {ccOtherLetter, 14};  // phonetic letters
  if (c < 0x370) return {ccOtherLetter, 12};  // modifiers, combining marks
  if (c < 0x400) return {ccGreek, 7};
  if (c < 0x500) return {ccCyrillic, 7};
  if (c < 0x530) return {ccCyrillic, 10};
  // Hebrew's and Arabic's letters; Armenian, their signs and marks, Syriac and beside.
  if ((c >= 0x5D0 && c <= 0x5EA) || (c >= 0x620 && c <= 0x64A)) return {ccOtherLetter, 10};
  if (c < 0x900) return {ccOtherLetter, 12};
  if (c < 0xE00) {
    // The scripts of India and Sri Lanka, a block each (Devanagari, Bengali, Gurmukhi, ...):
    // letters of two of them do not make one word. Their vowel signs and viramas join the
    // consonant before them.
    const unsigned at = unsigned(c & 0x7F);
    if (at >= 0x64 && at <= 0x70) return {ccSymbol, 12};  // full stops, digits, the abbreviation sign
    TChar ch{ccOtherLetter, 7};
    ch.Block = uint8_t(c >> 7);
    ch.Mark = at <= 0x03 || (at >= 0x3A && at <= 0x4F && at != 0x3D) || (at >= 0x51 && at <= 0x57) ||
              at == 0x62 || at == 0x63;
    return ch;
  }
  if (c < 0xF00) {
    TChar ch{ccOtherLetter, 9};  // Thai, Lao
    ch.Block = uint8_t(c >> 7);
    return ch;
  }
  if (c < 0x1000) {
    // Tibetan: syllables of a letter, the letters stacked under it and its vowel signs, parted by
    // a dot (tsheg) and ended by a stroke (shad).
    if (c >= 0xF04 && c <= 0xF14) return {ccSymbol, 6};
    TChar ch{ccOtherLetter, 9};
    ch.Block = 0x1E;
    ch.Mark = c >= 0xF71 && c <= 0xF84;
    return ch;
  }
  if (c >= 0x1800 && c < 0x18B0) {
    // Mongolian: its punctuation and variation selectors, then its letters.
    if (c < 0x1820) return {ccSymbol, 8};
    TChar ch{ccOtherLetter, 9};
    ch.Block = 0x30;
    return ch;
  }
  if (c >= 0x1E00 && c < 0x1F00) return {ccLatinLetter, 8};
  if (c >= 0x1F00 && c < 0x2000) return {ccGreek, 9};
  if (c == 0x2028 || c == 0x2029) {
    TChar ch{ccSpace, 2};
    ch.Break = true;
    return ch;
  }
  if (c >= 0x2010 && c < 0x2028) return {ccSymbol, 6};  // dashes, quotes, bullets, ellipsis
  if (c >= 0x2000 && c < 0x2070) return {ccSymbol, 9};
  if (c >= 0x20A0 && c < 0x20D0) return {ccSymbol, 8};  // currency
  if (c >= 0x2100 && c < 0x27C0) return {ccSymbol, 9};  // letter-like, numbers, arrows, shapes
  if (c >= 0x3000 && c < 0x3040) return {ccCjkSign, 7};
  if (c >= 0x3040 && c < 0x3100) return {ccKana, 8};
  if (c >= 0x3400 && c < 0x4DC0) return HanOfClass(uint8_t(HanFrequencyClass(c)));
  if (c >= kHanFirst && c <= kHanLast) return HanChar(c, han);
  if (c >= 0xAC00 && c < 0xD7A4) return {ccHangul, 14};
  if ((c >= 0xD800 && c < 0xF900) || (c >= 0xFDD0 && c < 0xFDF0) || (c & 0xFFFE) == 0xFFFE ||
      c == 0xFFFD || c >= 0xF0000)
    return {ccBad, kBadCost};  // halves of pairs, private codes, non-characters
  if (c >= 0xF900 && c < 0xFB00) return HanOfClass(uint8_t(HanFrequencyClass(c)));
  if ((c >= 0xFE10 && c < 0xFE1A) || (c >= 0xFE30 && c < 0xFE50)) return {ccCjkSign, 10};  // vertical forms
  if (c >= 0xFF01 && c < 0xFF5F) return {ccCjkSign, 7};
  if (c >= 0xFF61 && c < 0xFFA0) return {ccKana, 10};
  if (c >= 0xFFE0 && c < 0xFFE7) return {ccCjkSign, 9};
  if (c >= 0x1F000 && c < 0x1FB00) return {ccSymbol, 10};  // emoji
  if (c >= 0x20000 && c < 0x40000) return {ccHan, 19};
  return {ccOtherLetter, 18};
}

// What GBK's kana cost beyond their cost when they stand alone, without a kana of their own kind
// beside them: Japanese words are runs of hiragana or of katakana, while a kana alone among
// Chinese characters or beside one of the other kind is what Big5's commonest characters are in
// GBK's bytes ("甲方" in Big5 is "ヒよ" in GBK, "日期" "ら戳").
constexpr int kLoneGbkKanaCost = 12;

// A GBK pair (a lead byte and a valid trail byte); BeyondGbk tells a pair that only GB18030 has.
TChar CharOfGbkPair(Byte lead, Byte trail, const THanTiers& han, bool& beyondGbk) {
  beyondGbk = false;
  const size_t index = PairIndex(lead, trail);
  const char16_t c = han.GbkPairs[index];
  if (!c) {
    // A pair GBK has not: GB18030's character, or no character at all (whatever the row is of).
    if (const char32_t code = han.Gb18030Pairs[index]) {
      beyondGbk = true;
      TChar ch = CharOfCode(code, han);
      if (code >= 0x2E80 && code < 0x3000) ch = {ccCjkSign, 12};  // radicals and description signs
      return ch;
    }
    return {ccBad, kBadCost};
  }
  if (trail >= 0xA1) {
    switch (lead) {
      case 0xA1:
      case 0xA3: return {ccCjkSign, 7};
      case 0xA2: return {ccSymbol, 9};
      case 0xA4:
      case 0xA5: {
        TChar kana{ccKana, 10};
        kana.KanaRow = lead;
        kana.Kana = c;
        return kana;
      }
      case 0xA6: return {ccGreek, 10};
      case 0xA7: return {ccCyrillic, 10};
      case 0xA8: return trail <= 0xBA ? TChar{ccLatinLetter, 12} : TChar{ccOtherLetter, 16};
      case 0xA9: {
        // Box drawing: its lines beside Chinese characters are a table's sides alone.
        TChar line{ccSymbol, 12};
        line.Apart = c != 0x2502 && c != 0x2503 && c != 0x2551;
        return line;
      }
      default: break;
    }
  } else if (c == 0x30FC) {
    // The prolonged sound mark continues a word of katakana ("ジュース").
    TChar kana{ccKana, 10};
    kana.KanaRow = 0xA5;
    kana.Kana = c;
    return kana;
  } else if (lead == 0xA8 || lead == 0xA9) {
    // The signs GBK added in rows A8 and A9 (box drawing, Hangzhou numerals, unit signs) stand in
    // tables and lists, not glued to Chinese characters: so glued, they are what Big5's common
    // characters of eight and nine strokes are in GBK's bytes ("和" is "㎝", "咖" "〡").
    TChar sign{ccSymbol, 14};
    sign.Apart = true;
    return sign;
  }
  // GB2312's characters (rows B0 to F7) and GBK's beyond them, by how common each is. Written
  // Cantonese is Hong Kong's, whose code page is Big5: in GBK its characters are as rare as the
  // frequency lists have them ("乾淨" in Big5 is "爱瞓" in GBK).
  if (c >= kHanFirst && c <= kHanLast) {
    if (!(han.ByCode[c - kHanFirst] & kCantoneseBit)) return HanChar(c, han);
    TChar ch = HanOfClass(uint8_t((han.ByCode[c - kHanFirst] & ~kClassMask) | HanFrequencyClass(c)));
    ch.Han = han.Simplified[c - kHanFirst];
    return ch;
  }
  return CharOfCodeAlone(c, han);
}

// What each character of the fewer kind costs in a reading that mixes traditional forms only
// and simplified forms only ("籠彻", the GBK reading of Big5's "蓋章"): a text is written in one
// or the other, and a person's name or a quoted word of the other kind is seldom.
constexpr Int64 kMixedFormsCost = 8;

// A small kana begins no Japanese word (but a small tsu after a Chinese character, "言って"), and
// a small ya, yu or yo of hiragana follows only a kana of the i column ("きょ", "しゅ"); katakana's
// small letters follow any katakana ("ファ", "デュ"). Such a run of kana is what Big5's common
// characters are in GBK's bytes ("中文" is "いゅ", "文化" "ゅて").
constexpr int kMisshapenKanaCost = 10;

// What a sign that stands apart from Chinese characters costs more beside one.
constexpr int kGluedApartSignCost = 6;

// A small kana where Japanese has it ("ファ", "ショ", "きょ") is Japanese's own shape, which the
// common characters of Big5 hardly make in GBK's bytes: it costs less.
constexpr int kWellShapedKanaCost = 6;

constexpr std::u16string_view kSmallKana = u"ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮ";

// Whether kana C stands, after Prev, where no Japanese word has it: a small kana out of place, or
// a kana that begins no word ("ん", "を") at a word's start.
bool MisshapenKana(const TChar* prev, const TChar& c) {
  static constexpr std::u16string_view kIColumn = u"きぎしじちぢにひびぴみり";
  static constexpr std::u16string_view kBeginNoWord = u"んをンヲ";
  const bool wordStart = !prev || (prev->Class != ccHan && prev->KanaRow != c.KanaRow);
  if (kBeginNoWord.find(c.Kana) != std::u16string_view::npos) return wordStart;
  if (kSmallKana.find(c.Kana) == std::u16string_view::npos) return false;
  if (!prev || prev->KanaRow != c.KanaRow)
    return !(prev && prev->Class == ccHan && (c.Kana == u'っ' || c.Kana == u'ッ'));
  if (c.Kana == u'ゃ' || c.Kana == u'ゅ' || c.Kana == u'ょ')
    return kIColumn.find(prev->Kana) == std::u16string_view::npos;
  return false;
}

// What the second character of a word of kContractWords or HanCommonWords costs less (no more than a Chinese
// character costs at least, so a reading's cost never falls as it goes on).
constexpr Int64 kWordCost = 8;

// What a text of Chinese characters alone, of two to kMaxNameLength, costs less when it is shaped
// as a name or a place (a surname first, a place's suffix last), and more for each rare character.
constexpr Int64 kMaxNameLength = 4, kNameShapeCost = 10, kRareInNameCost = 6;
// What such a text costs less when two of its characters make a known word (kContractWords,
// HanCommonWords); no more than kNameShapeCost, which TReadingCost::Beyond allows for.
constexpr Int64 kWordShapeCost = 10;

// The running cost of a reading. A character is settled when the one after it is known.
class TReadingCost {
 public:
  void Put(const TChar& c) {
    traditionalForms_ += c.Form == kTraditionalBit ? 1 : 0;
    simplifiedForms_ += c.Form == kSimplifiedBit ? 1 : 0;
    if (c.Class == ccHan) {
      firstHan_ = ++hanCount_ == 1 ? c.Han : firstHan_;
      lastHan_ = c.Han;
      rareHan_ += c.Cost >= kRareHanCost ? 1 : 0;
    } else if (c.Class != ccSpace) {
      onlyHan_ = false;
    }
    if (hasCurrent_) {
      Settle(hasBefore_ ? &before_ : nullptr, current_, &c);
      before_ = current_;
      hasBefore_ = true;
    }
    current_ = c;
    hasCurrent_ = true;
  }
  // A bound below which the total cannot fall: a character settled costs what it cost, but for
  // what a currency sign cost beyond a digit, given back when a number follows it.
  // (A text that may still be a name or a place takes off what its shape may give back.)
  bool Beyond(Int64 limit) const {
    return cost_ - kBadCost - (onlyHan_ && hanCount_ <= kMaxNameLength ? kNameShapeCost : 0) > limit;
  }
  Int64 Total() {
    if (hasCurrent_) Settle(hasBefore_ ? &before_ : nullptr, current_, nullptr);
    hasCurrent_ = false;
    return cost_ + std::min(traditionalForms_, simplifiedForms_) * kMixedFormsCost + NameShapeCost();
  }
  // Whether the letters' case and runs of accented letters weigh (the readings of other
  // languages' code pages; the Chinese readings weigh as they always did).
  void WeighCase() { cased_ = true; }

 private:
  static bool IsLetter(const TChar* c) { return c && ScriptOf(c->Class) != scNone; }
  static bool SameScript(const TChar& a, const TChar& b) {
    return ScriptOf(a.Class) == ScriptOf(b.Class) && a.Block == b.Block;
  }

  // Two letters of different scripts glued together.
  static int GlueCost(const TChar& a, const TChar& b) {
    const TScript sa = ScriptOf(a.Class), sb = ScriptOf(b.Class);
    if ((sa == scLatin && sb == scCjk) || (sa == scCjk && sb == scLatin)) {
      // Chinese text has Latin letters beside its characters ("A座", "PDF文件"), but neither
      // beside rare characters nor beside accented letters.
      if (a.Class == ccLatinLetter || b.Class == ccLatinLetter) return 10;
      const TChar& han = sa == scCjk ? a : b;
      return han.Common ? 3 : han.Class == ccHan && han.Cost >= kRareHanCost ? 10 : 6;
    }
    return 8;
  }

  static bool IsDigit(const TChar* c) { return c && c->Class == ccDigit; }

  void Settle(const TChar* prev, const TChar& c, const TChar* next) {
    // A currency sign before a number, or before a blank and a number (what the sign cost beyond
    // that is given back when the blank is settled).
    if (c.Currency && IsDigit(next)) {
      cost_ += kCurrencyBeforeNumberCost;
      currencyExcess_ = 0;
      return;
    }
    if (c.Class == ccSpace && prev && prev->Currency && IsDigit(next)) cost_ -= currencyExcess_;
    currencyExcess_ = 0;
    Int64 cost = c.Cost;
    if (c.Han && prev && prev->Han && HanTiers().AreWord(*prev, c)) {
      cost -= kWordCost;
      ++words_;
    }
    const TScript script = ScriptOf(c.Class);
    if (script != scNone) {
      if (IsLetter(prev) && !SameScript(*prev, c)) cost += GlueCost(*prev, c);
      // A letter of one script inside a word of another ("F盲lle", "合é同").
      if (IsLetter(prev) && IsLetter(next) && ScriptOf(prev->Class) == ScriptOf(next->Class) &&
          ScriptOf(prev->Class) != script && (script == scCjk || script == scLatin))
        cost += 8;
      // A word of another script than the last word's.
      if (!IsLetter(prev) && lastScript_ != scNone && lastScript_ != script) cost += 3;
      lastScript_ = script;
      // After a number comes a unit or a measure word ("3楼", "12月"), seldom another character.
      if (c.Class == ccHan && prev && prev->Class == ccDigit && !c.Measure) cost += 5;
      // A vowel sign or virama joins a letter of its script: after anything else it is odd.
      if (c.Mark && (!IsLetter(prev) || !SameScript(*prev, c) || prev->Mark)) cost += 8;
    }
    // Tabs or line ends around every single letter or sign ("a\tb\tc", "(\t.\t8\t"): what
    // UTF-16 of the scripts of India is to an 8-bit reader. A column of single digits is a table.
    if (c.Break && prev && prev->Class != ccSpace && prev->Class != ccDigit && next && next->Class != ccSpace &&
        settledSinceBreak_ == 1)
      cost += 6;
    settledSinceBreak_ = c.Break ? 0 : settledSinceBreak_ + 1;
    if (c.Class == ccLatinLetter && !IsLetter(prev) && !IsLetter(next)) cost += 6;
    if (cased_ && prev && SameScript(*prev, c)) {
      // A word is written in small letters after its first: a capital inside a word costs a
      // little (an acronym), one after a small letter more; a run of accented letters is what
      // the bytes of another script make (Thai, Cyrillic or Chinese read as Latin-1's letters).
      if (c.Case == kUpperCase && prev->Case) cost += prev->Case == kLowerCase ? 4 : 1;
      if (c.Class == ccLatinLetter && prev->Class == ccLatinLetter && !c.Mark && !prev->Mark) cost += 4;
    }
    // A digit between letters ("k0a0o"): what UTF-16 of Japanese or Chinese is to an 8-bit reader.
    if (cased_ && c.Class == ccDigit && IsLetter(prev) && IsLetter(next)) cost += 6;
    if (c.KanaRow && !(prev && prev->KanaRow == c.KanaRow) && !(next && next->KanaRow == c.KanaRow))
      cost += kLoneGbkKanaCost;
    if (c.Apart && ((prev && prev->Class == ccHan) || (next && next->Class == ccHan))) cost += kGluedApartSignCost;
    if (c.Kana && MisshapenKana(prev, c)) cost += kMisshapenKanaCost;
    else if (c.Kana && prev && prev->KanaRow == c.KanaRow && kSmallKana.find(c.Kana) != std::u16string_view::npos)
      cost -= kWellShapedKanaCost;
    if (c.Class == ccLatinSign)
      for (const TChar* n : {prev, next}) {
        if (IsLetter(n)) cost += 4;
        else if (n && n->Class == ccDigit) cost += 2;
      }
    cost_ += cost;
    if (c.Currency) currencyExcess_ = std::max<Int64>(cost - kCurrencyBeforeNumberCost, 0);
  }

  // A text of two to four Chinese characters alone (blanks and line ends around them) is a name,
  // a place or a word: a reading that begins with a common surname or ends as a place's name does
  // is likelier, and one that holds a rare character, which such a short text seldom does, less.
  Int64 NameShapeCost() const {
    if (!onlyHan_ || hanCount_ < 2 || hanCount_ > kMaxNameLength) return 0;
    const auto roles = [](char16_t c) { return InHanTiers(c) ? HanTiers().NameRoles[c - kHanFirst] : 0; };
    Int64 shaped = 0;
    if ((roles(firstHan_) & kCommonSurnameBit) || (roles(lastHan_) & kPlaceSuffixBit)) shaped = kNameShapeCost;
    else if (roles(firstHan_) & kSurnameBit) shaped = kNameShapeCost / 2;  // a rarer surname
    // A short text is as often a word as a name: two of its characters that make a known word
    // shape it as much as a surname does.
    if (words_ > 0) shaped = std::max(shaped, kWordShapeCost);
    return rareHan_ * kRareInNameCost - shaped;
  }

  bool cased_ = false;
  TChar before_, current_;
  bool hasBefore_ = false, hasCurrent_ = false;
  bool onlyHan_ = true;  // no character but Chinese characters and blanks so far
  Int64 hanCount_ = 0, rareHan_ = 0, words_ = 0;
  char16_t firstHan_ = 0, lastHan_ = 0;  // simplified forms
  TScript lastScript_ = scNone;
  Int64 cost_ = 0;
  Int64 currencyExcess_ = 0;  // what the last character, a currency sign, cost beyond a digit
  Int64 settledSinceBreak_ = 0;  // characters since the last tab or line end, or the start
  Int64 traditionalForms_ = 0, simplifiedForms_ = 0;  // Chinese characters of one form only
};

// The cost of the GBK reading, GB18030's pairs and four-byte sequences read as the characters
// they are; BeyondGbk, when given, counts those characters.
Int64 GbkCost(std::string_view bytes, const THanTiers& han, size_t* beyondGbk = nullptr) {
  TReadingCost cost;
  size_t beyond = 0;
  for (size_t i = 0; i < bytes.size();) {
    const Byte b = Byte(bytes[i]);
    if (b < 0x80) {
      cost.Put(AsciiChar(b));
      ++i;
    } else if (b == 0x80) {
      cost.Put({ccSymbol, 8});  // the euro sign
      ++i;
    } else if (b < 0xFF && i + 1 < bytes.size() && IsGbkTrailByte(Byte(bytes[i + 1]))) {
      bool onlyGb18030 = false;
      cost.Put(CharOfGbkPair(b, Byte(bytes[i + 1]), han, onlyGb18030));
      beyond += onlyGb18030 ? 1 : 0;
      i += 2;
    } else if (IsFourByteSequence(bytes, i)) {
      // A character beyond GBK is rare in a Chinese text: it costs more than it would in UTF-8.
      const char32_t c = FourByteChar(bytes, i);
      TChar ch = c ? CharOfCode(c, han) : TChar{ccBad, kBadCost};
      ch.Cost = uint8_t(std::min(ch.Cost + kBeyondGbkCost, int(kBadCost)));
      cost.Put(ch);
      beyond += c ? 1 : 0;
      i += 4;
    } else if (b >= 0x81 && b < 0xFF && i + 2 < bytes.size() && Byte(bytes[i + 1]) == 0xFF &&
               IsGbkTrailByte(Byte(bytes[i + 2]))) {
      // A stray 0xFF inside a pair: the reading takes the pair whole, the byte as no character.
      bool onlyGb18030 = false;
      cost.Put(CharOfGbkPair(b, Byte(bytes[i + 2]), han, onlyGb18030));
      cost.Put({ccBad, kBadCost});
      i += 3;
    } else {
      cost.Put({ccBad, kBadCost});
      ++i;
    }
  }
  if (beyondGbk) *beyondGbk = beyond;
  return cost.Total();
}

// What a character of Big5's first level costs at most in the Big5 reading: a little less than
// GB2312's first level costs (class 3), whose characters the frequency lists of simplified text
// rank, while a traditional form is ranked one class below its simplified one.
constexpr uint8_t kBig5FirstLevelCost = 12, kBig5CantoneseCost = 5;

// The cost of the Big5 reading: lead bytes 81-FE, trail bytes 40-7E and A1-FE. Reading stops
// once the cost is beyond Limit (what it is then is more than Limit).
Int64 Big5Cost(std::string_view bytes, const THanTiers& han, Int64 limit) {
  const std::u32string& pairs = Big5Pairs();
  TReadingCost cost;
  for (size_t i = 0; i < bytes.size() && !cost.Beyond(limit);) {
    const Byte b = Byte(bytes[i]);
    if (b < 0x80) {
      cost.Put(AsciiChar(b));
      ++i;
      continue;
    }
    const Byte trail = i + 1 < bytes.size() ? Byte(bytes[i + 1]) : 0;
    if (b >= 0x81 && b <= 0xFE && ((trail >= 0x40 && trail <= 0x7E) || (trail >= 0xA1 && trail <= 0xFE))) {
      const char32_t c = pairs[PairIndex(b, trail)];
      // Big5 is the code page of traditional text: its characters weigh as in one.
      TChar ch = !c ? TChar{ccBad, kBadCost}
                    : InHanTiers(c) ? HanChar(c, han, true) : CharOfCode(c, han);
      // Big5's kana (its rows C6 and C7) weigh as GBK's do: alone, they are what GBK's common
      // characters are in Big5's bytes.
      if (c >= 0x3041 && c < 0x30A0) ch.KanaRow = 0xA4;
      else if (c >= 0x30A0 && c < 0x3100) ch.KanaRow = 0xA5;
      if (ch.KanaRow) ch.Kana = char16_t(c);
      // Big5's first level (A440 to C67E) is the characters of everyday traditional text: in a
      // Big5 text each is about as common as GB2312's first level is in a simplified one.
      const Word code = Word(b << 8 | trail);
      if (ch.Class == ccHan && code >= 0xA440 && code <= 0xC67E) ch.Cost = std::min(ch.Cost, kBig5FirstLevelCost);
      // Written Cantonese's characters, which Hong Kong's pairs add, are a Hong Kong text's own.
      if (ch.Class == ccHan && InHanTiers(c) && (han.ByCode[c - kHanFirst] & kCantoneseBit))
        ch.Cost = std::min(ch.Cost, kBig5CantoneseCost);
      cost.Put(ch);
      i += 2;
    } else {
      cost.Put({ccBad, kBadCost});
      ++i;
    }
  }
  return cost.Total();
}

// The cost of the UTF-8 reading. A malformed sequence (a stray byte, a character cut short, a
// byte of another code page) is a character of no text, as the reading gives it (U+FFFD): it costs,
// and the rest reads on. Malformed counts them. False when the bytes hold a zero byte or no
// well-formed character of more than one byte: then they are no UTF-8 text.
bool Utf8Cost(std::string_view bytes, const THanTiers& han, Int64& total, size_t& malformed) {
  TReadingCost cost;
  bool multiByte = false;
  malformed = 0;
  for (size_t i = 0; i < bytes.size();) {
    const Byte b = Byte(bytes[i]);
    if (b < 0x80) {
      if (b == 0) return false;
      cost.Put(AsciiChar(b));
      ++i;
      continue;
    }
    bool broken = false;
    const char32_t c = DecodeUtf8Char(bytes, i, &broken);
    if (broken) {
      ++malformed;
      cost.Put({ccBad, kBadCost});
      continue;
    }
    multiByte = true;
    cost.Put(CharOfCode(c, han));
  }
  total = cost.Total();
  return multiByte;
}

// The cost of a UTF-16 reading of an even number of bytes, read as far as Limit (as Big5Cost),
// its Chinese characters weighed as a simplified text's or (Traditional) a traditional one's.
Int64 Utf16Cost(std::string_view bytes, bool bigEndian, const THanTiers& han, Int64 limit, bool traditional) {
  TReadingCost cost;
  const size_t n = bytes.size() / 2;
  auto unit = [&](size_t k) -> char32_t {
    const Byte a = Byte(bytes[2 * k]), b = Byte(bytes[2 * k + 1]);
    return bigEndian ? char32_t(a << 8 | b) : char32_t(b << 8 | a);
  };
  for (size_t k = 0; k < n && !cost.Beyond(limit); ++k) {
    char32_t c = unit(k);
    if (c >= 0xD800 && c < 0xDC00 && k + 1 < n && unit(k + 1) >= 0xDC00 && unit(k + 1) < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (unit(k + 1) - 0xDC00);
      ++k;
    }
    cost.Put(traditional && InHanTiers(c) ? HanChar(c, han, true) : CharOfCode(c, han));
  }
  return cost.Total();
}

// The cheaper of a UTF-16 reading as a simplified and as a traditional text: UTF-16 is the
// encoding of either.
Int64 Utf16Cost(std::string_view bytes, bool bigEndian, const THanTiers& han, Int64 limit) {
  const Int64 simplified = Utf16Cost(bytes, bigEndian, han, limit, false);
  return std::min(simplified, Utf16Cost(bytes, bigEndian, han, std::min(limit, simplified), true));
}

// --- Texts of other languages' code pages

// The commonest syllables of Korean text (particles, endings, and the syllables of everyday,
// office and contract words): in a Korean reading each costs as a common Chinese character does
// in a Chinese one; the other syllables of KS X 1001 a little more, the rest of Hangul as before.
constexpr const char* kCommonHangul =
    "이다는의에을하고가를지한로기서사자어도대리나시수제인정일그보아것있면게해적부주으전되여상"
    "들내중만원요니소라성동위장관우신경과구문화계민방무연비세용공안말등간실모진통차회생국학발"
    "개선명당물영법조단업오시체금품거마초약월년분금액간권속합의및또와더된할없같습니까요며야께"
    "님씨김박최정강윤장임한오서신권황안송류홍전고문손양배백허유남심노하곽성차주우구민진나지엄"
    "채원천방공현함변염여추도소석선설마길연위표명기반왕금옥육인맹제모탁국어은울특별남북산강원충"
    "청경상전라제팔광역군읍면리로번길층호동아파트빌딩센터본점지사회사주식유한책임대표이사갑을병"
    "계약서조항목적기간임대차보증금월세액지급일자금액서명날인확인위반손해배상해지갱신변경통지"
    "감사합니다안녕하세요드립니다입니다습니다있습니다없습니다했다한다된다체결되었는데지만으로부터까지"
    "에서에게와과도만요처럼보다마다께서이며이고이나이라것을것이수가때문에우리저희너나그들모두각";

// The code pages of other languages the platform's converter holds, in the order a tie goes:
// what the person is told, the label a page declares it by, and what the reading costs before
// its first character (a text of the program's own code pages is likelier).
// The pages of Central Europe and of Greek are read only where their words fit (ByWords): most
// of their letters' bytes are other pages' letters too (Windows-1250's "ő" is Windows-1252's
// "õ", Windows-1253's Greek Windows-1251's Cyrillic), and the bytes of two Chinese characters
// make four of their letters about as often as they make another page's. Such a reading counts,
// to be taken or to leave another in doubt, only where its letters make words of its languages
// and it is plausible by them (ReadingFitsByWords), and it costs a little more (kByWordsPrior).
enum TLanguage : uint8_t {
  laWestern,
  laCentralEuropean,
  laCyrillic,
  laGreek,
  laVietnamese,
  laThai,
  laArabic,
  laHebrew,
  laJapanese,
  laKorean
};
struct TForeignPage {
  Integer CodePage;
  const char* Name;
  const char* Label;
  TLanguage Language;
  bool DoubleByte;
  bool ByWords = false;
  // Weighed only to leave another reading in doubt, never taken: a page whose letters' bytes are
  // mostly letters of the pages read before it, where taking it would take their texts too.
  bool DoubtOnly = false;
};
constexpr TForeignPage kForeignPages[] = {
    {1252, "Windows-1252", "windows-1252", laWestern, false},
    {1254, "Windows-1254", "windows-1254", laWestern, false},
    {1250, "Windows-1250", "windows-1250", laCentralEuropean, false, true},
    {28592, "ISO-8859-2", "iso-8859-2", laCentralEuropean, false, true},
    {1251, "Windows-1251", "windows-1251", laCyrillic, false},
    {20866, "KOI8-R", "koi8-r", laCyrillic, false},
    {21866, "KOI8-U", "koi8-u", laCyrillic, false},
    {1253, "Windows-1253", "windows-1253", laGreek, false, true},
    {28597, "ISO-8859-7", "iso-8859-7", laGreek, false, true},
    {1258, "Windows-1258", "windows-1258", laVietnamese, false},
    {874, "Windows-874", "windows-874", laThai, false},
    {1256, "Windows-1256", "windows-1256", laArabic, false},
    {1255, "Windows-1255", "windows-1255", laHebrew, false},
    {932, "Shift-JIS", "shift_jis", laJapanese, true},
    {20932, "EUC-JP", "euc-jp", laJapanese, true},
    {949, "EUC-KR", "euc-kr", laKorean, true},
    // The Baltic languages of ISO-8859-4 (Latvian's "ī" is Windows-1252's "ï"): a word of theirs
    // that reads as a Western one ("Līgums" as "Lïgums") is said, not read in silence; a text of
    // the other pages (Serbian's "Đorđe", Western names) is not taken in it.
    {28594, "ISO-8859-4", "iso-8859-4", laCentralEuropean, false, true, true},
};
constexpr Int64 kForeignPrior = 12;
// What a reading of a page read by its words costs more when it is weighed against the other
// readings: its letters are most often another page's letters too, and a word that reads about
// as well in both ("Åsa" of Windows-1252 is Windows-1250's "Ĺsa", "Bérlő" of Windows-1250
// Windows-1258's "Bérlơ") is no clear fit: the other page's reading is taken and said.
constexpr Int64 kByWordsPrior = 6;

// The page of kForeignPages of the code page; null for none.
const TForeignPage* ForeignPage(Integer codePage) {
  for (const TForeignPage& page : kForeignPages)
    if (page.CodePage == codePage) return &page;
  return nullptr;
}

struct THangulTiers {
  // By syllable from U+AC00: 2 common, 1 of KS X 1001 (EUC-KR's 2,350), 0 other.
  std::vector<uint8_t> Tier = std::vector<uint8_t>(0xD7A4 - 0xAC00, 0);
  THangulTiers() {
    const std::u16string pairs = DoubleBytePairChars(949);
    for (int lead = 0xB0; lead <= 0xC8; ++lead)
      for (int trail = 0xA1; trail <= 0xFE; ++trail)
        if (const char16_t c = pairs[PairIndex(Byte(lead), Byte(trail))]; c >= 0xAC00 && c < 0xD7A4)
          Tier[c - 0xAC00] = 1;
    for (char16_t c : Utf8ToWide(kCommonHangul))
      if (c >= 0xAC00 && c < 0xD7A4) Tier[c - 0xAC00] = 2;
  }
};

const THangulTiers& HangulTiers() {
  static const THangulTiers tiers;
  return tiers;
}

// Russian's letters by how often they stand in text: the ten commonest, the next twelve, the rest.
constexpr std::u16string_view kCommonCyrillic = u"оеаинтсрвл", kMidCyrillic = u"кмдпуяыьгзбч";

uint8_t CaseOf(char32_t c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x400 && c < 0x430)) return kUpperCase;
  if ((c >= 'a' && c <= 'z') || (c >= 0xDF && c <= 0xFF && c != 0xF7) || (c >= 0x430 && c < 0x460)) return kLowerCase;
  return 0;
}

// The case of a letter of Latin Extended-A (Central Europe's letters) or of Greek; of any other
// as CaseOf.
uint8_t ExtendedCaseOf(char32_t c) {
  if (c >= 0x100 && c < 0x180) {
    // Pairs of a capital and its small letter, the capital first but for 139-148 and 179-17E;
    // ĸ, ŉ and ſ are small letters alone, Ÿ a capital alone.
    if (c == 0x138 || c == 0x149 || c == 0x17F) return kLowerCase;
    if (c == 0x178) return kUpperCase;
    const bool oddCapital = (c >= 0x139 && c <= 0x148) || c >= 0x179;
    return (c % 2 == 1) == oddCapital ? kUpperCase : kLowerCase;
  }
  if (c == 0x386 || (c >= 0x388 && c <= 0x38F) || (c >= 0x391 && c <= 0x3AB)) return kUpperCase;
  if (c >= 0x3AC && c <= 0x3CE) return kLowerCase;
  return CaseOf(c);
}

// A character of a text of another language's code page, as a reading in that language weighs it.
TChar ForeignChar(char32_t c, TLanguage language, const THanTiers& han) {
  TChar ch = CharOfCode(c, han);
  ch.Case = language == laCentralEuropean || language == laGreek ? ExtendedCaseOf(c) : CaseOf(c);
  if (language == laCentralEuropean && c >= 0x100 && c < 0x180) {
    ch.Cost = 6;  // its own letters, as common in its texts as Latin-1's are in Western ones
  } else if (c >= 0x300 && c < 0x370 && language == laVietnamese) {
    // Windows-1258 writes the tone of a vowel as a mark after it.
    ch = {ccLatinLetter, 2};
    ch.Mark = true;
  } else if (ch.Class == ccCyrillic && c >= 0x410 && c < 0x450) {
    const char16_t lower = char16_t(c < 0x430 ? c + 0x20 : c);
    ch.Cost = kCommonCyrillic.find(lower) != std::u16string_view::npos ? 4
              : kMidCyrillic.find(lower) != std::u16string_view::npos ? 6 : 8;
  } else if (ch.Class == ccCyrillic && language == laCyrillic) {
    // Beyond Russian's alphabet: its "ё", then the letters of Ukrainian, Belarusian and the
    // languages of the Balkans, which a Russian text seldom holds.
    ch.Cost = c == 0x401 || c == 0x451 ? 8 : 10;
  } else if ((language == laWestern || language == laVietnamese || language == laCentralEuropean ||
              language == laGreek) &&
             (c == 0x2020 || c == 0x2021 || c == 0x2022 || c == 0x2030 || c == 0x2039 || c == 0x203A ||
              c == 0x2C6 || c == 0x2DC)) {
    // Daggers, the bullet, per mille, single guillemets and the lone accents of Windows-1252's
    // row 80: seldom typed, while they are lead bytes of Chinese text in its bytes.
    ch.Cost = 12;
  } else if (c >= 0xAC00 && c < 0xD7A4 && language == laKorean) {
    // A syllable beyond KS X 1001's is hardly ever written.
    ch.Cost = std::array<uint8_t, 3>{18, 12, 8}[HangulTiers().Tier[c - 0xAC00]];
  } else if (ch.Class == ccKana && language == laKorean) {
    ch.Cost = 16;  // Korean text hardly holds kana
  } else if (ch.Class == ccHan && InHanTiers(c) && (language == laJapanese || language == laKorean)) {
    // Japanese writes traditional forms and forms of its own: the cheaper of the two readings.
    ch = HanChar(c, han, HanChar(c, han, true).Cost < ch.Cost);
    if (language == laKorean) ch.Cost = uint8_t(ch.Cost + 6);  // Chinese characters are rare in Korean
  } else if (ch.Class == ccKana && language == laJapanese && c < 0x3100) {
    ch.Cost = 6;
  } else if ((c >= 0x2500 && c < 0x2580) ||
             (((c >= 0x2100 && c < 0x2600) || (c >= 0x3200 && c < 0x3400)) &&
              (language == laJapanese || language == laKorean))) {
    // The lines of a table drawn in characters (KOI8-R's, Shift-JIS's, EUC-KR's), and in Japanese
    // and Korean letter-like signs, number forms and enclosed letters and numbers: texts seldom
    // hold them, while among letters they are what Chinese text is in those code pages ("掛失" in
    // Big5 is EUC-KR's "굶ⅱ").
    ch.Cost = 20;
  } else if (c >= 0x3131 && c < 0x318F && language == laKorean) {
    ch.Cost = 16;  // a letter of Hangul alone, not in a syllable: hardly written
  } else if (language == laArabic && c >= 0x600 && c < 0x700) {
    // Arabic's letters by how often they stand in text (Persian's own among the rarer ones), the
    // letters of Urdu and the rest the most; its vowel marks join the letter before them.
    static constexpr std::u16string_view kCommonArabic = u"اليمونهربت";
    static constexpr std::u16string_view kMidArabic = u"عدسفكقحةأإجشصخز";
    static constexpr std::u16string_view kRareArabic = u"طثذضغظىءئؤآپچژگکی";
    if (c >= 0x64B && c <= 0x652) {
      ch = {ccOtherLetter, 6};
      ch.Mark = true;
    } else if (c == 0x60C || c == 0x61B || c == 0x61F) {
      ch = {ccSymbol, 6};  // comma, semicolon, question mark
    } else if (ch.Class == ccOtherLetter) {
      ch.Cost = kCommonArabic.find(char16_t(c)) != std::u16string_view::npos ? 4
                : kMidArabic.find(char16_t(c)) != std::u16string_view::npos ? 6
                : kRareArabic.find(char16_t(c)) != std::u16string_view::npos ? 8 : 10;
    }
  } else if (language == laHebrew && c >= 0x590 && c < 0x600) {
    // Hebrew's letters; its points join the letter before them; its other signs are seldom typed.
    if (c >= 0x5D0 && c <= 0x5EA) {
      ch.Cost = 5;
    } else if (c >= 0x591 && c <= 0x5C7 && c != 0x5BE && c != 0x5C0 && c != 0x5C3 && c != 0x5C6) {
      ch = {ccOtherLetter, 6};
      ch.Mark = true;
    } else {
      ch = {ccSymbol, 10};
    }
  } else if (ch.Class == ccOtherLetter && (language == laArabic || language == laHebrew)) {
    ch.Cost = 5;
  } else if (ch.Class == ccOtherLetter && language == laThai) {
    // Thai's vowel signs above and below and its tone marks join the consonant before them; its
    // digits and rarer signs are seldom typed. Its letters by how often they stand in text: the
    // commonest consonants, vowels and marks cost least, the letters of Sanskrit and Pali words
    // and the obsolete ones most (a run of them is what other code pages' text is in its bytes).
    static constexpr std::u16string_view kCommonThai =
        u"นรอกงมยวดทสตลบคหขปจพชะาำเแโใไัิีุู่้็";
    static constexpr std::u16string_view kRareThai = u"ฃฅฆฌฎฏฑฒฤฦฬฝฯๅๆฺํ๊๋";
    ch.Mark = c == 0xE31 || (c >= 0xE34 && c <= 0xE3A) || (c >= 0xE47 && c <= 0xE4D);
    ch.Cost = kCommonThai.find(char16_t(c)) != std::u16string_view::npos ? (ch.Mark ? 3 : 4)
              : kRareThai.find(char16_t(c)) != std::u16string_view::npos ? 9 : 6;
    if (c == 0xE3F || c >= 0xE4E) ch = {ccSymbol, 12};
  }
  return ch;
}

// What a word costs more in a reading of another language for how its letters stand, beyond how
// plausible its letters are pair by pair (LetterModel.h): a Hebrew word ends in a final form of its last letter
// where the letter has one, and has none inside; an Arabic word has teh marbuta or alef maksura
// at its end only; a Thai vowel written before its consonant has one after it; a Japanese word
// is no katakana alone and begins with no single hiragana before a Chinese character.
class TWordShape {
 public:
  explicit TWordShape(TLanguage language) : language_(language) {}
  Int64 Put(char32_t c, char32_t next) {
    Int64 cost = 0;
    // An ASCII sign that no word holds inside it between two letters of another script ("คำพ|ปี"):
    // what the trail bytes of Big5's pairs are among the letters of other code pages.
    static constexpr std::u16string_view kSignsOutsideWords = u"|^`~{}[]\\@#$%&*_+=<>\"";
    if (previous_ >= 0x370 && next >= 0x370 && c < 0x80 &&
        kSignsOutsideWords.find(char16_t(c)) != std::u16string_view::npos)
      cost += 8;
    if (language_ == laVietnamese && (c == 0x300 || c == 0x301 || c == 0x303 || c == 0x309 || c == 0x323)) {
      // A tone mark stands on a vowel: after a consonant or at a word's start it is what the
      // accented letters of other Latin code pages are in Windows-1258 ("così" is "coś").
      static constexpr std::u16string_view kConsonants = u"bcdfghjklmnpqrstvwxzđBCDFGHJKLMNPQRSTVWXZĐ";
      const bool letter = previous_ < 0x80 ? std::isalpha(int(previous_)) != 0 : previous_ >= 0xC0;
      if (!letter || (previous_ < 0x10000 && kConsonants.find(char16_t(previous_)) != std::u16string_view::npos))
        cost += 16;
    } else if (language_ == laHebrew && c >= 0x5D0 && c <= 0x5EA) {
      static constexpr std::u16string_view kFinal = u"ךםןףץ", kHasFinal = u"כמנפצ";
      const bool wordEnd = !(next >= 0x5D0 && next <= 0x5EA);
      if (kFinal.find(char16_t(c)) != std::u16string_view::npos && !wordEnd) cost += 8;
      if (kHasFinal.find(char16_t(c)) != std::u16string_view::npos && wordEnd) cost += 4;
    } else if (language_ == laArabic && c >= 0x620 && c <= 0x64A) {
      // Teh marbuta and alef maksura end a word.
      if ((c == 0x629 || c == 0x649) && next >= 0x620 && next <= 0x64A) cost += 8;
    } else if (language_ == laJapanese) {
      // Katakana write words of several letters: one alone among Chinese characters or hiragana
      // is what Chinese text is in the bytes of Japanese ("掛失" in Big5 is EUC-JP's "云ア").
      const auto katakana = [](char32_t k) { return (k >= 0x30A1 && k <= 0x30FA) || k == 0x30FC; };
      if (c >= 0x30A1 && c <= 0x30FA && !katakana(previous_) && !katakana(next)) cost += 8;
      // Nor does a word begin with one hiragana before a Chinese character but for the
      // honorifics ("お客様", "ご契約"): what a Japanese text begins with after a space or a
      // sign is a Chinese character, a particle's run of hiragana or a katakana word.
      const bool wordStart = !(previous_ >= 0x3041 && previous_ <= 0x30FF) && !InHanTiers(previous_);
      if (wordStart && c >= 0x3041 && c <= 0x3096 && c != u'お' && c != u'ご' && InHanTiers(next)) cost += 8;
    } else if (language_ == laThai) {
      if (c >= 0xE40 && c <= 0xE44 && !(next >= 0xE01 && next <= 0xE2E)) cost += 8;
      // Ho hip ends no Thai syllable: before a vowel it leads one, before a low consonant it gives
      // that consonant its tone. At a run's end it is what Big5's bytes are ("巷弄" is "ซังห").
      if (c == 0xE2B && !(next >= 0xE01 && next <= 0xE4E)) cost += 8;
      // A vowel sign above or below stands on a consonant; a tone mark or the silencer on a
      // consonant or such a vowel sign.
      const bool consonant = previous_ >= 0xE01 && previous_ <= 0xE2E;
      const bool vowelSign = previous_ == 0xE31 || (previous_ >= 0xE34 && previous_ <= 0xE3A) || previous_ == 0xE47;
      if ((c == 0xE31 || (c >= 0xE34 && c <= 0xE3A) || c == 0xE47) && !consonant) cost += 8;
      if (c >= 0xE48 && c <= 0xE4C && !consonant && !vowelSign) cost += 8;
      // A word begins with a consonant or a vowel written before one, never with a vowel that
      // follows its consonant or with the sign of repetition or abbreviation.
      const bool thai = previous_ >= 0xE01 && previous_ <= 0xE4D;
      if (!thai && (c == 0xE2F || c == 0xE30 || c == 0xE32 || c == 0xE33 || c == 0xE45 || c == 0xE46)) cost += 8;
    }
    previous_ = c;
    return cost;
  }
  Int64 End() { return Put(' ', ' '); }

 private:
  TLanguage language_;
  char32_t previous_ = 0;
};

// The cost of a text decoded from another language's code page (Unconvertible of its bytes were
// no character of it), read as far as Limit. MisshapenWords, when given, counts the words whose
// letters stand as no word of the language has them (TWordShape).
Int64 ForeignTextCost(std::u16string_view text, size_t unconvertible, TLanguage language, const THanTiers& han,
                      Int64 limit, Int64* misshapenWords = nullptr) {
  TReadingCost cost;
  cost.WeighCase();
  TWordShape shape(language);
  Int64 shapeCost = 0, misshapen = 0;
  for (size_t k = 0; k < unconvertible; ++k) cost.Put({ccBad, kBadCost});
  for (size_t k = 0; k < text.size() && !cost.Beyond(limit - shapeCost); ++k) {
    char32_t c = text[k];
    if (c >= 0xD800 && c < 0xDC00 && k + 1 < text.size() && text[k + 1] >= 0xDC00 && text[k + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++k] - 0xDC00);
    const Int64 misshape = shape.Put(c, k + 1 < text.size() ? text[k + 1] : u' ');
    shapeCost += misshape;
    misshapen += misshape > 0 ? 1 : 0;
    cost.Put(ForeignChar(c, language, han));
  }
  const Int64 end = shape.End();
  if (misshapenWords) *misshapenWords = misshapen + (end > 0 ? 1 : 0);
  return cost.Total() + shapeCost + end;
}

// The text of the bytes in a foreign code page; Unconvertible counts the characters it has not.
WideString ForeignText(std::string_view bytes, const TForeignPage& page, size_t& unconvertible) {
  unconvertible = 0;
  if (page.DoubleByte) return AnsiToWide(bytes, page.CodePage, &unconvertible);
  // An 8-bit code page by a table of its 256 bytes.
  static std::array<std::u16string, std::size(kForeignPages)> tables;
  static std::once_flag made;
  std::call_once(made, [] {
    for (size_t p = 0; p < std::size(kForeignPages); ++p) {
      if (kForeignPages[p].DoubleByte) continue;
      tables[p].assign(256, u'\0');
      for (int b = 0; b < 256; ++b) {
        size_t bad = 0;
        const WideString one = AnsiToWide(std::string(1, char(b)), kForeignPages[p].CodePage, &bad);
        tables[p][size_t(b)] = b < 0x80 ? char16_t(b) : bad || one.size() != 1 ? char16_t(0xFFFD) : one[0];
      }
    }
  });
  const std::u16string& table = tables[size_t(&page - kForeignPages)];
  WideString text(bytes.size(), u'\0');
  for (size_t i = 0; i < bytes.size(); ++i) {
    text[i] = table[Byte(bytes[i])];
    unconvertible += text[i] == 0xFFFD ? 1 : 0;
  }
  return text;
}

// Whether a reading of a page read by its words (TForeignPage::ByWords) fits: it has words its
// languages write, one of them of more than three letters and a letter beyond ASCII (a word of
// a few letters says too little of its language: GBK's "祎" is ISO-8859-2's "ľt"), and is
// plausible by them.
bool ReadingFitsByWords(std::u16string_view text, const TLetterJudgement& letters) {
  constexpr size_t kTellingWordLetters = 4;
  size_t run = 0;
  bool beyondAscii = false, telling = false;
  for (const char16_t c : text) {
    const TCharClass k = CharOfCodeAlone(c, HanTiers()).Class;
    if (k == ccAsciiLetter || k == ccLatinLetter || k == ccGreek) {
      ++run;
      beyondAscii = beyondAscii || c >= 0x80;
      telling = telling || (run >= kTellingWordLetters && beyondAscii);
    } else {
      run = 0;
      beyondAscii = false;
    }
  }
  return telling && letters.Words > 0 && LettersArePlausible(letters);
}

// The languages whose words a reading of an 8-bit code page is weighed in: those whose letters
// it holds (LetterModel.h); of a double-byte code page, any.
TLanguageSet PageLanguages(const TForeignPage& page) {
  static std::array<TLanguageSet, std::size(kForeignPages)> sets;
  static std::once_flag made;
  std::call_once(made, [] {
    for (size_t p = 0; p < std::size(kForeignPages); ++p) {
      std::string all(256, '\0');
      for (int b = 0; b < 256; ++b) all[size_t(b)] = char(b);
      size_t unconvertible = 0;
      // The pages read by their words stand for letters their languages' texts write without:
      // Romanian's "ș" and "ț" by the "ş" and "ţ" they hold, Croatian's "ȏ" (an accent of its
      // dictionaries) by none.
      const WideString standIns = kForeignPages[p].ByWords ? u"\u0219\u021B\u020F" : u"";
      sets[p] = kForeignPages[p].DoubleByte
                    ? kEveryLanguage
                    : WrittenLanguages(ForeignText(all, kForeignPages[p], unconvertible) + standIns);
    }
  });
  return sets[size_t(&page - kForeignPages)];
}

// What a reading costs before its first character: the program's own code page nothing, UTF-8 a
// little (a tie is GBK's), UTF-16 without a zero byte (no character of ASCII) more, and Big5,
// whose pairs are GBK's too, a little less: a short text is GBK unless Big5 reads better. (The
// GBK reading of a Big5 text pays for itself: a pair GBK has not costs as a byte of no character,
// and GBK's kana, which Big5's common characters are in GBK's bytes, cost as rare characters.)
constexpr Int64 kUtf8Prior = 2, kUtf16WithoutZeroPrior = 10, kBig5Prior = 6;
// How much cheaper a reading in another language must be than the best Chinese one to be taken
// (WinMargin), and how near in cost another reading of another text leaves the one taken in
// doubt (DoubtMargin): a near tie between languages is said, not decided in silence.
constexpr Int64 kDoubtMargin = 4, kWinMargin = 4;

// What the last byte of an odd number of bytes costs a UTF-16 reading: a line end an 8-bit tool
// added costs as one, any other byte as no character.
Int64 Utf16OddByteCost(std::string_view bytes) {
  return bytes.size() % 2 == 0 ? 0 : AsciiChar(Byte(bytes.back())).Break ? 2 : kBadCost;
}

bool HasHighByte(std::string_view bytes) {
  return std::any_of(bytes.begin(), bytes.end(), [](char c) { return Byte(c) >= 0x80; });
}

// A short text of printable ASCII alone whose bytes, read as UTF-16 of one order, are Chinese
// characters each making a word of contracts and addresses with a neighbour ("0W@W" is "地址"):
// UTF-16 of that order. The everyday words are too many: most of those whose bytes are printable
// ASCII with a sign would take codes ("N-SH" would be "中午", "}YEN" "好久").
// The bytes must hold a sign: a code or a word of letters and digits stays ASCII ("USMO", the
// bytes of "单位"). Of some 1,600 codes and English words of four to eight letters and three
// million random ones, none reads so, with LF, CR LF or no line end after them. A line end an 8-bit
// tool added to the word ("0W@W\n") leaves it UTF-16. 0: no such text; any other short text of
// printable ASCII is ASCII, a line end after it or not.
constexpr size_t kMinAsciiWordBytes = 4, kMaxAsciiWordBytes = 8;

// Printable ASCII of at most kMaxAsciiWordBytes, a line end after it or not.
bool IsShortPrintableAscii(std::string_view bytes) {
  for (const char end : {'\n', '\r'})
    if (!bytes.empty() && bytes.back() == end) bytes.remove_suffix(1);
  return bytes.size() <= kMaxAsciiWordBytes &&
         std::all_of(bytes.begin(), bytes.end(), [](char b) { return b >= ' ' && b <= '~'; });
}

Integer Utf16WordInAscii(std::string_view bytes, const THanTiers& han) {
  // A line end an 8-bit tool added after the word is a byte or two more (LF, CR, CR LF).
  if (bytes.size() % 2 == 0 && bytes.size() >= 2 && bytes.substr(bytes.size() - 2) == "\r\n") bytes.remove_suffix(2);
  else if (bytes.size() % 2 && (bytes.back() == '\n' || bytes.back() == '\r')) bytes.remove_suffix(1);
  if (bytes.size() % 2 || bytes.size() < kMinAsciiWordBytes || bytes.size() > kMaxAsciiWordBytes) return 0;
  bool sign = false;
  for (char b : bytes) {
    if (b <= ' ' || b > '~') return 0;
    sign = sign || !((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'));
  }
  if (!sign) return 0;
  for (const bool bigEndian : {false, true}) {
    std::u16string chars;
    for (size_t i = 0; i < bytes.size(); i += 2) {
      const Byte a = Byte(bytes[i]), b = Byte(bytes[i + 1]);
      const char16_t c = bigEndian ? char16_t(a << 8 | b) : char16_t(b << 8 | a);
      if (!InHanTiers(c)) break;
      chars += han.Simplified[c - kHanFirst];
    }
    if (chars.size() != bytes.size() / 2) continue;
    bool words = true;
    for (size_t k = 0; k < chars.size() && words; ++k)
      words = (k > 0 && han.IsContractWord(chars[k - 1], chars[k])) ||
              (k + 1 < chars.size() && han.IsContractWord(chars[k], chars[k + 1]));
    if (words) return bigEndian ? kxteUtf16BE : kxteUtf16;
  }
  return 0;
}

}  // namespace

bool IsUtf8Text(std::string_view bytes) {
  const THanTiers& han = HanTiers();
  Int64 utf8 = 0;
  size_t malformed = 0;
  // Well-formed, and the reading the guess of a file's encoding takes: a clipboard's bytes and a
  // file's are told alike.
  return Utf8Cost(bytes, han, utf8, malformed) && malformed == 0 && GuessTextEncoding(bytes).Class == kxteUtf8;
}

namespace {

// How many bytes of a text the readings in other languages weigh.
constexpr size_t kForeignSample = 64 * 1024;

// The first bytes of a sample on which the readings in other languages are weighed first: to the
// blank or line end after kFirstLookHighBytes bytes beyond ASCII (of UTF-16, to a character's
// end), or all of it. A reading dearer there by kFirstLookMargin and a share of what the best
// reading of those bytes costs (1 / kFirstLookShare) is far from every reading of the sample: a
// text is in one code page throughout, and those bytes hold evidence enough (a few ASCII lines at
// the top of a file do not count). The share keeps a reading where those bytes are mostly markup
// and the few words among it a name that reads as well in Chinese (a Korean page's font, "돋움",
// in every cell of a table at its top).
constexpr size_t kFirstLookHighBytes = 1024;
constexpr Int64 kFirstLookMargin = 64, kFirstLookShare = 16;

std::string_view FirstLook(std::string_view sample, bool wide) {
  size_t high = 0, i = 0;
  while (i < sample.size() && high < kFirstLookHighBytes) high += Byte(sample[i++]) >= 0x80 ? 1 : 0;
  if (high < kFirstLookHighBytes) return sample;
  if (wide) return sample.substr(0, (i + 1) & ~size_t(1));
  // After a blank or a line end, which no code page's pair or sequence holds.
  while (i < sample.size() && Byte(sample[i]) > ' ') ++i;
  return i < sample.size() ? sample.substr(0, i + 1) : sample;
}

// What the reading of the class costs, its prior included (as GuessTextEncoding weighs it).
Int64 ReadingCost(std::string_view bytes, Integer klass, const THanTiers& han) {
  constexpr Int64 kNoLimit = INT64_MAX / 2;
  switch (klass) {
    case kxteUtf8: {
      Int64 cost = 0;
      size_t malformed = 0;
      Utf8Cost(bytes, han, cost, malformed);
      return cost + kUtf8Prior;
    }
    case kxteUtf16:
    case kxteUtf16BE: {
      const std::string_view units = bytes.substr(0, bytes.size() & ~size_t(1));
      const Int64 prior = units.find('\0') == std::string_view::npos ? kUtf16WithoutZeroPrior : 0;
      return Utf16Cost(units, klass == kxteUtf16BE, han, kNoLimit) + prior;
    }
    case kxteBig5: return Big5Cost(bytes, han, kNoLimit) + kBig5Prior;
    default: return GbkCost(bytes, han);
  }
}

// The text of UTF-16 bytes of either order.
WideString Utf16Text(std::string_view units, bool bigEndian) {
  WideString text(units.size() / 2, u'\0');
  for (size_t k = 0; k < text.size(); ++k) {
    const Byte a = Byte(units[2 * k]), b = Byte(units[2 * k + 1]);
    text[k] = bigEndian ? char16_t(a << 8 | b) : char16_t(b << 8 | a);
  }
  return text;
}

// The text of a Chinese reading of the class (UTF-16 without an odd last byte).
WideString ReadingText(std::string_view bytes, Integer klass) {
  if (klass == kxteUtf16 || klass == kxteUtf16BE)
    return Utf16Text(bytes.substr(0, bytes.size() & ~size_t(1)), klass == kxteUtf16BE);
  if (klass == kxteUtf8) return Utf8ToWide(bytes);
  return AnsiToWide(bytes, klass == kxteBig5 ? CP_BIG5 : CP_GB18030);
}

}  // namespace

const char* ForeignCodePageName(Integer codePage) {
  for (const TForeignPage& page : kForeignPages)
    if (page.CodePage == codePage) return page.Name;
  return "";
}

const char* ForeignCodePageLabel(Integer codePage) {
  for (const TForeignPage& page : kForeignPages)
    if (page.CodePage == codePage) return page.Label;
  return "";
}

namespace {

// How near in cost a UTF-16 reading and an 8-bit Chinese reading of a short text leave each other
// in doubt: a few bytes hold too little evidence to tell a text from the other's bytes
// ("山田太郎" in UTF-16 is "\qu0Y*" and a rare character in GBK).
constexpr Int64 kShortUtf16DoubtMargin = 8;
constexpr size_t kShortTextBytes = 8;

// The bytes without the line end after them.
std::string_view WithoutLineEnd(std::string_view bytes) {
  while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r')) bytes.remove_suffix(1);
  return bytes;
}

// Whether a short text read as Chinese (Class) reads about as well in the other width: as UTF-16
// when it was read as 8-bit text, as 8-bit text when it was read as UTF-16.
bool ChineseTextIsShaped(std::u16string_view text, const THanTiers& han, bool names);

bool ShortTextReadsInOtherWidth(std::string_view bytes, Integer klass, Int64 best, const THanTiers& han) {
  // Both readings of the text without the line end after it, which an 8-bit tool may have added
  // to either: a line end does not turn the one doubt into none ("邨" of Big5-HKSCS with CR LF).
  // (A line end of UTF-16 is the text's own.)
  const bool wide = klass == kxteUtf16 || klass == kxteUtf16BE;
  const std::string_view text = wide && bytes.size() % 2 == 0 ? bytes : WithoutLineEnd(bytes);
  if (WithoutLineEnd(bytes).size() > kShortTextBytes || text.empty()) return false;
  if (text.size() != bytes.size()) best = ReadingCost(text, klass, han) + (wide ? Utf16OddByteCost(text) : 0);
  if (wide) return std::min(ReadingCost(text, kxteAnsi, han), ReadingCost(text, kxteBig5, han)) < best + kShortUtf16DoubtMargin;
  // A UTF-16 reading with Hangul costs at least what it costs as Korean text, where a syllable
  // beyond KS X 1001's is hardly ever written ("掷筊" in GBK is UTF-16BE's "훀륒"); common syllables
  // cost no less than a Chinese reading weighs them. But two syllables of KS X 1001, one of them
  // among the commonest, are as likely a word as two Chinese characters are: such a reading that
  // costs as Korean text no more than the 8-bit reading does, the priors aside, reads about as
  // well, unless that reading is a known word ("우편" in UTF-16LE is GBK's "捌赣", "직원" in
  // UTF-16BE "闪菩"). A last byte beyond the UTF-16 units costs as the guess weighs it ("嗯ǹg" in
  // GB18030 is UTF-16LE's "엠뾨" and a "g").
  const std::string_view units = text.substr(0, text.size() & ~size_t(1));
  const auto tier = [](char16_t c) { return c >= 0xAC00 && c < 0xD7A4 ? HangulTiers().Tier[c - 0xAC00] : 0; };
  for (const Integer order : {kxteUtf16, kxteUtf16BE}) {
    const WideString read = Utf16Text(units, order == kxteUtf16BE);
    const bool hangul = std::any_of(read.begin(), read.end(), [](char16_t c) { return c >= 0xAC00 && c < 0xD7A4; });
    const Int64 prior = units.find('\0') == std::string_view::npos ? kUtf16WithoutZeroPrior : 0;
    Int64 cost = ReadingCost(text, order, han) + Utf16OddByteCost(text);
    if (hangul) {
      const Int64 korean = ForeignTextCost(read, 0, laKorean, han, best + kShortUtf16DoubtMargin);
      const bool syllables = text.size() == 4 && read.size() == 2 && tier(read[0]) && tier(read[1]) &&
                             (tier(read[0]) == 2 || tier(read[1]) == 2);
      if (syllables && korean <= best - (klass == kxteBig5 ? kBig5Prior : 0) &&
          !ChineseTextIsShaped(ReadingText(text, klass), han, false))
        return true;
      cost = std::max(cost, korean + prior);
    }
    if (cost < best + kShortUtf16DoubtMargin) return true;
  }
  return false;
}

// Whether a Chinese text has a shape that speaks for it: two neighbouring characters that make a
// known word, a character of written Cantonese alone, or (Names) two to four characters that
// begin with a surname or end as a place's name.
bool ChineseTextIsShaped(std::u16string_view text, const THanTiers& han, bool names) {
  std::u16string chars;
  for (const char16_t c : text)
    if (InHanTiers(c)) chars += c;
    else if (c != u'\n' && c != u'\r') return false;
  if (chars.empty()) return false;
  // A character of written Cantonese is a word of its own ("冇", "畀").
  if (chars.size() == 1 && (han.ByCode[chars[0] - kHanFirst] & kCantoneseBit)) return true;
  for (size_t k = 0; k + 1 < chars.size(); ++k)
    if (han.AreWord(HanChar(chars[k], han), HanChar(chars[k + 1], han))) return true;
  if (!names || chars.size() < 2 || chars.size() > size_t(kMaxNameLength)) return false;
  return (han.NameRoles[han.Simplified[chars.front() - kHanFirst] - kHanFirst] & (kCommonSurnameBit | kSurnameBit)) ||
         (han.NameRoles[han.Simplified[chars.back() - kHanFirst] - kHanFirst] & kPlaceSuffixBit);
}

// Whether a text of at most kShortForeignBytes read as Chinese 8-bit text (costing Best) reads in
// an alphabet's code page (Western, Cyrillic, Vietnamese, Arabic, Hebrew) as letters alone about
// as common as the Chinese reading's characters: only the prior for the program's own code pages
// tells the two apart, while the Chinese reading is no known word or name ("Да" is "泥" in GBK).
// The bytes of Chinese words seldom make such letters in the shape of a word (a vowel, a final
// form, the case of a word). Japanese and Korean texts are not asked so: two common Chinese
// characters are two common Japanese ones, or two Korean syllables, in too many cases to say.
constexpr size_t kShortForeignBytes = 6;

bool ShortTextReadsAsForeignLetters(std::string_view bytes, Int64 best, const std::u16string& chinese,
                                    const THanTiers& han) {
  if (WithoutLineEnd(bytes).size() > kShortForeignBytes || ChineseTextIsShaped(chinese, han, true)) return false;
  std::vector<WideString> tried;
  for (const TForeignPage& page : kForeignPages) {
    // Windows-1254 reads as Windows-1252 but for six letters: a second chance for the same letters.
    if (page.DoubleByte || page.Language == laThai || page.CodePage == 1254) continue;
    size_t unconvertible = 0;
    const WideString text = ForeignText(bytes, page, unconvertible);
    // Nor is a page's reading weighed again that an earlier page read alike (KOI8-U is KOI8-R
    // but for eight letters).
    if (unconvertible || text == chinese || std::find(tried.begin(), tried.end(), text) != tried.end()) continue;
    tried.push_back(text);
    const bool letters = std::all_of(text.begin(), text.end(), [&](char16_t c) {
      const TChar ch = ForeignChar(c, page.Language, han);
      return ScriptOf(ch.Class) != scNone || ch.Mark || c == u'\n' || c == u'\r';
    });
    const TLetterJudgement judgement = JudgeLetters(text, PageLanguages(page));
    if (letters && LettersArePlausible(judgement) && (!page.ByWords || ReadingFitsByWords(text, judgement)) &&
        ForeignTextCost(text, 0, page.Language, han, best + 1) + (page.ByWords ? kByWordsPrior : 0) <= best)
      return true;
  }
  return false;
}

// Whether a short text read as Chinese 8-bit text (costing Best), no known word, reads about as well
// or better as Japanese or Korean, though the prior for the program's own code pages keeps the
// Chinese reading ("田中" in EUC-JP is "拍面" in GBK, "이름" "捞抚", "관리비" "淫軒搾" in EUC-JP):
// a few words hold too little evidence to overrule the prior, and a second plausible reading is
// said, not passed over. Japanese must read plainly better (kJapanesePlainlyBetter): two common
// Chinese characters are two common kanji in many cases. A Korean reading counts once it is
// about as cheap (kKoreanAboutAsCheap): two Korean syllables are two plausible Chinese
// characters far less often than kanji are, and a Korean word read as Chinese is garbage.
// A Japanese reading of Chinese characters alone is told from the Chinese one by nothing but how
// common each character is, in which two common Chinese characters are two common kanji as often
// as not: it counts only when it holds a known word (kJapaneseWords), a reading with kana by its
// cost too. A Korean reading that holds a known word (kKoreanWords) counts whatever it costs, one
// of common syllables (ReadsAsCommonKoreanSyllables) by its cost.
constexpr size_t kShortJapaneseKoreanBytes = 12;
constexpr Int64 kJapanesePlainlyBetter = 5, kKoreanAboutAsCheap = 1;

// The words of contracts, leases, invoices and addresses, and (Japanese) the commonest surnames,
// as a short text in a Japanese or Korean code page holds them: a word a space apart.
constexpr const char* kJapaneseWords =
    "契約 契約書 賃貸 賃貸借 敷金 礼金 家賃 管理費 共益費 振込 振込先 振込口座 連絡先 住所 氏名 電話 電話番号 署名 捺印 "
    "押印 印鑑 日付 金額 合計 小計 請求 請求書 領収書 見積 見積書 支払 支払日 口座 銀行 支店 名義 代表 取締役 株式会社 "
    "有限会社 担当 担当者 解約 更新 物件 所在地 間取 駐車場 保証人 保証金 仲介 手数料 消費税 税込 税抜 備考 添付 御中 "
    "売買 売主 買主 貸主 借主 甲乙 印紙 登記 期日 納期 納品 納品書 発注 注文 注文書 明細 "
    "佐藤 鈴木 高橋 田中 渡辺 渡邊 伊藤 山本 中村 小林 加藤 吉田 山田 佐々木 山口 松本 井上 木村 斎藤 清水 山崎 池田 "
    "橋本 阿部 石川 山下 中島 石井 小川 前田 岡田 長谷川 藤田 後藤 近藤 村上 遠藤 青木 坂本 斉藤 福田 太田 西村 藤井 "
    "金子 岡本 藤原 中野 三浦 原田 中川 松田 竹内 小野 田村 中山 和田 石田 森田 上田 柴田 酒井 工藤 横山 宮崎 宮本 "
    "内田 高木 安藤 谷口 大野 丸山 今井 河野 藤本 村田 武田 上野 杉山 増田 小山 大塚 平野 菅原 久保 松井 千葉 岩崎 "
    "桜井 木下 野口 松尾 菊地 野村 新井 渡部";
constexpr const char* kKoreanWords =
    "주택 날짜 부동산 매매 매매가 계약 계약서 계약금 중도금 잔금 임대 임대차 임대인 임차인 보증금 월세 전세 관리비 "
    "주소 성명 이름 전화 전화번호 연락처 금액 합계 수수료 중개 중개사 등기 면적 아파트 은행 계좌 입금 송금 날인 서명 "
    "확인 사업자 대표 회사 주식회사 특약 기간 만료 해지 갱신 소유자 매도인 매수인 건물 토지 주차 비고 영수증 세금 "
    "부가세 견적서 청구서 거래 담당자 부서 생년월일 주민등록 번호 원정 일금";

// Whether a text holds one of a list's words.
bool HoldsListedWord(std::u16string_view text, const char* list) {
  const std::u16string words = Utf8ToWide(list);
  for (size_t from = 0; from < words.size();) {
    const size_t end = std::min(words.find(u' ', from), words.size());
    if (text.find(std::u16string_view(words).substr(from, end - from)) != std::u16string_view::npos) return true;
    from = end + 1;
  }
  return false;
}

// Whether a Japanese reading is Chinese characters without kana and holds no word of
// kJapaneseWords: it is told from a Chinese reading of the same bytes by nothing but how common
// each character is, in which two common Chinese characters are two common kanji as often as not
// ("烧鹅" in GBK is EUC-JP's "付苦"). Such a reading no cheaper than the Chinese one leaves it in
// no doubt; a cheaper one does ("福岡市" in EUC-JP is GBK's "省铂辉").
bool JapaneseReadingIsKanjiAlone(std::u16string_view text) {
  return std::none_of(text.begin(), text.end(), [](char16_t c) { return c >= 0x3041 && c < 0x3100; }) &&
         !HoldsListedWord(text, kJapaneseWords);
}

bool ReadsAsCommonKoreanSyllables(std::u16string_view text) {
  size_t syllables = 0, common = 0;
  for (const char16_t c : text) {
    if (c == u'\n' || c == u'\r' || c == u' ') continue;
    if (c < 0xAC00 || c >= 0xD7A4 || HangulTiers().Tier[c - 0xAC00] == 0) return false;
    ++syllables;
    common += HangulTiers().Tier[c - 0xAC00] == 2 ? 1 : 0;
  }
  return syllables > 0 && 2 * common >= syllables;
}

bool ShortTextReadsAsJapaneseOrKorean(std::string_view bytes, Int64 best, const std::u16string& chinese,
                                      const THanTiers& han) {
  if (WithoutLineEnd(bytes).size() > kShortJapaneseKoreanBytes || ChineseTextIsShaped(chinese, han, false))
    return false;
  for (const TForeignPage& page : kForeignPages) {
    if (page.Language != laJapanese && page.Language != laKorean) continue;
    size_t unconvertible = 0;
    const WideString text = ForeignText(bytes, page, unconvertible);
    if (unconvertible || text == chinese) continue;
    if (HoldsListedWord(text, page.Language == laKorean ? kKoreanWords : kJapaneseWords)) return true;
    if (page.Language == laJapanese && JapaneseReadingIsKanjiAlone(text)) continue;
    // A Korean reading counts by its cost only when it is syllables of KS X 1001 alone, half of
    // them or more among the commonest: a syllable beyond KS X 1001's, a sign or a letter of
    // another script is no Korean word, and rare syllables are what the bytes of Chinese words
    // make ("肠粉" is "낌뢴", "菠萝包" "깽쬡관").
    if (page.Language == laKorean && !ReadsAsCommonKoreanSyllables(text)) continue;
    const Int64 margin = page.Language == laKorean ? kKoreanAboutAsCheap : kJapanesePlainlyBetter;
    if (ForeignTextCost(text, 0, page.Language, han, best + 1) + margin <= best) return true;
  }
  return false;
}

// Whether a short text read otherwise (Class; Taken its text, or null for the Chinese reading of
// the class) reads, as UTF-16 of an order it was not read in, as
// Chinese characters, kana or Hangul alone that hold a word of contracts, leases or addresses
// (kJapaneseWords, kKoreanWords, kContractWords), while the reading taken is no known word:
// "주택" in UTF-16BE is GBK's "赛休", "敷金" in UTF-16LE UTF-8's "weё". A few bytes weigh too little
// to overrule the prior against UTF-16 without a mark (and a Korean reading's dearer syllables),
// and a word of those lists in the other reading is seldom chance. A line end an 8-bit tool added
// after the UTF-16 text (CR LF, or a byte more) is left out.
bool ShortTextReadsAsUtf16Word(std::string_view bytes, Integer klass, const std::u16string* taken,
                               const THanTiers& han) {
  if (WithoutLineEnd(bytes).size() > kShortJapaneseKoreanBytes || !HasHighByte(bytes) ||
      ChineseTextIsShaped(taken ? *taken : ReadingText(bytes, klass), han, false))
    return false;
  if (bytes.size() % 2 == 0 && bytes.substr(bytes.size() - 2) == "\r\n") bytes.remove_suffix(2);
  else if (bytes.size() % 2 && (bytes.back() == '\n' || bytes.back() == '\r')) bytes.remove_suffix(1);
  if (bytes.size() % 2 || bytes.size() < 4) return false;
  for (const bool bigEndian : {false, true}) {
    if (klass == (bigEndian ? kxteUtf16BE : kxteUtf16)) continue;
    const WideString text = Utf16Text(bytes, bigEndian);
    const bool cjk = std::all_of(text.begin(), text.end(), [](char16_t c) {
      return InHanTiers(c) || (c >= 0xAC00 && c < 0xD7A4) || (c >= 0x3041 && c < 0x3100) || c == u'\r' || c == u'\n';
    });
    if (cjk && (HoldsListedWord(text, kKoreanWords) || HoldsListedWord(text, kJapaneseWords) ||
                ChineseTextIsShaped(text, han, false)))
      return true;
  }
  return false;
}

TTextEncodingGuess GuessOfBytes(std::string_view bytes);

// How plausible a reading's words are: its letters as the letter model weighs them
// (LetterModel.h); its runs of Chinese characters and of Hangul as words of Chinese and Korean:
// a run of two or more of which more than half are of the rarer classes, as a simplified and as
// a traditional text, and no two neighbours make a known word, or of syllables beyond KS X
// 1001's, is what the bytes of another script are in a Chinese code page or in UTF-16
// ("哭阢咝庹垤", Russian of ISO-8859-5 read as GBK), which a text hardly ever holds; each
// character that is no character (half a surrogate pair, a private code, a non-character); and
// a Chinese character glued before Latin small letters, or a vertical form beside ASCII (below).
TLetterJudgement JudgeReading(std::u16string_view text, const THanTiers& han) {
  TLetterJudgement judgement = JudgeLetters(text);
  Int64 run = 0, rare = 0;
  bool word = false, hangul = false;
  const auto endRun = [&] {
    if (run >= 2) {
      ++judgement.Words;
      judgement.Broken += 2 * rare > run && !word ? 1 : 0;
    }
    run = rare = 0;
    word = false;
  };
  for (size_t k = 0; k <= text.size(); ++k) {
    const char32_t c = k < text.size() ? text[k] : 0;
    if (c >= 0xD800 && c < 0xDC00 && k + 1 < text.size() && text[k + 1] >= 0xDC00 && text[k + 1] < 0xE000) {
      ++k;  // a letter beyond the BMP
      endRun();
      continue;
    }
    // A Chinese character but of the commonest glued before a small Latin letter, or alone glued
    // after one: the letter or sign of another code page it stands for took a letter for its
    // trail byte ("泱efan", Romanian's Ştefan of Windows-1250 read as Big5; "Blanchard掇", a Mac's
    // apostrophe before "s").
    if (InHanTiers(c) && !HanChar(c, han).Common) {
      const auto small = [&](size_t at) { return at < text.size() && text[at] >= 'a' && text[at] <= 'z'; };
      const bool lone = (k == 0 || !InHanTiers(text[k - 1])) && (k + 1 >= text.size() || !InHanTiers(text[k + 1]));
      if (small(k + 1) || (lone && k > 0 && small(k - 1))) {
        ++judgement.Words;
        ++judgement.Broken;
      }
    }
    // A vertical form of Chinese punctuation beside an ASCII letter or sign: vertical forms stand
    // among Chinese characters in vertical text ("O︺<", Japanese's 価格 in UTF-16BE read as Big5).
    if ((c >= 0xFE10 && c < 0xFE1A) || (c >= 0xFE30 && c < 0xFE50)) {
      const auto ascii = [&](size_t at) { return at < text.size() && text[at] > ' ' && text[at] < 0x7F; };
      if ((k > 0 && ascii(k - 1)) || ascii(k + 1)) {
        ++judgement.Words;
        ++judgement.Broken;
      }
    }
    if (k < text.size() && CharOfCodeAlone(c, han).Class == ccBad) {
      endRun();
      ++judgement.Words;
      ++judgement.Broken;
      continue;
    }
    const bool isHangul = c >= 0xAC00 && c < 0xD7A4;
    if ((!InHanTiers(c) && !isHangul) || (run > 0 && isHangul != hangul)) endRun();
    if (isHangul) {
      hangul = true;
      ++run;
      rare += HangulTiers().Tier[c - 0xAC00] == 0 ? 1 : 0;
    } else if (InHanTiers(c)) {
      hangul = false;
      const TChar ch = HanChar(c, han);
      ++run;
      rare += std::min(ch.Cost, HanChar(c, han, true).Cost) >= kRareRunCost ? 1 : 0;
      word = word || (run > 1 && han.AreWord(HanChar(text[k - 1], han), ch));
    }
  }
  return judgement;
}

}  // namespace

Integer DetectTextEncoding(std::string_view bytes) { return GuessTextEncoding(bytes).Class; }

// Bytes of the 7-bit encodings of Japanese and Korean (ISO-2022), whose escapes switch to a set
// of two bytes a character, and UTF-32 (every other UTF-16 character a zero) read as the code
// page or UTF-16 with the escapes or zeros among the letters: the guess reads neither, and the
// reading is said. A UTF-16 text with a stray NUL or two is UTF-16: zeros say UTF-32 only when
// they are at least a quarter of the characters.
TTextEncodingGuess GuessTextEncoding(std::string_view bytes) {
  TTextEncodingGuess guess = GuessOfBytes(bytes);
  bool zeroUnits = false;
  if (guess.Class == kxteUtf16 || guess.Class == kxteUtf16BE) {
    size_t zeros = 0, units = 0;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2, ++units) zeros += bytes[i] == 0 && bytes[i + 1] == 0;
    zeroUnits = zeros > 0 && zeros * 4 >= units;
  }
  guess.Doubtful = guess.Doubtful || zeroUnits || bytes.find("\x1B$") != std::string_view::npos;
  return guess;
}

namespace {

TTextEncodingGuess GuessOfBytes(std::string_view bytes) {
  TTextEncodingGuess guess;
  if (bytes.empty()) return guess;
  guess.Class = kxteUtf8;
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return guess;
  // A UTF-16 byte-order mark decides before the size: a line end added by an 8-bit tool leaves
  // the text UTF-16 with an odd byte after it. No 8-bit text of the code page begins so.
  guess.Class = kxteUtf16;
  if (bytes.size() >= 2) {
    const Word w = Word(Byte(bytes[0]) | (Byte(bytes[1]) << 8));
    if (w == 0xFEFF || w == 0xFFFE) return guess;
  }
  const THanTiers& han = HanTiers();
  if (const Integer utf16 = Utf16WordInAscii(bytes, han)) {
    guess.Class = utf16;
    return guess;
  }
  const bool even = bytes.size() % 2 == 0;
  size_t beyondGbk = 0;
  Int64 best = GbkCost(bytes, han, &beyondGbk);
  // A character GBK has not (a pair or a four-byte sequence only GB18030 has) makes the text
  // GB18030's, which holds every character GBK holds.
  Integer result = beyondGbk > 0 ? kxteGb18030 : even ? kxteAnsi : kxteOddSize;
  size_t malformed = 0;
  if (Int64 utf8 = 0; Utf8Cost(bytes, han, utf8, malformed) && utf8 + kUtf8Prior < best) {
    best = utf8 + kUtf8Prior;
    result = kxteUtf8;
  }
  // UTF-16 of either order, of an odd size too: a line end an 8-bit tool added to a UTF-16 text
  // is a byte more after its last character (and costs as the line end it is).
  // A short text of printable ASCII that is no such word is ASCII, whatever its UTF-16 reading.
  const bool utf16 = bytes.size() >= 2 && !IsShortPrintableAscii(bytes);
  const std::string_view units = bytes.substr(0, bytes.size() & ~size_t(1));
  const Int64 utf16Prior = (units.find('\0') == std::string_view::npos ? kUtf16WithoutZeroPrior : 0) +
                           Utf16OddByteCost(bytes);
  if (utf16) {
    if (const Int64 le = Utf16Cost(units, false, han, best - utf16Prior) + utf16Prior; le < best) {
      best = le;
      result = kxteUtf16;
    }
    if (const Int64 be = Utf16Cost(units, true, han, best - utf16Prior) + utf16Prior; be < best) {
      best = be;
      result = kxteUtf16BE;
    }
  }
  const bool high = HasHighByte(bytes);
  if (high)
    if (const Int64 big5 = Big5Cost(bytes, han, best - kBig5Prior) + kBig5Prior; big5 < best) {
      best = big5;
      result = kxteBig5;
    }
  guess.Class = result;
  // The readings in other languages' code pages, and UTF-16 read as Korean: one that is plainly
  // cheaper than every Chinese reading wins; one about as cheap as the best, Chinese or of
  // another language, leaves the best in doubt.
  struct TRival {
    Int64 Cost;
    TTextEncodingGuess Guess;
    WideString Text;
    TLetterJudgement Letters;
    bool DoubtOnly = false;  // TForeignPage::DoubtOnly
  };
  std::vector<TRival> rivals;
  // A long text is weighed in other languages on its first bytes (to a line end) against the
  // best reading of those bytes: a file is in one code page throughout.
  std::string_view sample = bytes;
  Int64 sampleBest = best;
  if (bytes.size() > kForeignSample) {
    size_t cut = kForeignSample;
    if (result != kxteUtf16 && result != kxteUtf16BE)
      if (const size_t end = bytes.rfind('\n', cut); end != std::string_view::npos && end > cut / 2) cut = end + 1;
    sample = bytes.substr(0, cut);
    sampleBest = ReadingCost(sample, result, han);
  }
  const std::string_view sampleUnits = sample.substr(0, sample.size() & ~size_t(1));
  const Int64 reach = sampleBest + kDoubtMargin;  // what a reading may cost to count
  // Each reading is first weighed on the sample's first bytes: one far dearer there than the best
  // reading of those bytes is no rival, and the rest of the sample is not decoded for it.
  const bool wide = result == kxteUtf16 || result == kxteUtf16BE;
  const std::string_view look = FirstLook(sample, wide);
  const bool staged = look.size() < sample.size();
  const Int64 lookBest = staged ? ReadingCost(look, result, han) : 0;
  const Int64 lookReach = lookBest + kDoubtMargin + kFirstLookMargin + lookBest / kFirstLookShare;
  const std::string_view lookUnits = look.substr(0, look.size() & ~size_t(1));
  const Int64 partPrior = sampleUnits.find('\0') == std::string_view::npos ? kUtf16WithoutZeroPrior : 0;
  if (utf16)
    for (const bool bigEndian : {false, true}) {
      const auto korean = [](const WideString& text) {
        return std::any_of(text.begin(), text.end(), [](char16_t c) { return c >= 0xAC00 && c < 0xD7A4; });
      };
      const Int64 prior = sample.size() == bytes.size() ? utf16Prior : partPrior;
      if (staged) {
        const WideString part = Utf16Text(lookUnits, bigEndian);
        if (!korean(part) || ForeignTextCost(part, 0, laKorean, han, lookReach - prior) + prior >= lookReach) continue;
      }
      WideString text = Utf16Text(sampleUnits, bigEndian);
      if (!korean(text)) continue;
      const Int64 cost = ForeignTextCost(text, 0, laKorean, han, reach - prior) + prior;
      if (cost < reach) rivals.push_back({cost, {bigEndian ? kxteUtf16BE : kxteUtf16, 0, false}, std::move(text), {}});
    }
  if (high && result != kxteUtf8)
    for (const TForeignPage& page : kForeignPages) {
      size_t unconvertible = 0;
      if (staged) {
        const WideString part = ForeignText(look, page, unconvertible);
        const Int64 cost = ForeignTextCost(part, page.DoubleByte ? unconvertible : 0, page.Language, han,
                                           lookReach - kForeignPrior) +
                           kForeignPrior;
        if (cost >= lookReach) continue;
      }
      WideString text = ForeignText(sample, page, unconvertible);
      // A page that reads the text as an earlier page read it is that page's reading (KOI8-U
      // reads Russian as KOI8-R does): the text is weighed in the languages of the earlier one.
      // Its words are plausible, though, where that page's languages or this one's write them: a
      // Slovene name of Windows-1250 ("Janez Žužek") reads alike in Windows-1252, whose languages
      // write no such word.
      if (const auto same = std::find_if(rivals.begin(), rivals.end(), [&](const TRival& r) { return r.Text == text; });
          same != rivals.end()) {
        if (page.ByWords && !LettersArePlausible(same->Letters))
          if (const TLetterJudgement letters = JudgeLetters(text, PageLanguages(page)); ReadingFitsByWords(text, letters))
            same->Letters = letters;
        continue;
      }
      TLetterJudgement letters = JudgeLetters(text, PageLanguages(page));
      Int64 misshapen = 0;
      // The reading is weighed as far as the reach less what its words give back (their letters'
      // cost is below zero where they read as a language's words): a reading cut off at the reach
      // costs more than the reach, its words' cost added.
      const Int64 prior = kForeignPrior + (page.ByWords ? kByWordsPrior : 0);
      const Int64 cost = ForeignTextCost(text, page.DoubleByte ? unconvertible : 0, page.Language, han,
                                         reach - prior - letters.Cost, &misshapen) +
                         prior + letters.Cost;
      letters.Words += misshapen;
      letters.Broken += misshapen;
      if (page.ByWords && !ReadingFitsByWords(text, letters)) continue;
      if (cost < reach)
        rivals.push_back({cost, {kxteCodePage, page.CodePage, false}, std::move(text), letters, page.DoubtOnly});
    }
  // A reading of another code page that gives the text the best reading gives is that reading
  // (GBK's kana are EUC-JP's), and what it costs weighed in its language is what the best reading
  // costs ("성명" in UTF-16 is Korean, not a Chinese reading dearer than Windows-874's "1ม…บ").
  if (!rivals.empty()) {
    const WideString chinese = ReadingText(sample, result);
    for (const TRival& r : rivals)
      if (r.Text == chinese && !r.DoubtOnly) sampleBest = std::min(sampleBest, r.Cost);
    rivals.erase(std::remove_if(rivals.begin(), rivals.end(), [&](const TRival& r) { return r.Text == chinese; }),
                 rivals.end());
  }
  // The first of the cheapest wins among them (the order of kForeignPages), but for a reading
  // weighed for doubt only.
  auto first = std::min_element(rivals.begin(), rivals.end(), [](const TRival& a, const TRival& b) {
    return std::pair(a.DoubtOnly, a.Cost) < std::pair(b.DoubtOnly, b.Cost);
  });
  if (first != rivals.end() && first->DoubtOnly) first = rivals.end();
  // A few bytes hold too little evidence to be sure of: a short text read as Chinese that reads
  // about as well in the other width, two characters that are two common Korean syllables, or a
  // few bytes that are as common letters of an alphabet leave the reading in doubt.
  if (result != kxteUtf8 && bytes.size() == sample.size()) {
    guess.Doubtful = ShortTextReadsInOtherWidth(bytes, result, best, han);
    if (result != kxteUtf16 && result != kxteUtf16BE && WithoutLineEnd(bytes).size() <= kShortJapaneseKoreanBytes) {
      const std::u16string chinese = AnsiToWide(bytes, result == kxteBig5 ? CP_BIG5 : CP_GB18030);
      guess.Doubtful = guess.Doubtful || ShortTextReadsAsJapaneseOrKorean(bytes, best, chinese, han) ||
                       ShortTextReadsAsForeignLetters(bytes, best, chinese, han);
    }
  }
  if (bytes.size() == sample.size() && !guess.Doubtful)
    guess.Doubtful = ShortTextReadsAsUtf16Word(bytes, result, nullptr, han);
  // Of UTF-8 only a short text: in a longer one the sequences that stand well-formed are evidence
  // enough, as GB18030's four-byte sequences are in any text.
  const bool sequences = result == kxteUtf8;
  bool fourBytes = false;
  for (size_t i = 0; result == kxteGb18030 && i < sample.size() && !fourBytes; ++i) fourBytes = IsFourByteSequence(sample, i);
  if (!fourBytes && (!sequences || WithoutLineEnd(bytes).size() <= kShortJapaneseKoreanBytes) &&
      !LettersArePlausible(JudgeReading(ReadingText(sample, result), han)))
    guess.Doubtful = true;
  if (first != rivals.end()) {
    const Int64 foreignBest = first->Cost;
    TTextEncodingGuess foreign = first->Guess;
    // UTF-16 read as Korean is the reading taken already.
    if (foreign.Class == result && result != kxteCodePage) return guess;
    if (foreignBest + kWinMargin <= sampleBest) {
      // Not far cheaper, or another reading of another text about as cheap: in doubt.
      foreign.Doubtful = foreignBest + kWinMargin + kDoubtMargin > sampleBest ||
                         !LettersArePlausible(first->Letters) ||
                         (bytes.size() == sample.size() &&
                          ShortTextReadsAsUtf16Word(bytes, foreign.Class, &first->Text, han)) ||
                         std::any_of(rivals.begin(), rivals.end(), [&](const TRival& r) {
                           return &r != &*first && r.Cost < foreignBest + kDoubtMargin && r.Text != first->Text;
                         });
      return foreign;
    }
  }
  guess.Doubtful = guess.Doubtful || std::any_of(rivals.begin(), rivals.end(), [&](const TRival& r) {
                     const TForeignPage* page = ForeignPage(r.Guess.CodePage);
                     return r.Cost < sampleBest + kDoubtMargin &&
                            !(r.Cost >= sampleBest && page && page->Language == laJapanese &&
                              JapaneseReadingIsKanjiAlone(r.Text));
                   });
  return guess;
}

}  // namespace

}  // namespace kx
