// The stored form of a table: the item record in the native document stream and the component
// stream (root TInFormGS) that carries the grid, each cell a TD component.
//
// The component stream is outside input: counts are checked against the bytes left, the grid is
// capped (a table larger than a table may be keeps what fits, TableSize.h), nesting of tables
// inside cells is capped, pictures are made only from registered graphic classes, and any failure
// makes the item's read answer False.
#include <algorithm>
#include <string>

#include "document/stream/DataProperty.h"
#include "document/stream/NativeStream.h"
#include "document/stream/StreamHelpers.h"
#include "platform/graphics/GraphicClasses.h"
#include "tables/InForm.h"
#include "tables/InFormSteps.h"

namespace kx {

namespace {

const std::vector<std::string> kTableOptionNames = {
    "fpEditing", "fpRowSize", "fpColSize", "fpRowFocus", "fpColFocus", "fpKillFocus",
    "fpWriteCellBW", "fpAutoSize", "fpLostCBorder", "fpOTurn", "fpCellDBound",
    "fpForgetValueW", "fpForgetValueH"};
const std::vector<std::string> kPrintOptionNames = {"fppNotAllEdge", "fppHorBreak",
                                                    "fppTransparent"};
const std::vector<std::string> kDownStyleNames = {"csNone", "csStretched", "csTiled",
                                                  "csCentered", "csNormal"};
const std::vector<std::string> kBoundAspecNames = {"baColor1", "baColor2", "baColorBest",
                                                   "baColor4", "baColor5", "baColorUse"};
const std::vector<std::string> kVAlignNames = {"vaTop", "vaCenter", "vaBottom", "vaDefault"};
const std::vector<std::string> kCellTypeNames = {"ctText", "ctCheckBox", "ctCombo", "ctDate",
                                                 "ctTime", "ctTree", "ctError"};

// Tables being read inside tables (a nested table's cells are read while its outer table's are).
Integer gReadNesting = 0;

// "BackgroundImg": Int32 L and the graphic class name, Int32 G and the picture's own bytes.
void WritePicture(TStream& stream, TGraphic& graphic) {
  std::string name = graphic.ClassName();
  Integer l = Integer(name.size());
  stream.WriteBuffer(&l, 4);
  stream.WriteBuffer(name.data(), l);
  TMemoryStream data;
  graphic.SaveToStream(data);
  Integer g = Integer(data.GetSize());
  stream.WriteBuffer(&g, 4);
  if (g > 0) stream.WriteBuffer(data.Memory(), g);
}

std::unique_ptr<TGraphic> ReadPicture(TStream& stream) {
  Integer l = 0;
  if (stream.Read(&l, 4) != 4 || l < 0 || l > 255 || l > stream.Remaining())
    throw EReadError("Stream read error");
  std::string name(size_t(l), '\0');
  if (l > 0) stream.ReadBuffer(name.data(), l);
  std::unique_ptr<TGraphic> graphic = CreateGraphicByName(name);
  if (!graphic) throw EReadError("Invalid picture class " + name);
  Integer g = 0;
  if (stream.Read(&g, 4) != 4 || g < 0 || g > stream.Remaining())
    throw EReadError("Stream read error");
  std::string bytes(size_t(g), '\0');
  if (g > 0) stream.ReadBuffer(bytes.data(), g);
  TMemoryStream data(bytes);
  graphic->LoadFromStream(data);
  return graphic;
}

bool CellVisibleStored(const TInFormCell& c) {
  const TBoderVisible* v = c.VisibleBorders();
  return !v->AllSidesEqual(true) || v->TopToBottomBias || v->TopToBottomTwoBias ||
         v->BottomToTopBias || v->zhg1 || v->zhg2;
}

// Copies every published property of Source's class from Source to Dest (owned objects through
// their Assign).
void CopyPublishedProperties(const TPersistent& source, TPersistent& dest) {
  for (const TPropInfo& p : source.ClassType()->Props) {
    if (p.IsOrdinal() && p.GetOrd && p.SetOrd) {
      p.SetOrd(dest, p.GetOrd(source));
    } else if (p.Kind == TPropKind::AnsiString && p.GetStr && p.SetStr) {
      p.SetStr(dest, p.GetStr(source));
    } else if (p.Kind == TPropKind::Object && p.GetObj) {
      TPersistent* from = p.GetObj(source);
      TPersistent* to = p.GetObj(dest);
      if (from && to) to->Assign(from);
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Class tables

TClass TInForm::StaticClass() {
  static const TClassInfo info = [] {
    using C = TInForm;
    TClassBuilder<C> b("TInForm", TPersistent::StaticClass());
    b.Factory(nullptr);
    b.Set("TableOptions", kTableOptionNames, &C::TableOptions, &C::TableOptions,
          fpBit(fpEditing) | fpBit(fpRowSize) | fpBit(fpColSize) | fpBit(fpRowFocus) |
              fpBit(fpColFocus));
    b.Set("PrintOptions", kPrintOptionNames, &C::PrintOptions, &C::PrintOptions,
          fppBit(fppNotAllEdge) | fppBit(fppHorBreak));
    b.Int("InnerWidth", &C::InnerWidth, &C::InnerWidth, 0);
    b.Ident("Color", ColorIdentMap(), &C::Color, &C::Color, clWindow);
    b.Enum("BackgroundStyle", kDownStyleNames, &C::GetBackgroundStyle, &C::SetBackgroundStyle,
           csNone);
    b.Int("HeadingRowCount", &C::HeadingRowCount, &C::HeadingRowCount, 0);
    // Both start as CR LF, so an empty separator is written as such.
    b.Str("TextRowSeparator", &C::TextRowSeparator, &C::TextRowSeparator).WriteEmpty = true;
    b.Str("TextColSeparator", &C::TextColSeparator, &C::TextColSeparator).WriteEmpty = true;
    b.Int("BorderWidth", &C::BorderWidth, &C::BorderWidth, 0);
    b.Ident("BorderColor", ColorIdentMap(), &C::BorderColor, &C::BorderColor, clWindowText);
    b.Ident("BorderLightColor", ColorIdentMap(), &C::BorderLightColor, &C::BorderLightColor,
            clBtnHighlight);
    b.Enum("BorderStyle", kBoundAspecNames, &C::BorderStyle, &C::BorderStyle, baColor1);
    b.Int("BorderVSpacing", &C::BorderVSpacing, &C::BorderVSpacing, 2);
    b.Int("BorderHSpacing", &C::BorderHSpacing, &C::BorderHSpacing, 2);
    b.Object("VisibleBorders", &C::VisibleBorders).Stored = [](const TPersistent& o) {
      return !static_cast<const C&>(o).VisibleBorders()->AllSidesEqual(true);
    };
    b.Int("CellBorderWidth", &C::CellBorderWidth, &C::CellBorderWidth, 0);
    b.Ident("CellBorderColor", ColorIdentMap(), &C::CellBorderColor, &C::CellBorderColor,
            clWindowText);
    b.Ident("CellBorderLightColor", ColorIdentMap(), &C::CellBorderLightColor,
            &C::CellBorderLightColor, clBtnHighlight);
    b.Int("CellPadding", &C::GetCellPadding, &C::SetCellPadding, 1);
    b.Enum("CellBorderStyle", kBoundAspecNames, &C::CellBorderStyle, &C::CellBorderStyle,
           baColor2);
    b.Int("VRuleWidth", &C::VRuleWidth, &C::VRuleWidth, 0);
    b.Ident("VRuleColor", ColorIdentMap(), &C::VRuleColor, &C::VRuleColor, clWindowText);
    b.Int("HRuleWidth", &C::HRuleWidth, &C::HRuleWidth, 0);
    b.Ident("HRuleColor", ColorIdentMap(), &C::HRuleColor, &C::HRuleColor, clWindowText);
    b.Int("CellVSpacing", &C::CellVSpacing, &C::CellVSpacing, 2);
    b.Int("CellHSpacing", &C::CellHSpacing, &C::CellHSpacing, 2);
    b.Bool("VOutermostRule", &C::VOutermostRule, &C::VOutermostRule, false);
    b.Bool("HOutermostRule", &C::HOutermostRule, &C::HOutermostRule, false);
    TClassInfo built = b.Build();
    // While the table is attached to a document, its look properties change through the
    // undoable route (which detaches it while the value is stored).
    for (TPropInfo& p : built.Props) {
      Byte w = 0, l = 0;
      if (!p.SetOrd || !UndoableTablePropFlags(p.Name, w, l)) continue;
      p.SetOrd = [store = p.SetOrd, name = p.Name, w, l](TPersistent& o, Int64 v) {
        auto& t = static_cast<C&>(o);
        if (t.Flags & ifAttached) t.SetPropertyUndoable(name, v, w, l);
        else store(o, v);
      };
    }
    return built;
  }();
  return &info;
}

TClass TInFormCell::StaticClass() {
  static const TClassInfo info = [] {
    using C = TInFormCell;
    TClassBuilder<C> b("TInFormCell", TPersistent::StaticClass());
    b.Factory(nullptr);
    // The check box's caption and the lists of drop-down and tree cells keep every letter.
    b.Str("Param", &C::Param, &C::Param).WholeText = true;
    b.Bool("ReadOnly", &C::GetReadOnly, &C::SetReadOnly);
    b.Int("BoderLineW", &C::BoderLineW, &C::BoderLineW);
    b.Ident("Color", ColorIdentMap(), &C::Color, &C::Color, clNone);
    b.Ident("BorderColor", ColorIdentMap(), &C::BorderColor, &C::BorderColor, clNone);
    b.Ident("BorderLightColor", ColorIdentMap(), &C::BorderLightColor, &C::BorderLightColor,
            clNone);
    b.Int("InnerWidth", &C::InnerWidth, &C::InnerWidth, 0);
    b.Int("InnerHeight", &C::InnerHeight, &C::InnerHeight, 0);
    b.Object("VisibleBorders", &C::VisibleBorders).Stored = [](const TPersistent& o) {
      return CellVisibleStored(static_cast<const C&>(o));
    };
    b.Enum("VAlign", kVAlignNames, &C::VAlign, &C::VAlign, vaDefault);
    b.Enum("BackgroundStyle", kDownStyleNames, &C::GetBackgroundStyle, &C::SetBackgroundStyle,
           csNone);
    b.Str("Hint", &C::Hint, &C::Hint).WholeText = true;
    b.Enum("CellType", kCellTypeNames, &C::CellType, &C::CellType);
    b.Str("SheetFormat", &C::SheetFormat, &C::SheetFormat).WholeText = true;
    b.Str("SheetValue", &C::SheetValue, &C::SheetValue).WholeText = true;
    return b.Build();
  }();
  return &info;
}

namespace {

// The class of a stream wrapper: a component whose one property Prop is the object Get answers.
template <class C, class G>
TClassInfo WrapperClassInfo(const char* name, const char* prop, G get) {
  TClassBuilder<C> b(name, TComponent::StaticClass());
  b.Object(prop, get);
  return b.Build();
}

}  // namespace

TClass TInFormGS::StaticClass() {
  static const TClassInfo info =
      WrapperClassInfo<TInFormGS>("TInFormGS", "T", [](const TInFormGS& gs) -> TPersistent* { return gs.T; });
  return &info;
}

TClass TD::StaticClass() {
  static const TClassInfo info = WrapperClassInfo<TD>("TD", "C", [](const TD& td) -> TPersistent* { return td.C; });
  return &info;
}

void RegisterTableClasses() {
  RegisterDocItemClass(kxsTable, DocItemClassOf<TInForm>("TInForm"));
  RegisterClasses({TInFormGS::StaticClass(), TD::StaticClass()});
}

// ---------------------------------------------------------------------------------------------
// Defined properties

TInFormGS::TInFormGS(TComponent* owner) : TComponent(owner), Cell(std::make_unique<TD>()) {}
TInFormGS::~TInFormGS() = default;

namespace {

// The rows a save writes: all rows, or the heading rows and then a page slice.
std::vector<Integer> WrittenRows(const TInForm& t) {
  std::vector<Integer> rows;
  const Integer h = t.PartialSave ? std::min(t.HeadingRowCount, t.RowCount()) : 0;
  for (Integer r = 0; r < h; ++r) rows.push_back(r);
  const Integer first = t.PartialSave ? t.PartialFirstRow : 0;
  const Integer count = t.PartialSave ? t.PartialRowCount : t.RowCount();
  for (Integer r = std::max(first, 0); r < first + count && r < t.RowCount(); ++r)
    rows.push_back(r);
  return rows;
}

}  // namespace

bool TInFormGS::HasRowVAlign() const {
  for (Integer r : WrittenRows(*T))
    if (T->Rows->GetRow(r)->RowVAlign != vaTop) return true;
  return false;
}

bool TInFormGS::HasRowPageBreaks() const {
  for (Integer r : WrittenRows(*T))
    if (T->Rows->GetRow(r)->RowPageBreakBefore) return true;
  return false;
}

void TInFormGS::DefineProperties(TFiler& filer) {
  TComponent::DefineProperties(filer);
  filer.DefineProperty(
      "C", [this](TReader& r) { T->ReadCells(r, *Cell); },
      [this](TWriter& w) { T->WriteCells(w, *Cell); }, true);
  const bool writing = dynamic_cast<TWriter*>(&filer) != nullptr;
  const std::vector<Integer> rows = writing ? WrittenRows(*T) : std::vector<Integer>();
  const bool hasVAlign = writing && HasRowVAlign();
  const bool hasBreaks = writing && HasRowPageBreaks();
  filer.DefineProperty(
      "RowVAlign",
      [this](TReader& r) {
        r.ReadListBegin();
        for (Integer i = 0; i < T->RowCount() + T->RowsLeftOutOnRead; ++i) {
          Integer v = r.ReadInteger();
          if (v < 0 || v > vaDefault) throw EReadError("Invalid property value");
          if (i < T->RowCount()) T->Rows->GetRow(i)->RowVAlign = TInFormTextVA(v);
        }
        r.ReadListEnd();
      },
      [this, rows](TWriter& w) {
        w.WriteListBegin();
        for (Integer r : rows) w.WriteInteger(T->Rows->GetRow(r)->RowVAlign);
        w.WriteListEnd();
      },
      hasVAlign);
  filer.DefineProperty(
      "RowPageBreakBefore",
      [this](TReader& r) {
        r.ReadListBegin();
        for (Integer i = 0; i < T->RowCount() + T->RowsLeftOutOnRead; ++i) {
          const bool breakBefore = r.ReadBoolean();
          if (i < T->RowCount()) T->Rows->GetRow(i)->RowPageBreakBefore = breakBefore;
        }
        r.ReadListEnd();
      },
      [this, rows](TWriter& w) {
        w.WriteListBegin();
        for (Integer r : rows) w.WriteBoolean(T->Rows->GetRow(r)->RowPageBreakBefore);
        w.WriteListEnd();
      },
      hasBreaks);
}

void TInForm::DefineProperties(TFiler& filer) {
  filer.DefineBinaryProperty(
      "BackgroundImg", [this](TStream& s) { ReadBackgroundImg(s); },
      [this](TStream& s) { WriteBackgroundImg(s); }, GetBackgroundImage() != nullptr);
}

void TInForm::WriteBackgroundImg(TStream& stream) { WritePicture(stream, *GetBackgroundImage()); }

void TInForm::ReadBackgroundImg(TStream& stream) {
  std::unique_ptr<TGraphic> g = ReadPicture(stream);
  SetBackgroundImage(g.get());
}

void TInFormCell::DefineProperties(TFiler& filer) {
  filer.DefineBinaryProperty(
      "Data", [this](TStream& s) { ReadData(s); }, [this](TStream& s) { WriteData(s); },
      HasContent(true));
  filer.DefineBinaryProperty(
      "BackgroundImg",
      [this](TStream& s) {
        std::unique_ptr<TGraphic> g = ReadPicture(s);
        SetBackgroundImage(g.get());
      },
      [this](TStream& s) { WritePicture(s, *GetBackgroundImage()); },
      GetBackgroundImage() != nullptr);
}

void TInFormCell::WriteData(TStream& stream) { WriteDataProperty(*this, stream); }

void TInFormCell::ReadData(TStream& stream) {
  Clear();
  ReadDataProperty(*this, stream);
}

// ---------------------------------------------------------------------------------------------
// The grid

void TInForm::WriteCells(TWriter& writer, TD& cellComponent) {
  const std::vector<Integer> rows = WrittenRows(*this);
  writer.WriteInteger(Integer(rows.size()));
  if (rows.empty()) return;
  const Integer cols = ColCount();
  writer.WriteInteger(cols);
  writer.WriteListBegin();
  for (Integer r : rows) {
    TInFormRows* row = Rows->GetRow(r);
    for (Integer c = 0; c < cols && c < row->Count(); ++c) {
      TInFormCell* cell = row->GetCell(c);
      if (!cell) continue;
      writer.WriteInteger(cell->ColSpan);
      writer.WriteInteger(cell->RowSpan);
      cellComponent.C = cell;
      writer.WriteComponent(&cellComponent);
    }
  }
  cellComponent.C = nullptr;
  writer.WriteListEnd();
}

void TInForm::ReadCells(TReader& reader, TD& cellComponent) {
  RowsLeftOutOnRead = ColsLeftOutOnRead = 0;
  const Integer n = reader.ReadInteger();
  if (n <= 0) {
    Rows->Reset(0, 0);
    return;
  }
  const Integer c = reader.ReadInteger();
  // The grid is walked position by position: no more of them than eight to a byte of the stream
  // left (every cell entry takes ten bytes at least, and a table with cells of its own in every
  // row and column has few positions to an entry), or four times as many as a table may have (a
  // table of large merged cells has few entries; one an earlier build let grow past the limit).
  const Int64 positions = Int64(n) * Int64(std::max(c, 0));
  if (c < 0 || (positions > 8 * reader.Stream().Remaining() && positions > 4 * Int64(kMaxTablePositions)))
    throw EReadError("Invalid table size");
  // A table larger than a table may be keeps the rows and columns that fit; the entries of the
  // others are read past, and the document is told.
  const Integer keptCols = std::min(c, kMaxTableCols);
  const Integer keptRows = std::min(n, MaxTableRowsOf(keptCols));
  RowsLeftOutOnRead = n - keptRows;
  ColsLeftOutOnRead = c - keptCols;
  // The kept positions start empty and a cell is made where an entry stands, so that what the
  // read costs is what the table holds: a merged cell's covered positions stay empty. For each
  // column of the stored grid, the row up to which a merged cell covers it.
  Rows->Reset(keptRows, 0);
  for (Integer r = 0; r < keptRows; ++r) {
    TInFormRows* row = Rows->GetRow(r);
    row->SetCapacity(keptCols);
    for (Integer k = 0; k < keptCols; ++k) row->Add(nullptr);
  }
  std::vector<Integer> coveredTo(size_t(c), 0);
  TInFormRows leftOut(Rows.get());
  TInFormCell* scratch = nullptr;
  reader.ReadListBegin();
  for (Integer r = 0; r < n; ++r) {
    for (Integer k = 0; k < c; ++k) {
      if (coveredTo[size_t(k)] > r) continue;
      if (reader.EndOfList()) throw EReadError("Wrong end of cells list");
      // A merged cell reaches as far as the grid does, and covers no other cell's position.
      const Integer cs = std::min(reader.ReadInteger(), c - k);
      const Integer rs = std::min(reader.ReadInteger(), n - r);
      const bool merged = cs > 1 || rs > 1;
      if (merged && (cs < 1 || rs < 1)) throw EReadError("Parameters for cell merging are not correct");
      const Integer spanCols = merged ? cs : 1, spanRows = merged ? rs : 1;
      for (Integer j = k; j < k + spanCols; ++j) {
        if (coveredTo[size_t(j)] > r) throw EReadError("Merged cells overlap");
        coveredTo[size_t(j)] = r + spanRows;
      }
      TInFormCell* cell = nullptr;
      if (r < keptRows && k < keptCols) {
        TInFormRows* row = Rows->GetRow(r);
        cell = new TInFormCell(row);
        row->SetItem(k, cell);
        cell->AddEmptyItem();
        cell->RowSpan = std::min(spanRows, keptRows - r);
        cell->ColSpan = std::min(spanCols, keptCols - k);
      } else {
        if (!scratch) scratch = leftOut.AddCell(false);
        cell = scratch;
      }
      cellComponent.C = cell;
      reader.ReadComponent(&cellComponent);
      cellComponent.C = nullptr;
    }
  }
  if (!reader.EndOfList()) throw EReadError("Wrong end of cells list");
  reader.ReadListEnd();
  if ((RowsLeftOutOnRead > 0 || ColsLeftOutOnRead > 0) && Rows->Document)
    Rows->Document->SetExtraOptions(Word(Rows->Document->GetExtraOptions() | kxrwTableCut));
}

std::string TInForm::SaveComponent() {
  TInFormGS gs;
  gs.T = this;
  TStringStream stream;
  BeginUpdate();
  try {
    WriteComponent(stream, &gs);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
  return stream.TakeDataString();
}

bool TInForm::LoadComponent(std::string_view bytes) {
  if (gReadNesting >= kMaxTableNesting) return false;
  ++gReadNesting;
  struct Guard {
    ~Guard() { --gReadNesting; }
  } guard;
  const Word attached = Flags & ifAttached;
  Flags &= Word(~ifAttached);
  bool ok = false;
  try {
    TInFormGS gs;
    gs.T = this;
    TMemoryView stream(bytes);
    ReadComponent(stream, &gs);
    ok = gs.ComponentCount() == 0;
  } catch (const std::exception&) {
    // Any failure of the read (a damaged stream, a picture that does not load, too little
    // memory for what the stream asks) fails the item.
    ok = false;
  }
  Flags |= attached;
  MarkChanged();
  return ok;
}

// ---------------------------------------------------------------------------------------------
// Copying a table item

void TInForm::AssignItem(const TCusDocElement& source) {
  if (auto* s = dynamic_cast<const TInForm*>(&source); s && s != this) {
    // The copy holds what the stored form holds: properties, grid, spans, cell properties and
    // content, pictures, row alignment and page breaks. Writing only brackets the source with
    // its update counter, which ends where it began.
    // Properties at their defaults are not in the stored form: every published property is
    // copied first, the grid then comes from the stored form.
    const Word attached = Flags & ifAttached;
    Flags &= Word(~ifAttached);
    SetBackgroundImage(nullptr);
    CopyPublishedProperties(*s, *this);
    Flags |= attached;
    const std::string bytes = const_cast<TInForm*>(s)->SaveComponent();
    if (!LoadComponent(bytes)) RaiseInnerError();
    FileName = s->FileName;
    NumberRow = s->NumberRow;
    Flags |= ifNew;
  }
  TKxwholeLineEle::AssignItem(source);
}

// ---------------------------------------------------------------------------------------------
// The item record

namespace {

// The record says whether row 0 is the number row only where the row itself would tell the
// reader otherwise: a table without one whose first row reads "0 1 2", or one whose number row
// no longer reads so. Every other record keeps the bytes earlier builds wrote and read.
bool NumberRowNeedsItsLine(const TInForm& t) { return t.HasNumberRow() != t.RowZeroHoldsColumnNumbers(); }

}  // namespace

Integer TInForm::GetPropLineCount() const {
  return TKxwholeLineEle::GetPropLineCount() + (FileName.empty() ? 0 : 1) +
         (NumberRowNeedsItsLine(*this) ? 1 : 0);
}

void TInForm::WritePropLines(TStream& stream, TkxCustomValue* document) {
  TKxwholeLineEle::WritePropLines(stream, document);
  if (!FileName.empty()) WritePropLine(stream, "filename", FileName);
  if (NumberRowNeedsItsLine(*this)) WritePropLine(stream, "numberrow", HasNumberRow() ? "1" : "0");
}

bool TInForm::GetKeyValue(const AnsiString& key, const AnsiString& value) {
  if (key != "numberrow") return false;
  ReadNumberRowLine = value == "1" ? 1 : 0;
  return true;
}

bool TInForm::RowZeroHoldsColumnNumbers() const {
  if (IsEmpty() || RowCount() < 2) return false;
  TInFormRows* row = Rows->GetRow(0);
  if (row->Count() != ColCount()) return false;
  for (Integer c = 0; c < ColCount(); ++c) {
    TInFormCell* cell = row->GetCell(c);
    if (!cell || cell->ColSpan != 1 || cell->RowSpan != 1) return false;
    // The number as the cell holds it, in a code-page or a Unicode text style alike.
    WideString text;
    for (Integer i = 0; i < cell->ItemCount(); ++i) {
      if (!cell->IsTextItem(i)) return false;
      text += cell->GetItemTextW(i);
    }
    const size_t first = text.find_first_not_of(u" \t"), last = text.find_last_not_of(u" \t");
    const std::string number = std::to_string(c);
    if (first == WideString::npos || WideString(text, first, last - first + 1) != WideString(number.begin(), number.end()))
      return false;
  }
  return true;
}

void TInForm::SaveToStream(TStream& stream, TkxCustomValue* document, bool, const AnsiString& text,
                           Integer paraNo, Integer) {
  PartialSave = 0;
  PartialFirstRow = 0;
  PartialRowCount = RowCount();
  const Integer nopt = document ? document->GetNativeOptions() : 0;
  const Integer bodyMode = (nopt & kxnoBinary) ? 2 : 0;
  WriteItemHeader(stream, *this, document, false, paraNo, GetPropLineCount() + 3, bodyMode);
  StreamWriteLine(stream, text);
  WritePropLines(stream, document);
  StreamWriteLine(stream, "1");
  const std::string bytes = SaveComponent();
  if (bodyMode == 2) {
    Integer n = Integer(bytes.size());
    stream.WriteBuffer(&n, 4);
    if (n > 0) stream.WriteBuffer(bytes.data(), n);
  } else {
    StreamWriteLine(stream, StrToHex(bytes));
  }
}

void TInForm::SaveSliceToStream(TStream& stream, TkxCustomValue* document, const AnsiString& text,
                                Integer paraNo, Integer firstRow, Integer rowCount) {
  struct Restore {
    TInForm* t;
    ~Restore() { t->PartialSave = 0; }
  };
  // SaveToStream resets the range; write the record here with the slice in force.
  const Integer nopt = document ? document->GetNativeOptions() : 0;
  const Integer bodyMode = (nopt & kxnoBinary) ? 2 : 0;
  WriteItemHeader(stream, *this, document, false, paraNo, GetPropLineCount() + 3, bodyMode);
  StreamWriteLine(stream, text);
  WritePropLines(stream, document);
  StreamWriteLine(stream, "1");
  PartialSave = 1;
  PartialFirstRow = firstRow;
  PartialRowCount = rowCount;
  Restore restore{this};
  const std::string bytes = SaveComponent();
  if (bodyMode == 2) {
    Integer n = Integer(bytes.size());
    stream.WriteBuffer(&n, 4);
    if (n > 0) stream.WriteBuffer(bytes.data(), n);
  } else {
    StreamWriteLine(stream, StrToHex(bytes));
  }
}

bool TInForm::ReadData(const AnsiString& line, TkxCustomValue* document, TItemRecordRead& read) {
  if (read.LineIndex == 0) {
    read.ItemText = line;
    ReadNumberRowLine = -1;
    return true;
  }
  const Integer left = read.LineCount - read.LineIndex;
  if (left == 1) {
    // The stored form is read where it lies: the line itself, or the bytes its hex digits give.
    TMemoryStream ms;
    std::string_view bytes = line;
    if (read.BodyMode != 2) {
      if (!HexToStream(line, ms)) return false;
      bytes = std::string_view(ms.MemoryBytes(), size_t(ms.GetSize()));
    }
    Rows->Document = document;
    const bool ok = LoadComponent(bytes);
    if (ok) read.State = 3;
    // The record's line says it; without one, row 0 is what it reads as (a table that a paste
    // of an earlier build brought in with its heading first has none, and gets one from the
    // editor that reads it).
    NumberRow = ok && (ReadNumberRowLine >= 0 ? ReadNumberRowLine == 1 : RowZeroHoldsColumnNumbers());
    ReadNumberRowLine = -1;
    return ok;
  }
  if (left == 2) {
    if (read.BodyMode == 2) read.NextIsBlock = 3;
    return true;
  }
  return TKxwholeLineEle::ReadData(line, document, read);
}

}  // namespace kx
