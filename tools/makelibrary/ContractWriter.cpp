/*
 * Builds contract documents in an editor that has no parent form and returns each as a string. The
 * constructor fills a style sheet and hands it to the editor. The paragraph, clause and table
 * methods then append to that editor's one document in the order they are called, most text
 * passing through Runs, which turns light markup into styled pieces. DocString comes last: it sets
 * the page, fits the editor to it and saves what has been gathered. Literals are UTF-8 in the
 * source and are converted to code page 936 on the way in.
 */
#include "ContractWriter.h"

#include "document/model/DocItem.h"
#include "document/model/ListMarker.h"
#include "document/settings/PageSetup.h"
#include "document/settings/SizeNames.h"
#include "document/styles/StyleSheet.h"
#include "editor/control/PageWeaver.h"
#include "platform/graphics/Graphics.h"
#include "platform/rtl/CodePage.h"
#include "tables/InForm.h"

namespace kx {

namespace {

AnsiString Gbk(const std::string& utf8) { return Utf8ToAnsi(utf8, 936); }

// The size is given by its Chinese name; FontSizeNameToHeight yields both the height and the
// points, and both are stored so that the two agree.
void SetStyle(TFontEx* s, const char* name, const char* face, const char* sizeName,
              TFontStyles style) {
  s->StyleName = Gbk(name);
  s->FontName = Gbk(face);
  Integer height = 0, points = 0;
  FontSizeNameToHeight(Gbk(sizeName), height, points);
  s->FontHeight = height;
  s->Size = points;
  s->DocuFormat = style;
  s->Charset = GB2312_CHARSET;
  s->Unicode = false;  // contract text is held as GBK
}

// Returns the entry just added to the sheet, so that the caller can set its spacing and indents;
// the sheet's collection holds it.
TParagra* AddPara(TFormat& sheet, const char* name, TPHAlignment align) {
  TParagra* p = sheet.kxSegFormats.Add();
  p->StyleName = Gbk(name);
  p->Alignment = align;
  return p;
}

// The style sheet every contract of the sample library uses.
void BuildSheet(TFormat& sheet) {
  // Emptied first, so that the styles start at the first place whatever the new sheet held. The
  // writer later picks styles by integer constants such as tsBody, not by the names given here.
  sheet.kxTextFormats.Clear();
  SetStyle(sheet.kxTextFormats.Add(), "正文", "宋体", "五号", 0);
  SetStyle(sheet.kxTextFormats.Add(), "标题", "黑体", "小二", fsBold);
  SetStyle(sheet.kxTextFormats.Add(), "粗体", "宋体", "五号", fsBold);
  SetStyle(sheet.kxTextFormats.Add(), "下划线", "宋体", "五号", fsUnderline);
  SetStyle(sheet.kxTextFormats.Add(), "粗体下划线", "宋体", "五号", fsBold | fsUnderline);
  SetStyle(sheet.kxTextFormats.Add(), "小标题", "宋体", "小四", fsBold);
  SetStyle(sheet.kxTextFormats.Add(), "注释", "宋体", "小五", 0);

  sheet.kxSegFormats.Clear();
  AddPara(sheet, "左对齐", phaLeft)->SpaceAfter = 4;
  AddPara(sheet, "居中", phaCenter);
  TParagra* title = AddPara(sheet, "标题", phaCenter);
  title->kxGapBefore = 8;
  title->SpaceAfter = 20;
  TParagra* indent = AddPara(sheet, "首行缩进", phaLeft);
  indent->FirstIndent = 28;  // two characters of 五号
  indent->SpaceAfter = 4;
  AddPara(sheet, "右对齐", phaRight)->SpaceAfter = 4;
  TParagra* section = AddPara(sheet, "小节", phaLeft);
  section->kxGapBefore = 10;
  section->SpaceAfter = 6;

  // The clause numbering: "1.", "2.", ..., and "1.1", "1.2", ... under each clause; a blank
  // after the number keeps it apart from the text.
  sheet.kxListFormats.Clear();
  TCusDataList* list = sheet.kxListFormats.Add();
  list->StyleName = Gbk("条款编号");
  list->SetListId(1001);  // fixed, so that the library is the same bytes every time
  TNodeLevel* clause = list->Levels()->Add();
  clause->ListType = rtOne;
  clause->FormatString = "%0:s. ";
  clause->FirstIndent = 6;
  clause->GetFont()->SetStyle(fsBold);
  clause->GetFont()->SetSize(11);
  TNodeLevel* sub = list->Levels()->Add();
  sub->ListType = rtOne;
  // The digit before the colon picks the argument: 0 is the clause's number, 1 the number on this
  // level. The second entry under clause 3 reads "3.2 ".
  sub->FormatString = "%0:s.%1:s ";
  sub->MarkerIndent = 20;
  sub->LeftIndent = 20;
  sub->FirstIndent = 6;
  sub->GetFont()->SetSize(10);
}

}  // namespace

// The sheet exists and is filled before the editor receives its plain pointer.
TContractWriter::TContractWriter() {
  sheet_ = std::make_unique<TFormat>(nullptr);
  BuildSheet(*sheet_);
  editor_ = std::make_unique<TPageWeave>(nullptr);
  editor_->SetStyle(sheet_.get());
}

// The editor goes first, because it was given a plain pointer to the sheet.
TContractWriter::~TContractWriter() {
  editor_.reset();
  sheet_.reset();
}

TkxCustomValue& TContractWriter::Doc() { return *editor_->GetValue(); }

// Markup: "*" switches bold and "~" switches underline, and neither is written; two or more
// underscores in a row become an underlined blank, while a single one is plain text. The scan goes
// byte by byte, yet runs are cut only at these ASCII marks, so no UTF-8 character is split before
// conversion.
void TContractWriter::Runs(TkxCustomValue& value, const std::string& text, Integer para,
                           Integer baseStyle, bool newParagraph) {
  bool bold = false, underline = false;
  std::string run;
  // The paragraph style goes to the first piece only; -1 makes a piece continue the current
  // paragraph.
  Integer next = newParagraph ? para : -1;
  // Bold changes the style only over body text: a title keeps its own. Underline replaces the base
  // style everywhere, and a blank is underlined even outside "~".
  auto style = [&](bool blank) {
    if (blank) return bold ? Integer(tsBoldUnderline) : Integer(tsUnderline);
    if (bold && underline) return Integer(tsBoldUnderline);
    if (bold) return baseStyle == tsBody ? Integer(tsBold) : baseStyle;
    if (underline) return Integer(tsUnderline);
    return baseStyle;
  };
  auto flush = [&](bool blank) {
    if (run.empty()) return;
    value.AddText(Gbk(run), style(blank), next);
    next = -1;
    run.clear();
  };
  for (size_t i = 0; i < text.size();) {
    char c = text[i];
    if (c == '*' || c == '~') {
      // The text gathered so far is written before the switch, so it keeps the style it was read
      // under.
      flush(false);
      (c == '*' ? bold : underline) = !(c == '*' ? bold : underline);
      ++i;
    } else if (c == '_' && i + 1 < text.size() && text[i + 1] == '_') {
      // "日期：____年" gives three pieces: the label, the four underscores underlined, then "年"; only
      // the label opens a paragraph.
      flush(false);
      while (i < text.size() && text[i] == '_') run += text[i++];
      flush(true);
    } else {
      run += c;
      ++i;
    }
  }
  flush(false);
  // Still set only if no piece was written, as for an empty text or one of marks alone. After a
  // list marker it is -1 from the start, so nothing is added.
  if (next != -1) value.AddText(AnsiString(), baseStyle, next);  // an empty paragraph
}

void TContractWriter::Title(const std::string& text) { Runs(Doc(), text, psTitle, tsTitle, true); }
void TContractWriter::Section(const std::string& text) {
  Runs(Doc(), text, psSection, tsSection, true);
}
void TContractWriter::Para(const std::string& text) { Runs(Doc(), text, psIndent, tsBody, true); }
void TContractWriter::Plain(const std::string& text) { Runs(Doc(), text, psLeft, tsBody, true); }
void TContractWriter::Right(const std::string& text) { Runs(Doc(), text, psRight, tsBody, true); }
void TContractWriter::Note(const std::string& text) { Runs(Doc(), text, psLeft, tsNote, true); }
void TContractWriter::Gap() { Runs(Doc(), std::string(), psLeft, tsBody, true); }

// The marker itself opens the paragraph, which is why Clause and SubClause call Runs with
// newParagraph false. It joins the list only after AddItem, since AddMarkerToList takes its index
// in the document, the last one.
void TContractWriter::Marker(Integer level) {
  TkxCustomValue& v = Doc();
  auto* marker = static_cast<TFlager*>(CreateDocItem(kxsListMarker, &v));
  marker->Init(&v, false, 1, level, 0);
  marker->ParaNo = psLeft;
  v.AddItem(AnsiString(), marker);
  v.AddMarkerToList(v.ItemCount() - 1);
}

void TContractWriter::Clause(const std::string& text) {
  Marker(0);
  Runs(Doc(), text, psLeft, tsBody, false);
}

void TContractWriter::SubClause(const std::string& text) {
  Marker(1);
  Runs(Doc(), text, psLeft, tsBody, false);
}

// Makes dataRows + 1 rows: row 0 holds the column numbers, so callers count their own rows from 1.
// The table is already in the document when it is returned, and is filled afterwards.
TInForm* TContractWriter::Table(const std::vector<Integer>& widths, Integer dataRows,
                                const std::string& name, Integer rowHeight) {
  TkxCustomValue& v = Doc();
  const Integer cols = Integer(widths.size());
  TInForm* t = TInForm::CreateSized(dataRows + 1, cols, &v, Gbk(name));
  // The look and options of a table the editor inserts, with cell borders on.
  t->Color = clNone;
  t->BorderColor = clNone;
  t->BorderStyle = baColorBest;
  t->BorderWidth = 0;
  t->BorderVSpacing = 0;
  t->BorderHSpacing = 0;
  t->CellBorderStyle = baColorBest;
  t->CellBorderWidth = 1;
  t->SetCellPadding(0);
  t->CellVSpacing = 0;
  t->CellHSpacing = 0;
  t->TableOptions &= ~(fpBit(fpLostCBorder) | fpBit(fpForgetValueW) | fpBit(fpRowSize) |
                       fpBit(fpColSize));
  for (Integer r = 0; r <= dataRows; ++r)
    for (Integer c = 0; c < cols; ++c) {
      TInFormCell* cell = t->GetCell(r, c);
      cell->InnerWidth = widths[size_t(c)];
      cell->InnerHeight = rowHeight - 6;
      for (Integer edge = 0; edge < 4; ++edge) SetCellEdgeLineWeight(cell, edge, 1);
    }
  // Row 0: the column numbers from 0, as the editor numbers the tables it inserts.
  for (Integer c = 0; c < cols; ++c) {
    TInFormCell* cell = t->GetCell(0, c);
    cell->Clear();
    cell->AddText(AnsiString(std::to_string(c)), tsBody, psCentre);
    cell->VAlign = vaCenter;
  }
  t->NumberRow = true;
  t->ParaNo = psLeft;
  v.AddItem(AnsiString(), t);
  return t;
}

// Replaces what the cell held. An empty text still leaves one empty paragraph, through Runs. The
// cell is locked only after it is filled, and readOnly false leaves the flag as it was.
void TContractWriter::Cell(TInForm* table, Integer row, Integer col, const std::string& text,
                           Integer para, bool readOnly) {
  TInFormCell* cell = table->GetCell(row, col);
  cell->Clear();
  Runs(*cell, text, para, tsBody, true);
  cell->VAlign = vaCenter;
  if (readOnly) cell->SetReadOnly(true);
}

// Row numbers include the number row. A refused merge throws, so no sample is written with a
// broken layout.
void TContractWriter::Merge(TInForm* table, Integer row, Integer col, Integer rowCount,
                            Integer colCount) {
  if (!table->Rows->MergeCellBlock(row, col, rowCount, colCount, true, true))
    throw Exception("The sample table's cells cannot be merged");
}

void TContractWriter::Parties(const std::string& roleA, const std::string& roleB,
                              const std::vector<std::string>& fields) {
  // Two rows beyond the fields: the heading and the role names. With three fields that makes 5
  // data rows, and the fields take rows 3 to 5.
  TInForm* t = Table({140, 240, 240}, Integer(fields.size()) + 2, "当事人");
  Label(t, 1, 0, "*合同当事人*");
  Merge(t, 1, 0, 1, 3);
  Label(t, 2, 0, "项目");
  Label(t, 2, 1, "*" + roleA + "*");
  Label(t, 2, 2, "*" + roleB + "*");
  for (size_t i = 0; i < fields.size(); ++i) {
    Integer r = Integer(i) + 3;
    Label(t, r, 0, fields[i]);
    Cell(t, r, 1, "");
    Cell(t, r, 2, "");
  }
}

void TContractWriter::Signatures(const std::string& roleA, const std::string& roleB) {
  Gap();
  // The underscore groups become underlined blanks in Runs; the wide spaces between the two
  // parties stay ordinary text.
  Plain(roleA + "（盖章）：________________　　　　" + roleB + "（盖章）：________________");
  Plain("法定代表人或授权代表（签字）：________　　　法定代表人或授权代表（签字）：________");
  Plain("签订日期：______年____月____日　　　　　　签订日期：______年____月____日");
  Plain("签订地点：________________");
}

std::string TContractWriter::DocString() {
  // Page setup, table borders, header and footer are reached through shared functions, not
  // members, so these values outlast the call. They are set on each call, before the geometry is
  // updated and the document saved.
  TPageSetupRec& page = PageSetupRec();
  page.PaperCode = 9;  // A4
  page.Orientation = 1;
  page.LeftMargin = 250;
  page.TopMargin = 250;
  page.RightMargin = 200;
  page.BottomMargin = 200;
  SharedSettings().TableBorders = true;
  PageHeaderText().clear();
  PageFooterText() = Gbk("第&p页 共&s页");
  // The margins and the text width of the page, as the program's editor has them when it saves
  // a contract: the contract opens laid out to its page.
  editor_->UpdatePageGeometry(true);
  return editor_->SaveToString();
}

}  // namespace kx
