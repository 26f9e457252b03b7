/*
 * Keeps the state and rules of paged tabs, status panels, tool buttons, an outline tree, up-down
 * arrows, a track bar and a date-time picker, and leaves the display to a backend widget. Many
 * setters compare, store, and then tell the widget through ContentChanged. Sheets and page
 * controls point at each other with raw pointers, which InsertPage and RemovePage keep in step.
 * Tree nodes are owned by their parent's child list or by the root list, and their changes reach
 * the view through TTreeNodes, which holds them back while an update is open. SelectTab, Press and
 * ClickButton are the entry points for a person's action and run the events around it.
 */
#include "platform/controls/ComCtrls.h"

#include <algorithm>
#include <cmath>

#include "platform/controls/Menus.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

// ---------------------------------------------------------------------------------------------
// Page control

TTabSheet::TTabSheet(TComponent* AOwner) : TCustomControl(AOwner) {
  // A sheet starts hidden; ShowActive makes it visible once it becomes the active page.
  visible_ = false;
  // A new caption shows on the page control's tab at once (a translated caption, for one).
  HandleMessage(CM_TEXTCHANGED, [this](TMessage&) {
    if (pageControl_ && pageControl_->Widget()) pageControl_->Widget()->ContentChanged();
  });
}

TTabSheet::~TTabSheet() {
  Destroying();
  // Leaving the list here keeps pages_ and active_ from pointing at a destroyed sheet.
  if (pageControl_) pageControl_->RemovePage(this);
}

// The sheet leaves its old control before it joins the new one, so it is in one page list at a
// time. Null only detaches it.
void TTabSheet::SetPageControl(TPageControl* control) {
  if (pageControl_ == control) return;
  if (pageControl_) pageControl_->RemovePage(this);
  if (control) control->InsertPage(this);
}

void TTabSheet::SetTabVisible(bool v) {
  if (tabVisible_ == v) return;
  tabVisible_ = v;
  if (pageControl_) {
    // tabVisible_ is already false here, so the search can only land on another page whose tab
    // shows. With none left it gives null and no page stays active.
    if (!v && pageControl_->active_ == this)
      pageControl_->SetActivePage(pageControl_->FindNextPage(this, true, true));
    // Hiding the last visible tab, or showing the first, removes or adds the tab row, so the page
    // area has to be worked out again.
    pageControl_->LayoutPages();
    if (pageControl_->Widget()) pageControl_->Widget()->ContentChanged();
  }
}

Integer TTabSheet::GetPageIndex() const {
  if (!pageControl_) return -1;
  auto& p = pageControl_->pages_;
  return Integer(std::find(p.begin(), p.end(), this) - p.begin());
}

// Counts the visible tabs in front of this one. With pages A, B (hidden) and C, C has page index 2
// but tab index 1.
Integer TTabSheet::TabIndex() const {
  if (!pageControl_ || !tabVisible_) return -1;
  Integer n = 0;
  for (TTabSheet* p : pageControl_->pages_) {
    if (p == this) return n;
    if (p->tabVisible_) ++n;
  }
  return -1;
}

TPageControl::TPageControl(TComponent* AOwner) : TCustomControl(AOwner) {
  width_ = 289;
  height_ = 193;
  SetTabStop(true);
}

TPageControl::~TPageControl() {
  Destroying();
  // The sheets may outlive the control; without their back pointer, their destructors do not call
  // RemovePage on a control that is gone.
  for (TTabSheet* p : pages_) p->pageControl_ = nullptr;
  pages_.clear();
  active_ = nullptr;
}

TRect TPageControl::GetClientRect() const {
  // The tabs take a row at the top; the pages fill the rest inside a thin border.
  TRect r = TCustomControl::GetClientRect();
  const bool tabs = std::any_of(pages_.begin(), pages_.end(), [](TTabSheet* p) { return p->tabVisible_; });
  r.Left += 4;
  r.Top += tabs ? 24 : 4;
  // The max keeps the rectangle from turning inside out on a tiny control. An inherited area of 0,
  // 0, 289, 193 with a visible tab becomes 4, 24, 285, 189.
  r.Right = std::max(r.Left, r.Right - 4);
  r.Bottom = std::max(r.Top, r.Bottom - 4);
  return r;
}

void TPageControl::Resize() {
  LayoutPages();
  TCustomControl::Resize();
}

void TPageControl::LayoutPages() {
  TRect r = GetClientRect();
  for (TTabSheet* p : pages_) p->SetBounds(r.Left, r.Top, r.Width(), r.Height());
}

void TPageControl::InsertPage(TTabSheet* page) {
  pages_.push_back(page);
  // The back pointer must be set before SetActivePage below, which ignores a page that does not
  // belong to this control.
  page->pageControl_ = this;
  page->SetParent(this);
  // Read after the page has joined the list, so that its own tab already counts towards the tab
  // row.
  TRect r = GetClientRect();
  page->SetBounds(r.Left, r.Top, r.Width(), r.Height());
  if (!active_) SetActivePage(page);
  if (Widget()) Widget()->ContentChanged();
}

void TPageControl::RemovePage(TTabSheet* page) {
  auto it = std::find(pages_.begin(), pages_.end(), page);
  if (it == pages_.end()) return;
  // The successor is looked up before the erase, because FindNextPage starts from the page's place
  // in the list.
  TTabSheet* next = active_ == page ? FindNextPage(page, true, true) : active_;
  pages_.erase(it);
  page->pageControl_ = nullptr;
  if (next == page) next = nullptr;
  if (active_ == page) {
    // Cleared first, so that SetActivePage finds no old page to hide and leaves the departing
    // sheet alone; it may be in its destructor.
    active_ = nullptr;
    if (!HasState(csDestroying)) SetActivePage(next);
  }
  if (Widget() && !HasState(csDestroying)) Widget()->ContentChanged();
}

// Walks the list in a circle and gives null when no other page qualifies. Of three pages, forward
// from page 2 tries 0, then 1.
TTabSheet* TPageControl::FindNextPage(TTabSheet* current, bool forward, bool checkTabVisible) const {
  if (pages_.empty()) return nullptr;
  Integer n = Integer(pages_.size());
  Integer start = -1;
  for (Integer i = 0; i < n; ++i)
    if (pages_[size_t(i)] == current) start = i;
  // An unknown or null current page starts one step outside the range: forward then looks at page
  // 0 first, backward at the last page.
  if (start < 0) start = forward ? n - 1 : 0;
  Integer i = start;
  for (Integer k = 0; k < n; ++k) {
    i = forward ? (i + 1) % n : (i + n - 1) % n;
    TTabSheet* p = pages_[size_t(i)];
    if (p != current && (!checkTabVisible || p->tabVisible_)) return p;
  }
  return nullptr;
}

// A change made by code: neither OnChanging nor OnChange runs here, only in SelectTab. Null leaves
// no page active, and a page of another control is ignored.
void TPageControl::SetActivePage(TTabSheet* page) {
  if (page && page->pageControl_ != this) return;
  if (active_ == page) return;
  TTabSheet* old = active_;
  active_ = page;
  if (old) old->SetVisible(false);
  ShowActive();
}

void TPageControl::ShowActive() {
  if (!active_) return;
  TRect r = GetClientRect();
  // The bounds are set before the page is shown, so that it appears at its final size.
  active_->SetBounds(r.Left, r.Top, r.Width(), r.Height());
  active_->SetVisible(true);
  active_->BringToFront();
  if (Widget()) Widget()->ContentChanged();
}

Integer TPageControl::GetActivePageIndex() const { return active_ ? active_->GetPageIndex() : -1; }

// An index outside the list deselects the active page instead of throwing.
void TPageControl::SetActivePageIndex(Integer i) {
  SetActivePage(i >= 0 && i < PageCount() ? pages_[size_t(i)] : nullptr);
}

// The number counts visible tabs, not pages, so it is matched through TabIndex. Choosing the tab
// that is already active runs no event.
void TPageControl::SelectTab(Integer tabIndex) {
  TTabSheet* target = nullptr;
  for (TTabSheet* p : pages_)
    if (p->TabIndex() == tabIndex) target = p;
  if (!target || target == active_) return;
  bool allow = true;
  if (OnChanging) OnChanging(this, allow);
  if (!allow) return;
  SetActivePage(target);
  if (OnChange) OnChange(this);
}

// ---------------------------------------------------------------------------------------------
// Status bar

TStatusBar::TStatusBar(TComponent* AOwner) : TWinControl(AOwner) {
  height_ = 19;
  align_ = alBottom;
}

// The reference holds only until the next AddPanel or ClearPanels, as the vector may move or drop
// its elements. Text written straight through it does not notify the widget; SetPanelText does.
TStatusPanel& TStatusBar::AddPanel() {
  panels_.emplace_back();
  Changed();
  return panels_.back();
}

void TStatusBar::ClearPanels() {
  panels_.clear();
  Changed();
}

void TStatusBar::SetPanelText(Integer i, const std::string& text) {
  TStatusPanel& p = panels_.at(size_t(i));
  if (p.Text == text) return;
  p.Text = text;
  Changed();
}

void TStatusBar::SetSimplePanel(bool v) {
  if (simplePanel_ == v) return;
  simplePanel_ = v;
  Changed();
}

void TStatusBar::SetSimpleText(const std::string& v) {
  if (simpleText_ == v) return;
  simpleText_ = v;
  Changed();
}

// Adds up the widths in front of the panel. With three panels of 50 in a client width of 200,
// panel 1 spans 50 to 100 and panel 2, the last, 100 to 200. On a bar too narrow for them the last
// panel shrinks to zero width, not below.
TRect TStatusBar::PanelRect(Integer i) const {
  Integer left = 0;
  for (Integer k = 0; k < i; ++k) left += panels_.at(size_t(k)).Width;
  bool last = i == Integer(panels_.size()) - 1;
  Integer right = last ? std::max(left, ClientWidth()) : left + panels_.at(size_t(i)).Width;
  return Rect(left, 0, right, ClientHeight());
}

void TStatusBar::DrawPanel(Integer i, const TRect& rect) {
  if (OnDrawPanel && i >= 0 && i < PanelCount()) OnDrawPanel(this, panels_[size_t(i)], rect);
}

void TStatusBar::Changed() {
  if (Widget()) Widget()->ContentChanged();
  Invalidate();
}

// ---------------------------------------------------------------------------------------------
// Tool bar

TToolButton::TToolButton(TComponent* AOwner) : TGraphicControl(AOwner) {
  width_ = 23;
  height_ = 22;
}

// Null when the button has no parent or its parent is not a tool bar.
TToolBar* TToolButton::ToolBar() const { return dynamic_cast<TToolBar*>(parent_); }

void TToolButton::SetParent(TWinControl* parent) {
  // Must be read before the base call, since ToolBar looks at parent_. Both the bar left behind
  // and the new one then lay out their buttons again.
  TToolBar* old = ToolBar();
  TGraphicControl::SetParent(parent);
  if (old) old->ButtonsChanged();
  if (TToolBar* bar = ToolBar()) bar->ButtonsChanged();
}

void TToolButton::EnabledChanged() {
  TGraphicControl::EnabledChanged();
  Changed();
}

void TToolButton::VisibleChanged() {
  TGraphicControl::VisibleChanged();
  Changed();
}

void TToolButton::Changed() {
  if (TToolBar* bar = ToolBar(); bar && bar->Widget()) bar->Widget()->ContentChanged();
  Invalidate();
}

void TToolButton::SetStyle(TToolButtonStyle v) {
  if (style_ == v) return;
  style_ = v;
  // A separator is narrower than a button, so a new style can shift each button after this one; a
  // plain Changed would not move them.
  if (TToolBar* bar = ToolBar()) bar->ButtonsChanged();
}

void TToolButton::SetImageIndex(Integer v) {
  if (imageIndex_ == v) return;
  imageIndex_ = v;
  Changed();
}

void TToolButton::SetDown(bool v) {
  if (down_ == v) return;
  if (!v && Grouped && !AllowAllUp) return;  // one of a group stays down
  down_ = v;
  if (v && Grouped) {
    if (TToolBar* bar = ToolBar()) {
      // The group is the run of grouped check buttons around this one.
      Integer me = -1;
      for (Integer i = 0; i < bar->ButtonCount(); ++i)
        if (bar->Buttons(i) == this) me = i;
      // Lets one neighbour up and tells whether it belonged to the group; the first button that
      // does not ends the run on that side. It writes down_ directly, because SetDown(false)
      // refuses for a grouped button without AllowAllUp.
      auto release = [&](Integer i) {
        TToolButton* b = bar->Buttons(i);
        if (!b->Grouped || b->style_ != tbsCheck) return false;
        b->down_ = false;
        b->Changed();
        return true;
      };
      for (Integer i = me - 1; i >= 0 && release(i); --i) {
      }
      for (Integer i = me + 1; i < bar->ButtonCount() && release(i); ++i) {
      }
    }
  }
  Changed();
}

void TToolButton::Press() {
  if (!enabled_ || style_ == tbsSeparator || style_ == tbsDivider) return;
  if (style_ == tbsCheck) {
    if (down_) {
      // The pressed button of a group without AllowAllUp stays down, yet Click below still runs.
      if (!Grouped || AllowAllUp) {
        down_ = false;
        Changed();
      }
    } else {
      // Goes through SetDown so that the rest of the group is released.
      SetDown(true);
    }
  }
  Click();
}

// A handler takes precedence: the menu item runs only when OnClick is not set.
void TToolButton::Click() {
  if (OnClick) {
    OnClick(this);
    return;
  }
  if (MenuItem) MenuItem->Click();
}

TToolBar::TToolBar(TComponent* AOwner) : TWinControl(AOwner) {
  height_ = 29;
  align_ = alTop;
}

Integer TToolBar::ButtonCount() const {
  Integer n = 0;
  for (Integer i = 0; i < ControlCount(); ++i)
    if (dynamic_cast<TToolButton*>(Controls(i))) ++n;
  return n;
}

// The index skips child controls that are not buttons. Each call scans the children, and an index
// out of range, negative ones included, throws EListError.
TToolButton* TToolBar::Buttons(Integer index) const {
  Integer n = 0;
  for (Integer i = 0; i < ControlCount(); ++i)
    if (auto* b = dynamic_cast<TToolButton*>(Controls(i))) {
      if (n == index) return b;
      ++n;
    }
  throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

void TToolBar::ButtonsChanged() {
  Integer x = 0;
  for (Integer i = 0; i < ButtonCount(); ++i) {
    TToolButton* b = Buttons(i);
    bool sep = b->GetStyle() == tbsSeparator || b->GetStyle() == tbsDivider;
    // Separators and dividers take 8 pixels whatever ButtonWidth is. A button, a separator and a
    // button at the default width of 23 start at 0, 23 and 31.
    Integer w = sep ? 8 : ButtonWidth;
    b->SetBounds(x, 0, w, ButtonHeight);
    x += w;
  }
  if (Widget()) Widget()->ContentChanged();
}

// ---------------------------------------------------------------------------------------------
// Tree view

TTreeNode::~TTreeNode() {
  // The view hears of a node before its children are freed, so OnDeletion comes for a parent
  // first, while its subtree still exists. view_ is null when the whole node list is being
  // destroyed.
  if (owner_ && owner_->view_) owner_->view_->NodeDeleting(this);
  children_.clear();
}

Integer TTreeNode::Level() const {
  Integer n = 0;
  for (TTreeNode* p = parent_; p; p = p->parent_) ++n;
  return n;
}

// A linear search of the sibling list. It gives -1 for a node that Delete has already taken out of
// its list, as during that node's OnDeletion.
Integer TTreeNode::GetIndex() const {
  auto& list = owner_->SiblingsOf(parent_);
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == this) return Integer(i);
  return -1;
}

TTreeNode* TTreeNode::GetNextSibling() const {
  auto& list = owner_->SiblingsOf(parent_);
  Integer i = GetIndex();
  return i + 1 < Integer(list.size()) ? list[size_t(i + 1)].get() : nullptr;
}

TTreeNode* TTreeNode::GetPrevSibling() const {
  auto& list = owner_->SiblingsOf(parent_);
  Integer i = GetIndex();
  return i > 0 ? list[size_t(i - 1)].get() : nullptr;
}

TTreeNode* TTreeNode::GetNext() const {
  if (!children_.empty()) return children_.front().get();
  // Without children, climbs until the node or an ancestor has a next sibling. In A(B, C(D)), E
  // the step from D passes C and A, then gives E. Collapsed nodes are walked through as well.
  for (const TTreeNode* n = this; n; n = n->parent_)
    if (TTreeNode* s = n->GetNextSibling()) return s;
  return nullptr;
}

Integer TTreeNode::AbsoluteIndex() const {
  Integer i = 0;
  for (TTreeNode* n = owner_->GetFirstNode(); n; n = n->GetNext(), ++i)
    if (n == this) return i;
  return -1;
}

void TTreeNode::Expand(bool recurse) {
  bool allow = true;
  TTreeView* v = owner_->view_;
  // The handler runs before the children are visited, so children it adds are expanded too when
  // recursing. A refusal stops this node and its subtree, not its siblings.
  if (v && v->OnExpanding) v->OnExpanding(v, this, allow);
  if (!allow) return;
  Expanded = true;
  if (recurse)
    for (auto& c : children_) c->Expand(true);
  owner_->Changed();
}

void TTreeNode::Collapse(bool recurse) {
  Expanded = false;
  if (recurse)
    for (auto& c : children_) c->Collapse(true);
  owner_->Changed();
}

bool TTreeNode::GetSelected() const { return owner_->view_ && owner_->view_->GetSelected() == this; }

// False clears the selection only if this node holds it, so another node's selection is left as it
// is.
void TTreeNode::SetSelected(bool v) {
  if (!owner_->view_) return;
  if (v)
    owner_->view_->SetSelected(this);
  else if (GetSelected())
    owner_->view_->SetSelected(nullptr);
}

void TTreeNode::Delete() { owner_->Delete(this); }

void TTreeNode::DeleteChildren() {
  while (!children_.empty()) owner_->Delete(children_.back().get());
}

void TTreeNode::MakeVisible() {
  // Sets the flag directly, so OnExpanding is not asked and cannot refuse. The node's own Expanded
  // is unchanged.
  for (TTreeNode* p = parent_; p; p = p->parent_) p->Expanded = true;
  owner_->Changed();
}

TTreeNodes::TTreeNodes(TTreeView* view) : view_(view) {}

TTreeNodes::~TTreeNodes() {
  // Cleared before the nodes go, so that their destructors do not call back into the view.
  view_ = nullptr;
  roots_.clear();
}

// The list that owns the children of a parent; null stands for the roots.
std::vector<std::unique_ptr<TTreeNode>>& TTreeNodes::SiblingsOf(TTreeNode* parent) {
  return parent ? parent->children_ : roots_;
}

Integer TTreeNodes::Count() const {
  Integer n = 0;
  for (TTreeNode* x = GetFirstNode(); x; x = x->GetNext()) ++n;
  return n;
}

// Walks from the first node on each call, so a loop over the whole tree is far cheaper with
// GetNext.
TTreeNode* TTreeNodes::Item(Integer index) const {
  Integer i = 0;
  for (TTreeNode* x = GetFirstNode(); x; x = x->GetNext(), ++i)
    if (i == index) return x;
  throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

TTreeNode* TTreeNodes::GetFirstNode() const { return roots_.empty() ? nullptr : roots_.front().get(); }

TTreeNode* TTreeNodes::Add(TTreeNode* sibling, const std::string& text) {
  return AddObject(sibling, text, nullptr);
}

TTreeNode* TTreeNodes::AddObject(TTreeNode* sibling, const std::string& text, void* data) {
  TTreeNode* parent = sibling ? sibling->parent_ : nullptr;
  return AddChildObject(parent, text, data);
}

TTreeNode* TTreeNodes::AddChild(TTreeNode* parent, const std::string& text) {
  return AddChildObject(parent, text, nullptr);
}

// The tree owns the node, and the returned pointer holds until the node is deleted. Data is only
// stored; the node does not free it.
TTreeNode* TTreeNodes::AddChildObject(TTreeNode* parent, const std::string& text, void* data) {
  auto node = std::make_unique<TTreeNode>(this, parent);
  node->Text = text;
  node->Data = data;
  TTreeNode* raw = node.get();
  SiblingsOf(parent).push_back(std::move(node));
  Changed();
  return raw;
}

TTreeNode* TTreeNodes::AddFirst(TTreeNode* sibling, const std::string& text) {
  TTreeNode* parent = sibling ? sibling->parent_ : nullptr;
  auto node = std::make_unique<TTreeNode>(this, parent);
  node->Text = text;
  TTreeNode* raw = node.get();
  auto& list = SiblingsOf(parent);
  list.insert(list.begin(), std::move(node));
  Changed();
  return raw;
}

TTreeNode* TTreeNodes::Insert(TTreeNode* sibling, const std::string& text) {
  // With no sibling to stand before, the node becomes the last root.
  if (!sibling) return Add(nullptr, text);
  auto node = std::make_unique<TTreeNode>(this, sibling->parent_);
  node->Text = text;
  TTreeNode* raw = node.get();
  auto& list = SiblingsOf(sibling->parent_);
  list.insert(list.begin() + sibling->GetIndex(), std::move(node));
  Changed();
  return raw;
}

void TTreeNodes::Delete(TTreeNode* node) {
  auto& list = SiblingsOf(node->parent_);
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->get() != node) continue;
    // The node leaves its list before it is destroyed, so a handler run from its destructor sees
    // the siblings without it. The view is told of the change only after the whole subtree is
    // gone.
    std::unique_ptr<TTreeNode> doomed = std::move(*it);
    list.erase(it);
    doomed.reset();
    Changed();
    return;
  }
}

void TTreeNodes::Clear() {
  // Delete calls Changed for each root; the open update turns those calls into one at the end.
  BeginUpdate();
  while (!roots_.empty()) Delete(roots_.back().get());
  EndUpdate();
}

void TTreeNodes::EndUpdate() {
  // Updates nest: only the outermost EndUpdate notifies, so each BeginUpdate needs its match.
  if (--updating_ == 0) Changed();
}

void TTreeNodes::Changed() {
  if (updating_ == 0 && view_) view_->NodesChanged();
}

void TTreeNodes::SetText(const std::string& text) {
  BeginUpdate();
  Clear();
  std::vector<TTreeNode*> path;  // the last node at each level
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    // Accepts both line endings, including the CR LF that GetText writes.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t level = 0;
    while (level < line.size() && (line[level] == '\t' || line[level] == ' ')) ++level;
    std::string caption = line.substr(level);
    if (caption.empty()) {
      // No newline follows this blank line, so the text is finished; blank lines before that are
      // skipped and leave the path alone.
      if (end == text.size()) break;
      continue;
    }
    // Keeps path[level - 1] within bounds. After a lone root A the path holds one node, so a line
    // with three tabs is cut to level 1 and becomes a child of A.
    if (level > path.size()) level = path.size();
    TTreeNode* parent = level == 0 ? nullptr : path[level - 1];
    TTreeNode* node = AddChild(parent, caption);
    // Forgets the nodes at this level and deeper, so later lines attach to the new node. With the
    // path A, B, a one-tab line C goes under A and the path becomes A, C.
    path.resize(level);
    path.push_back(node);
    if (end == text.size()) break;
  }
  EndUpdate();
}

std::string TTreeNodes::GetText() const {
  std::string out;
  for (TTreeNode* n = GetFirstNode(); n; n = n->GetNext()) {
    out.append(size_t(n->Level()), '\t');
    out += n->Text;
    out += "\r\n";
  }
  return out;
}

TTreeView::TTreeView(TComponent* AOwner) : TWinControl(AOwner), items_(std::make_unique<TTreeNodes>(this)) {
  color_ = clWindow;
  width_ = 121;
  height_ = 97;
  SetTabStop(true);
}

TTreeView::~TTreeView() {
  Destroying();
  selected_ = nullptr;
  // The node list drops its view pointer first, so OnDeletion does not run for nodes that go with
  // the view.
  items_.reset();
}

void TTreeView::SetSelected(TTreeNode* node) {
  if (selected_ == node) return;
  bool allow = true;
  if (OnChanging && !HasState(csDestroying)) OnChanging(this, node, allow);
  if (!allow) return;
  // Stored before OnChange, so the handler already reads the new selection. A null node clears it
  // and passes through both events as well.
  selected_ = node;
  if (OnChange && !HasState(csDestroying)) OnChange(this, node);
  ContentChanged();
}

void TTreeView::NodeDeleting(TTreeNode* node) {
  // Dropped without OnChanging or OnChange, since a deletion cannot be refused, and before
  // OnDeletion, so that its handler does not find the dying node selected.
  if (selected_ == node) selected_ = nullptr;
  if (OnDeletion && !HasState(csDestroying)) OnDeletion(this, node);
}

void TTreeView::NodesChanged() {
  if (Widget()) Widget()->ContentChanged();
  Invalidate();
}

void TTreeView::FullExpand() {
  for (Integer i = 0; i < items_->RootCount(); ++i) items_->Root(i)->Expand(true);
}

void TTreeView::FullCollapse() {
  for (Integer i = 0; i < items_->RootCount(); ++i) items_->Root(i)->Collapse(true);
}

// ---------------------------------------------------------------------------------------------
// Up-down, track bar, date-time picker

TUpDown::TUpDown(TComponent* AOwner) : TWinControl(AOwner) {
  width_ = 17;
  height_ = 25;
}

// Clamps to Min..Max and rewrites the associate's text only when the position really changes. No
// event runs here.
void TUpDown::SetPosition(SmallInt v) {
  v = std::max(Min, std::min(Max, v));
  if (position_ == v) return;
  position_ = v;
  UpdateAssociate();
}

void TUpDown::SetAssociate(TWinControl* control) {
  associate_ = control;
  if (control) {
    // The arrows attach to the right edge of the control and take its height.
    SetBounds(control->GetLeft() + control->GetWidth(), control->GetTop(), width_, control->GetHeight());
    UpdateAssociate();
  }
}

void TUpDown::UpdateAssociate() {
  if (!associate_) return;
  // Widened to Integer first, because the positive counterpart of -32768 does not fit a SmallInt.
  std::string digits = std::to_string(std::abs(Integer(position_)));
  if (Thousands)
    for (Integer i = Integer(digits.size()) - 3; i > 0; i -= 3) digits.insert(size_t(i), ",");
  associate_->SetText((position_ < 0 ? "-" : "") + digits);
}

void TUpDown::ClickButton(TUDBtnType button) {
  bool allow = true;
  if (OnChanging) OnChanging(this, allow);
  if (!allow) return;
  // As the window system's buddy control: a number typed into the associate counts from here.
  if (associate_) {
    std::string digits = associate_->GetText();
    // UpdateAssociate may have put commas in, and they must go before the text is read as a
    // number. Text that is no number leaves the stored position as the starting point.
    digits.erase(std::remove(digits.begin(), digits.end(), ','), digits.end());
    Integer typed = 0;
    // Clamped as an Integer before it is narrowed, so that a large typed number does not wrap
    // round in SmallInt.
    if (TryStrToInt(digits, typed)) position_ = SmallInt(std::max<Integer>(Min, std::min<Integer>(Max, typed)));
  }
  // Computed as an Integer, so a step past 32767 is caught by the checks below. With 0..100 and an
  // increment of 1, up from 100 gives 101, which becomes 0 with Wrap and 100 without.
  Integer next = position_ + (button == btNext ? Increment : -Increment);
  if (next > Max) next = Wrap ? Min : Max;
  if (next < Min) next = Wrap ? Max : Min;
  SetPosition(SmallInt(next));
  if (OnClick) OnClick(this, button);
}

TTrackBar::TTrackBar(TComponent* AOwner) : TWinControl(AOwner) {
  width_ = 150;
  height_ = 45;
  SetTabStop(true);
}

// A minimum above the maximum pulls the maximum along, and the position is then clamped again,
// which may run OnChange. From 0..10 at position 3, SetMin(20) gives 20..20 and position 20.
void TTrackBar::SetMin(Integer v) {
  min_ = v;
  if (max_ < min_) max_ = min_;
  SetPosition(position_);
}

// Mirrors SetMin: from 0..10 at position 3, SetMax(-5) gives -5..-5 and position -5.
void TTrackBar::SetMax(Integer v) {
  max_ = v;
  if (min_ > max_) min_ = max_;
  SetPosition(position_);
}

void TTrackBar::SetPosition(Integer v) {
  v = std::max(min_, std::min(max_, v));
  if (position_ == v) return;
  position_ = v;
  ContentChanged();
  if (OnChange) OnChange(this);
}

TDateTimePicker::TDateTimePicker(TComponent* AOwner) : TWinControl(AOwner) {
  width_ = 186;
  height_ = 21;
  SetTabStop(true);
}

void TDateTimePicker::SetDateTime(TDateTime v) {
  // Setting the same value again runs no OnChange, so a handler that writes the value back does
  // not loop.
  if (value_ == v) return;
  value_ = v;
  ContentChanged();
  if (OnChange) OnChange(this);
}

TDateTime TDateTimePicker::GetDate() const { return std::trunc(value_); }
// The fraction is given without its sign: a value of -1.25 has date -1 and time 0.25.
TDateTime TDateTimePicker::GetTime() const { return std::fabs(value_ - std::trunc(value_)); }
// Keeps the time of day and takes only the whole days of the argument: 10.25 with SetDate(20.75)
// becomes 20.25.
void TDateTimePicker::SetDate(TDateTime v) {
  SetDateTime(std::trunc(v) + (value_ < 0 ? -GetTime() : GetTime()));
}
void TDateTimePicker::SetTime(TDateTime v) {
  TDateTime frac = std::fabs(v - std::trunc(v));
  // On negative values the fraction is subtracted, so that it counts away from zero: -1.25 with a
  // time of 0.5 becomes -1.5, while 10.25 becomes 10.5.
  SetDateTime(GetDate() + (value_ < 0 ? -frac : frac));
}

}  // namespace kx
