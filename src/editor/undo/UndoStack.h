#pragma once
// Undo and redo: the two stacks of an editable document value, their steps, and the typed
// records a step holds. A record describes one elementary change that a recorded primitive made
// and carries what is needed to make it the other way; except for the two typing records its
// Apply calls the inverse primitive, which records the opposite record into whichever stack is
// recording (the redo stack while undoing, the undo stack while redoing). Undo and redo are
// therefore the same code. The replay also works out how much of the document is laid out again.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/KxLists.h"
#include "core/KxTag.h"
#include "platform/rtl/Types.h"

namespace kx {

class TCusDocElement;
class TDocValue;
class TkxExamFlag;
class TPersistent;
class TUndoInfor;

// Step kinds (GetLastStepKind; 0: nothing to undo or redo).
enum : Byte {
  kxukDelete = 1,
  kxukInsert = 2,
  kxukParaStyle = 3,
  kxukEnter = 4,
  kxukPageBreak = 6,
  kxukTyping = 7,
  kxukHyperlink = 8,
  kxukTextStyle = 9,
  kxukItemProps = 13,
  kxukLists = 14,
};

// One record. Kind is the record kind number (several classes share one).
class TUndoClass {
 public:
  explicit TUndoClass(Byte kind) : Kind(kind) {}
  TUndoClass(const TUndoClass&) = delete;
  TUndoClass& operator=(const TUndoClass&) = delete;
  virtual ~TUndoClass() = default;
  Byte Kind;
  TUndoInfor* Owner = nullptr;

  // Asked before Apply: can the change alter the document's minimum width.
  virtual bool NeedsFullFormatBefore(TDocValue&) { return false; }
  // Asked after Apply: the same, judged on the result.
  virtual bool NeedsFullFormatAfter(TDocValue&) { return false; }
  virtual bool AffectsLayout() const { return true; }
  virtual bool NeedsRootReformat() const { return false; }
  // Performs the inverse change (recording its own inverse).
  virtual void Apply(TDocValue&) {}
  virtual void GetAffectedRange(Integer& /*first*/, Integer& /*last*/, TDocValue&) {}
  virtual Integer GetItemCountDelta() const { return 0; }
};

// One step: the records of one command, the caret to restore and its kind.
class TUndoInfos {
 public:
  std::vector<std::unique_ptr<TUndoClass>> Records;
  std::string Caption;
  Byte Kind = 0;
  Integer CaretItem = -1;
  Integer CaretOffset = -1;
  Integer Count() const { return Integer(Records.size()); }
  TUndoClass* First() const { return Records.empty() ? nullptr : Records.front().get(); }
};

// One stack, oldest step first.
class TUndoInfor {
 public:
  explicit TUndoInfor(TDocValue* value) : Value(value) {}
  TUndoInfor(const TUndoInfor&) = delete;
  TUndoInfor& operator=(const TUndoInfor&) = delete;

  TDocValue* Value;
  Integer Limit = -1;       // -1 unlimited, 0 undo off, N at most N steps
  Integer GroupDepth = 0;   // while above 0 a new step joins the open one
  std::vector<std::unique_ptr<TUndoInfos>> Steps;

  Integer Count() const { return Integer(Steps.size()); }
  TUndoInfos* Last() const { return Steps.empty() ? nullptr : Steps.back().get(); }
  void Clear() { Steps.clear(); }
  // The stack answers to Value from now on, and so do the stacks its records hold (the history
  // of a cell editor closed inside the one that held this stack): a stack handed on from a closed
  // editor never answers to a document that went with it.
  void SetValue(TDocValue* value);

  bool BeginStep(Byte kind, const std::string& caption, Integer caretItem, Integer caretOffset);
  Byte GetLastStepKind() const { return Steps.empty() ? 0 : Steps.back()->Kind; }
  // Raises "Inner Error" with no open step or when the open step is a typing step.
  void AddRecord(std::unique_ptr<TUndoClass> record);
  void AddTypedChar(Integer itemNo, Integer offset, bool wide);
  void AddTypedString(const AnsiString& text, Integer itemNo, Integer offset);
  void PushStep(std::unique_ptr<TUndoInfos> step);
  void DropEmptyStep();
  void UndoLastStep(TDocValue& value);
  void RedoLastStep(TDocValue& value);

 private:
  bool LastIsTypingStep() const;
  void RemoveEmptyLast();
  // After the newest step was replayed: frees it when the replay used it up (IsStepExhausted);
  // otherwise a typing step, which gives back one character per replay, moves its caret one
  // back, and a step of characters given back moves its caret one on.
  void TrimLast();
};

// Replays the records of a step backwards into the value, with the re-layout it needs.
void ReplayUndoStep(TUndoInfos& step, TDocValue& value, bool reformat);
bool IsStepExhausted(const TUndoInfos& step);

// Intermediate record classes --------------------------------------------------------------------

class TNDocItemInfo : public TUndoClass {
 public:
  using TUndoClass::TUndoClass;
  Integer ItemNo = -1;
  Integer ItemNo2 = -1;
  void GetAffectedRange(Integer& first, Integer& last, TDocValue&) override;
};

class TNString : public TNDocItemInfo {
 public:
  using TNDocItemInfo::TNDocItemInfo;
  AnsiString Text;
};

class TNSStringRecord : public TNString {
 public:
  using TNString::TNString;
  Integer Offset = 0;
};

// Disposes of an item held by a record as a removed item.
void DisposeHeldItem(TDocValue* value, TCusDocElement* item);

class TFalseDocItem : public TNString {
 public:
  using TNString::TNString;
  ~TFalseDocItem() override;
  TCusDocElement* Item = nullptr;  // owned while held
};

class TNCharsDocItems : public TUndoClass {
 public:
  using TUndoClass::TUndoClass;
  ~TNCharsDocItems() override;
  std::vector<std::pair<AnsiString, TCusDocElement*>> Items;  // owned while held
};

class TNDocItemBeginEnd : public TNCharsDocItems {
 public:
  using TNCharsDocItems::TNCharsDocItems;
  Integer FirstItem = 0;
  Integer LastItem = -1;
  void GetAffectedRange(Integer& first, Integer& last, TDocValue&) override;
};

class TNListRecord : public TUndoClass {
 public:
  using TUndoClass::TUndoClass;
  TkxIntList Values;
};

// A property change of an item or of an object inside it (a table cell).
class TUpModifyNode : public TNDocItemInfo {
 public:
  TUpModifyNode() : TNDocItemInfo(15) {}
  Integer ParaMinWidth = 0;
  Byte CheckMinWidth = 0;
  Byte LayoutChange = 0;
  TPersistent* Target = nullptr;
  bool NeedsFullFormatBefore(TDocValue& value) override;
  bool NeedsFullFormatAfter(TDocValue& value) override;
  bool AffectsLayout() const override { return LayoutChange != 0; }
  virtual void CopyToInverse(TUpModifyNode* /*inverse*/) {}
};

// A nested stack of steps that belongs to one item (a table cell editor's).
class TMixN : public TUndoClass {
 public:
  TMixN();
  ~TMixN() override;
  Integer ItemNo = -1;
  bool RedoSide = false;
  std::unique_ptr<TUndoInfor> Nested;
  bool AffectsLayout() const override { return false; }
  void GetAffectedRange(Integer& first, Integer& last, TDocValue&) override {
    first = last = ItemNo;
  }
  void Apply(TDocValue& value) override;
};

// Record kinds -------------------------------------------------------------------------------------

class TkxUndoRInfo : public TNDocItemInfo {
 public:
  TkxUndoRInfo() : TNDocItemInfo(0) {}
  bool RootReformat = false;
  bool NeedsRootReformat() const override { return RootReformat; }
  void Apply(TDocValue& value) override;
};

class TkxUndoDeleteEle : public TFalseDocItem {
 public:
  TkxUndoDeleteEle() : TFalseDocItem(1) {}
  bool NeedFull = false;
  void Apply(TDocValue& value) override;
  Integer GetItemCountDelta() const override { return 1; }
  bool NeedsFullFormatAfter(TDocValue& value) override;
};

class TkxUndoLostEles : public TNDocItemBeginEnd {
 public:
  TkxUndoLostEles() : TNDocItemBeginEnd(2) {}
  Integer LastRestored = -1;
  bool NeedFull = false;
  Integer HeldCount = 0;
  void Apply(TDocValue& value) override;
  Integer GetItemCountDelta() const override { return HeldCount; }
  bool NeedsFullFormatAfter(TDocValue& value) override;
};

// The width test of the records that keep their paragraph's minimum width.
class TWidthTestRecord : public TNSStringRecord {
 public:
  using TNSStringRecord::TNSStringRecord;
  Integer ParaMinWidth = 0;
  bool NeedsFullFormatAfter(TDocValue& value) override;
 protected:
  void KeepWidth(TDocValue& value);
};

class TkxUndoLostPartChar : public TWidthTestRecord {
 public:
  TkxUndoLostPartChar() : TWidthTestRecord(3) {}
  void Apply(TDocValue& value) override;
};

class TkxUndoNewEle : public TNDocItemInfo {
 public:
  TkxUndoNewEle() : TNDocItemInfo(4) {}
  bool NeedFull = false;
  void Apply(TDocValue& value) override;
  Integer GetItemCountDelta() const override { return -1; }
  bool NeedsFullFormatBefore(TDocValue& value) override;
  bool NeedsFullFormatAfter(TDocValue&) override { return NeedFull; }
};

class TkxUndoEles : public TNDocItemInfo {
 public:
  TkxUndoEles() : TNDocItemInfo(5) {}
  bool NeedFull = false;
  Integer Count = 0;
  void Apply(TDocValue& value) override;
  Integer GetItemCountDelta() const override { return -Count; }
  bool NeedsFullFormatBefore(TDocValue& value) override;
  bool NeedsFullFormatAfter(TDocValue&) override { return NeedFull; }
};

class TkxUndoPartText : public TWidthTestRecord {
 public:
  TkxUndoPartText() : TWidthTestRecord(6) {}
  Integer Count = 0;
  void Apply(TDocValue& value) override;
 protected:
  explicit TkxUndoPartText(Byte kind) : TWidthTestRecord(kind) {}
};

class TkxUndoInsertTop : public TNDocItemInfo {
 public:
  TkxUndoInsertTop() : TNDocItemInfo(7) {}
  bool NeedFull = false;
  bool OldContinues = false;
  Integer ParaNo = -1;
  void Apply(TDocValue& value) override;
  bool NeedsFullFormatAfter(TDocValue&) override { return NeedFull; }
};

class TkxUndoBY : public TNDocItemInfo {
 public:
  TkxUndoBY() : TNDocItemInfo(8) {}
  bool OldLineBreak = false;
  void Apply(TDocValue& value) override;
};

class TNSegmentsReco : public TNListRecord {
 public:
  TNSegmentsReco() : TNListRecord(9) {}
  bool NeedFull = false;
  Integer FirstItem = 0;
  void Apply(TDocValue& value) override;
  void GetAffectedRange(Integer& first, Integer& last, TDocValue&) override {
    first = FirstItem;
    last = FirstItem + Values.Count();
  }
  bool NeedsFullFormatAfter(TDocValue&) override { return NeedFull; }
};

class TkxUndoSeg : public TNDocItemInfo {
 public:
  TkxUndoSeg() : TNDocItemInfo(9) {}
  bool NeedFull = false;
  Integer ParaNo = 0;
  Integer Count = 0;
  void Apply(TDocValue& value) override;
  void GetAffectedRange(Integer& first, Integer& last, TDocValue&) override {
    first = ItemNo;
    last = ItemNo + Count;
  }
  bool NeedsFullFormatAfter(TDocValue&) override { return NeedFull; }
};

class TkxUndoSegEx : public TNDocItemInfo {
 public:
  TkxUndoSegEx() : TNDocItemInfo(10) {}
  bool OldPageBreak = false;
  void Apply(TDocValue& value) override;
};

// Typing: Offset is where the typed run starts, Count how many characters it holds.
class TkxUndoText : public TkxUndoPartText {
 public:
  TkxUndoText() : TkxUndoPartText(11) {}
  bool Wide = false;
  void Apply(TDocValue& value) override;
};

// Characters taken away by undoing typing: Offset is the end position, Text the characters,
// the newest last.
class TYKeyingMsg : public TWidthTestRecord {
 public:
  TYKeyingMsg() : TWidthTestRecord(11) {}
  bool Wide = false;
  void Apply(TDocValue& value) override;
  Integer CharCount() const { return Integer(Wide ? Text.size() / 2 : Text.size()); }
};

class TkxUndoEleEx : public TNDocItemInfo {
 public:
  TkxUndoEleEx() : TNDocItemInfo(12) {}
  TkxTag OldTag;
  void Apply(TDocValue& value) override;
  bool AffectsLayout() const override { return false; }
};

class TkxUndoFormatIndex : public TWidthTestRecord {
 public:
  TkxUndoFormatIndex() : TWidthTestRecord(13) {}
  Integer OldStyle = 0;
  void Apply(TDocValue& value) override;
};

class TkxUndoRelatedFormat : public TkxUndoFormatIndex {
 public:
  void Apply(TDocValue& value) override;
};

class TkxUndoAddBY2 : public TNDocItemInfo {
 public:
  TkxUndoAddBY2() : TNDocItemInfo(14) {}
  void Apply(TDocValue& value) override;
};

class TkxUndoLostExam : public TNDocItemInfo {
 public:
  TkxUndoLostExam() : TNDocItemInfo(14) {}
  ~TkxUndoLostExam() override;
  TkxExamFlag* Checkpoint = nullptr;  // owned while held
  bool StringTags = false;
  void Apply(TDocValue& value) override;
};

class TKxUndoUpdateEle : public TFalseDocItem {
 public:
  TKxUndoUpdateEle() : TFalseDocItem(15) {}
  void Apply(TDocValue& value) override;
  bool NeedsFullFormatBefore(TDocValue& value) override;
};

class TkxUndoXYMessage : public TWidthTestRecord {
 public:
  TkxUndoXYMessage() : TWidthTestRecord(15) {}
  Integer OldWidth = 0, OldHeight = 0;
  void Apply(TDocValue& value) override;
};

class TkxUndoZeroEx : public TWidthTestRecord {
 public:
  TkxUndoZeroEx() : TWidthTestRecord(15) {}
  Integer OldValue = 0;
  Integer PropKey = 0;
  void Apply(TDocValue& value) override;
};

class TkxUndoUpdateEleEx2 : public TUpModifyNode {
 public:
  TkxUndoUpdateEleEx2() {
    CheckMinWidth = 1;
    LayoutChange = 1;
  }
  bool IsBegin = false;
  void Apply(TDocValue& value) override;
};

// The class of a property record: its inverse is made with the same class.
using TUpModifyNodeClass = std::unique_ptr<TUpModifyNode> (*)();

class TkxUndoBYINT : public TUpModifyNode {
 public:
  static std::unique_ptr<TUpModifyNode> Make() { return std::make_unique<TkxUndoBYINT>(); }
  virtual TUpModifyNodeClass GetRecordClass() const { return &Make; }
  std::string PropName;
  Int64 OldValue = 0;
  void Apply(TDocValue& value) override;
};

class TkxUndoChangeEleZero : public TUpModifyNode {
 public:
  static std::unique_ptr<TUpModifyNode> Make() { return std::make_unique<TkxUndoChangeEleZero>(); }
  virtual TUpModifyNodeClass GetRecordClass() const { return &Make; }
  std::vector<std::pair<std::string, Int64>> Pairs;  // (property name, old value)
  void Apply(TDocValue& value) override;
};

// An item's hint before a change (a link target).
class TkxUndoItemHint : public TNDocItemInfo {
 public:
  TkxUndoItemHint() : TNDocItemInfo(12) {}
  AnsiString OldHint;
  void Apply(TDocValue& value) override;
  bool AffectsLayout() const override { return false; }
};

class TNChangeChars : public TWidthTestRecord {
 public:
  TNChangeChars() : TWidthTestRecord(16) {}
  void Apply(TDocValue& value) override;
};

}  // namespace kx
