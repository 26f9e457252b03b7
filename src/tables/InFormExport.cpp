// The table's own output to the document's writers: its colour-table entries and rows in RTF,
// the table element in HTML (attributes, or CSS in the writer with style sheet classes) and its
// plain text. Each cell's content is a sub-document written by the document writers themselves.
#include <algorithm>
#include <cmath>

#include "core/ColorRoutines.h"
#include "core/ExportRoutines.h"
#include "core/TextRoutines.h"
#include "document/model/CustomValue.h"
#include "document/output/HtmlOutput.h"
#include "document/output/RtfOutput.h"
#include "platform/graphics/Bitmap.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"
#include "tables/InForm.h"

namespace kx {

namespace {

AnsiString I(Int64 n) { return std::to_string(n); }

void Put(TStream& s, const AnsiString& text) {
  if (!text.empty()) s.WriteBuffer(text.data(), Integer(text.size()));
}

void PutLine(TStream& s, const AnsiString& text) { Put(s, text + "\r\n"); }

// The border colours that a border style uses, in colour-table order.
void AddBorderColors(TMyRGBs& colors, TInFormBoundAspec style, TColor dark, TColor light) {
  switch (style) {
    case baColor1:
    case baColor2:
      colors.AddColor(clBtnHighlight);
      colors.AddColor(clBtnShadow);
      colors.AddColor(clBtnFace);
      break;
    case baColorBest:
      colors.AddColor(dark);
      break;
    case baColor4:
    case baColor5:
      colors.AddColor(dark);
      colors.AddColor(light);
      break;
    default:
      break;
  }
}

// The colour's index in the colour table, -1 when the table does not hold it.
Integer ColorIndexOf(const TRtfTables* tables, TColor color) {
  return tables ? tables->Colors.IndexOf(Integer(color)) : -1;
}

// The four side borders of a row ("tr") or a cell ("cl").
AnsiString RtfBorders(const char* prefix, TInFormBoundAspec style, Integer width, TColor dark,
                      TColor light, const TBoderVisible* visible, double s,
                      const TRtfTables* tables) {
  // The outline is drawn only with a width; a cell's sides are drawn whatever the width (none
  // stated is a hairline), so each side it shows is written, without "\\brdrw" when it has none.
  const bool outline = AnsiString(prefix) == "tr";
  if (outline && width <= 0) return AnsiString();
  const Int64 w = width > 0 ? Round(width * s) : 0;
  const AnsiString brdrw = w > 0 ? "\\brdrw" + I(w) : AnsiString();
  auto kind = [&](bool leftOrTop) -> AnsiString {
    switch (style) {
      case baColor1: return "\\brdroutset" + brdrw;
      case baColor2: return "\\brdrinset" + brdrw;
      case baColorBest:
      case baColor4:
      case baColor5: {
        TColor c = dark;
        if (style == baColor4 && leftOrTop) c = light;
        if (style == baColor5 && !leftOrTop) c = light;
        // A colour the table lacks (none is possible only for clNone) is left to the reader.
        const Integer index = ColorIndexOf(tables, c);
        return "\\brdrs" + brdrw + (index >= 0 ? "\\brdrcf" + I(index) : AnsiString());
      }
      default: return AnsiString();
    }
  };
  const bool all = visible == nullptr;
  AnsiString out;
  const AnsiString p = prefix;
  if (all || visible->Left) out += "\\" + p + "brdrl" + kind(true);
  if (all || visible->Top) out += "\\" + p + "brdrt" + kind(true);
  if (all || visible->Right) out += "\\" + p + "brdrr" + kind(false);
  if (all || visible->Bottom) out += "\\" + p + "brdrb" + kind(false);
  return out;
}

// HtmlSize: empty for 0, the number, or for a negative value the percentage.
AnsiString HtmlSize(Integer n, bool quoted) {
  if (n == 0) return AnsiString();
  AnsiString v = n > 0 ? I(n) : I(-Int64(n)) + "%";
  return quoted ? "\"" + v + "\"" : v;
}

// " name=value", nothing for an empty value or the default.
AnsiString HtmlAttr(const char* name, const AnsiString& value, Integer options,
                    const AnsiString& defaultValue = AnsiString()) {
  if (value.empty() || value == defaultValue) return AnsiString();
  return AnsiString(" ") + name + "=" + HtmlQuoteAttr(value, options);
}

const char* VAlignName(TInFormTextVA a) {
  switch (a) {
    case vaTop: return "top";
    case vaCenter: return "middle";
    case vaBottom: return "bottom";
    default: return "";
  }
}

AnsiString HiddenSides(const TBoderVisible* v) {
  AnsiString s;
  if (!v) return s;
  if (!v->Top) AppendWithSpace(s, "border-top: none;");
  if (!v->Right) AppendWithSpace(s, "border-right: none;");
  if (!v->Bottom) AppendWithSpace(s, "border-bottom: none;");
  if (!v->Left) AppendWithSpace(s, "border-left: none;");
  return s;
}

AnsiString FourColors(TColor a, TColor b, TColor c, TColor d, const char* fmt) {
  return AnsiString(fmt) + ColorToHtml(a, false) + " " + ColorToHtml(b, false) + " " +
         ColorToHtml(c, false) + " " + ColorToHtml(d, false) + "; border-style: solid;";
}

// A style attribute; the declarations come from colours, numbers and escaped URLs, and are
// escaped once more for the attribute.
AnsiString StyleAttr(const AnsiString& css) {
  return css.empty() ? AnsiString() : " style=\"" + HtmlEscapeAttr(css) + "\"";
}

}  // namespace

// --- RTF

void TInForm::FillRtfTables(TMyRGBs& colors, TkxIntList* listCounts, TkxCustomValue*) {
  colors.AddColor(Color);
  AddBorderColors(colors, BorderStyle, BorderColor, BorderLightColor);
  AddBorderColors(colors, CellBorderStyle, CellBorderColor, CellBorderLightColor);
  if (VRuleWidth > 0) colors.AddColor(VRuleColor);
  if (HRuleWidth > 0) colors.AddColor(HRuleColor);
  for (Integer r = 0; r < RowCount(); ++r)
    for (Integer c = 0; c < Rows->GetRow(r)->Count(); ++c) {
      TInFormCell* cell = GetCell(r, c);
      if (!cell) continue;
      colors.AddColor(cell->Color);
      colors.AddColor(cell->BorderColor);
      colors.AddColor(cell->BorderLightColor);
      TkxCustomValue* v = cell->GetEditingValue();
      for (Integer i = 0; i < v->ItemCount(); ++i)
        v->GetItem(i)->FillRtfTables(colors, listCounts, v);
    }
}

namespace {

// Whether the RTF writer writes the cell at (Row, Col) of T, merged across, as one cell rather
// than one piece per column: its content begins with a table, and every column boundary it
// covers is the right edge of a cell in another written row, so the grid keeps it.
bool WritesMergedCellWhole(const TInForm& t, Integer row, Integer col) {
  TInFormCell* own = t.GetCell(row, col);
  const Integer last = own ? std::min(col + own->ColSpan, t.ColCount()) - 1 : col;
  if (last <= col) return false;
  // The content as the writer writes it.
  const TkxCustomValue* v = own->GetEditingValue();
  if (!v || v->ItemCount() == 0 || !dynamic_cast<TInForm*>(v->GetItem(0))) return false;
  for (Integer edge = col; edge < last; ++edge) {
    bool kept = false;
    for (Integer r = t.FirstWrittenRow(); r < t.RowCount() && !kept; ++r) {
      Integer c0 = -1, r0 = -1;
      const TInFormCell* x = r == row ? nullptr : t.Rows->GetCoveringCell(r, edge, c0, r0);
      kept = x && c0 + x->ColSpan - 1 == edge;
    }
    if (!kept) return false;
  }
  return true;
}

}  // namespace

void TInForm::SaveRtf(TStream& stream, TkxCustomValue* document, const std::string& path,
                      const AnsiString&, Integer itemNo, double s, Integer level,
                      TRtfTables* tables) {
  if (IsEmpty() || RowCount() <= FirstWrittenRow()) return;
  auto tw = [s](double px) { return I(Round(px * s)); };
  if (LayoutState->TableWidth == 0) {
    TBitmap surface(1, 1);
    Integer xOffset = 0, descent = 0, height = 0;
    CalcSize(600, nullptr, false, surface.Canvas(), document ? document : GetDocument(), nullptr,
             xOffset, descent, height);
  }
  const TInFormFormatDoing& st = *LayoutState;
  const Integer n = level + 1;
  const bool nested = level > 0;
  // A table in a cell writes each row's properties after its cells, in the ignorable
  // "{\*\nesttableprops ... \nestrow}" group, which holds nothing else: a reader that skips
  // the group still reads every cell's text.
  const AnsiString T = nested ? "nest" : "";
  AnsiString align;
  Integer indent = 0;
  if (document && document->GetStyle() && itemNo >= 0 && itemNo < document->ItemCount()) {
    TParagra* ps = document->GetStyle()->kxSegFormats.GetItem(document->GetItemParaNo(itemNo));
    if (ps->Alignment == 1) align = "\\trqr";
    if (ps->Alignment == 2) align = "\\trqc";
    indent = std::max(0, ps->LeftIndent);
  }
  const Integer pad = GetCellPadding();
  const Integer rows = RowCount(), cols = ColCount();
  auto colRight = [&](Integer c) -> double {
    if (c < 0 || c >= Integer(st.ColLefts.size()) || c >= Integer(st.ColWidths.size())) return 0;
    return st.ColLefts[size_t(c)] + st.ColWidths[size_t(c)];
  };
  // Neighbouring cell boundaries ("\\cellx") lie as far apart as their columns' right edges, a
  // column's stride (its content width, padding, two cell borders and the spacing). The left
  // boundary of the first column ("\\trleft") lies a stride before the first column's boundary
  // as well, so that every column reads back with the content width it has. A reader places the
  // table at "\\trleft" less the first cell's left padding: "\\trleft" is the table's indent and
  // that padding, and the other boundaries follow.
  const Integer stride = (pad + CellBorderWidth) * 2 + CellHSpacing;
  const Int64 left = Round(indent * s) + Round(pad * s);
  const Int64 shift =
      st.ColWidths.empty() ? 0 : left - (Round(colRight(0) * s) - Round((st.ColWidths[0] + stride) * s));
  // A table of a fixed width whose every column has a width of its own is written on those
  // widths, a column's boundaries as far apart as its width and its stride (a reader takes a
  // fixed-width table's cell widths from its boundaries less the stride): its layout shares the
  // table's width out over the columns (and widens one for a word wider than its cell), and
  // boundaries taken from that would, read back and laid out again, move at every trip.
  std::vector<Int64> ownCellx;
  if (InnerWidth > 0 && AllColumnsFixed()) {
    TBitmap surface(1, 1);
    TInFormFormatDoing own;
    struct TRestoreOptions {
      TInForm& Table;
      const decltype(TableOptions) Saved;
      ~TRestoreOptions() { Table.TableOptions = Saved; }
    } restore{*this, TableOptions};
    // The columns' widths as the cells give them, without their content's.
    TableOptions |= fpBit(fpForgetValueW);
    SizeColumns(0, true, own, *surface.Canvas());
    double right = 0;
    for (Integer c = 0; c < cols && c < Integer(own.ColWidths.size()); ++c) {
      right += own.ColWidths[size_t(c)] + stride;
      ownCellx.push_back(left + Round(right * s));
    }
    if (Integer(ownCellx.size()) != cols) ownCellx.clear();
  }
  auto cellx = [&](Integer c) -> Int64 {
    return ownCellx.empty() ? Round(colRight(c) * s) + shift : ownCellx[size_t(c)];
  };
  // The number row, which printing leaves out, is not written: a reader (ours adds the number
  // row again) gets the table as printed.
  const Integer firstRow = FirstWrittenRow();
  // The rows' heights ("\\trrh"): a row's cells of their own give it theirs. A row that only
  // cells merged down cover takes what those cells need beyond their other rows and the room
  // between the rows (their padding, cell borders and spacing), shared among such rows: a reader
  // gives a merged cell the height of its rows and that room.
  std::vector<Integer> heights(size_t(rows), 0);
  std::vector<bool> ownCells(size_t(rows), false);
  for (Integer r = firstRow; r < rows; ++r)
    for (Integer c = 0; c < Rows->GetRow(r)->Count(); ++c)
      if (TInFormCell* cell = GetCell(r, c); cell && cell->RowSpan == 1) {
        ownCells[size_t(r)] = true;
        heights[size_t(r)] = std::max(heights[size_t(r)], cell->InnerHeight);
      }
  // The cells over the fewest rows first, as the layout gives them their heights: a row that a
  // shorter cell gave its height keeps it, and a cell over more rows shares only what it needs
  // beyond that (shared again, it would give such a row more at every trip).
  const Integer room = CellVSpacing + 2 * pad + 2 * CellBorderWidth;
  std::vector<std::pair<Integer, Integer>> merged;  // (row, column)
  for (Integer r = firstRow; r < rows; ++r)
    for (Integer c = 0; c < Rows->GetRow(r)->Count(); ++c)
      if (TInFormCell* cell = GetCell(r, c); cell && cell->RowSpan > 1) merged.emplace_back(r, c);
  std::stable_sort(merged.begin(), merged.end(), [this](const auto& a, const auto& b) {
    return GetCell(a.first, a.second)->RowSpan < GetCell(b.first, b.second)->RowSpan;
  });
  std::vector<bool> fixed = ownCells;
  for (const auto& [r, c] : merged) {
    TInFormCell* cell = GetCell(r, c);
    const Integer last = std::min(rows, r + cell->RowSpan) - 1;
    Int64 rest = cell->InnerHeight - Int64(last - r) * room;
    Integer free = 0;
    for (Integer k = r; k <= last; ++k)
      if (fixed[size_t(k)])
        rest -= heights[size_t(k)];
      else
        ++free;
    for (Integer k = r; k <= last && rest > 0; ++k) {
      if (fixed[size_t(k)]) continue;
      const Int64 share = rest / free--;
      heights[size_t(k)] = std::max(heights[size_t(k)], Integer(share));
      rest -= share;
    }
    for (Integer k = r; k <= last; ++k) fixed[size_t(k)] = fixed[size_t(k)] || heights[size_t(k)] > 0;
  }
  for (Integer r = firstRow; r < rows; ++r) {
    TInFormRows* row = Rows->GetRow(r);
    AnsiString h = "\\trowd" + align + "\\trgaph" + tw(stride / 2.0) + "\\trleft" +
                   I(left) + "\\itap" + I(n);
    if (r < HeadingRowCount) h += "\\trhdr";
    if (heights[size_t(r)] > 0) h += "\\trrh" + tw(heights[size_t(r)]);
    const AnsiString p4 = tw(pad);
    h += "\\trpaddl" + p4 + "\\trpaddt" + p4 + "\\trpaddr" + p4 + "\\trpaddb" + p4 +
         "\\trpaddfl3\\trpaddft3\\trpaddfr3\\trpaddfb3";
    const AnsiString hs = tw(CellHSpacing / 2.0);
    h += "\\trspdl" + hs + "\\trspdr" + hs + "\\trspdfl3\\trspdfr3";
    h += "\\trspdt" + tw((r == firstRow ? BorderVSpacing : CellVSpacing) / 2.0) + "\\trspdft3";
    h += "\\trspdb" + tw((r == rows - 1 ? BorderVSpacing : CellVSpacing) / 2.0) + "\\trspdfb3";
    if (InnerWidth > 0)
      h += "\\trwWidth" + tw(InnerWidth + 2 * BorderWidth) + "\\trftsWidth3";
    else if (InnerWidth < 0)
      h += "\\trwWidth" + I(-Int64(InnerWidth) * 50) + "\\trftsWidth2";
    else
      h += AnsiString("\\trftsWidth1") + (HasOption(fpAutoSize) ? "\\trautofit1" : "");
    if (!(PrintOptions & fppBit(fppHorBreak))) h += "\\trkeep\\trkeepfollow";
    h += RtfBorders("tr", BorderStyle, BorderWidth, BorderColor, BorderLightColor,
                    VisibleBorders(), s, tables);
    if (document) {
      AnsiString extra;
      document->DoSaveRtfExtra(3, this, extra, false, -1, r);
      h += extra;
    }
    // The cells of the row: one definition per cell that starts at a position. A cell merged
    // across is written in pieces at the table's column boundaries, the first "\\clmgf" with the
    // content, the others "\\clmrg" and empty: every boundary of the grid stays in the file, also
    // that of a column only merged cells cover. Below a cell merged down, one "\\clvmrg" cell
    // covers its columns. A cell whose content begins with a table is written whole, one
    // boundary at its right edge, where other rows keep the boundaries it covers: a reader
    // (LibreOffice) gives such a table the merge of the outer row and undoes that row's merge.
    std::vector<std::pair<Integer, bool>> starts;  // column, holds the content
    for (Integer c = 0; c < cols; ++c) {
      Integer c0 = -1, r0 = -1;
      TInFormCell* x = Rows->GetCoveringCell(r, c, c0, r0);
      if (!x || c0 != c) continue;
      TInFormCell* own = row->GetCell(c);
      Integer pieces = own ? std::max(1, std::min(own->ColSpan, cols - c)) : 1;
      if (pieces > 1 && WritesMergedCellWhole(*this, r, c)) pieces = 1;
      for (Integer k = 0; k < pieces; ++k) {
        starts.emplace_back(c + k, k == 0);
        if (own && own->RowSpan > 1) h += "\\clvmgf";
        if (r0 < r) h += "\\clvmrg";
        if (pieces > 1) h += k == 0 ? "\\clmgf" : "\\clmrg";
        if (own && k == 0) {
          if (own->InnerWidth < 0)
            h += "\\clwWidth" + I(-Int64(own->InnerWidth) * 50) + "\\clftsWidth2";
          else if (own->InnerWidth == 0)
            h += "\\clftsWidth1";
          else if (HasOption(fpWriteCellBW))
            h += "\\clwWidth" + tw(own->InnerWidth) + "\\clftsWidth3";
          else if (nested)
            // A table in a cell keeps its cells' own widths, which their content may widen as shown:
            // the boundaries give the width shown, this the cell's own (with its padding, which a
            // reader takes off a cell width of a table without a width of its own).
            h += "\\clwWidth" + tw(own->InnerWidth + (InnerWidth == 0 ? 2 * pad : 0)) + "\\clftsWidth3";
          else
            h += "\\clwWidth0";
        }
        h += RtfBorders("cl", CellBorderStyle, CellBorderWidth,
                        x->BorderColor != clNone ? x->BorderColor : CellBorderColor,
                        x->BorderLightColor != clNone ? x->BorderLightColor : CellBorderLightColor,
                        x->VisibleBorders(), s, tables);
        // The shading is the colour the cell shows: its own, else the table's, its paragraph's or
        // the document's. A colour the colour table lacks (the document's, which the table does
        // not add) names no entry and is left out.
        const TColor shade = GetCellColor(x);
        if (shade != clNone) {
          const Integer index = ColorIndexOf(tables, shade);
          if (index >= 0) h += "\\clcbpat" + I(index);
        }
        const TInFormTextVA va = x->GetEffectiveVAlign();
        if (va == vaCenter) h += "\\clvertalc";
        if (va == vaBottom) h += "\\clvertalb";
        if (document && k == 0) {
          AnsiString extra;
          document->DoSaveRtfExtra(2, this, extra, false, c, r);
          h += extra;
        }
        h += "\\cellx" + I(cellx(pieces > 1 ? c + k : c0 + x->ColSpan - 1));
      }
    }
    const AnsiString cells = "\\pard\\intbl\\itap" + I(n) + "{";
    Put(stream, nested ? "{" + cells : "{" + h + cells);
    TInFormCell* owner = nullptr;
    for (const auto& [c, content] : starts) {
      Put(stream, "{");
      if (content) {
        owner = row->GetCell(c);
        if (owner) owner->GetEditingValue()->SaveRTFToStream(stream, path, false, n, clNone, tables, s);
      } else if (owner) {
        // A piece holds an empty paragraph in the look of the cell's first one, which the reader
        // has met already: the piece adds no paragraph style of its own.
        TInFormCell piece(row);
        piece.AddEmptyItem();
        for (Integer i = 0; i < owner->ItemCount(); ++i)
          if (owner->IsTextItem(i)) {
            piece.GetItem(0)->StyleNo = owner->GetItemStyle(i);
            piece.GetItem(0)->ParaNo = owner->GetItemParaNo(i);
            break;
          }
        piece.GetEditingValue()->SaveRTFToStream(stream, path, false, n, clNone, tables, s);
      }
      Put(stream, "\\" + T + "cell}");
    }
    if (nested)
      Put(stream, "}{\\*\\nesttableprops" + h + "\\nestrow}}");
    else
      Put(stream, "}\\pard\\intbl\\itap" + I(n) + "\\row}");
  }
  // The paragraph after the table needs no paragraph break of its own.
  if (document) document->State |= kxsfRtfNoParagraphBreak;
}

// --- HTML

namespace {

struct THtmlTableCss {
  const TInForm& t;
  bool styled;

  AnsiString CellBorderCss(TColor dark, TColor light) const {
    if (!styled) return AnsiString();
    AnsiString s;
    const Integer bw = t.BorderWidth, cw = t.CellBorderWidth;
    if (!((bw == cw && cw <= 1) || (cw == 1 && bw > 1)))
      s = "border-width : " + I(cw) + "px;";
    if (cw > 0) switch (t.CellBorderStyle) {
        case baColor1: AppendWithSpace(s, "border-style: outset;"); break;
        case baColor2: AppendWithSpace(s, "border-style: inset;"); break;
        case baColorBest: AppendWithSpace(s, "border-color: " + ColorToHtml(dark, false) + ";"); break;
        case baColor4:
          AppendWithSpace(s, FourColors(light, dark, dark, light, "border-color : "));
          break;
        case baColor5:
          if (!(dark == t.BorderColor && light == t.BorderLightColor &&
                (t.BorderStyle == baColor4 || t.BorderStyle == baColor5)))
            AppendWithSpace(s, FourColors(dark, light, light, dark, "border-color : "));
          break;
        default: break;
      }
    return s;
  }
};

}  // namespace

void TInForm::SaveHtml(TStream& stream, TkxCustomValue* document, THtmlImageNames*, bool css,
                       Integer options, Integer pageColor, Integer& imageCounter,
                       const std::string& imagesPrefix, const std::string& path,
                       const AnsiString&, Integer) {
  if (!document) document = GetDocument();
  const bool styled = css || (options & kxhoRuleColorStyle);
  const bool xhtml = (options & kxhoXhtml) != 0;
  const bool utf8 = (options & kxhoUtf8) != 0;
  const Integer codePage = document ? document->GetDoOriginIndex() : 0;
  THtmlTableCss cellCss{*this, styled};

  // The URL of a background picture of the table (cell nil) or of a cell; empty without one.
  auto backgroundUrl = [&](TInFormCell* cell) -> AnsiString {
    TBackground* bg = cell ? cell->Background.get() : Background.get();
    if (!bg || !bg->GetImage() || bg->GetImage()->Empty()) return AnsiString();
    TColor color = cell ? GetCellColor(cell) : Color;
    if (color == clNone) color = pageColor;
    std::string name;
    if ((options & kxhoUseImageFiles) && !cell && !FileName.empty())
      name = ExtractRelativePath(path, FileName);
    TkxCustomValue* owner = cell ? static_cast<TkxCustomValue*>(cell) : document;
    if (owner) {
      bool doDefault = true;
      std::string hostName;
      owner->DoHtmlSaveImage(owner, cell ? -1 : imageCounter, doDefault, hostName, color, path);
      if (!doDefault) {
        name = hostName;
      } else if (name.empty()) {
        std::string file;
        try {
          if (owner->SaveExportImage(3, imagesPrefix, path, imageCounter,
                                     (options & kxhoOverwriteImages) != 0, color, bg->GetImage(),
                                     file))
            name = file;
        } catch (const EHtmlPictureNotDrawn& e) {
          // The table or cell goes without its background picture.
          THtmlExportFiles::NoteLeftOut(e.what());
        }
      }
    }
    return name.empty() ? AnsiString() : PathToUrl(name, options, codePage);
  };

  const Integer spacing = Integer(Round((CellVSpacing + CellHSpacing) / 2.0));
  const AnsiString tableUrl = backgroundUrl(nullptr);

  AnsiString head = "<table";
  head += HtmlAttr("width", HtmlSize(InnerWidth, true), options);
  // Cell borders without a table border: border 1 for the cells, none drawn round the table.
  // The declaration joins the table's own style attribute (an element has one).
  const bool zeroOuterBorder = styled && BorderWidth <= 0 && CellBorderWidth != 0;
  head += " border=" + HtmlIntAttr(zeroOuterBorder ? 1 : BorderWidth, options);
  head += HtmlAttr("cellpadding", I(GetCellPadding()), options);
  if (!css) {
    if (BorderStyle == baColorBest) head += HtmlAttr("bordercolor", ColorToHtml(BorderColor, true), options);
    if (BorderStyle == baColor4) {
      head += HtmlAttr("bordercolorlight", ColorToHtml(BorderLightColor, true), options);
      head += HtmlAttr("bordercolordark", ColorToHtml(BorderColor, true), options);
    }
    if (BorderStyle == baColor5) {
      head += HtmlAttr("bordercolorlight", ColorToHtml(BorderColor, true), options);
      head += HtmlAttr("bordercolordark", ColorToHtml(BorderLightColor, true), options);
    }
  }
  head += HtmlAttr("cellspacing", I(spacing), options);
  if (!css) {
    head += HtmlAttr("bgcolor", ColorToHtml(Color, true), options);
    if (!tableUrl.empty()) head += " background=\"" + HtmlEscapeAttr(tableUrl) + "\"";
  }
  if (styled) {
    AnsiString ts = zeroOuterBorder ? "border-width : 0px;" : "";
    if (BorderStyle == baColor2) AppendWithSpace(ts, "border-style: inset;");
    if (BorderStyle == baColorBest && css)
      AppendWithSpace(ts, "border-color: " + ColorToHtml(BorderColor, false) + ";");
    if (BorderStyle == baColor4)
      AppendWithSpace(ts, FourColors(BorderLightColor, BorderColor, BorderColor, BorderLightColor,
                                     "border-color: "));
    if (BorderStyle == baColor5)
      AppendWithSpace(ts, FourColors(BorderColor, BorderLightColor, BorderLightColor, BorderColor,
                                     "border-color: "));
    if (!tableUrl.empty() || (Background && Background->GetImage())) {
      const TObjectDownStyle bs = GetBackgroundStyle();
      if (bs == csStretched || bs == csCentered)
        AppendWithSpace(ts, "background-position: center center; background-repeat: no-repeat;");
    }
    if (css && !tableUrl.empty())
      AppendWithSpace(ts, "background-image: url(" + CssQuoteString(tableUrl, utf8) + ");");
    if (Color != clNone) AppendWithSpace(ts, "background-color: " + ColorToHtml(Color, false) + ";");
    if (spacing < 0) AppendWithSpace(ts, "border-collapse: collapse;");
    if (BorderWidth > 0) {
      AnsiString hidden = HiddenSides(VisibleBorders());
      if (!hidden.empty()) AppendWithSpace(ts, hidden);
    }
    head += StyleAttr(ts);
  }
  PutLine(stream, head + ">");

  const AnsiString defaultCellCss = cellCss.CellBorderCss(CellBorderColor, CellBorderLightColor);
  const bool tableTiles = GetBackgroundStyle() == csStretched || GetBackgroundStyle() == csCentered;
  const Integer contentOptions = (options | kxhoBodyOnly) & ~(kxhoHeadOnly | kxhoEndOnly);
  for (Integer r = FirstWrittenRow(); r < RowCount(); ++r) {
    TInFormRows* row = Rows->GetRow(r);
    PutLine(stream, "<tr" + HtmlAttr("valign", VAlignName(row->RowVAlign), options) + ">");
    for (Integer c = 0; c < row->Count(); ++c) {
      TInFormCell* cell = row->GetCell(c);
      if (!cell) continue;
      AnsiString td = "<td";
      td += HtmlAttr("colspan", I(cell->ColSpan), options, "1");
      td += HtmlAttr("rowspan", I(cell->RowSpan), options, "1");
      if (!(css && xhtml)) {
        td += HtmlAttr("width", HtmlSize(cell->InnerWidth, true), options);
        td += HtmlAttr("height", HtmlSize(cell->InnerHeight, true), options);
      }
      td += HtmlAttr("valign", VAlignName(cell->VAlign), options);
      const AnsiString url = backgroundUrl(cell);
      if (!css) {
        td += HtmlAttr("bgcolor", ColorToHtml(cell->Color, true), options,
                       ColorToHtml(Color, true));
        if (!url.empty()) td += " background=\"" + HtmlEscapeAttr(url) + "\"";
      }
      if (styled) {
        AnsiString cs =
            cell->BorderColor == clNone && cell->BorderLightColor == clNone
                ? defaultCellCss
                : cellCss.CellBorderCss(
                      cell->BorderColor != clNone ? cell->BorderColor : CellBorderColor,
                      cell->BorderLightColor != clNone ? cell->BorderLightColor
                                                       : CellBorderLightColor);
        if (!url.empty()) {
          const TObjectDownStyle bs = cell->GetBackgroundStyle();
          if (bs == csStretched || bs == csCentered)
            AppendWithSpace(cs, "background-position: center center; background-repeat: no-repeat;");
          else if (tableTiles)
            AppendWithSpace(cs, "background-position: left top; background-repeat: repeat;");
          if (css) AppendWithSpace(cs, "background-image: url(" + CssQuoteString(url, utf8) + ");");
        }
        if (CellBorderWidth > 0) {
          AnsiString hidden = HiddenSides(cell->VisibleBorders());
          if (!hidden.empty()) AppendWithSpace(cs, hidden);
        }
        if (cell->Color != Color && cell->Color != clNone)
          AppendWithSpace(cs, "background-color: " + ColorToHtml(cell->Color, false) + ";");
        if (css && xhtml) {
          AnsiString w = HtmlSize(cell->InnerWidth, false), h = HtmlSize(cell->InnerHeight, false);
          if (!w.empty()) AppendWithSpace(cs, "width: " + w + (cell->InnerWidth > 0 ? "px" : "") + ";");
          if (!h.empty()) AppendWithSpace(cs, "height: " + h + (cell->InnerHeight > 0 ? "px" : "") + ";");
        }
        td += StyleAttr(cs);
      }
      Put(stream, td + ">");
      if (!cell->HasContent(false)) {
        PutLine(stream, "<br" + GetEmptyTagClose(options) + ">");
      } else {
        TkxCustomValue* v = cell->GetEditingValue();
        Integer current = GetCellColor(cell);
        if (css)
          v->SaveHTMLCssToStream(stream, path, AnsiString(), imagesPrefix, AnsiString(),
                                 std::string(), AnsiString(), contentOptions, GetCellColor(cell),
                                 current, imageCounter, 0, 0, 0, 0, nullptr, nullptr);
        else
          v->SaveHTMLToStream(stream, path, AnsiString(), imagesPrefix, contentOptions,
                              GetCellColor(cell), imageCounter, nullptr, nullptr);
      }
      PutLine(stream, "</td>");
    }
    PutLine(stream, "</tr>");
  }
  PutLine(stream, "</table>");
}

// --- Plain text

void TInForm::SaveText(AnsiString& text, Integer lineWidth, TkxCustomValue* document,
                       const std::string& path, bool unicode, Integer) {
  const Integer codePage = document ? document->GetDoOriginIndex() : 0;
  const AnsiString colSep = unicode ? AnsiToRawUnicode(codePage, TextColSeparator) : TextColSeparator;
  const AnsiString rowSep = unicode ? AnsiToRawUnicode(codePage, TextRowSeparator) : TextRowSeparator;
  TMemoryStream ms;
  for (Integer r = FirstWrittenRow(); r < RowCount(); ++r) {
    TInFormRows* row = Rows->GetRow(r);
    const Integer n = row->Count();
    for (Integer c = 0; c < n; ++c) {
      if (TInFormCell* cell = row->GetCell(c))
        cell->GetEditingValue()->SaveNestedTextToStream(ms, path, lineWidth, unicode);
      if (c < n - 1) Put(ms, colSep);
    }
    Put(ms, rowSep);
  }
  text = ms.Bytes();
}

}  // namespace kx
