#include "formats/rtf/RtfWriter.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

#include "core/ExportRoutines.h"
#include "core/GraphicRoutines.h"
#include "core/TextRoutines.h"
#include "document/model/CustomValue.h"
#include "document/model/ListMarker.h"
#include "document/stream/StreamHelpers.h"
#include "document/styles/StyleSheet.h"
#include "document/settings/PageSetup.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Metafile.h"
#include "platform/controls/ImgList.h"
#include "platform/graphics/Picture.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

namespace {

AnsiString I(Integer n) { return std::to_string(n); }

void Put(TStream& s, const AnsiString& text) {
  if (!text.empty()) s.WriteBuffer(text.data(), Integer(text.size()));
}

AnsiString ColorRgb(TColor c) {
  TColor rgb = ColorToRGB(c);
  return "\\red" + I(rgb & 0xFF) + "\\green" + I((rgb >> 8) & 0xFF) + "\\blue" +
         I((rgb >> 16) & 0xFF) + ";";
}

Integer ColorIndex(TRtfTables& t, TColor c) {
  Integer i = t.Colors.IndexOf(Integer(c));
  return i < 0 ? 0 : i;
}

// The BMP file image of a bitmap without its 14-byte file header, and its row length in bytes.
AnsiString BitmapDib(TBitmap& bmp, Integer& rowBytes) {
  std::string bytes = bmp.SaveToBytes();
  rowBytes = bmp.GetWidth();
  if (bytes.size() < 30) return AnsiString();
  Integer bits = Byte(bytes[28]) | (Byte(bytes[29]) << 8);
  if (bmp.GetHeight() >= 2 && bits > 0) rowBytes = ((bmp.GetWidth() * bits + 31) / 32) * 4;
  return bytes.substr(14);
}

void WriteBitmapPict(TStream& stream, TBitmap& bmp) {
  Integer rowBytes = 0;
  AnsiString dib = BitmapDib(bmp, rowBytes);
  Integer w = bmp.GetWidth(), h = bmp.GetHeight();
  Put(stream, "\\dibitmap0\\wbmwidthbytes" + I(rowBytes) + "\\picw" + I(w) + "\\pich" + I(h) +
                  "\\picwgoal" + I(w * 15) + "\\pichgoal" + I(h * 15) + " " + StrToHex(dib));
}

bool IsPlaceableWmf(const std::string& b) {
  return b.size() >= 22 && Byte(b[0]) == 0xD7 && Byte(b[1]) == 0xCD && Byte(b[2]) == 0xC6 &&
         Byte(b[3]) == 0x9A;
}

void WriteEmfPict(TStream& stream, TMetafile& mf) {
  Put(stream, "\\emfblip\\picw" + I(mf.GetMMWidth()) + "\\pich" + I(mf.GetMMHeight()) + " " +
                  StrToHex(mf.Bytes()));
}

// A Windows metafile: its records without the 22-byte placeable header.
void WriteWmfPict(TStream& stream, TMetafile& mf, Integer type, Integer w, Integer h) {
  const std::string& b = mf.Bytes();
  Put(stream, "\\wmetafile" + I(type) + "\\picw" + I(w) + "\\pich" + I(h) + " " +
                  StrToHex(IsPlaceableWmf(b) ? b.substr(22) : b));
}

// A metafile that holds the graphic drawn at its own size.
std::unique_ptr<TMetafile> DrawIntoMetafile(TGraphic& g, Integer w, Integer h) {
  auto mf = std::make_unique<TMetafile>();
  {
    TMetafileCanvas canvas(mf.get(), nullptr);
    canvas.StretchDraw(TRect{0, 0, w, h}, &g);
  }
  return mf;
}

std::unique_ptr<TBitmap> GraphicAsBitmap(TGraphic& g) {
  auto bmp = std::make_unique<TBitmap>();
  try {
    bmp->Assign(&g);
    if (!bmp->Empty()) return bmp;
  } catch (const Exception&) {
  }
  bmp = std::make_unique<TBitmap>(std::max(g.GetWidth(), 1), std::max(g.GetHeight(), 1));
  TCanvas* c = bmp->Canvas();
  c->Brush()->SetColor(clWhite);
  c->FillRect(TRect{0, 0, bmp->GetWidth(), bmp->GetHeight()});
  g.Draw(*c, TRect{0, 0, g.GetWidth(), g.GetHeight()});
  return bmp;
}

}  // namespace

Integer TRtfTables::AddFont(const AnsiString& name, Integer charset) {
  for (size_t i = 0; i < Fonts.size(); ++i)
    if (Fonts[i].Charset == charset && SameText(Fonts[i].Name, name)) return Integer(i);
  Fonts.push_back({name, charset});
  return Integer(Fonts.size()) - 1;
}

double GetTwipsPerPixel() {
  Integer ppi = GetScreenPpiY();
  return 1440.0 / (ppi > 0 ? ppi : 96);
}

Integer RtfMarkerOverride(TRtfTables& tables, Integer listNo, bool restarts) {
  if (listNo < 0 || listNo >= tables.ListCounts.Count()) return 1;
  if (restarts && listNo < tables.HasRestarts.Count() && tables.HasRestarts[listNo] &&
      listNo < tables.RunningOverrides.Count()) {
    tables.RunningOverrides.SetItem(listNo, tables.RunningOverrides[listNo] + 1);
    return tables.RunningOverrides[listNo];
  }
  return tables.ListCounts[listNo];
}

AnsiString RtfNestingText(Integer level) {
  if (level <= 0) return AnsiString();
  if (level == 1) return "\\intbl\\itap1";
  return "\\itap" + I(level);
}

void WriteRtfPicture(TStream& stream, TGraphic* graphic, Integer widthOverride,
                     Integer rtfOptions, Integer heightOverride, double twipsPerPixel) {
  if (!graphic) return;
  auto* mf = dynamic_cast<TMetafile*>(graphic);
  Put(stream, "{\\pict");
  // A metafile's natural size comes from its size in 0.01 mm where RTF measures it so.
  auto base = [&](Integer mm, Integer pixels) -> Integer {
    if (mf && mm > 0 && (!mf->GetEnhanced() || (rtfOptions & kxroWmfForEmf)))
      return Integer(Round(mm * 72.0 / (twipsPerPixel * 127.0)));
    return pixels;
  };
  if (widthOverride > 0 && graphic->GetWidth() > 0) {
    Integer b = base(mf ? mf->GetMMWidth() : 0, graphic->GetWidth());
    if (b > 0) Put(stream, "\\picscalex" + I(Integer(Round(widthOverride * 100.0 / b))));
  }
  if (heightOverride > 0 && graphic->GetHeight() > 0) {
    Integer b = base(mf ? mf->GetMMHeight() : 0, graphic->GetHeight());
    if (b > 0) Put(stream, "\\picscaley" + I(Integer(Round(heightOverride * 100.0 / b))));
  }
  if (auto* bmp = dynamic_cast<TBitmap*>(graphic)) {
    WriteBitmapPict(stream, *bmp);
  } else if (mf && !mf->GetEnhanced()) {
    WriteWmfPict(stream, *mf, 8, mf->GetMMWidth(), mf->GetMMHeight());
  } else if (mf) {
    // Our metafiles hold EMF records; there is no conversion to Windows metafile records, so an
    // enhanced metafile is written as one under option $08 too.
    WriteEmfPict(stream, *mf);
  } else if (std::string(graphic->ClassName()) == "TJPEGImage" && (rtfOptions & kxroJpeg)) {
    TMemoryStream ms;
    graphic->SaveToStream(ms);
    Put(stream, "\\jpegblip\\picw" + I(graphic->GetWidth()) + "\\pich" +
                    I(graphic->GetHeight()) + " " + StreamToHex(ms));
  } else if (rtfOptions & kxroBitmaps) {
    std::unique_ptr<TBitmap> bmp = GraphicAsBitmap(*graphic);
    WriteBitmapPict(stream, *bmp);
  } else {
    // Drawn into a metafile of the graphic's size: our metafiles are enhanced ones.
    std::unique_ptr<TMetafile> m =
        DrawIntoMetafile(*graphic, graphic->GetWidth(), graphic->GetHeight());
    WriteEmfPict(stream, *m);
  }
  Put(stream, "}");
}

void WriteRtfImageListPicture(TStream& stream, TCustomImageList* imageList, Integer imageIndex,
                              Integer rtfOptions) {
  if (!imageList || imageIndex < 0 || imageIndex >= imageList->GetCount()) return;
  Integer w = std::max(imageList->GetWidth(), 1), h = std::max(imageList->GetHeight(), 1);
  Put(stream, "{\\pict");
  if (rtfOptions & kxroBitmaps) {
    TBitmap bmp(w, h);
    TCanvas* c = bmp.Canvas();
    c->Brush()->SetColor(clWhite);
    c->FillRect(TRect{0, 0, w, h});
    imageList->Draw(c, 0, 0, imageIndex);
    WriteBitmapPict(stream, bmp);
  } else {
    TMetafile mf;
    {
      TBitmap bmp(w, h);
      TCanvas* c = bmp.Canvas();
      c->Brush()->SetColor(clWhite);
      c->FillRect(TRect{0, 0, w, h});
      imageList->Draw(c, 0, 0, imageIndex);
      TMetafileCanvas canvas(&mf, nullptr);
      canvas.Draw(0, 0, &bmp);
    }
    WriteEmfPict(stream, mf);
  }
  Put(stream, "}");
}

AnsiString RtfFontProps(const TFont& font, TRtfTables& tables) {
  AnsiString s = "\\f" + I(tables.AddFont(font.GetName(), font.GetCharset()));
  if (font.GetStyle() & fsBold) s += "\\b";
  if (font.GetStyle() & fsItalic) s += "\\i";
  if (font.GetStyle() & fsUnderline) s += "\\ul";
  if (font.GetStyle() & fsStrikeOut) s += "\\strike";
  s += "\\fs" + I(font.GetSize() * 2);
  if (font.GetColor() != clWindowText && font.GetColor() != clNone)
    s += "\\cf" + I(ColorIndex(tables, font.GetColor()));
  return s;
}

// --- The writer

namespace {

class TRtfWriter {
 public:
  TRtfWriter(TkxCustomValue& v, TStream& s, TFormat* sheet, TRtfTables& t, Integer level,
             double tpp, const std::string& path)
      : v_(v), s_(s), sheet_(sheet), t_(t), level_(level), tpp_(tpp), path_(path) {
    options_ = v.GetRtfOptions();
  }

  void CollectTables(TColor backColor);
  void WriteHeader();
  void WritePageSetup();
  void WriteItems(bool selectionOnly, bool firstParaOfCall);

 private:
  AnsiString Twips(Integer px) const { return I(Integer(Round(px * tpp_))); }
  AnsiString CharProps(Integer style, bool inStyleSheet);
  AnsiString ParaProps(Integer paraNo, TFlager* marker, bool inStyleSheet);
  AnsiString LevelText(TNodeLevel* level, AnsiString& numbers);
  void WriteStyleSheet();
  void WriteListTables();
  TFlager* MarkerAt(Integer index) {
    return index >= 0 && index < v_.ItemCount() ? dynamic_cast<TFlager*>(v_.GetItem(index))
                                                 : nullptr;
  }

  TkxCustomValue& v_;
  TStream& s_;
  TFormat* sheet_;
  TRtfTables& t_;
  Integer level_;
  double tpp_;
  std::string path_;
  Byte options_ = 0;
};

void TRtfWriter::CollectTables(TColor backColor) {
  static const TColor fixed[] = {clWindowText, 0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0xFF00FF,
                                 0x0000FF, 0x00FFFF, 0xFFFFFF, 0x800000, 0x808000, 0x008000,
                                 0x800080, 0x000080, 0x008080, 0x808080, 0xC0C0C0};
  t_.Colors.Clear();
  for (TColor c : fixed) t_.Colors.Add(Integer(c));
  TFontExs& ts = sheet_->kxTextFormats;
  for (Integer i = 0; i < ts.GetCount(); ++i) {
    TFontEx* f = ts.GetItem(i);
    t_.Colors.AddColor(f->Color);
    t_.Colors.AddColor(f->BackColor);
    t_.Colors.AddColor(f->HoverColor);
    t_.Colors.AddColor(f->HoverBackColor);
    t_.StyleFonts.Add(t_.AddFont(f->FontName, f->Charset));
  }
  TParagras& ps = sheet_->kxSegFormats;
  for (Integer i = 0; i < ps.GetCount(); ++i) {
    TParagra* p = ps.GetItem(i);
    if (p->GetBorder()->DocuFormat != tbZero) t_.Colors.AddColor(p->GetBorder()->Color);
    t_.Colors.AddColor(p->dbBackground()->Color);
  }
  TCusDataLists& ls = sheet_->kxListFormats;
  for (Integer i = 0; i < ls.GetCount(); ++i) {
    TNodeLevels* levels = ls.GetItem(i)->Levels();
    for (Integer j = 0; j < levels->Count(); ++j)
      if (TPSiguFont* f = levels->Level(j)->FontIfAny()) {
        t_.Colors.AddColor(f->GetColor());
        t_.AddFont(f->GetName(), f->GetCharset());
      }
    t_.ListCounts.Add(1);
  }
  for (Integer i = 0; i < v_.ItemCount(); ++i) v_.GetItem(i)->FillRtfTables(t_.Colors, &t_.ListCounts, &v_);
  if (backColor != clWindow) t_.Colors.AddColor(backColor);
}

AnsiString TRtfWriter::CharProps(Integer style, bool inStyleSheet) {
  TFontExs& ts = sheet_->kxTextFormats;
  if (style < 0 || style >= ts.GetCount()) style = 0;
  TFontEx* f = ts.GetItem(style);
  AnsiString s;
  s += "\\f" + I(style < t_.StyleFonts.Count() ? t_.StyleFonts[style] : 0);
  if (f->DocuFormat & fsBold) s += "\\b";
  if (f->DocuFormat & fsItalic) s += "\\i";
  if (f->DocuFormat & fsUnderline) s += "\\ul";
  if (f->DocuFormat & fsStrikeOut) s += "\\strike";
  if (f->VShift < 0) s += "\\sub";
  if (f->VShift > 0) s += "\\super";
  if (f->CharScale != 100) s += "\\charscalex" + I(f->CharScale);
  if (f->CharSpacing != 0) s += "\\expndtw" + Twips(f->CharSpacing);
  if (f->StyleEx & fseUpper) s += "\\caps";
  if (f->BiDiMode == kxbdLToR) s += "\\ltrch";
  if (f->BiDiMode == kxbdRToL) s += "\\rtlch";
  if (f->Charset != DEFAULT_CHARSET && f->Charset != ts.GetItem(0)->Charset) {
    Integer lang = CharsetToLangId(f->Charset);
    if (lang != 0) s += "\\lang" + I(lang);
  }
  s += "\\fs" + I(f->VShift != 0 ? f->Size * 4 : f->Size * 2);
  if (f->BackColor != clNone) s += "\\chcbpat" + I(ColorIndex(t_, f->BackColor));
  if (f->Color != clWindowText) s += "\\cf" + I(ColorIndex(t_, f->Color));
  AnsiString extra;
  v_.DoSaveRtfExtra(0, f, extra, inStyleSheet, -1, style);
  return s + extra + " ";
}

AnsiString TRtfWriter::ParaProps(Integer paraNo, TFlager* marker, bool inStyleSheet) {
  TParagra* p = sheet_->kxSegFormats.GetItem(paraNo);
  AnsiString s;
  if (p->LineSpacingType == vsmIndirec && p->LineSpacing > 100)
    s += "\\sl" + I(p->LineSpacing * 240 / 100) + "\\slmult1";
  if (p->kxDocOptions & saAllSegment) s += "\\keep";
  if (p->kxDocOptions & saSegments) s += "\\keepn";
  TNodeLevel* level = marker ? marker->GetLevelInfo(sheet_) : nullptr;
  Integer listTextPos = 0;
  if (level) {
    s += "\\li" + Twips(level->LeftIndent) + "\\fi" + Twips(level->MarkerIndent - level->LeftIndent) +
         "\\jclisttab\\tx" + Twips(level->LeftIndent + level->FirstIndent);
    listTextPos = level->LeftIndent + level->FirstIndent;
  } else {
    s += "\\fi" + Twips(p->FirstIndent) + "\\li" + Twips(p->LeftIndent);
  }
  TKxCharEights* tabs = p->Tabs();
  for (Integer i = 0; tabs && i < tabs->Count(); ++i) {
    TKxCharEight* tab = tabs->Tab(i);
    if (tab->GetPosition() <= listTextPos) continue;
    if (tab->Align == csaNoneL) s += "\\tqr";
    if (tab->Align == csaOrigin) s += "\\tqc";
    if (!tab->Leader.empty()) {
      Byte c = Byte(tab->Leader[0]);
      s += c == '-' ? "\\tlhyph" : c == '=' ? "\\tleq" : c == '_' ? "\\tlul" : c == 183 ? "\\tlmdot" : "\\tldot";
    }
    s += "\\tx" + Twips(tab->GetPosition());
  }
  static const char* const align[] = {"l", "r", "c", "j"};
  s += "\\q" + AnsiString(align[std::min<Integer>(p->Alignment, 3)]) + "\\ri" +
       Twips(p->RightIndent) + "\\sb" + Twips(p->kxGapBefore) + "\\sa" + Twips(p->SpaceAfter);
  if (p->BiDiMode == kxbdLToR) s += "\\ltrpar";
  if (p->BiDiMode == kxbdRToL) s += "\\rtlpar";
  if (p->dbBackground()->Color != clNone) s += "\\cbpat" + I(ColorIndex(t_, p->dbBackground()->Color));
  TBorder* b = p->GetBorder();
  if (b->DocuFormat != tbZero && b->Color != clNone) {
    s += "\\brdrbtw";
    auto desc = [&](bool rightOrBottom) {
      AnsiString d = "\\brdr";
      switch (b->DocuFormat) {
        case tbA1: d += "s"; break;
        case tbB2: d += "db"; break;
        case tbC3: d += "triple"; break;
        case tbIA0: d += rightOrBottom ? "tnthmg" : "thtnmg"; break;
        case tbOA0: d += rightOrBottom ? "thtnmg" : "tnthmg"; break;
        default: break;
      }
      Integer w = b->Width;
      if (b->DocuFormat == tbIA0 || b->DocuFormat == tbOA0) w *= 2;
      return d + "\\brdrcf" + I(ColorIndex(t_, b->Color)) + "\\brdrw" + Twips(w);
    };
    TBoderVisible* vis = b->VisibleBorders();
    TSquare* off = b->BorderOffsets();
    if (vis->Left) s += "\\brdrl\\brsp" + Twips(off->Left) + desc(false);
    if (vis->Top) s += "\\brdrt\\brsp" + Twips(off->Top) + desc(false);
    if (vis->Right) s += "\\brdrr\\brsp" + Twips(off->Right) + desc(true);
    if (vis->Bottom) s += "\\brdrb\\brsp" + Twips(off->Bottom) + desc(true);
  }
  if (!inStyleSheet && level_ > 0) s += RtfNestingText(level_);
  AnsiString extra;
  v_.DoSaveRtfExtra(1, p, extra, inStyleSheet, -1, paraNo);
  return s + extra + " ";
}

void TRtfWriter::WriteStyleSheet() {
  Put(s_, "{\\stylesheet");
  TParagras& ps = sheet_->kxSegFormats;
  for (Integer i = 0; i < ps.GetCount(); ++i) {
    TParagra* p = ps.GetItem(i);
    if (!p->Standard) continue;
    Put(s_, "{\\s" + I(i) + ParaProps(i, nullptr, true) + RtfEscapeName(p->StyleName) + ";}");
  }
  TFontExs& ts = sheet_->kxTextFormats;
  for (Integer i = 0; i < ts.GetCount(); ++i) {
    TFontEx* f = ts.GetItem(i);
    if (!f->Standard) continue;
    Put(s_, "{\\*\\cs" + I(i + ps.GetCount()) + CharProps(i, true) + RtfEscapeName(f->StyleName) +
                ";}");
  }
  Put(s_, "}");
}

AnsiString TRtfWriter::LevelText(TNodeLevel* level, AnsiString& numbers) {
  numbers.clear();
  auto lenByte = [](size_t n) {
    static const char hex[] = "0123456789abcdef";
    AnsiString s = "\\'";
    s += hex[(n >> 4) & 15];
    s += hex[n & 15];
    return s;
  };
  switch (level->ListType) {
    case rtTwo:
      return lenByte(level->FormatString.size()) + RtfEscapeText(level->FormatString, false, false);
    case rtA7: {
      TMemoryStream ms;
      RtfWriteUnicode(ms, WideToRawString(level->FormatStringW), v_.GetDoOriginIndex(), false,
                      (options_ & kxroAnsiFallback) != 0);
      return lenByte(level->FormatStringW.size()) + ms.Bytes();
    }
    case rtA0:
    case rtA1:
      return "\\'00";
    default: {
      // The pattern's placeholders 0 to 8 become the level-number slots \'00 .. \'08.
      std::vector<AnsiString> slots;
      for (Integer k = 0; k < 256; ++k) slots.push_back(k < 9 ? AnsiString(1, char(k)) : AnsiString());
      AnsiString shown = FormatListPattern(level->FormatString, slots);
      AnsiString body;
      for (size_t k = 0; k < shown.size(); ++k) {
        Byte c = Byte(shown[k]);
        if (c < 9) {
          body += lenByte(c);
          numbers += lenByte(k + 1);
        } else {
          body += RtfEscapeText(shown.substr(k, 1), false, false);
        }
      }
      return lenByte(shown.size()) + body;
    }
  }
}

void TRtfWriter::WriteListTables() {
  TCusDataLists& ls = sheet_->kxListFormats;
  if (ls.GetCount() == 0) {
    Put(s_, "\r\n");
    return;
  }
  std::random_device rd;
  std::mt19937 rng(rd());
  std::uniform_int_distribution<Integer> dist(0, 0x7FFFFFFE);
  std::vector<Integer> templateIds;
  auto draw = [&](const std::vector<Integer>& avoid) {
    for (;;) {
      Integer id = dist(rng);
      if (std::find(avoid.begin(), avoid.end(), id) == avoid.end()) return id;
    }
  };
  Put(s_, "{\\*\\listtable");
  t_.ListIds.Clear();
  for (Integer i = 0; i < ls.GetCount(); ++i) {
    TNodeLevels* levels = ls.GetItem(i)->Levels();
    Integer templateId = draw(t_.ListIds.Values());
    templateIds.push_back(templateId);
    Put(s_, "{\\list\\listtemplateid" + I(templateId));
    if (levels->Count() == 1) Put(s_, "\\listsimple1");
    Put(s_, "\r\n");
    Integer groups = levels->Count() > 1 ? 9 : 1;
    for (Integer j = 0; j < groups && levels->Count() > 0; ++j) {
      TNodeLevel* l = levels->Level(std::min(j, levels->Count() - 1));
      Integer nfc = 23;
      switch (l->ListType) {
        case rtOne: case rtA6: nfc = 0; break;
        case rtA2: nfc = 4; break;
        case rtA3: nfc = 3; break;
        case rtA4: nfc = 2; break;
        case rtA5: nfc = 1; break;
        default: nfc = 23;
      }
      Integer jc = l->MarkerAlignment == fpsB ? 2 : l->MarkerAlignment == fpsAB ? 1 : 0;
      AnsiString g = "{\\listlevel\\levelnfc" + I(nfc) + "\\leveljc" + I(jc) + "\\li" +
                     Twips(l->LeftIndent) + "\\fi" + Twips(l->MarkerIndent - l->LeftIndent) +
                     "\\jclisttab\\tx" + Twips(l->LeftIndent + l->FirstIndent);
      if (nfc != 23) g += "\\levelstartat" + I(l->StartFrom);
      if (l->kxDocOptions & loValue) g += "\\levellegal1";
      if (!(l->kxDocOptions & loReBegin)) g += "\\levelnorestart1";
      AnsiString numbers;
      AnsiString text = LevelText(l, numbers);
      g += "{\\leveltext" + text + ";}{\\levelnumbers" + numbers + ";}";
      if (TPSiguFont* f = l->FontIfAny()) g += RtfFontProps(*f, t_);
      Put(s_, g + "}\r\n");
    }
    Integer listId = draw(templateIds);
    t_.ListIds.Add(listId);
    Put(s_, "\\listid" + I(listId) + "}\r\n");
  }
  Put(s_, "}\r\n");
  // The override table: one override per list, and one more for every marker that restarts
  // its numbering when the list has such markers.
  Put(s_, "{\\*\\listoverridetable\r\n");
  Integer ls_ = 1;
  TkxIntList first;
  TFlagers* markers = v_.GetMarkerList(false);
  for (Integer i = 0; i < ls.GetCount(); ++i) {
    first.Add(ls_);
    Put(s_, "{\\listoverride\\listid" + I(t_.ListIds[i]) + "\\listoverridecount0\\ls" + I(ls_++) +
                "}\r\n");
    if (t_.ListCounts[i] > 1 && markers) {
      for (TFlager* m : markers->Items) {
        if (m->ListNo != i || m->Level < 0 || !m->UseStart) continue;
        AnsiString o = "{\\listoverride\\listid" + I(t_.ListIds[i]) + "\\listoverridecount" +
                       I(m->Level + 1);
        for (Integer k = 0; k < m->Level; ++k) o += "{\\lfolevel}";
        o += "{\\lfolevel\\listoverridestartat\\levelstartat" + I(m->StartFrom) + "}\\ls" +
             I(ls_++) + "}\r\n";
        Put(s_, o);
      }
    }
  }
  Put(s_, "}\r\n");
  t_.HasRestarts.Clear();
  for (Integer i = 0; i < ls.GetCount(); ++i) t_.HasRestarts.Add(t_.ListCounts[i] > 1 && markers ? 1 : 0);
  t_.ListCounts.AssignFrom(first);
  t_.RunningOverrides.AssignFrom(first);
}

void TRtfWriter::WriteHeader() {
  Integer lang = CharsetToLangId(sheet_->kxTextFormats.GetItem(0)->Charset);
  AnsiString h = "{\\rtf1\\ansi\\ansicpg" + I(v_.GetDoOriginIndex()) + "\\uc1\\deff0\\deflang" +
                 I(lang) + "\\deflangfe" + I(lang);
  Integer bidi = v_.GetDocBiDiMode();
  if (bidi == 1) h += "\\ltrdoc";
  if (bidi == 2) h += "\\rtldoc";
  h += "{\\fonttbl";
  for (size_t i = 0; i < t_.Fonts.size(); ++i)
    h += "{\\f" + I(Integer(i)) + "\\fnil\\fcharset" + I(t_.Fonts[i].Charset) + " " +
         RtfEscapeName(t_.Fonts[i].Name) + ";}";
  h += "}{\\colortbl;";
  for (Integer i = 1; i < t_.Colors.Count(); ++i) h += ColorRgb(t_.Colors[i]);
  h += "}";
  Put(s_, h);
  if (options_ & kxroStyleSheet) WriteStyleSheet();
  WriteListTables();
  AnsiString extra;
  v_.DoSaveRtfExtra(4, nullptr, extra, false, -1, -1);
  Put(s_, extra + "\r\n");
}

void TRtfWriter::WritePageSetup() {
  const TPageSetupRec& r = PageSetupRec();
  auto tw = [](Integer tenths) { return I(Integer(Round(tenths * 567.0 / 100.0))); };
  AnsiString s = options_ & kxroAnsiFallback ? "\\uc1" : "\\uc0";
  if (r.Orientation == 2)
    s += "\\paperh" + tw(r.PaperWidth) + "\\paperw" + tw(r.PaperHeight);
  else
    s += "\\paperw" + tw(r.PaperWidth) + "\\paperh" + tw(r.PaperHeight);
  s += "\\margl" + tw(r.LeftMargin) + "\\margt" + tw(r.TopMargin) + "\\margr" +
       tw(r.RightMargin) + "\\margb" + tw(r.BottomMargin);
  if (r.Orientation == 2) s += "\\lndscpsxn";
  Put(s_, s);
}

void TRtfWriter::WriteItems(bool selectionOnly, bool firstParaOfCall) {
  Integer first = 0, last = -1, firstOffset = 0, lastOffset = 0;
  TkxCustomValue *fi = nullptr, *li = nullptr;
  v_.GetOutputRange(selectionOnly ? 1 : 0, first, last, firstOffset, lastOffset, fi, li);
  if (first < 0 || last >= v_.ItemCount() || first > last) return;

  // A selection inside a paragraph opened by a list marker writes the marker first.
  Integer paraFirst = v_.GetParaFirstItem(first);
  TFlager* curMarker = nullptr;
  if (paraFirst < first) {
    if (TFlager* m = MarkerAt(paraFirst)) {
      Put(s_, "\\pard" + ParaProps(v_.GetItemParaNo(paraFirst), m, false));
      m->SaveRtf(s_, &v_, path_, v_.GetItemText(paraFirst), paraFirst, tpp_, level_, &t_);
      curMarker = m;
    }
  }
  Integer curStyle = -1;
  Integer curPara = -1;
  bool prevParaMarker = curMarker != nullptr;
  bool firstPara = firstParaOfCall;
  bool propsWritten = curMarker != nullptr;
  Integer bookmarks = 0;
  for (Integer i = first; i <= last; ++i) {
    TCusDocElement* item = v_.GetItem(i);
    const AnsiString& text = v_.GetItemText(i);
    Integer style = v_.GetItemStyle(i);
    bool isText = style >= 0;
    if (isText && !text.empty()) {
      if (i == first && firstOffset >= v_.GetItemEndOffset(i) && first < last) continue;
      if (i == last && lastOffset <= 1 && first < last) continue;
    }
    bool startsLine = !item->GetContinuesPrev();
    if (startsLine || !propsWritten) {
      if (startsLine) Put(s_, "\r\n");
      if (startsLine && item->GetLineBreakBefore() && propsWritten) {
        Put(s_, "\\line ");
      } else {
        if (!firstPara && startsLine) {
          if (prevParaMarker) Put(s_, "\\plain");
          Put(s_, "\\par ");
        }
        if (item->GetPageBreakBefore() && !firstPara) Put(s_, "\\page ");
        TFlager* m = dynamic_cast<TFlager*>(item);
        TFlager* listMarker = m && m->ListNo >= 0 ? m : nullptr;
        bool same = listMarker && curMarker && curPara == item->ParaNo &&
                    curMarker->ListNo == listMarker->ListNo && curMarker->Level == listMarker->Level;
        if (!same) {
          AnsiString p = "\\pard";
          TParagra* ps = sheet_->kxSegFormats.GetItem(item->ParaNo);
          if ((options_ & kxroStyleSheet) && ps->Standard) p += "\\s" + I(item->ParaNo);
          Put(s_, p + ParaProps(item->ParaNo, listMarker, false));
        }
        curPara = item->ParaNo;
        curMarker = listMarker;
        prevParaMarker = listMarker != nullptr;
        curStyle = -1;
        firstPara = false;
        propsWritten = true;
      }
    }
    if (item->Checkpoint) {
      AnsiString name = item->Checkpoint->Name.empty() ? " " + I(bookmarks)
                                                       : RtfBookmarkName(item->Checkpoint->Name);
      Put(s_, "{\\*\\bkmkstart " + name + "}{\\*\\bkmkend " + name + "}");
      ++bookmarks;
    }
    bool linkOpen = false;
    if (item->QueryFlagEx(1, sheet_)) {
      AnsiString target, title;
      v_.GetLinkTarget(v_.FirstJumpNo + item->JumpIndex, 4, i, target, title);
      if (!target.empty() || !title.empty()) {
        Put(s_, "{\\field{\\*\\fldinst HYPERLINK \"" + RtfEscapeFieldText(target) + "\"" +
                    (title.empty() ? AnsiString() : " " + RtfEscapeText(title, false, false)) +
                    "}{\\fldrslt ");
        linkOpen = true;
        curStyle = -1;
      }
    }
    if (!isText && item->GetTextStyleNo() < 0) {
      TParagra* ps = sheet_->kxSegFormats.GetItem(item->ParaNo);
      bool rtl = ps->BiDiMode == kxbdRToL;
      if (rtl) Put(s_, "\\ltrpar");
      AnsiString host;
      if (v_.DoSaveItemText(path_, &v_, host, false, 4, i))
        Put(s_, host);
      else
        item->SaveRtf(s_, &v_, path_, text, i, tpp_, level_, &t_);
      if (rtl) Put(s_, "\\rtlpar");
      curStyle = -1;
    } else {
      Integer ts = isText ? style : v_.ResolveStyleNo(item->GetTextStyleNo(), item->ParaNo);
      TFontEx* f = sheet_->kxTextFormats.GetItem(ts);
      bool visible = (f->kxDocOptions & sdtRTF) || !(f->kxDocOptions & sdtFP);
      if (visible) {
        if (ts != curStyle) {
          AnsiString c = "\\plain ";
          if ((options_ & kxroStyleSheet) && f->Standard)
            c += "\\cs" + I(ts + sheet_->kxSegFormats.GetCount());
          Put(s_, c + CharProps(ts, false));
          curStyle = ts;
        }
        AnsiString host;
        if (v_.DoSaveItemText(path_, &v_, host, item->IsUnicode(), 4, i)) {
          Put(s_, host);
        } else if (!isText) {
          item->SaveRtf(s_, &v_, path_, text, i, tpp_, level_, &t_);
        } else {
          // The covered part of the text.
          const size_t unit = item->IsUnicode() ? 2 : 1;
          Integer from = i == first ? std::max(firstOffset, 1) : 1;
          Integer to = i == last ? lastOffset : v_.GetItemEndOffset(i);
          size_t a = std::min(size_t(from - 1) * unit, text.size());
          size_t b = to > 1 ? std::min(size_t(to - 1) * unit, text.size()) : 0;
          AnsiString part = b > a ? text.substr(a, b - a) : AnsiString();
          bool raw = (f->kxDocOptions & sdtRTF) != 0;
          if (item->IsUnicode())
            RtfWriteUnicode(s_, part, v_.GetStyleCodePage(ts), raw,
                            (options_ & kxroAnsiFallback) != 0);
          else
            Put(s_, RtfEscapeText(part, raw, true));
        }
      }
    }
    if (linkOpen) Put(s_, "}}");
  }
}

}  // namespace

bool TkxCustomValue::SaveRTFToStream(TStream& stream, const std::string& path,
                                     bool selectionOnly, Integer level, TColor backColor,
                                     TRtfTables* tables, double twipsPerPixel) {
  try {
    if (selectionOnly)
      if (TkxCustomValue* sub = GetActiveSubValue())
        if (sub != this)
          return sub->SaveRTFToStream(stream, path, true, level, backColor, tables, twipsPerPixel);
    TFormat* sheet = GetStyle();
    if (!sheet) return false;
    Integer first = 0, last = -1, fo = 0, lo = 0;
    TkxCustomValue *fi = nullptr, *li = nullptr;
    GetOutputRange(selectionOnly ? 1 : 0, first, last, fo, lo, fi, li);
    if (first < 0 || last >= ItemCount() || first > last) return true;
    std::unique_ptr<TRtfTables> own;
    if (level <= 0 || !tables) {
      own = std::make_unique<TRtfTables>();
      tables = own.get();
      twipsPerPixel = GetTwipsPerPixel();
    }
    TRtfWriter w(*this, stream, sheet, *tables, level, twipsPerPixel, path);
    if (level <= 0) {
      w.CollectTables(backColor);
      w.WriteHeader();
      w.WritePageSetup();
    }
    w.WriteItems(selectionOnly, true);
    if (level <= 0) {
      if (NotAddedCheckpoint) {
        AnsiString name = NotAddedCheckpoint->Name.empty()
                              ? AnsiString(" 0")
                              : RtfBookmarkName(NotAddedCheckpoint->Name);
        Put(stream, "{\\*\\bkmkstart " + name + "}{\\*\\bkmkend " + name + "}");
      }
      if (last > first && ItemStartsParagraph(last) && IsTextItem(last) &&
          GetItemText(last).empty())
        Put(stream, "\\par");
      Put(stream, "}");
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TkxCustomValue::SaveRTFToFile(const std::string& fileName, bool selectionOnly,
                                   TColor backColor) {
  try {
    std::string folder = ExtractFileDir(fileName);
    WriteFileAtomic(fileName, [&](TStream& s) {
      if (!SaveRTFToStream(s, folder, selectionOnly, 0, backColor, nullptr, 0))
        throw EWriteError("Stream write error");
    });
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace kx
