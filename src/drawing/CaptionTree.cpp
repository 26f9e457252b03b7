/*
 * Builds and keeps a tree of captioned nodes that outlines a page by layer, kind and single
 * figure. Nodes and lists alternate: a node owns its child list, the list owns its nodes, and
 * Owner leads back up, so deleting a node or a list frees what lies beneath it. BuildCaptionTree
 * fills the tree, and CollectData walks it to gather the objects its nodes point to.
 */
#include "drawing/CaptionTree.h"

#include <algorithm>

#include "drawing/FigureSet.h"
#include "platform/classes/WholeText.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

KX_DRAW_CLASS_INFO(TCustomNodeItem, TCapPersistent)
KX_DRAW_CLASS_INFO(TCustomNodeList, TMyPersistent)

TCustomNodeItem::TCustomNodeItem(TMyPersistent* owner) : TCapPersistent(owner), Children(new TCustomNodeList(this)) {}

TCustomNodeItem::~TCustomNodeItem() { delete Children; }

TCustomNodeItem* TCustomNodeItem::Clone() {
  auto* copy = new TCustomNodeItem(nullptr);
  copy->Assign(this);
  return copy;
}

void TCustomNodeItem::Delete() {
  // The node leaves its list before it is freed, or the list would delete it again in Clear.
  if (auto* list = dynamic_cast<TCustomNodeList*>(Owner)) list->Remove(this);
  delete this;
}

void TCustomNodeItem::ClearChildren() { Children->Clear(); }

Integer TCustomNodeItem::AddChild(TCustomNodeItem* node) { return Children->Add(node); }

Integer TCustomNodeItem::DetachChild(TCustomNodeItem* node) { return Children->Remove(node); }

void TCustomNodeItem::GetPath(std::vector<std::string>& strings) {
  // Captions go in at the front while climbing, so the path reads from the top down, ahead of
  // anything the vector already held. The guard ends the climb after 4096 steps should the owner
  // links form a loop.
  strings.insert(strings.begin(), Caption);
  TCustomNodeItem* node = this;
  for (size_t guard = 0; guard < 4096; ++guard) {
    auto* list = dynamic_cast<TCustomNodeList*>(node->Owner);
    if (!list || list->Level <= 0) break;
    auto* parent = dynamic_cast<TCustomNodeItem*>(list->Owner);
    if (!parent) break;
    strings.insert(strings.begin(), parent->Caption);
    node = parent;
  }
}

void TCustomNodeItem::CollectData(std::vector<TObject*>& list, TClass itemClass) {
  if (auto* p = dynamic_cast<TPersistent*>(Data); p && p->InheritsFrom(itemClass)) list.push_back(Data);
  for (Integer i = 0; i < Children->GetCount(); ++i) Children->GetItem(i)->CollectData(list, itemClass);
}

bool TCustomNodeItem::HasChildren() const { return Children->GetCount() > 0; }

void TCustomNodeItem::AssignTo(TPersistent* dest) const {
  if (auto* d = dynamic_cast<TCustomNodeItem*>(dest)) {
    WithUpdating(*d, [&] {
      // The clones are added to the children the target already has; Clone leads back here for the
      // levels below.
      for (Integer i = 0; i < Children->GetCount(); ++i) d->AddChild(Children->GetItem(i)->Clone());
    });
  }
  TCapPersistent::AssignTo(dest);
}

TCustomNodeList::~TCustomNodeList() { Clear(); }

Integer TCustomNodeList::Add(TCustomNodeItem* node) {
  nodes_.push_back(node);
  node->Owner = this;
  return Integer(nodes_.size()) - 1;
}

Integer TCustomNodeList::Remove(TCustomNodeItem* node) {
  auto it = std::find(nodes_.begin(), nodes_.end(), node);
  if (it == nodes_.end()) return -1;
  Integer i = Integer(it - nodes_.begin());
  nodes_.erase(it);
  return i;
}

void TCustomNodeList::Clear() {
  std::vector<TCustomNodeItem*> nodes;
  // Emptied first, so that the list holds no node that is being deleted.
  nodes.swap(nodes_);
  for (TCustomNodeItem* n : nodes) delete n;
}

Integer TCustomNodeList::IndexOfCaption(const AnsiString& s) const {
  std::string key = AnsiToUtf8(s);
  for (size_t i = 0; i < nodes_.size(); ++i)
    if (AnsiCompareText(AnsiToUtf8(nodes_[i]->Caption), key) == 0) return Integer(i);
  return -1;
}

TCustomNodeItem* TCustomNodeList::GetItem(Integer index) const {
  if (index < 0 || index >= GetCount()) throw EListError(Format("List index out of bounds (%d)", {index}));
  return nodes_[size_t(index)];
}

AnsiString ObjectIdentityText(const void* object) {
  // The low 32 bits as eight digits: 0x12F4C0 gives $0012F4C0.
  return "$" + IntToHex(Int64(uintptr_t(object) & 0xFFFFFFFFu), 8);
}

TCustomNodeList* BuildCaptionTree(TCustomFigureSet* page) {
  auto root = std::make_unique<TCustomNodeList>(nullptr);
  for (Integer i = 0; i < page->LayerCount(); ++i) {
    auto* layer = new TCustomNodeItem(root.get());
    layer->Caption = "Figure";
    // The layer's name as it shows, whole: a name GBK lacks keeps its letters in TextW.
    SetWholeTextUtf8(layer->Text, layer->TextW, page->ShownLayerName(i));
    root->Add(layer);
    TTxCollectFigure* list = page->LayerList(i);
    for (Integer j = list ? list->GetCount() - 1 : -1; j >= 0; --j) {
      auto* figure = dynamic_cast<TDocItem*>(list->GetItem(j));
      if (!figure) continue;
      TCustomNodeItem* current = layer;
      // A figure's path is its kind, then its identity, and existing nodes are reused: two blocks
      // in one layer share a kind node and each have their own node beneath it.
      for (const AnsiString& s : {figure->KindName, ObjectIdentityText(figure)}) {
        Integer k = current->Children->IndexOfCaption(s);
        if (k >= 0) {
          current = current->Children->GetItem(k);
        } else {
          auto* node = new TCustomNodeItem(nullptr);
          node->Caption = s;
          node->Text = s;
          current->AddChild(node);
          current = node;
        }
      }
      // The node only points to the figure, which must outlive any use of the tree: CollectData
      // reads through this pointer.
      current->Data = figure;
    }
  }
  return root.release();
}

}  // namespace kx
