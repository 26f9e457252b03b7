/*
 * Implements named text and paragraph style templates that form a parent tree, and the collection
 * that holds them. Applying a template walks from it up to the root, and the nearest template that
 * declares a property valid supplies its value. Whatever the walk leaves open may come from the
 * paragraph's template, then from the set's default template or, without one, from the first
 * format of the sheet. Parents are stored as ids and resolved to pointers, at once when the sheet
 * is ready, otherwise by LinkParents. Parent pointers, child lists and the default pointer don't
 * own templates, so renaming, relinking and destroying must keep them in step.
 */
#include "document/styles/StyleTemplates.h"

#include <algorithm>
#include <climits>
#include <random>
#include <set>

#include "core/KxErrors.h"
#include "platform/classes/Filer.h"
#include "platform/classes/TypInfo.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

// SetName compares against this text exactly; the template that takes the name becomes the set's
// default.
const char* const DefaultStyleTemplateName = "Usually";

namespace {

// The element names of a set property of another style class.
const std::vector<std::string>& SetNames(TClass c, const char* prop) {
  return c->FindProp(prop)->Names;
}

// The four style-sheet properties a template's style does not have: never written; a stream
// that sets one fails.
template <class B>
void RefuseSheetProperties(B& b) {
  for (const char* name : {"StyleTemplateId", "StyleName", "Standard", "BaseStyleNo"}) {
    TPropInfo p;
    p.Name = name;
    p.Kind = TPropKind::Integer;
    p.GetOrd = [](const TPersistent&) -> Int64 { return 0; };
    p.SetOrd = [](TPersistent&, Int64) { RaiseInnerError(); };
    p.Stored = [](const TPersistent&) { return false; };
    b.Add(std::move(p));
  }
}

// The range has no negative numbers, so an id can't clash with the -1 that means no parent. Zero
// can come up, and GetId then draws again.
Integer RandomTemplateId() {
  static std::mt19937 rng{std::random_device{}()};
  return Integer(std::uniform_int_distribution<Integer>(0, 0x7FFFFFFE)(rng));
}

constexpr TTextInfosC kAllText = kAllTextInfos;
constexpr TSectionCharInfos kAllPara = kAllSectionInfos;

}  // namespace

TClass TmodeFontInfo::StaticClass() {
  // Built once, on the first call, so the returned address stays the same for the whole run.
  static const TClassInfo info = [] {
    TClassBuilder<TmodeFontInfo> b("TmodeFontInfo", TCustomFontEx::StaticClass());
    RefuseSheetProperties(b);
    return b.Build();
  }();
  return &info;
}

TClass TmodePara::StaticClass() {
  static const TClassInfo info = [] {
    TClassBuilder<TmodePara> b("TmodePara", TCustomKxParaInfo::StaticClass());
    RefuseSheetProperties(b);
    return b.Build();
  }();
  return &info;
}

TClass TmodeList::StaticClass() {
  static const TClassInfo info = [] {
    TClassBuilder<TmodeList> b("TmodeList", TCusDataList::StaticClass());
    RefuseSheetProperties(b);
    return b.Build();
  }();
  return &info;
}

// ---- TFormatMoBAN ----

TFormatMoBAN::TFormatMoBAN(TCollection* set)
    : TCollectionItem(set),
      textStyle_(std::make_unique<TmodeFontInfo>(this)),
      paraStyle_(std::make_unique<TmodePara>(this)),
      listStyle_(std::make_unique<TmodeList>(this)) {
  TFormatMobanSet* s = Set();
  // While the sheet is loading no name is made up, and the counter is left alone.
  if (!s || (s->GetSheet() && s->GetSheet()->HasState(csLoading))) return;
  // A lone template starts the numbering at 1 again, since the counter is raised before use.
  // Resetting at INT_MAX keeps that increment from overflowing.
  if (s->Count() == 1 || s->nameCounter_ == INT_MAX) s->nameCounter_ = 0;
  auto taken = [s, this](const AnsiString& name) {
    for (Integer i = 0; i < s->Count(); ++i)
      if (s->GetItem(i) != this && s->GetItem(i)->name_ == name) return true;
    return false;
  };
  auto formatted = [s](Integer n) -> AnsiString {
    try {
      return Format(s->DefStyleName, {n});
    } catch (const EConvertError&) {
      return s->DefStyleName;  // a pattern without a usable placeholder
    }
  };
  // A pattern that gives the same text for every number would never find a free name: after as
  // many tries as there are templates, the number is added to the text.
  AnsiString name;
  bool found = false;
  // Makes up to Count() + 1 tries, more than there are other templates, so a pattern that gives a
  // new text for each number must succeed. With "Style %d", the counter at 0 and "Style 1" taken,
  // the second try gives "Style 2" and the counter stays at 2 for the next template.
  for (Integer tries = 0; tries <= s->Count() && !found; ++tries) {
    if (s->nameCounter_ == INT_MAX) s->nameCounter_ = 0;
    name = formatted(++s->nameCounter_);
    found = !taken(name);
  }
  if (!found) {
    AnsiString base = name;
    // If the pattern is plain "Body" and that is taken, this tries "Body1", "Body2" and so on.
    for (Integer k = 1; taken(name); ++k) name = base + IntToStr(k);
  }
  // Goes through SetName so that a generated name equal to the default one also sets the set's
  // default pointer.
  SetName(name);
}

TFormatMoBAN::~TFormatMoBAN() {
  LeaveParent();
  if (children_)
    for (TFormatMoBAN* c : *children_) {
      // The link is cut directly because LeaveParent would erase from the list being iterated.
      c->parent_ = nullptr;
      // Clearing the id as well keeps LinkParents from searching for a template that is gone.
      c->parentId_ = -1;
    }
  children_.reset();
  if (TFormatMobanSet* s = Set())
    if (s->default_ == this) s->default_ = nullptr;
}

TFormatMobanSet* TFormatMoBAN::Set() const { return static_cast<TFormatMobanSet*>(Collection()); }

TClass TFormatMoBAN::StaticClass() {
  static const TClassInfo info = [] {
    using C = TFormatMoBAN;
    TClassBuilder<C> b("TFormatMoBAN", TCollectionItem::StaticClass());
    b.Object("TextStyle", &C::TextStyle);
    b.Object("ParaStyle", &C::ParaStyle);
    // The element names come from the class whose ModifiedProperties mask is combined with this
    // one bit by bit, so both sets stream under the same names.
    b.Set("ValidTextProperties", SetNames(TFontEx::StaticClass(), "ModifiedProperties"),
          &C::ValidTextProperties, &C::ValidTextProperties, 0);
    b.Set("ValidParaProperties1", SetNames(TParagra::StaticClass(), "ModifiedProperties1"),
          &C::ValidParaProperties1, &C::ValidParaProperties1, 0);
    b.Set("ValidParaProperties2", SetNames(TParagra::StaticClass(), "ModifiedProperties2"),
          &C::ValidParaProperties2, &C::ValidParaProperties2, 0);
    b.Str("Name", &C::GetName, &C::SetName)
        .Stored = [](const TPersistent& p) { return !static_cast<const C&>(p).GetName().empty(); };
    b.Int("ParentId", &C::GetParentId, &C::SetParentId, -1);
    return b.Build();
  }();
  return &info;
}

void TFormatMoBAN::DefineProperties(TFiler& filer) {
  TCollectionItem::DefineProperties(filer);
  // Writing calls GetId, so a template without an id gets one before it is saved. Reading stores
  // the number as it is, because the ParentId values in the stream refer to it.
  filer.DefineProperty(
      "IDProp", [this](TReader& r) { id_ = r.ReadInteger(); },
      [this](TWriter& w) { w.WriteInteger(GetId()); }, true);
}

void TFormatMoBAN::SetName(const TStyleMBs& value) {
  if (value == name_) return;
  TFormatMobanSet* s = Set();
  // Names may repeat, and the template named last holds the default place. Testing default_ here
  // stops another bearer of the name from clearing it.
  if (s && name_ == DefaultStyleTemplateName && s->default_ == this) s->default_ = nullptr;
  name_ = value;
  if (s && name_ == DefaultStyleTemplateName) s->default_ = this;
}

// Ids are drawn on first request and redrawn until positive and unique in the set. The scan may
// make other templates draw theirs; id_ is set beforehand, so when they ask this one in turn, a
// positive id is returned at once.
TStyleMBIndex TFormatMoBAN::GetId() {
  TFormatMobanSet* s = Set();
  while (id_ <= 0) {
    id_ = RandomTemplateId();
    if (s)
      for (Integer i = 0; i < s->Count(); ++i) {
        TFormatMoBAN* other = s->GetItem(i);
        if (other != this && other->GetId() == id_) {
          id_ = 0;
          break;
        }
      }
  }
  return id_;
}

void TFormatMoBAN::AddChild(TFormatMoBAN* child) {
  if (!children_) children_ = std::make_unique<std::vector<TFormatMoBAN*>>();
  children_->push_back(child);
}

void TFormatMoBAN::RemoveChild(TFormatMoBAN* child) {
  if (!children_) return;
  children_->erase(std::remove(children_->begin(), children_->end(), child), children_->end());
  // An empty list is dropped, so children_ is non-null only while there are children.
  if (children_->empty()) children_.reset();
}

void TFormatMoBAN::LeaveParent() {
  if (parent_) parent_->RemoveChild(this);
  parent_ = nullptr;
}

void TFormatMoBAN::SetParentId(TStyleMBIndex value) {
  if (value == parentId_) return;
  TFormatMobanSet* s = Set();
  bool linking = s && s->Linking();
  if (linking && parentId_ > 0) LeaveParent();
  // When not linking, only the id is recorded. An id not found in the set is kept too, with no
  // parent pointer.
  parentId_ = value;
  parent_ = nullptr;
  if (!linking || value <= 0) return;
  Integer at = s->IndexOfId(value);
  if (at < 0) return;
  TFormatMoBAN* p = s->GetItem(at);
  std::set<const TFormatMoBAN*> seen;
  for (const TFormatMoBAN* x = p; x && seen.insert(x).second; x = x->parent_) {
    // If A is the parent of B, giving A the parent B walks B, then A, and stops here; so does a
    // template's own id. The old link is already gone, so the template is left without a parent
    // when the error is raised.
    if (x == this) {
      parentId_ = -1;
      RaiseInnerError();
    }
  }
  parent_ = p;
  p->AddChild(this);
}

void TFormatMoBAN::Assign(const TPersistent* source) {
  auto* src = dynamic_cast<const TFormatMoBAN*>(source);
  if (!src) {
    TCollectionItem::Assign(source);
    return;
  }
  textStyle_->Assign(src->textStyle_.get());
  paraStyle_->Assign(src->paraStyle_.get());
  // An id has meaning only within its own set; TFormatMobanSet::Assign rebuilds the links for
  // copies between sets.
  if (Set() && Set() == src->Set()) SetParentId(src->parentId_);
  SetName(src->name_);
  ValidTextProperties = src->ValidTextProperties;
  ValidParaProperties1 = src->ValidParaProperties1;
  ValidParaProperties2 = src->ValidParaProperties2;
}

// Returns the mask of properties written. With allowed 0b111, this template valid for 0b001 and
// its parent for 0b011, the first writes 0b001, the parent only 0b010, and the result is 0b011.
TTextInfosC TFormatMoBAN::WalkText(TCustomFontEx* style, TTextInfosC allowed) const {
  TTextInfosC done = 0;
  // Ends the walk if the parent links form a loop, which LinkParents does not check for.
  std::set<const TFormatMoBAN*> seen;
  for (const TFormatMoBAN* x = this; x && seen.insert(x).second; x = x->parent_) {
    TTextInfosC m = x->ValidTextProperties & allowed & ~done;
    if (m) style->AssignMasked(x->textStyle_.get(), m);
    done |= m;
  }
  return done;
}

TSectionCharInfos TFormatMoBAN::WalkPara(TCustomKxParaInfo* style, TSectionCharInfos allowed) const {
  TSectionCharInfos done = 0;
  std::set<const TFormatMoBAN*> seen;
  for (const TFormatMoBAN* x = this; x && seen.insert(x).second; x = x->parent_) {
    TSectionCharInfos valid = JoinSectionInfos(x->ValidParaProperties1, x->ValidParaProperties2);
    TSectionCharInfos m = valid & allowed & ~done;
    if (m) style->AssignMasked(x->paraStyle_.get(), m);
    done |= m;
  }
  return done;
}

void TFormatMoBAN::ApplyToTextStyle(TCustomFontEx* style, TCustomKxParaInfo* paraStyle, bool reset) {
  auto* fontEx = dynamic_cast<TFontEx*>(style);
  TTextInfosC allowed = kAllText;
  // Without a reset, properties changed by hand on the font keep their values.
  if (!reset && fontEx) allowed &= ~fontEx->ModifiedProperties;
  TTextInfosC done = WalkText(style, allowed);
  TFormatMobanSet* s = Set();
  if (paraStyle && paraStyle->StyleTemplateId > 0 && s) {
    Integer at = s->IndexOfId(paraStyle->StyleTemplateId);
    if (at >= 0) {
      TFormatMoBAN* x = s->GetItem(at);
      TTextInfosC allowed2 = kAllText & ~done;
      // The font's StyleTemplateId is still the one from before this call. Unless the paragraph
      // uses that same template, hand-made changes are protected here even on a reset.
      if (fontEx && x->GetId() != fontEx->StyleTemplateId) allowed2 &= ~fontEx->ModifiedProperties;
      done |= x->WalkText(style, allowed2);
    }
  }
  if (!fontEx) return;
  if (reset) {
    // Properties the templates supplied no longer count as changed by hand: modified 0b110 with
    // done 0b011 leaves 0b100.
    fontEx->ModifiedProperties &= ~done;
    fontEx->StyleTemplateId = GetId();
  }
  TTextInfosC rest = kAllText & ~done & ~fontEx->ModifiedProperties;
  if (!rest || !s) return;
  // When a default template exists the sheet's format is not consulted, so properties its chain
  // doesn't declare stay as they were.
  if (s->default_)
    s->default_->WalkText(style, rest);
  else if (s->GetSheet())
    style->AssignMasked(s->GetSheet()->kxTextFormats.GetItem(0), rest);
}

// Follows the same scheme as ApplyToTextStyle, but with no second template, and with the modified
// mask joined from two properties and split again when stored.
void TFormatMoBAN::ApplyToParaStyle(TCustomKxParaInfo* style, bool reset) {
  auto* para = dynamic_cast<TParagra*>(style);
  TSectionCharInfos allowed = kAllPara;
  if (!reset && para) allowed &= ~JoinSectionInfos(para->ModifiedProperties1, para->ModifiedProperties2);
  TSectionCharInfos done = WalkPara(style, allowed);
  if (!para) return;
  if (reset) {
    TSectionCharInfos modified =
        JoinSectionInfos(para->ModifiedProperties1, para->ModifiedProperties2) & ~done;
    para->ModifiedProperties1 = SectionInfos1(modified);
    para->ModifiedProperties2 = SectionInfos2(modified);
    para->StyleTemplateId = GetId();
  }
  TSectionCharInfos rest =
      kAllPara & ~done & ~JoinSectionInfos(para->ModifiedProperties1, para->ModifiedProperties2);
  TFormatMobanSet* s = Set();
  if (!rest || !s) return;
  if (s->default_)
    s->default_->WalkPara(style, rest);
  else if (s->GetSheet())
    style->AssignMasked(s->GetSheet()->kxSegFormats.GetItem(0), rest);
}

// ---- TFormatMobanSet ----

TFormatMobanSet::TFormatMobanSet(TFormat* sheet)
    : TCollection(TFormatMoBAN::StaticClass()), sheet_(sheet) {}

TFormatMobanSet::~TFormatMobanSet() {
  // The templates go first, while the set they unlink from is whole.
  Clear();
}

TPersistent* TFormatMobanSet::GetOwner() const { return sheet_; }

TClass TFormatMobanSet::StaticClass() {
  static const TClassInfo info = [] {
    using C = TFormatMobanSet;
    TClassBuilder<C> b("TFormatMobanSet", TCollection::StaticClass());
    b.Str("DefStyleName", &C::DefStyleName, &C::DefStyleName).Stored = [](const TPersistent& p) {
      return !static_cast<const C&>(p).DefStyleName.empty();
    };
    return b.Build();
  }();
  return &info;
}

// During loading a parent may not have been read yet, so ids can't be resolved until it ends.
bool TFormatMobanSet::Linking() const { return sheet_ && !sheet_->HasState(csLoading); }

Integer TFormatMobanSet::IndexOfId(TStyleMBIndex id) const {
  for (Integer i = 0; i < Count(); ++i)
    if (GetItem(i)->GetId() == id) return i;
  return -1;
}

void TFormatMobanSet::Assign(const TPersistent* source) {
  auto* src = dynamic_cast<const TFormatMobanSet*>(source);
  if (!src) {
    TCollection::Assign(source);
    return;
  }
  TCollection::Assign(source);
  for (Integer i = 0; i < src->Count() && i < Count(); ++i) {
    // Parents are matched by position: if source item 2 has its parent at index 0, copy 2 gets the
    // id of copy 0, whatever ids the copies carry.
    TFormatMoBAN* parent = src->GetItem(i)->parent_;
    if (!parent) continue;
    Integer at = parent->GetIndex();
    if (at >= 0 && at < Count()) GetItem(i)->SetParentId(GetItem(at)->GetId());
  }
}

void TFormatMobanSet::LinkParents() {
  for (Integer i = 0; i < Count(); ++i) {
    TFormatMoBAN* t = GetItem(i);
    // Skipping linked templates makes repeated calls harmless; otherwise a child would be added to
    // its parent's list twice.
    if (t->parent_ || t->parentId_ <= 0) continue;
    Integer at = IndexOfId(t->parentId_);
    if (at < 0 || GetItem(at) == t) continue;
    t->parent_ = GetItem(at);
    t->parent_->AddChild(t);
  }
}

void TFormatMobanSet::ApplyDefaultToTextStyle(TCustomFontEx* style, TCustomKxParaInfo* paraStyle) {
  if (default_) {
    default_->ApplyToTextStyle(style, paraStyle, true);
    return;
  }
  if (!sheet_) return;
  style->Assign(sheet_->kxTextFormats.GetItem(0));
  if (auto* f = dynamic_cast<TFontEx*>(style)) {
    // The style now equals the sheet's base format, so it keeps no hand-made changes and belongs
    // to no template.
    f->ModifiedProperties = 0;
    f->StyleTemplateId = -1;
  }
}

void TFormatMobanSet::ApplyDefaultToParaStyle(TCustomKxParaInfo* style) {
  if (default_) {
    default_->ApplyToParaStyle(style, true);
    return;
  }
  if (!sheet_) return;
  style->Assign(sheet_->kxSegFormats.GetItem(0));
  if (auto* p = dynamic_cast<TParagra*>(style)) {
    p->ModifiedProperties1 = 0;
    p->ModifiedProperties2 = 0;
    p->StyleTemplateId = -1;
  }
}

void RegisterStyleTemplateClasses() {
  RegisterClasses({TmodeFontInfo::StaticClass(), TmodePara::StaticClass(), TmodeList::StaticClass(),
                   TFormatMoBAN::StaticClass(), TFormatMobanSet::StaticClass()});
}

}  // namespace kx
