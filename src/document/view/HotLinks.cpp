// Hot links: text in a jump style, hot pictures and hotspots. Each of their draw lines gets a
// rectangle record with the link's id; the mouse-move hover test changes the cursor and
// highlights the link, and a click fires the host's jump with the id.
#include <algorithm>

#include "document/layout/RichValue.h"
#include "document/styles/StyleSheet.h"

namespace kx {

// Keeps the link rectangles of a document and turns mouse positions into hover state.
// RebuildHotLinks, which works only in the root document, empties the list, has BuildHotLinks add
// a record for each draw line of a hot item, and then lets UpdateHotLinkPositions place the root's
// own records. HoverHotLink searches these records: the highlight bit and the hovered id live in
// the document that owns the record, while HoveredLinkDoc in the searching document points to that
// owner. ClearHover and RefreshHotLink undo this state.
bool TkxCusRichValue::IsHotItem(Integer item) {
  const Integer style = GetItemStyle(item);
  if (style >= 0) return GetStyle()->kxTextFormats.GetItem(style)->Jump;
  return style == kxsHotPicture || style == kxsHotspot;
}

// Numbers links from baseId and moves baseId past the ids used, so that numbering can go on
// elsewhere: with baseId 5 and two hot items, the items get 5 and 6 and baseId comes back as 7.
void TkxCusRichValue::BuildHotLinks(Integer& baseId, std::vector<std::unique_ptr<TKxHttpC>>* list) {
  if (!list) list = &HotLinks;
  NextLinkId = 0;
  TFormat* sheet = GetStyle();
  Integer lastItem = -1, id = 0;
  for (Integer j = 0; j < Lines.Count(); ++j) {
    TCanvasLine* l = Lines[j];
    const Integer itemNo = l->ItemNo;
    if (!IsHotItem(itemNo)) {
      // An item with nested documents (a table) adds their links, numbered on.
      if (GetItemStyle(itemNo) < 0) {
        Integer next = baseId + NextLinkId;
        // The first free id goes in as next; the difference afterwards turns it back into a count
        // relative to baseId.
        GetItem(itemNo)->CollectSubValues(l->Left, l->Top, *list, next);
        NextLinkId = next - baseId;
      }
      continue;
    }
    TCusDocElement* item = GetItem(itemNo);
    // Only a change of item takes a new id, so a text wrapped over three draw lines gives three
    // records that share one id.
    if (itemNo != lastItem) {
      id = baseId + NextLinkId;
      ++NextLinkId;
      item->JumpIndex = id;
      lastItem = itemNo;
    }
    auto rec = std::make_unique<TKxHttpC>();
    rec->Owner = this;
    rec->Left = l->Left;
    rec->Top = l->Top;
    rec->Width = l->Width;
    rec->Height = l->Height;
    rec->LinkId = id;
    rec->LineIndex = j;
    const Integer style = GetItemStyle(itemNo);
    rec->Cursor = Word(style >= 0 ? sheet->kxTextFormats.GetItem(style)->JumpCursor
                                  : item->GetDefaultValue(sheet));
    list->push_back(std::move(rec));
  }
  baseId += NextLinkId;
}

void TkxCusRichValue::UpdateHotLinkPositions() {
  for (auto& rec : HotLinks) {
    TkxCusRichValue* owner = rec->Owner;
    // The links of nested documents were placed by the items that hold them.
    if (owner != this || rec->LineIndex < 0 || rec->LineIndex >= owner->Lines.Count()) continue;
    const TCanvasLine* l = owner->Lines[rec->LineIndex];
    Integer ox = 0, oy = 0;
    owner->GetOriginInRoot(ox, oy);
    rec->Left = l->Left + ox;
    // The build stored plain line coordinates; the origin in the root and the vertical alignment
    // are applied here, from the line itself, so a repeated call does not add them twice.
    rec->Top = l->Top + oy - GetVAlignOffset();
  }
}

void TkxCusRichValue::ClearHotLinks() {
  HotLinks.clear();
  ClearHover();
}

void TkxCusRichValue::ClearHover() {
  auto clear = [](TkxCusRichValue* doc) {
    doc->State &= ~Cardinal(kxdsLinkHighlighted);
    doc->HoveredLinkId = -1;
    doc->PressedLinkId = -1;
    doc->DoMouseOverItem(-1);
  };
  if (HoveredLinkDoc) clear(HoveredLinkDoc);
  // Skipped when this document was just cleared, or its mouse-over event would fire twice.
  if (HoveredLinkDoc != this) clear(this);
  HoveredLinkDoc = nullptr;
}

void TkxCusRichValue::RefreshHotLink() {
  if (!(GetStateFlags() & kxesHotLinks)) return;
  // The id must be read before ClearHover, which sets it to -1.
  const Integer id = HoveredLinkDoc ? HoveredLinkDoc->HoveredLinkId : HoveredLinkId;
  ClearHover();
  if (id >= 0) RepaintLink(id);
}

void TkxCusRichValue::RepaintLink(Integer id) {
  TFormat* sheet = GetStyle();
  if (sheet && sheet->FullRedraw) {
    RefreshHost();
  } else {
    for (auto& rec : HotLinks)
      if (rec->LinkId == id) {
        // Five pixels are added on each side: a link 40 wide at 100, unscrolled, invalidates 95 to
        // 145.
        const Integer left = rec->Left - GetHScrollPos() - 5, top = rec->Top - GetVScrollPos() - 5;
        InvalidateHostRect(TRect{left, top, left + rec->Width + 10, top + rec->Height + 10});
      }
  }
  UpdateHost();
}

void TkxCusRichValue::FindHotLinkItem(Integer id, TkxCusRichValue*& document, Integer& item) {
  if (auto* sub = dynamic_cast<TkxCusRichValue*>(GetActiveSubValue()))
    if (sub != this) {
      sub->FindHotLinkItem(id, document, item);
      if (item >= 0) return;
    }
  document = nullptr;
  item = -1;
  // The id here is the host's number: with FirstJumpNo 100, id 102 matches the record whose LinkId
  // is 2.
  for (auto& rec : HotLinks)
    if (rec->LinkId == id - FirstJumpNo && rec->Owner && rec->LineIndex >= 0 &&
        rec->LineIndex < rec->Owner->Lines.Count()) {
      document = rec->Owner;
      item = rec->Owner->Lines[rec->LineIndex]->ItemNo;
      return;
    }
}

TKxHttpC* TkxCusRichValue::FindHotLinkAt(Integer x, Integer y) {
  for (auto& rec : HotLinks)
    if (rec->Contains(x, y)) return rec.get();
  return nullptr;
}

bool TkxCusRichValue::HoverHotLink(Integer x, Integer y, Integer shift) {
  TKxHttpC* rec = FindHotLinkAt(x + GetHScrollPos(), y + GetVScrollPos());
  // A record whose line or item is gone (its document was laid out anew without it) is no link.
  TkxCusRichValue* owner = rec ? rec->Owner : nullptr;
  if (!owner || rec->LineIndex < 0 || rec->LineIndex >= owner->Lines.Count()) return false;
  const Integer itemNo = owner->Lines[rec->LineIndex]->ItemNo;
  if (itemNo < 0 || itemNo >= owner->ItemCount()) return false;
  SetHostCursor(rec->Cursor);
  const bool sameLink = HoveredLinkDoc == owner && owner->HoveredLinkId == rec->LinkId;
  if (!sameLink) {
    DoMouseOverItem(rec->LinkId + FirstJumpNo);
    if (HoveredLinkDoc && (HoveredLinkDoc->State & kxdsLinkHighlighted)) {
      const Integer old = HoveredLinkDoc->HoveredLinkId;
      // The old highlight is taken off before the repaint, as IsHoveredLink reads this state while
      // painting.
      HoveredLinkDoc->State &= ~Cardinal(kxdsLinkHighlighted);
      HoveredLinkDoc->HoveredLinkId = -1;
      RepaintLink(old);
    }
  }
  owner->HoveredLinkId = rec->LinkId;
  TCusDocElement* item = owner->GetItem(itemNo);
  item->MouseMove(owner, itemNo, x + GetHScrollPos() - rec->Left, y + GetVScrollPos() - rec->Top,
                  shift);
  HoveredLinkDoc = owner;
  // The bit also keeps further moves over the same link from repainting it.
  if (!(owner->State & kxdsLinkHighlighted) && item->QueryFlagEx(3, GetStyle())) {
    owner->State |= kxdsLinkHighlighted;
    RepaintLink(rec->LinkId);
  }
  return true;
}

}  // namespace kx

namespace kx {

void TkxCusRichValue::RebuildHotLinks() {
  if (!(GetStateFlags() & kxesHotLinks) || GetRootValue() != this) return;
  HotLinks.clear();
  HoveredLinkDoc = nullptr;
  Integer baseId = 0;
  BuildHotLinks(baseId, nullptr);
  UpdateHotLinkPositions();
}

}  // namespace kx
