#pragma once
// A small tree of captioned nodes that lists the figures of a drawing by layer and by kind: one
// node "Figure" per layer (Text: the layer name), under it one node per kind name, under that one
// leaf per figure captioned "$" and 8 hexadecimal digits of the figure's identity, whose Data is
// the figure. A node list owns its nodes, a node its children; the figures are never owned.
#include <string>
#include <vector>

#include "drawing/DrawObjects.h"

namespace kx {

class TCustomFigureSet;
class TCustomNodeList;

class TCustomNodeItem : public TCapPersistent {
  KX_CLASS(TCustomNodeItem)

 public:
  explicit TCustomNodeItem(TMyPersistent* owner);
  ~TCustomNodeItem() override;

  TObject* Data = nullptr;  // not owned, not copied, not stored
  TCustomNodeList* Children;

  // A new node without owner with Caption, Text and a deep copy of the children (Data nil).
  virtual TCustomNodeItem* Clone();
  // Removes the node from the list that owns it and frees it with its subtree.
  virtual void Delete();
  virtual void ClearChildren();
  virtual void SpareHook() {}
  virtual Integer AddChild(TCustomNodeItem* node);
  virtual Integer DetachChild(TCustomNodeItem* node);
  // Inserts the node's Caption at the front of Strings, then those of its ancestors while the
  // list holding the current node has a Level above 0.
  virtual void GetPath(std::vector<std::string>& strings);
  // Data when it is of ItemClass, then the children's, depth first.
  virtual void CollectData(std::vector<TObject*>& list, TClass itemClass);
  bool HasChildren() const;

 protected:
  void AssignTo(TPersistent* dest) const override;
};

class TCustomNodeList : public TMyPersistent {
  KX_CLASS(TCustomNodeList)

 public:
  using TMyPersistent::TMyPersistent;
  ~TCustomNodeList() override;

  Integer Level = 0;

  Integer Add(TCustomNodeItem* node);
  Integer Remove(TCustomNodeItem* node);
  void Clear();
  // The first node whose Caption equals S ignoring case (locale-aware); -1 when none.
  Integer IndexOfCaption(const AnsiString& s) const;
  Integer GetCount() const { return Integer(nodes_.size()); }
  TCustomNodeItem* GetItem(Integer index) const;

 private:
  std::vector<TCustomNodeItem*> nodes_;
};

// "$" and 8 upper-case hexadecimal digits identifying an object.
AnsiString ObjectIdentityText(const void* object);
// The caption tree of a page's layers and figures; the caller owns the result.
TCustomNodeList* BuildCaptionTree(TCustomFigureSet* page);

}  // namespace kx
