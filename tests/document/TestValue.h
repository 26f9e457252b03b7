#pragma once
// A root document value for tests: it holds the options and the style sheet itself and records
// the item actions it is told about.
#include <string>
#include <vector>

#include "document/model/CustomValue.h"
#include "document/styles/StyleSheet.h"

namespace kx::test {

class TTestValue : public TkxCustomValue {
 public:
  explicit TTestValue(TFormat* sheet = nullptr, Integer options = 0x6EC75)
      : Sheet(sheet), Options(options) {}
  ~TTestValue() override { Destroy(); }

  Word GetStateFlags() override { return StateFlags; }
  void SetStateFlags(Word v) override { StateFlags = v; }
  Integer GetOptions() override { return Options; }
  void SetOptions(Integer v) override { Options = v; }
  TFormat* GetStyle() override { return Sheet; }
  void DoItemAction(Integer action, TCusDocElement* item, AnsiString& text) override {
    if (RecordActions) Actions.push_back({action, item, text});
  }

  struct Action {
    Integer Kind;
    TCusDocElement* Item;
    AnsiString Text;
  };
  TFormat* Sheet;
  Integer Options;
  Word StateFlags = 0x3404;
  // False where nothing reads the actions (a fuzz entry point): each would keep a copy of a text.
  bool RecordActions = true;
  std::vector<Action> Actions;
};

// A whole-line item kind for tests (stands where a rule or a table would).
class TTestWholeLine : public TKxwholeLineEle {
 public:
  TDocItemClass GetItemClass() const override { return DocItemClassOf<TTestWholeLine>("TTestWholeLine"); }
};

// A box item kind with a field of its own, to see AssignItem chains.
class TTestBox : public TSquareEle {
 public:
  Integer Extra = 0;
  TDocItemClass GetItemClass() const override { return DocItemClassOf<TTestBox>("TTestBox"); }
  void AssignItem(const TCusDocElement& source) override {
    if (auto* s = dynamic_cast<const TTestBox*>(&source)) Extra = s->Extra;
    TSquareEle::AssignItem(source);
  }
};

}  // namespace kx::test
