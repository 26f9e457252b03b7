// The editing commands of the editing control: inserting text, files, items, pictures, controls
// and streams at the caret; applying text styles, conversions, paragraph styles, templates and
// lists; replacing pictures, item texts and item properties; removing a page break; finding text.
// Each is a thin protocol around one operation of the document value: run on the innermost
// editor, ask CanChange, open an undo step of the right kind inside the undo group, end with
// Changed.
#include <algorithm>

#include "core/ExportRoutines.h"
#include "core/GraphicRoutines.h"
#include "core/TextRoutines.h"
#include "document/model/ControlItems.h"
#include "document/model/DocItem.h"
#include "document/model/PictureItems.h"
#include "document/settings/PageSetup.h"
#include "document/settings/SizeNames.h"
#include "document/styles/StyleSheet.h"
#include "document/styles/StyleTemplates.h"
#include "editor/value/DocValue.h"
#include "editor/control/PageWeaver.h"
#include "formats/text/PlainText.h"
#include "platform/controls/Services.h"
#include "platform/graphics/Bitmap.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FileUtils.h"
#include "tables/TableSize.h"

namespace kx {

namespace {

// Runs the conversion callback of an editor while a style command runs, and drops it after.
class TPendingConversion {
 public:
  // The handler is moved into the editor, where CallPendingConversion finds it, and the editor
  // itself becomes the target. The object must therefore outlive the document operation it is made
  // for.
  TPendingConversion(TCusPageWeaver* editor, TCusPageWeaver::TStyleConversionHandler handler)
      : editor_(editor) {
    editor_->PendingConversion = std::move(handler);
    editor_->PendingConversionTarget = editor;
  }
  // Runs on every way out, an exception included. Both fields are set to null and not to what they
  // held before, so two of these must not be nested on one editor.
  ~TPendingConversion() {
    editor_->PendingConversion = nullptr;
    editor_->PendingConversionTarget = nullptr;
  }
  // A copy's destructor would clear the callback while the first object still needs it.
  TPendingConversion(const TPendingConversion&) = delete;
  TPendingConversion& operator=(const TPendingConversion&) = delete;

 private:
  TCusPageWeaver* editor_;
};

// A missing sheet or an index outside 0 to Count - 1 counts as unprotected, so callers may pass a
// style number they have not checked.
bool IsTextStyleSelfProtected(TFormat* sheet, Integer style) {
  return sheet && style >= 0 && style < sheet->kxTextFormats.Count() &&
         (sheet->kxTextFormats.GetItem(style)->Protection & doForm);
}

}  // namespace

// The result starts as the old style, so without a callback, or with one that leaves it alone, the
// text or paragraph keeps its style.
void TCusPageWeaver::CallPendingConversion(Integer styleNo, Integer& newStyleNo, Integer command) {
  newStyleNo = styleNo;
  if (PendingConversion)
    PendingConversion(PendingConversionTarget ? PendingConversionTarget : this, styleNo, newStyleNo,
                      command);
}

// Changes the current style only if it is an 8-bit one and DefUnicodeStyle is a valid index. With
// -1 there, or with a Unicode style already current, nothing happens.
void TCusPageWeaver::SwitchToDefaultUnicodeStyle() {
  TFormat* sheet = GetStyle();
  if (!sheet) return;
  const Integer cur = GetCurEffectiveTextStyle();
  if (sheet->DefUnicodeStyle >= 0 && sheet->DefUnicodeStyle < sheet->kxTextFormats.Count() &&
      cur >= 0 && cur < sheet->kxTextFormats.Count() && !sheet->kxTextFormats.GetItem(cur)->Unicode)
    SetCurTextStyle(sheet->DefUnicodeStyle);
}

// Asks for a style that can hold the characters, starting from the current text and paragraph
// styles, and switches only when the answer differs. Call it before BeginInsert, which saves the
// current style and sets it again.
void TCusPageWeaver::SwitchToStyleHolding(std::u16string_view text) {
  TDocValue* v = GetDocValue();
  if (!GetStyle()) return;
  const Integer style = StyleHoldingText(*v, v->CurTextStyle, v->CurParaStyle, text);
  if (style != v->CurTextStyle) SetCurTextStyle(style);
}

// The insertion bracket -------------------------------------------------------------------------

bool TCusPageWeaver::BeginInsert() {
  // A true result means that an undo group is open and EndInsert must follow. On false, or on an
  // exception, no group is left open and EndInsert must not be called.
  TDocValue* v = GetDocValue();
  // An active item refuses without a sound, and a selection that can't be deleted refuses with a
  // beep. In both cases the keep flag is cleared, so it doesn't carry over into the next
  // insertion.
  if (v->ActiveItem || !v->CanDeleteSelection()) {
    v->State &= ~Cardinal(kxdsKeepPendingTag);
    if (!v->ActiveItem) v->Beep();
    return false;
  }
  if (!CanChange(false)) {
    v->State &= ~Cardinal(kxdsKeepPendingTag);
    return false;
  }
  // The step is opened before the group, so that deleting the selection and the insertion after it
  // are undone together.
  v->BeginUndoStep(kxukInsert, true);
  v->NestUndoGroup(true);
  try {
    // Deleting and deselecting may change the current style. It is saved here and set again below,
    // so that what replaces a selection gets the style that was current before.
    const Integer style = v->CurTextStyle;
    v->TakePendingTag();
    if (v->SelectionExists(false, false)) {
      // The deletion runs with the keep flag set. Afterwards that single bit goes back to its
      // earlier value, while changes the deletion made to other bits of State stay.
      const Cardinal keep = v->State & kxdsKeepPendingTag;
      v->State |= kxdsKeepPendingTag;
      v->DeleteSelection();
      v->State = (v->State & ~Cardinal(kxdsKeepPendingTag)) | keep;
    }
    v->Deselect(nullptr, true);
    SetCurTextStyle(style);
  } catch (...) {
    // The group opened above closes with the failed deletion.
    v->NestUndoGroup(false);
    v->UndoList->DropEmptyStep();
    // Inserting calls BeginInsert outside its try block, so after this throw EndInsert does not
    // run and the group is not closed twice.
    throw;
  }
  return true;
}

// The group is closed before the empty step is looked for. Changed is called even if the operation
// between the two calls returned false.
void TCusPageWeaver::EndInsert() {
  TDocValue* v = GetDocValue();
  v->NestUndoGroup(false);
  // A refused insertion leaves no empty step behind.
  v->UndoList->DropEmptyStep();
  Invalidate();
  Changed();
}

// The value of refused is returned only when BeginInsert says no; otherwise the operation's own
// result counts. InsertTextBytes passes true, so a refusal by the editor is not reported as a text
// that could not be read.
bool TCusPageWeaver::Inserting(const std::function<bool()>& insert, bool refused) {
  if (!BeginInsert()) return refused;
  bool ok = false;
  try {
    ok = insert();
  } catch (...) {
    // The group must be closed before the exception leaves, or later edits would be recorded
    // inside it.
    EndInsert();
    throw;
  }
  EndInsert();
  return ok;
}

// Insertions -------------------------------------------------------------------------------------

bool TCusPageWeaver::InsertItem(const AnsiString& name, TCusDocElement* item) {
  // The caret may be in a cell's editor, nested in this one. The call is handed on to it, so that
  // the item lands at the real caret and in that editor's undo list.
  TCusPageWeaver* e = GetInnermostEditor();
  if (e != this) return e->InsertItem(name, item);
  bool taken = false;
  const bool ok = Inserting(
      [&] {
        // Set before the call, because from here on the item belongs to the document value. If
        // BeginInsert refuses, this line is not reached and the item is deleted below. Either way
        // the caller gives the item up.
        taken = true;
        AnsiString text = name;
        return GetDocValue()->InsertItemAndFormat(item, text, false, false);
      },
      false);
  if (!taken) delete item;
  return ok;
}

void TCusPageWeaver::InsertText(const AnsiString& text, bool caretAtStart) {
  TCusPageWeaver* e = GetInnermostEditor();
  if (e != this) return e->InsertText(text, caretAtStart);
  Inserting(
      [&] {
        TDocValue* v = GetDocValue();
        // Set after BeginInsert has taken the pending tag, for the length of the text insertion,
        // and then cleared whatever it was before.
        v->State |= kxdsKeepPendingTag;
        v->InsertPlainText(text, true, caretAtStart);
        v->State &= ~Cardinal(kxdsKeepPendingTag);
        return true;
      },
      false);
}

// The old notice is cleared first and the new one stored last, so after a failed read or insertion
// LastImportNotice is empty.
bool TCusPageWeaver::InsertTextFile(const std::string& fileName) {
  LastImportNotice.clear();
  std::string bytes;
  try {
    bytes = ReadFileBytes(fileName);
  } catch (const Exception&) {
    return false;
  }
  const std::string notice = TextReadingNotice(TextBytesReading(bytes));
  if (!GetInnermostEditor()->InsertTextBytes(bytes)) return false;
  LastImportNotice = notice;
  return true;
}

bool TCusPageWeaver::InsertTextBytes(const std::string& bytes) {
  // UTF-16 and UTF-8 text go in as Unicode text, other text in the code page, in a style that
  // holds the characters.
  AnsiString raw;
  TDocValue* v = GetDocValue();
  const bool wide =
      TextFileBytesAsRawUnicode(*v, bytes, v->CurTextStyle, v->CurParaStyle, raw);
  // The switch has to come before Inserting, because BeginInsert takes the style current at that
  // moment and restores it once the selection is gone.
  if (wide) SwitchToStyleHolding(RawToWideString(raw));
  return Inserting(
      [&] {
        try {
          if (wide) return GetDocValue()->InsertUnicodeText(raw, false, false);
          TMemoryView text(bytes);
          return GetDocValue()->InsertTextStream(text, false, false);
        } catch (const Exception&) {
          // Caught inside the operation, a reading error becomes a plain false, and Inserting
          // closes its group in the normal way.
          return false;
        }
      },
      true);
}

void TCusPageWeaver::InsertUnicodeRaw(const AnsiString& rawText) {
  TCusPageWeaver* e = GetInnermostEditor();
  if (e != this) return e->InsertUnicodeRaw(rawText);
  // The order matters: first the sheet's Unicode style replaces an 8-bit one, then the resulting
  // style is checked against the characters of this text.
  SwitchToDefaultUnicodeStyle();
  SwitchToStyleHolding(RawToWideString(rawText));
  Inserting([&] { return GetDocValue()->InsertUnicodeText(rawText, true, false); }, false);
}

void TCusPageWeaver::InsertWideText(const WideString& text, bool caretAtStart) {
  TCusPageWeaver* e = GetInnermostEditor();
  if (e != this) return e->InsertWideText(text, caretAtStart);
  // Same order as in InsertUnicodeRaw. The text itself is turned into raw form only when it is
  // inserted.
  SwitchToDefaultUnicodeStyle();
  SwitchToStyleHolding(text);
  Inserting([&] { return GetDocValue()->InsertUnicodeText(WideToRawString(text), true, caretAtStart); },
            false);
}

bool TCusPageWeaver::InsertTextItem(const AnsiString& text, const TkxTag& tag) {
  TCusPageWeaver* e = GetInnermostEditor();
  if (e != this) return e->InsertTextItem(text, tag);
  return Inserting(
      [&] {
        TDocValue* v = GetDocValue();
        const Integer style = v->CurTextStyle, para = v->CurParaStyle;
        TCusDocElement* item = v->MakeTextItem(tag, para, false, false, style);
        // Tabs are expanded while the text is still 8-bit, before it may be converted to raw
        // Unicode below.
        AnsiString t = ExpandTabs(text, GetStyle()->SpacesInTab);
        // The current style number may stand for another one that depends on the paragraph, so it
        // is resolved before its Unicode flag and code page are read.
        const Integer resolved = v->ResolveStyleNo(style, para);
        if (GetStyle()->kxTextFormats.GetItem(resolved)->Unicode) {
          t = AnsiToRawUnicode(v->GetStyleCodePage(resolved), t);
          // The flag and the form of the text must agree: raw Unicode bytes in an item without
          // kxioUnicode would be read as 8-bit characters.
          item->ItemOptions |= kxioUnicode;
        }
        return v->InsertItemAndFormat(item, t, false, false);
      },
      false);
}

bool TCusPageWeaver::InsertTab() {
  TCusPageWeaver* e = GetInnermostEditor();
  if (e != this) return e->InsertTab();
  // The tab is an item of its own with no text, and it takes the current text style. If the
  // insertion is refused, InsertItem deletes it.
  TCusDocElement* tab = CreateDocItem(kxsTab, GetDocValue());
  tab->SetTextStyleNo(GetDocValue()->CurTextStyle);
  return InsertItem(AnsiString(), tab);
}

bool TCusPageWeaver::InsertControl(const AnsiString& name, TControl* control, Byte vAlign) {
  TCusPageWeaver* e = GetInnermostEditor();
  if (e != this) return e->InsertControl(name, control, vAlign);
  // Hidden before it gets its parent, so that it doesn't appear at its old position before the
  // layout has placed it.
  control->Hide();
  control->SetParent(this);
  return InsertItem(name, TKxVisiObjectElement::New(vAlign, control, GetDocValue()));
}

TSize TCusPageWeaver::PictureRoom() {
  TCusPageWeaver* e = GetInnermostEditor();
  if (e != this) return e->PictureRoom();
  // The text's width: the page's body (the editor's text width), or, in a cell or a view without
  // one, the client area within the margins; less the caret paragraph's indents.
  Integer width = MaxTextWidth >= 1 ? MaxTextWidth : ClientWidth() - LeftMargin - RightMargin;
  if (TFormat* sheet = GetStyle()) {
    const Integer para = GetDocValue()->CurParaStyle;
    if (para >= 0 && para < sheet->kxSegFormats.GetCount()) {
      const TParagra* p = sheet->kxSegFormats.GetItem(para);
      // Negative indents count as 0, so a hanging first line doesn't widen the room. With a text
      // width of 600, a left indent of 20 and a first indent of -20, the width is 580.
      width -= std::max<Integer>(0, p->LeftIndent) + std::max<Integer>(0, p->RightIndent) +
               std::max<Integer>(0, p->FirstIndent);
    }
  }
  const Integer body = PageGeometryOf(PageSetupRec()).BodyHeight;
  // The width is at least 1. A height of 0 stands for a page without a body height, and
  // InsertPicture tests for it.
  return TSize{std::max<Integer>(1, width), std::max<Integer>(0, body)};
}

bool TCusPageWeaver::InsertPicture(const AnsiString& name, std::unique_ptr<TGraphic> graphic,
                                   Byte vAlign, bool fitRoom) {
  TCusPageWeaver* e = GetInnermostEditor();
  if (e != this) return e->InsertPicture(name, std::move(graphic), vAlign, fitRoom);
  // A cell that refuses content changes takes no picture.
  if (SharedSettings().ReadOnlyCells && IsCellEditor()) return false;
  // Up to here the graphic is still held by the unique_ptr, so the refusal above frees it. From
  // the next line on the item holds it.
  TDocValue* v = GetDocValue();
  TKxPictureEle* item = TKxPictureEle::New(vAlign, std::move(graphic), v);
  item->UpdatePalette(v->GetPaletteMode(), false, v->GetPalette(), v->GetLogPalette());
  if (fitRoom) {
    // Shown within the room, its proportions kept; the graphic stays as it came.
    const TSize room = PictureRoom();
    // Spacing lies on both sides of the picture and is taken off the room: with a Spacing of 5, a
    // room 580 wide leaves 570 for the picture.
    const Integer w = item->GetWidth(), h = item->GetHeight(), spacing = 2 * item->Spacing;
    // A room height of 0 is passed on as 0. A real one stays at least 1 after the spacing is taken
    // off: 8 less 10 gives 1 and not -2.
    const TSize shown =
        FitWithin(w, h, room.cx - spacing, room.cy > 0 ? std::max<Integer>(1, room.cy - spacing) : 0);
    // The overrides are set only when the fitted size differs, so a picture that already fits
    // keeps following its own size.
    if (shown.cx != w || shown.cy != h) {
      item->WidthOverride = shown.cx;
      item->HeightOverride = shown.cy;
    }
  }
  // Either mark may stand anywhere in the name, and the name is still passed on unchanged.
  if (name.find("tickmkT") != AnsiString::npos || name.find("tickmkF") != AnsiString::npos)
    item->Tag = TkxTag(1);
  return InsertItem(name, item);
}

bool TCusPageWeaver::RunInsertion(const std::function<bool(TDocValue& value)>& insert,
                                  bool refused) {
  // The insertion runs on the innermost editor, but the read notice at the end is added to the
  // editor that was called.
  TCusPageWeaver* e = GetInnermostEditor();
  Integer withoutNumberRow = 0;
  const bool inserted = e->Inserting(
      [&] {
        // A table that comes in without a number row (from RTF: a paste, a drop, a file) gets
        // one, as an import gives it; the tables of a native stream have theirs.
        const std::vector<TInForm*> before = e->TablesWithoutNumberRow();
        const bool ok = insert(*e->GetDocValue());
        std::vector<TInForm*> arrived = e->TablesWithoutNumberRow();
        // Tables that lacked the row earlier are left alone: with A before and A and B after, only
        // B gets one. The first list is taken after BeginInsert has deleted the selection, so it
        // holds no pointer to a table deleted there.
        arrived.erase(std::remove_if(arrived.begin(), arrived.end(),
                                     [&](TInForm* t) {
                                       return std::find(before.begin(), before.end(), t) != before.end();
                                     }),
                      arrived.end());
        // Done inside the operation, so that the added rows belong to the same undo group as the
        // tables. The counter receives the number of tables that had to stay without one.
        e->AddNumberRows(arrived, &withoutNumberRow);
        return ok;
      },
      refused);
  // A table the row would make too large (an earlier build's, pasted without one) comes in
  // whole, without it: the paste or drop says so when it is over.
  AddReadNotice(TablesWithoutNumberRowNotice(withoutNumberRow));
  return inserted;
}

bool TCusPageWeaver::InsertNativeStream(TStream& stream) {
  return RunInsertion([&](TDocValue& v) { return v.InsertNativeStream(stream); }, false);
}

bool TCusPageWeaver::InsertParagraphsStream(TStream& stream) {
  return RunInsertion(
      [&](TDocValue& v) {
        // A split that is refused (a protected paragraph) leaves the stream to the caret.
        const Integer before = v.ItemCount();
        // Whether the paragraph was split is read from the item count: unchanged means refused,
        // and then the list marker at the caret belongs to the existing paragraph and must stay.
        v.OpenParagraphAtCaret();
        // A split of a list paragraph gives the new paragraph a copy of its list marker, as
        // Enter does: the inserted paragraphs keep their own list state, so it goes again.
        if (v.ItemCount() != before && v.ParaListMarker(v.GetCurItemNo()) >= 0)
          v.ApplyList(-1, -1, 1, false, 1);
        return v.InsertNativeStream(stream);
      },
      false);
}

bool TCusPageWeaver::InsertRtfStream(TStream& stream) {
  return RunInsertion([&](TDocValue& v) { return v.InsertRtfStream(stream); }, false);
}

// Style commands ----------------------------------------------------------------------------------

void TCusPageWeaver::ApplyTextStyle(Integer styleNo) {
  TCusPageWeaver* e = GetInnermostEditor();
  if (e != this) return e->ApplyTextStyle(styleNo);
  if (!CanChange(false)) return;
  TFormat* sheet = GetStyle();
  TPendingConversion pending(this,
                             [sheet](TCusPageWeaver*, Integer old, Integer& result, Integer cmd) {
                               // The wanted style number arrives as the command and becomes the
                               // result, unless the old style is protected. A selection across
                               // both kinds is thus changed in part.
                               result = IsTextStyleSelfProtected(sheet, old) ? old : cmd;
                             });
  GetDocValue()->ApplyStyleConversion(styleNo, 1, false);
}

void TCusPageWeaver::ApplyStyleConversion(Integer command) {
  TCusPageWeaver* e = GetInnermostEditor();
  if (e != this) return e->ApplyStyleConversion(command);
  if (!TextConversionHandler) return;
  TDocValue* v = GetDocValue();
  if (v->SelectionExists(false, false) && !CanChange(false)) return;
  // The handler is copied, so TextConversionHandler is still set after the destructor has cleared
  // the pending one.
  TPendingConversion pending(this, TextConversionHandler);
  v->ApplyStyleConversion(command, 3, false);
}

void TCusPageWeaver::ApplyParaStyleConversion(Integer command) {
  TCusPageWeaver* e = GetInnermostEditor();
  if (e != this) return e->ApplyParaStyleConversion(command);
  if (!ParaConversionHandler || !CanChange(false)) return;
  TDocValue* v = GetDocValue();
  v->BeginUndoStep(kxukParaStyle, true);
  TPendingConversion pending(this, ParaConversionHandler);
  v->ApplyParaStyle(command, 2);
}

void TCusPageWeaver::ApplyParaStyle(Integer paraNo) {
  TCusPageWeaver* e = GetInnermostEditor();
  if (e != this) return e->ApplyParaStyle(paraNo);
  if (!CanChange(false)) return;
  TDocValue* v = GetDocValue();
  v->BeginUndoStep(kxukParaStyle, true);
  // The paragraph number is applied as it is, with no pending conversion. The two other paragraph
  // commands pass 2 or 4 here and decide through their callback.
  v->ApplyParaStyle(paraNo, 0);
}

void TCusPageWeaver::ApplyParaTemplate(Integer templateNo) {
  TCusPageWeaver* e = GetInnermostEditor();
  if (e != this) return e->ApplyParaTemplate(templateNo);
  if (!CanChange(false)) return;
  TFormat* sheet = GetStyle();
  TFormatMobanSet* templates = sheet->StyleTemplates();
  TDocValue* v = GetDocValue();
  v->BeginUndoStep(kxukParaStyle, true);
  TPendingConversion pending(
      this, [sheet, templates](TCusPageWeaver*, Integer old, Integer& result, Integer templ) {
        // Set first, so that each early return below keeps the paragraph's style.
        result = old;
        if (!templates || old < 0 || old >= sheet->kxSegFormats.Count()) return;
        TParagra* style = sheet->kxSegFormats.GetItem(old);
        if (style->kxDocOptions & saTurnOff) return;
        // The sheet's style may be shared by other paragraphs, so a copy is changed. With three
        // templates, -1 applies the defaults, 0 to 2 a template, and 3 leaves the copy as it was.
        TParagra copy(nullptr);
        copy.Assign(style);
        if (templ < 0)
          templates->ApplyDefaultToParaStyle(&copy);
        else if (templ < templates->Count())
          templates->GetItem(templ)->ApplyToParaStyle(&copy, false);
        // Returns the number of a style equal to the copy, adding one if there is none, so that
        // repeated use does not fill the sheet with duplicates.
        result = sheet->kxSegFormats.FindOrAdd(old, copy);
      });
  v->ApplyParaStyle(templateNo, 4);
}

void TCusPageWeaver::ApplyTextTemplate(Integer templateNo, Integer paraNo) {
  TCusPageWeaver* e = GetInnermostEditor();
  if (e != this) return e->ApplyTextTemplate(templateNo, paraNo);
  if (!CanChange(false)) return;
  TFormat* sheet = GetStyle();
  TFormatMobanSet* templates = sheet->StyleTemplates();
  TDocValue* v = GetDocValue();
  v->BeginUndoStep(kxukParaStyle, true);
  // The group keeps the changes of the whole selection in the one step opened above. It is
  // declared before the conversion, so it closes after the callback is gone.
  TUndoGroupScope group(*v);
  TPendingConversion pending(this, [sheet, templates, paraNo](TCusPageWeaver*, Integer old,
                                                              Integer& result, Integer templ) {
    result = old;
    if (!templates || old < 0 || old >= sheet->kxTextFormats.Count()) return;
    if (IsTextStyleSelfProtected(sheet, old)) return;
    TFontEx copy(nullptr);
    copy.Assign(sheet->kxTextFormats.GetItem(old));
    // A paragraph number outside the sheet gives null, and the template is then applied without a
    // paragraph style.
    TParagra* para = paraNo >= 0 && paraNo < sheet->kxSegFormats.Count()
                         ? sheet->kxSegFormats.GetItem(paraNo)
                         : nullptr;
    if (templ < 0)
      templates->ApplyDefaultToTextStyle(&copy, para);
    else if (templ < templates->Count())
      templates->GetItem(templ)->ApplyToTextStyle(&copy, para, false);
    // As with paragraph styles, the changed copy is looked up or added, and the style used by
    // other text stays untouched.
    result = sheet->kxTextFormats.FindOrAdd(old, copy);
  });
  v->ApplyStyleConversion(templateNo, 5, false);
}

void TCusPageWeaver::ApplyListStyle(Integer listNo, Integer level, bool useStart,
                                    Integer startFrom) {
  TCusPageWeaver* e = GetInnermostEditor();
  if (e != this) return e->ApplyListStyle(listNo, level, useStart, startFrom);
  if (!CanChange(false)) return;
  GetDocValue()->ApplyList(listNo, level, 0, useStart, startFrom);
}

void TCusPageWeaver::RemoveList(bool /*flag*/) {
  TCusPageWeaver* e = GetInnermostEditor();
  if (e != this) return e->RemoveList(false);
  if (!CanChange(false)) return;
  // The same operation as in ApplyListStyle, but with no list, no level and 1 as the third
  // argument, which removes the list.
  GetDocValue()->ApplyList(-1, -1, 1, false, 0);
}

void TCusPageWeaver::RemovePageBreak() {
  // Page breaks are handled in the called editor alone. With the caret in a nested editor, such as
  // a cell, the command beeps and changes nothing.
  if (GetInnermostEditor() != this) {
    MessageBeep(0);
    return;
  }
  if (!CanChange(false)) return;
  TDocValue* v = GetDocValue();
  const Integer item = v->GetCurItemNo();
  if (item < 0) return;
  v->BeginUndoStep(kxukPageBreak, true);
  // The break is kept on the first item of a paragraph. With the caret in item 7 of a paragraph
  // that starts at item 5, it is cleared on item 5.
  v->SetPageBreak(v->GetParaFirstItem(item), false);
  Changed();
  Invalidate();
}

// Item commands -----------------------------------------------------------------------------------

void TCusPageWeaver::ReplacePicture(Integer itemNo, const AnsiString& name, const TkxTag& tag,
                                    Byte vAlign, TGraphic* graphic) {
  TDocValue* v = GetDocValue();
  auto* old = itemNo >= 0 && itemNo < v->ItemCount()
                  ? dynamic_cast<TKxPictureEle*>(v->GetItem(itemNo))
                  : nullptr;
  std::unique_ptr<TGraphic> owned;
  // The caller may pass the picture the item already shows. The old item owns that one, so the new
  // item gets a copy; sharing it would leave two owners.
  if (old && graphic == old->GetPicture()) {
    owned = graphic->NewOfSameClass();
    owned->Assign(graphic);
  } else {
    // A different graphic is taken over at once and is freed if the command stops below. The
    // caller must not delete it.
    owned.reset(graphic);
  }
  if (!old || !owned || !CanChange(false)) return;
  v->BeginUndoStep(kxukItemProps, true);
  // The width and the size comparison are taken now, while the old item is in place and the new
  // graphic has not been moved away.
  const Integer oldMin = v->GetItemParaMinWidth(itemNo);
  const bool sizeChanged = !old->GetPicture() ||
                           owned->GetWidth() != old->GetPicture()->GetWidth() ||
                           owned->GetHeight() != old->GetPicture()->GetHeight();
  // Created through the old item's class, so that a derived picture item keeps its type. Its
  // properties are copied first, and the fields below then replace some of them.
  auto* item = static_cast<TKxPictureEle*>(old->GetItemClass().Create(v));
  item->AssignItem(*old);
  item->SetGraphic(std::move(owned));
  item->VAlign = vAlign;
  item->ItemOptions = 0;
  item->ParaNo = old->ParaNo;
  item->Tag = tag;
  v->ReplaceItem(itemNo, name, item);
  // A graphic of equal size fits the existing layout, so a repaint is enough.
  if (sizeChanged) v->ReformatAfterResize(itemNo, oldMin);
  Invalidate();
  Changed();
}

void TCusPageWeaver::SetCurrentPictureInfo(const AnsiString& name, TGraphic* graphic,
                                           const TkxTag& tag, Byte vAlign) {
  TCusPageWeaver* e = GetInnermostEditor();
  // With no current item the number is out of range; ReplacePicture then changes nothing and frees
  // a graphic passed to it.
  e->ReplacePicture(e->GetDocValue()->GetCurItemNo(), name, tag, vAlign, graphic);
}

void TCusPageWeaver::SetItemTextCmd(Integer itemNo, const AnsiString& text) {
  // The text must already be in the form the item stores, raw Unicode or 8-bit. SetItemTextAnsi
  // and SetItemTextWide convert it before they call this.
  TDocValue* v = GetDocValue();
  if (itemNo < 0 || itemNo >= v->ItemCount() || !CanChange(false)) return;
  v->BeginUndoStep(kxukItemProps, true);
  Integer si = -1, so = 0, ei = -1, eo = 0;
  const bool selected = v->SelectionExists(false, false);
  if (selected) v->GetSelectionItemRange(si, so, ei, eo, false);
  const Integer oldMin = v->GetItemParaMinWidth(itemNo);
  v->SetItemTextRecorded(itemNo, text);
  v->ReformatAfterResize(itemNo, oldMin);
  // The selection is restored if both its items still exist, with its offsets cut to the new ends:
  // an end offset of 12 in an item that now ends at 8 becomes 8.
  if (selected && si < v->ItemCount() && ei < v->ItemCount())
    v->ApplySelectionBounds(si, std::min(so, v->ItemEndPos(si)), ei,
                            std::min(eo, v->ItemEndPos(ei)));
  Changed();
}

void TCusPageWeaver::SetItemTextAnsi(Integer itemNo, const AnsiString& text) {
  TDocValue* v = GetDocValue();
  if (itemNo < 0 || itemNo >= v->ItemCount()) return;
  AnsiString stored = text;
  if (v->GetItem(itemNo)->IsUnicode())
    stored = AnsiToRawUnicode(v->GetStyleCodePage(v->GetItemStyle(itemNo)), text);
  SetItemTextCmd(itemNo, stored);
}

void TCusPageWeaver::SetItemTextWide(Integer itemNo, const WideString& text) {
  TDocValue* v = GetDocValue();
  if (itemNo < 0 || itemNo >= v->ItemCount()) return;
  TCusDocElement* item = v->GetItem(itemNo);
  // Unicode items can hold the text already, and items with a negative style number have no text
  // style to exchange. Both keep their number and skip the branch below.
  const Integer held = item->IsUnicode() || item->StyleNo < 0
                           ? item->StyleNo
                           : StyleHoldingText(*v, item->StyleNo, v->GetItemParaNo(itemNo), text);
  if (held != item->StyleNo) {
    // An 8-bit item whose code page lacks a letter of the text takes a style that looks the same
    // and holds it, in one step with the text.
    if (!CanChange(false)) return;
    TUndoStepScope step(*v, kxukItemProps);
    // The old text is emptied before the style changes, so that its bytes are not read in the
    // encoding of the new style.
    v->SetItemTextRecorded(itemNo, AnsiString());
    v->SetTextItemStyle(itemNo, held);
    AnsiString stored = WideToRawString(text);
    // Asked again after the change, since the new style may be a Unicode one; only an 8-bit item
    // needs the text in the new code page.
    if (!v->GetItem(itemNo)->IsUnicode()) stored = RawUnicodeToAnsi(v->GetStyleCodePage(held), stored);
    SetItemTextCmd(itemNo, stored);
    return;
  }
  AnsiString stored = WideToRawString(text);
  if (!v->GetItem(itemNo)->IsUnicode())
    stored = RawUnicodeToAnsi(v->GetStyleCodePage(v->GetItemStyle(itemNo)), stored);
  SetItemTextCmd(itemNo, stored);
}

void TCusPageWeaver::SetItemIntPropCmd(Integer itemNo, Integer key, Integer value, bool reformat) {
  TDocValue* v = GetDocValue();
  if (itemNo < 0 || itemNo >= v->ItemCount()) return;
  Integer old = 0;
  // An item that doesn't know the key, or already has the value, is left before CanChange is
  // asked, so no empty undo step arises.
  if (!v->GetItem(itemNo)->GetIntProp(key, old) || old == value) return;
  if (!CanChange(false)) return;
  v->BeginUndoStep(kxukItemProps, true);
  const Integer oldMin = reformat ? v->GetItemParaMinWidth(itemNo) : 0;
  v->SetItemIntProp(itemNo, key, value);
  if (reformat) v->ReformatAfterResize(itemNo, oldMin);
  Changed();
}

void TCusPageWeaver::SetCurItemIntProp(Integer key, Integer value, bool reformat) {
  TCusPageWeaver* e = GetInnermostEditor();
  e->SetItemIntPropCmd(e->GetDocValue()->GetCurItemNo(), key, value, reformat);
}

void TCusPageWeaver::GetCurItemText(AnsiString& text) {
  TDocValue* v = GetInnermostEditor()->GetDocValue();
  // Run first, so that an empty document has an item before the current one is asked for. With no
  // current item the text is empty.
  v->EnsureFirstItem();
  const Integer item = v->GetCurItemNo();
  text = item >= 0 ? v->GetItemText(item) : AnsiString();
}

bool TCusPageWeaver::FindCaretItemOfClass(const TDocItemClass& cls, TCusPageWeaver*& editor,
                                          TCusDocElement*& item) {
  // The innermost editor is tried first, then this one, whose current item may be the table around
  // the cell. On false, editor and item are left as they were.
  for (TCusPageWeaver* e : {GetInnermostEditor(), this}) {
    TDocValue* v = e->GetDocValue();
    const Integer i = v->GetCurItemNo();
    if (i >= 0 && v->GetItem(i)->GetItemClass() == cls) {
      editor = e;
      item = v->GetItem(i);
      return true;
    }
  }
  return false;
}

void TCusPageWeaver::GetCaretLineColumn(Integer& line, Integer& column) {
  TDocValue* v = GetInnermostEditor()->GetDocValue();
  line = column = 0;
  if (v->CurLine < 0) return;
  Integer count = 0;
  for (Integer i = 0; i <= v->CurLine && i < v->Lines.Count(); ++i)
    if (v->Lines[i]->FromNewLine) ++count;
  line = std::max(count - 1, 0);
  // The line counts from 0 but the column from 1, taken within the caret's display line. Without a
  // current line both stay 0.
  column = v->CurStop + 1;
}

Integer TCusPageWeaver::GetItemParaMinWidth(Integer itemNo) {
  return GetDocValue()->GetItemParaMinWidth(itemNo);
}

void TCusPageWeaver::ReformatAfterResize(Integer itemNo, Integer oldWidth) {
  GetDocValue()->ReformatAfterResize(itemNo, oldWidth);
}

// Read this before changing the current item and hand the value to ReformatAfterCurItemResize
// afterwards. The caret must stay on the same item in between, as both look it up anew.
Integer TCusPageWeaver::GetCurItemParaMinWidth() {
  TDocValue* v = GetInnermostEditor()->GetDocValue();
  return v->GetItemParaMinWidth(v->GetCurItemNo());
}

void TCusPageWeaver::ReformatAfterCurItemResize(Integer oldWidth) {
  TDocValue* v = GetInnermostEditor()->GetDocValue();
  v->ReformatAfterResize(v->GetCurItemNo(), oldWidth);
}

// Acts on this editor's own value and does not hand the key on to a nested editor.
void TCusPageWeaver::Backspace(bool ctrl) {
  TDocValue* v = GetDocValue();
  v->DeleteBackward(ctrl, false);
  Changed();
}

void TCusPageWeaver::DeleteKey(bool ctrl) {
  TDocValue* v = GetDocValue();
  v->DeleteForward(ctrl);
  Changed();
}

void TCusPageWeaver::Enter(bool lineBreak) {
  if (!CanChange(false)) return;
  TCusPageWeaver* e = GetInnermostEditor();
  // The break goes in at the innermost caret, while CanChange was asked of the called editor. If
  // the break is refused, nothing is repainted or reported.
  if (e->GetDocValue()->InsertParagraphBreak(lineBreak, false)) {
    e->Invalidate();
    e->Changed();
  }
}

}  // namespace kx
