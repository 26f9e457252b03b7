#pragma once
// Common controls: page controls and tab sheets, status bars, tool bars, tree views, up-down,
// track bars, date-time pickers, scroll boxes.
#include <memory>
#include <string>
#include <vector>

#include "platform/controls/Controls.h"
#include "platform/controls/StdCtrls.h"
#include "platform/rtl/Types.h"

namespace kx {

class TMenuItem;
class TPopupMenu;

// ---------------------------------------------------------------------------------------------
class TPageControl;

class TTabSheet : public TCustomControl {
 public:
  explicit TTabSheet(TComponent* AOwner);
  ~TTabSheet() override;
  TPageControl* GetPageControl() const { return pageControl_; }
  void SetPageControl(TPageControl* control);
  bool GetTabVisible() const { return tabVisible_; }
  // A hidden tab keeps its page in the list but shows no tab.
  void SetTabVisible(bool v);
  Integer GetPageIndex() const;
  // The index among the visible tabs, -1 when hidden.
  Integer TabIndex() const;
  Integer ImageIndex = -1;

 private:
  friend class TPageControl;
  TPageControl* pageControl_ = nullptr;
  bool tabVisible_ = true;
};

class TPageControl : public TCustomControl {
 public:
  explicit TPageControl(TComponent* AOwner);
  ~TPageControl() override;
  Integer PageCount() const { return Integer(pages_.size()); }
  TTabSheet* Pages(Integer i) const { return pages_.at(size_t(i)); }
  TTabSheet* GetActivePage() const { return active_; }
  void SetActivePage(TTabSheet* page);
  Integer GetActivePageIndex() const;
  void SetActivePageIndex(Integer i);
  // The person chose a tab: OnChanging may refuse, then the page changes and OnChange runs.
  void SelectTab(Integer tabIndex);
  TTabSheet* FindNextPage(TTabSheet* current, bool forward, bool checkTabVisible) const;
  std::function<void(TObject* Sender, bool& AllowChange)> OnChanging;
  TNotifyEvent OnChange;
  // Without a visible tab there is no tab row.
  TRect GetClientRect() const override;

 protected:
  // The pages follow the control's size.
  void Resize() override;

 private:
  friend class TTabSheet;
  void LayoutPages();
  void InsertPage(TTabSheet* page);
  void RemovePage(TTabSheet* page);
  void ShowActive();
  std::vector<TTabSheet*> pages_;
  TTabSheet* active_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
enum TStatusPanelStyle : Byte { psText, psOwnerDraw };
class TStatusBar;

struct TStatusPanel {
  std::string Text;
  Integer Width = 50;
  TStatusPanelStyle Style = psText;
  TAlignment Alignment = taLeftJustify;
};

class TStatusBar : public TWinControl {
 public:
  explicit TStatusBar(TComponent* AOwner);
  Integer PanelCount() const { return Integer(panels_.size()); }
  TStatusPanel& Panel(Integer i) { return panels_.at(size_t(i)); }
  TStatusPanel& AddPanel();
  void ClearPanels();
  void SetPanelText(Integer i, const std::string& text);
  bool GetSimplePanel() const { return simplePanel_; }
  void SetSimplePanel(bool v);
  const std::string& GetSimpleText() const { return simpleText_; }
  void SetSimpleText(const std::string& v);
  bool SizeGrip = true;
  // The rectangle of a panel in client coordinates (the last one takes the rest).
  TRect PanelRect(Integer i) const;
  std::function<void(TStatusBar* StatusBar, TStatusPanel& Panel, const TRect& Rect)> OnDrawPanel;
  // Called by the backend when an owner-drawn panel is painted.
  void DrawPanel(Integer i, const TRect& rect);

 private:
  void Changed();
  std::vector<TStatusPanel> panels_;
  bool simplePanel_ = false;
  std::string simpleText_;
};

// ---------------------------------------------------------------------------------------------
enum TToolButtonStyle : Byte { tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider };
class TToolBar;

class TToolButton : public TGraphicControl {
 public:
  explicit TToolButton(TComponent* AOwner);
  TToolButtonStyle GetStyle() const { return style_; }
  void SetStyle(TToolButtonStyle v);
  Integer GetImageIndex() const { return imageIndex_; }
  void SetImageIndex(Integer v);
  bool GetDown() const { return down_; }
  // Pressing a grouped check button releases the others of its group.
  void SetDown(bool v);
  bool Grouped = false;
  bool AllowAllUp = false;
  TMenuItem* MenuItem = nullptr;     // clicking runs the item
  TPopupMenu* DropdownMenu = nullptr;
  TToolBar* ToolBar() const;
  void SetParent(TWinControl* parent) override;
  // The person pressed the button: check buttons toggle, then Click (OnClick, or the menu item).
  void Press();
  void Click() override;

 protected:
  // The bar shows the button's new state.
  void EnabledChanged() override;
  void VisibleChanged() override;

 private:
  void Changed();
  TToolButtonStyle style_ = tbsButton;
  Integer imageIndex_ = -1;
  bool down_ = false;
};

class TToolBar : public TWinControl {
 public:
  explicit TToolBar(TComponent* AOwner);
  Integer ButtonCount() const;
  TToolButton* Buttons(Integer i) const;
  Integer ButtonWidth = 23;
  Integer ButtonHeight = 22;
  bool ShowCaptions = false;
  bool Flat = true;
  bool Wrapable = true;
  // The image list the buttons' ImageIndex refers to (set when graphics provide one).
  void* Images = nullptr;
  // Lays out the buttons left to right and tells the backend.
  void ButtonsChanged();
};

// ---------------------------------------------------------------------------------------------
class TTreeNodes;
class TTreeView;

class TTreeNode {
 public:
  TTreeNode(TTreeNodes* owner, TTreeNode* parent) : owner_(owner), parent_(parent) {}
  ~TTreeNode();
  TTreeNode(const TTreeNode&) = delete;
  TTreeNode& operator=(const TTreeNode&) = delete;
  std::string Text;
  void* Data = nullptr;
  Integer ImageIndex = -1;
  Integer SelectedIndex = -1;
  Integer StateIndex = -1;
  TTreeNode* GetParent() const { return parent_; }
  Integer Level() const;
  Integer Count() const { return Integer(children_.size()); }
  TTreeNode* Item(Integer i) const { return children_.at(size_t(i)).get(); }
  bool HasChildren() const { return !children_.empty(); }
  Integer GetIndex() const;
  // Index in the whole tree, in display order.
  Integer AbsoluteIndex() const;
  TTreeNode* GetFirstChild() const { return children_.empty() ? nullptr : children_.front().get(); }
  TTreeNode* GetNextSibling() const;
  TTreeNode* GetPrevSibling() const;
  // The next node in display order (children first), nullptr at the end.
  TTreeNode* GetNext() const;
  bool Expanded = false;
  void Expand(bool recurse);
  void Collapse(bool recurse);
  bool GetSelected() const;
  void SetSelected(bool v);
  void Delete();
  void DeleteChildren();
  void MakeVisible();
  TTreeNodes* Owner() const { return owner_; }

 private:
  friend class TTreeNodes;
  TTreeNodes* owner_;
  TTreeNode* parent_;
  std::vector<std::unique_ptr<TTreeNode>> children_;
};

class TTreeNodes {
 public:
  explicit TTreeNodes(TTreeView* view);
  ~TTreeNodes();
  Integer Count() const;                       // all nodes
  TTreeNode* Item(Integer absoluteIndex) const;  // in display order
  TTreeNode* GetFirstNode() const;
  Integer RootCount() const { return Integer(roots_.size()); }
  TTreeNode* Root(Integer i) const { return roots_.at(size_t(i)).get(); }
  // Add: a last sibling of Sibling (a root when nullptr); AddChild: a last child of Parent.
  TTreeNode* Add(TTreeNode* sibling, const std::string& text);
  TTreeNode* AddObject(TTreeNode* sibling, const std::string& text, void* data);
  TTreeNode* AddChild(TTreeNode* parent, const std::string& text);
  TTreeNode* AddChildObject(TTreeNode* parent, const std::string& text, void* data);
  TTreeNode* AddFirst(TTreeNode* sibling, const std::string& text);
  TTreeNode* Insert(TTreeNode* sibling, const std::string& text);
  void Delete(TTreeNode* node);
  void Clear();
  void BeginUpdate() { ++updating_; }
  void EndUpdate();
  // The outline text form: one node per line, its level as leading tabs (or spaces). A line
  // deeper than one level below the previous is taken one level below it.
  void SetText(const std::string& text);
  std::string GetText() const;
  TTreeView* Owner() const { return view_; }

 private:
  friend class TTreeNode;
  void Changed();
  std::vector<std::unique_ptr<TTreeNode>>& SiblingsOf(TTreeNode* parent);
  TTreeView* view_;
  std::vector<std::unique_ptr<TTreeNode>> roots_;
  Integer updating_ = 0;
};

class TTreeView : public TWinControl {
 public:
  explicit TTreeView(TComponent* AOwner);
  ~TTreeView() override;
  TTreeNodes& Items() { return *items_; }
  TTreeNode* GetSelected() const { return selected_; }
  // Selecting a node runs OnChanging (which may refuse) and OnChange.
  void SetSelected(TTreeNode* node);
  bool ReadOnly = false;
  bool ShowLines = true;
  bool ShowRoot = true;
  bool ShowButtons = true;
  bool HideSelection = true;
  bool RowSelect = false;
  void FullExpand();
  void FullCollapse();
  std::function<void(TObject* Sender, TTreeNode* Node, bool& AllowChange)> OnChanging;
  std::function<void(TObject* Sender, TTreeNode* Node)> OnChange;
  std::function<void(TObject* Sender, TTreeNode* Node)> OnDeletion;
  std::function<void(TObject* Sender, TTreeNode* Node, bool& AllowExpansion)> OnExpanding;
  // Called by the nodes.
  void NodeDeleting(TTreeNode* node);
  void NodesChanged();

 private:
  std::unique_ptr<TTreeNodes> items_;
  TTreeNode* selected_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
enum TUDBtnType : Byte { btNext, btPrev };

class TUpDown : public TWinControl {
 public:
  explicit TUpDown(TComponent* AOwner);
  SmallInt Min = 0;
  SmallInt Max = 100;
  Integer Increment = 1;
  bool Wrap = false;
  bool Thousands = true;
  SmallInt GetPosition() const { return position_; }
  void SetPosition(SmallInt v);
  TWinControl* GetAssociate() const { return associate_; }
  // The associated edit shows the position.
  void SetAssociate(TWinControl* control);
  // A press of one arrow: OnChanging may refuse, then the position moves from the number shown
  // in the associate (when it holds one) and OnClick runs.
  void ClickButton(TUDBtnType button);
  std::function<void(TObject* Sender, TUDBtnType Button)> OnClick;
  std::function<void(TObject* Sender, bool& AllowChange)> OnChanging;

 private:
  void UpdateAssociate();
  SmallInt position_ = 0;
  TWinControl* associate_ = nullptr;
};

class TTrackBar : public TWinControl {
 public:
  explicit TTrackBar(TComponent* AOwner);
  Integer GetMin() const { return min_; }
  Integer GetMax() const { return max_; }
  void SetMin(Integer v);
  void SetMax(Integer v);
  Integer GetPosition() const { return position_; }
  // Clamped to Min..Max; a change runs OnChange.
  void SetPosition(Integer v);
  Integer Frequency = 1;
  Integer LineSize = 1;
  Integer PageSize = 2;
  TNotifyEvent OnChange;

 private:
  Integer min_ = 0, max_ = 10, position_ = 0;
};

enum TDateTimeKind : Byte { dtkDate, dtkTime };
class TDateTimePicker : public TWinControl {
 public:
  explicit TDateTimePicker(TComponent* AOwner);
  TDateTimeKind Kind = dtkDate;
  TDateTime GetDateTime() const { return value_; }
  void SetDateTime(TDateTime v);
  TDateTime GetDate() const;  // the whole-day part
  void SetDate(TDateTime v);
  TDateTime GetTime() const;  // the fraction
  void SetTime(TDateTime v);
  bool ShowCheckbox = false;
  bool Checked = true;
  TNotifyEvent OnChange;

 private:
  TDateTime value_ = 0;
};

}  // namespace kx
