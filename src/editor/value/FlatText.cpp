/*
 * Presents an editor's document, with the documents nested in its items, as one flat run of text,
 * and converts between flat positions and places given as document, item and offset. Measuring,
 * locating, resolving and emitting each walk the items separately, so they must agree on one
 * layout: a CR before an item that starts a line, a CR before each nested document and one more
 * after the last. Selection calls walk from the root document but read or set the selection
 * through the document that holds it. The remaining lookups, for wide text, table numbers and
 * search flags, don't use flat positions.
 */
#include "editor/value/FlatText.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "core/TextRoutines.h"
#include "document/layout/RichValue.h"
#include "document/model/ItemKinds.h"
#include "editor/control/PageWeaver.h"
#include "platform/controls/Dialogs.h"
#include "platform/rtl/CodePage.h"
#include "tables/InForm.h"

namespace kx {

namespace {

// Collects an item's child documents in order; an empty list is how the walks recognise an item
// without nested text. The pointers are borrowed.
std::vector<TkxCustomValue*> NestedDocuments(TCusDocElement* item) {
  std::vector<TkxCustomValue*> list;
  TKxSaveChildValue* state = nullptr;
  for (TkxCustomValue* child = item->GetNextChild(state, 0); child;
       child = item->GetNextChild(state, 4))
    list.push_back(child);
  // The iteration state carried between the calls is released here; deleting it while still null
  // is harmless.
  delete state;
  return list;
}

bool IsText(const TkxCustomValue& doc, Integer i) { return doc.GetItem(i)->StyleNo >= 0; }

// The CR that separates an item starting a line from what goes before (counted for the first item
// too: the walks subtract it where the flat text has none).
Integer LeadLength(const TkxCustomValue& doc, Integer i) { return doc.ItemStartsLine(i) ? 1 : 0; }

// Declared early because it and OwnLength call each other, once per nesting level.
Integer FlatTextLengthOf(TkxCustomValue& doc);

// The item's own part of the flat text.
Integer OwnLength(TkxCustomValue& doc, Integer i) {
  TCusDocElement* item = doc.GetItem(i);
  if (item->StyleNo >= 0) return RawTextLength(doc.GetItemText(i), item->ItemOptions);
  std::vector<TkxCustomValue*> nested = NestedDocuments(item);
  if (nested.empty()) return 1;  // a tab or another item shown as one character
  // Two nested documents "ab" and "c" give (1 + 2) + (1 + 1) + 1 = 6, for CR ab CR c CR.
  Integer n = 0;
  for (TkxCustomValue* sub : nested) n += 1 + FlatTextLengthOf(*sub);
  return n + 1;
}

Integer WalkLength(TkxCustomValue& doc) {
  Integer n = 0;
  for (Integer i = 0; i < doc.ItemCount(); ++i) n += LeadLength(doc, i) + OwnLength(doc, i);
  return n;
}

// Drops the first item's CR because OwnLength already adds one before each nested document.
Integer FlatTextLengthOf(TkxCustomValue& doc) {
  if (doc.ItemCount() == 0) return 0;
  return WalkLength(doc) - LeadLength(doc, 0);
}

// Adds to Pos the flat position of (Target, ItemNo, Offset) counted from the start of Doc, plus
// the CR of Doc's first item; True when Target lies in Doc.
bool FlatPos(TkxCustomValue& doc, const TkxCustomValue* target, Integer itemNo, Integer offset,
             Integer& pos) {
  if (&doc == target) {
    // An item number past the end falls back to the last item. In an empty document it becomes -1,
    // and the target counts as found with nothing added.
    itemNo = std::min(itemNo, doc.ItemCount() - 1);
    for (Integer i = 0; i < itemNo; ++i) pos += LeadLength(doc, i) + OwnLength(doc, i);
    if (itemNo < 0) return true;
    Integer lead = LeadLength(doc, itemNo);
    // Text offsets start at 1, before the first character. With "abc" and "de" on two lines, item
    // 1 offset 2 gives (1 + 3) + 1 + 2 - 1 = 6, which the caller reduces to 5.
    if (IsText(doc, itemNo)) pos += lead + offset - 1;
    else if (offset > 0) pos += lead + OwnLength(doc, itemNo);
    else pos += lead;
    return true;
  }
  for (Integer i = 0; i < doc.ItemCount(); ++i) {
    std::vector<TkxCustomValue*> nested = NestedDocuments(doc.GetItem(i));
    if (nested.empty()) {
      pos += LeadLength(doc, i) + OwnLength(doc, i);
      continue;
    }
    // No CR is added here for a nested document: the recursive call counts the one of its first
    // item.
    pos += LeadLength(doc, i);
    for (TkxCustomValue* sub : nested)
      if (FlatPos(*sub, target, itemNo, offset, pos)) return true;
    pos += 1;
  }
  return false;
}

struct TFlatPlace {
  TkxCustomValue* Doc = nullptr;
  Integer Item = -1;
  Integer Offset = 0;
};

// Resolves the flat position P (counted down while walking) inside Doc.
bool Resolve(TkxCustomValue& doc, Integer& p, TFlatPlace& place) {
  // On failure p keeps what is left after this document, and the caller's walk goes on from there.
  for (Integer i = 0; i < doc.ItemCount(); ++i) {
    const bool separated = i > 0 && doc.ItemStartsLine(i);
    std::vector<TkxCustomValue*> nested = NestedDocuments(doc.GetItem(i));
    if (!nested.empty()) {
      if (separated) p -= 1;
      if (p == 0) {
        place = {&doc, i, 0};
        return true;
      }
      for (TkxCustomValue* sub : nested) {
        p -= 1;
        if (Resolve(*sub, p, place)) return true;
      }
      // Just the closing CR is left, so the position lies after the whole item.
      if (p == 1) {
        place = {&doc, i, 1};
        return true;
      }
      p -= 1;
      continue;
    }
    Integer length = (separated ? 1 : 0) + OwnLength(doc, i);
    // With >= a position on a boundary goes to the end of the earlier item. In "abc", CR, "de",
    // position 3 is the end of "abc" and 4 the start of "de".
    if (length >= p) {
      if (separated) p -= 1;
      const bool text = IsText(doc, i);
      Integer first = text ? 1 : 0, last = text ? doc.GetItemEndOffset(i) : 1;
      // Text offsets are one higher than the character count, other items know just 0 and 1; the
      // clamp also pulls a negative position to the item's start.
      place = {&doc, i, std::clamp(p + (text ? 1 : 0), first, last)};
      return true;
    }
    p -= length;
  }
  return false;
}

// Receives the flat text piece by piece: skips the first characters, then keeps Count of them.
class TFlatSink {
 public:
  TFlatSink(Integer skip, Integer count, AnsiString& out) : skip_(skip), left_(count), out_(out) {}
  bool Done() const { return done_; }
  void Put(std::string_view s) {
    if (done_) return;
    // Skipping can span several pieces. Skip 2 and count 3 over "abc", CR, "de" keeps "c", CR,
    // "d".
    if (skip_ > 0) {
      size_t take = std::min(size_t(skip_), s.size());
      s.remove_prefix(take);
      skip_ -= Integer(take);
      if (skip_ > 0) return;
    }
    // A negative count means no limit, so the sink never reports done.
    if (left_ < 0) {
      out_.append(s);
      return;
    }
    size_t take = std::min(size_t(left_), s.size());
    out_.append(s.substr(0, take));
    left_ -= Integer(take);
    if (left_ == 0) done_ = true;
  }

 private:
  Integer skip_, left_;
  AnsiString& out_;
  bool done_ = false;
};

// Must put out the same separators that OwnLength and Resolve count, or positions and text drift
// apart.
void EmitFlatText(TkxCustomValue& doc, TFlatSink& sink) {
  for (Integer i = 0; i < doc.ItemCount() && !sink.Done(); ++i) {
    if (i > 0 && doc.ItemStartsLine(i)) sink.Put("\r");
    TCusDocElement* item = doc.GetItem(i);
    if (item->StyleNo >= 0) {
      sink.Put(doc.GetItemTextA(i));
      continue;
    }
    if (item->StyleNo == kxsTab) {
      sink.Put("\t");
      continue;
    }
    std::vector<TkxCustomValue*> nested = NestedDocuments(item);
    if (nested.empty()) {
      sink.Put(" ");
      continue;
    }
    for (TkxCustomValue* sub : nested) {
      sink.Put("\r");
      EmitFlatText(*sub, sink);
    }
    sink.Put("\r");
  }
}

// The innermost document being edited: the chain of active nested documents followed down.
TkxCustomValue* InnermostDocument(TkxCustomValue* doc) {
  // Stops when a document names itself as active, and after 64 levels in case the chain loops.
  for (Integer guard = 0; guard < 64; ++guard) {
    TkxCustomValue* sub = doc->GetActiveSubValue();
    if (!sub || sub == doc) break;
    doc = sub;
  }
  return doc;
}

TkxCusRichValue* EditingDocument(TkxCustomValue* doc) {
  return dynamic_cast<TkxCusRichValue*>(doc->GetEditingValue());
}

}  // namespace

void GetFlatSelection(TCusPageWeaverPare& editor, Integer& selStart, Integer& selLength) {
  selStart = selLength = 0;
  TkxCustomValue* root = editor.GetValue();
  TkxCustomValue* inner = InnermostDocument(root);
  TkxCusRichValue* editing = EditingDocument(inner);
  if (!editing) return;
  Integer si = -1, so = 0, ei = -1, eo = 0;
  editing->GetSelectionBounds(si, so, ei, eo, false);
  if (si < 0 || ei < 0) return;
  Integer start = 0, end = 0;
  if (!FlatPos(*root, inner, si, so, start) || !FlatPos(*root, inner, ei, eo, end)) return;
  // FlatPos counted the CR of the root's first item, which the flat text lacks; both ends lose it.
  selStart = start - 1;
  selLength = (end - 1) - selStart;
}

void SetFlatSelection(TCusPageWeaverPare& editor, Integer start, Integer length) {
  TkxCustomValue* root = editor.GetValue();
  TFlatPlace a, b;
  Integer p = start;
  // A position beyond the text fails to resolve and leaves the current selection unchanged.
  if (!Resolve(*root, p, a)) return;
  p = start + length;
  if (!Resolve(*root, p, b)) return;
  // One selection can't span two documents, for instance two nested in the same item.
  if (a.Doc != b.Doc) return;
  TkxCusRichValue* editing = EditingDocument(a.Doc);
  if (!editing) return;
  editing->SetSelectionBounds(a.Item, a.Offset, b.Item, b.Offset);
}

void GetFlatTextRange(TCusPageWeaverPare& editor, Integer start, Integer count, AnsiString& text) {
  text.clear();
  // Needed because the sink notices a used-up count after appending, not before.
  if (count == 0) return;
  TFlatSink sink(std::max<Integer>(start, 0), count, text);
  EmitFlatText(*editor.GetValue(), sink);
}

Integer GetFlatTextLength(TCusPageWeaverPare& editor) {
  Integer end = WalkLength(*editor.GetValue());
  // Takes off the first item's CR; the test keeps an empty document at 0.
  return end > 0 ? end - 1 : 0;
}

}  // namespace kx

// Text lookups -----------------------------------------------------------------------------------

namespace kx {

void RetrieveItemTextW(TkxCustomValue& document, Integer itemNo, WideString& text) {
  text.clear();
  if (itemNo < 0 || itemNo >= document.ItemCount()) return;
  TCusDocElement* item = document.GetItem(itemNo);
  if (item->StyleNo >= 0) {
    // Every letter as the item holds it: Unicode text whole, 8-bit text by its style's code page.
    text = document.GetItemTextW(itemNo);
    return;
  }
  if (!item->QueryFlag(6)) return;
  AnsiString t = document.GetItemText(itemNo);
  item->SaveText(t, 0, &document, std::string(), true, itemNo);
  // RawToWideString needs raw Unicode, so text from items without flag 5 is converted first.
  if (!item->QueryFlag(5)) t = AnsiToRawUnicode(document.GetDoOriginIndex(), t);
  text = RawToWideString(t);
}

void RetrieveDocTextW(TkxCustomValue& document, WideString& text) {
  text.clear();
  for (Integer i = 0; i < document.ItemCount(); ++i) {
    // Line breaks here are two characters, CR and LF, so indexes into this text are not flat
    // positions.
    if (i > 0 && !document.GetItem(i)->GetContinuesPrev()) text += u"\r\n";
    WideString part;
    RetrieveItemTextW(document, i, part);
    text += part;
  }
}

// Table numbers start at 0 and count top-level items only; tables inside nested documents are not
// seen. Inserting or removing an earlier table shifts them.
TInForm* FindTableNo(TCusPageWeaver& editor, Integer tableNo) {
  TRichEditValue* v = editor.GetValue();
  if (tableNo < 0) return nullptr;
  for (Integer i = 0, n = 0; i < v->ItemCount(); ++i) {
    if (v->GetItem(i)->StyleNo != kxsTable) continue;
    if (n++ == tableNo) return dynamic_cast<TInForm*>(v->GetItem(i));
  }
  return nullptr;
}

// Inverse of FindTableNo, so both must count the same items; -1 means the table isn't at the top
// level.
Integer TableNoOf(TCusPageWeaver& editor, const TInForm* table) {
  TRichEditValue* v = editor.GetValue();
  for (Integer i = 0, n = 0; i < v->ItemCount(); ++i) {
    if (v->GetItem(i)->StyleNo != kxsTable) continue;
    if (dynamic_cast<TInForm*>(v->GetItem(i)) == table) return n;
    ++n;
  }
  return -1;
}

// Options other than these three are dropped. Match case with whole word gives 1 + 8 = 9.
Integer SearchFlagsFromFindOptions(Cardinal options) {
  Integer flags = 0;
  if (options & frMatchCase) flags |= 1;
  if (options & frDown) flags |= 2;
  if (options & frWholeWord) flags |= 8;
  return flags;
}

}  // namespace kx
