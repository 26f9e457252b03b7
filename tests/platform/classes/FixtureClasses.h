/*
 * Declares small streamable classes whose public members the tests set and inspect directly.
 * TFixtureRoot holds a part, a collection and child components, TFixtureChild adds a reference to
 * another component, and TAllKinds covers the property kinds. The initial values here and the
 * defaults given in the StaticClass methods describe the same state and have to agree. Parts and
 * collections belong to their component through unique_ptr, while component references own
 * nothing.
 */
#pragma once
// Test classes that mirror the Pascal classes of tests/data/classes/fpc/MakeFixtures.pas, and a
// class with a property of every kind.
#include <memory>
#include <string>

#include "platform/classes/Classes.h"
#include "platform/classes/Filer.h"

namespace kx::test {

// The values run from 0 without gaps because they index the list of names used for streaming.
enum class TFixtureKind { fkNone, fkFirst, fkSecond, fkThird };
// Each option is one bit, so a set is the sum of its members: foBold with foStrike is 1 + 8 = 9. A
// Byte has room for three more options.
enum TFixtureOption : Byte { foBold = 1, foItalic = 2, foUnder = 4, foStrike = 8, foWide = 16 };

class TFixturePart : public TPersistent {
  KX_CLASS(TFixturePart)
 public:
  Integer Width = 1;
  Byte Style = 0;
  AnsiString Caption;
};

class TFixtureItem : public TCollectionItem {
  KX_CLASS(TFixtureItem)
 public:
  explicit TFixtureItem(TCollection* c) : TCollectionItem(c) {}
  void AssignTo(TPersistent* dest) const override;
  AnsiString Caption;
  Integer Value = 0;
  Double Weight = 0;
  TFixtureKind Kind = TFixtureKind::fkNone;
};

class TFixtureChild : public TComponent {
  KX_CLASS(TFixtureChild)
 public:
  explicit TFixtureChild(TComponent* owner) : TComponent(owner) {}
  // Refers to a component owned elsewhere; Notification resets it when that component goes away.
  TComponent* Peer = nullptr;
  Integer Level = 0;
  // Not published, so it is never streamed; it counts the calls of Loaded on this object.
  Integer LoadedCalls = 0;
  void Loaded() override {
    TComponent::Loaded();
    ++LoadedCalls;
  }
  void Notification(TComponent* c, TOperation op) override {
    TComponent::Notification(c, op);
    // Without this reset Peer would dangle after its target is removed. Other components and other
    // operations leave it alone.
    if (op == opRemove && c == Peer) Peer = nullptr;
  }
};

class TFixtureRoot : public TComponent {
  KX_CLASS(TFixtureRoot)
 public:
  explicit TFixtureRoot(TComponent* owner);
  void DefineProperties(TFiler& filer) override;
  void GetChildren(const TGetChildProc& proc, TComponent* root) override;

  Integer Count = 0;
  Integer Zero = 0;
  Int64 Big = 0;
  Int64 Small64 = 0;
  AnsiString Caption;
  AnsiString LongText;
  TFixtureKind Kind = TFixtureKind::fkNone;
  Byte Options = 0;
  Byte EmptyOptions = 0;
  bool Visible = true;
  bool Enabled = false;
  Double Ratio = 0;
  Double Half = 0;
  char Letter = 0;
  std::unique_ptr<TFixturePart> Part = std::make_unique<TFixturePart>();
  // Null until the constructor body creates it, since the collection needs its owner and the item
  // class.
  std::unique_ptr<TOwnedCollection> Items;
  // Blob and Numbers are absent from the published properties; DefineProperties reads and writes
  // them.
  std::string Blob;
  Integer Numbers[3] = {0, 0, 0};
  TFixturePart* GetPart() const { return Part.get(); }
  TOwnedCollection* GetItems() const { return Items.get(); }
};

// A component with a published property of every kind the stream knows.
class TAllKinds : public TComponent {
  KX_CLASS(TAllKinds)
 public:
  explicit TAllKinds(TComponent* owner);
  void GetChildren(const TGetChildProc& proc, TComponent* root) override;

  Integer Int = 0;
  TFixtureKind Kind = TFixtureKind::fkNone;
  Byte Options = 0;
  // Starts as 'a' rather than 0 to match the default given in StaticClass; the same holds for
  // Charset and its 1.
  char Letter = 'a';
  bool Flag = false;
  Int64 Huge = 0;
  Double Dbl = 0;
  Double Ext = 0;
  Single Sgl = 0;
  Int64 Money = 0;  // currency, scaled by 10000
  TDateTime When = 0;
  AnsiString Text;
  WideString Wide;
  Integer Color = 0;
  Integer Charset = 1;
  Integer Cursor = 0;
  TComponent* Ref = nullptr;
  std::unique_ptr<TFixturePart> Part = std::make_unique<TFixturePart>();
  std::unique_ptr<TOwnedCollection> Items;
  TFixturePart* GetPart() const { return Part.get(); }
  TOwnedCollection* GetItems() const { return Items.get(); }
};

// Registers the classes above (idempotent).
void RegisterFixtureClasses();

// The name is relative to the classes folder of the test data, as in "fpc/component.bin". A file
// that cannot be opened gives "".
std::string ReadFixture(const std::string& name);

}  // namespace kx::test
