/*
 * Describes the fixture classes to the streaming system and gives the tests their input bytes.
 * Each StaticClass builds its class record on the first call and returns the same pointer from
 * then on; the record lists the published properties with the members that hold them. State that
 * is not published, the number list and the blob of TFixtureRoot, goes through DefineProperties
 * instead, and owned components are handed out by GetChildren. Tests that create classes by name
 * must call RegisterFixtureClasses first, while ReadFixture only loads a file into a string.
 */
#include "FixtureClasses.h"

#include <fstream>
#include <sstream>

namespace kx::test {

namespace {
// The position of a name is the ordinal of its TFixtureKind value, so this list and the enum must
// keep the same order: fkSecond is 2 and stands third.
const std::vector<std::string> kKinds = {"fkNone", "fkFirst", "fkSecond", "fkThird"};
// The position of a name is the bit number in the Byte that holds the set. foStrike is 8, which is
// bit 3, so it must be the fourth name.
const std::vector<std::string> kOptions = {"foBold", "foItalic", "foUnder", "foStrike", "foWide"};
}  // namespace

TClass TFixturePart::StaticClass() {
  // A function-local static is initialized once, even with concurrent first calls, and keeps its
  // address. Class records can therefore be compared by pointer, as the GetClass test does.
  static const TClassInfo info = [] {
    TClassBuilder<TFixturePart> b("TFixturePart", TPersistent::StaticClass());
    // The trailing 1 repeats the initial value of Width in the header; change the two together.
    b.Int("Width", &TFixturePart::Width, &TFixturePart::Width, 1);
    b.Set("Style", kOptions, &TFixturePart::Style, &TFixturePart::Style);
    b.Str("Caption", &TFixturePart::Caption, &TFixturePart::Caption);
    return b.Build();
  }();
  return &info;
}

TClass TFixtureItem::StaticClass() {
  static const TClassInfo info = [] {
    TClassBuilder<TFixtureItem> b("TFixtureItem", TCollectionItem::StaticClass());
    b.Str("Caption", &TFixtureItem::Caption, &TFixtureItem::Caption);
    b.Int("Value", &TFixtureItem::Value, &TFixtureItem::Value, 0);
    // The kind describes the property, not the member: Weight is held in a Double but is published
    // as Extended.
    b.Float(TPropKind::Extended, "Weight", &TFixtureItem::Weight, &TFixtureItem::Weight);
    b.Enum("Kind", kKinds, &TFixtureItem::Kind, &TFixtureItem::Kind, 0);
    return b.Build();
  }();
  return &info;
}

// Copies the four published values when dest is a TFixtureItem. Anything else, including null, for
// which the cast also gives null, is left to the base class. A new property has to be added here
// as well, or Assign would lose it.
void TFixtureItem::AssignTo(TPersistent* dest) const {
  if (auto* d = dynamic_cast<TFixtureItem*>(dest)) {
    d->Caption = Caption;
    d->Value = Value;
    d->Weight = Weight;
    d->Kind = Kind;
    return;
  }
  TCollectionItem::AssignTo(dest);
}

TClass TFixtureChild::StaticClass() {
  static const TClassInfo info = [] {
    TClassBuilder<TFixtureChild> b("TFixtureChild", TComponent::StaticClass());
    b.ComponentRef<TComponent>("Peer", &TFixtureChild::Peer, &TFixtureChild::Peer);
    b.Int("Level", &TFixtureChild::Level, &TFixtureChild::Level);
    return b.Build();
  }();
  return &info;
}

TFixtureRoot::TFixtureRoot(TComponent* owner) : TComponent(owner) {
  // The collection must know its item class, because a collection stream holds no class name for
  // its items; new ones are made from this record.
  Items = std::make_unique<TOwnedCollection>(this, TFixtureItem::StaticClass());
}

TClass TFixtureRoot::StaticClass() {
  static const TClassInfo info = [] {
    using R = TFixtureRoot;
    TClassBuilder<R> b("TFixtureRoot", TComponent::StaticClass());
    b.Int("Count", &R::Count, &R::Count);
    b.Int("Zero", &R::Zero, &R::Zero, 0);
    b.Int64Prop("Big", &R::Big, &R::Big);
    b.Int64Prop("Small64", &R::Small64, &R::Small64);
    b.Str("Caption", &R::Caption, &R::Caption);
    b.Str("LongText", &R::LongText, &R::LongText);
    b.Enum("Kind", kKinds, &R::Kind, &R::Kind, 0);
    b.Set("Options", kOptions, &R::Options, &R::Options);
    // No default is given, unlike for Kind or Zero. The converted fixture shows the line
    // "EmptyOptions = []", so an empty set is still present in the stream.
    b.Set("EmptyOptions", kOptions, &R::EmptyOptions, &R::EmptyOptions);
    b.Bool("Visible", &R::Visible, &R::Visible, true);
    b.Bool("Enabled", &R::Enabled, &R::Enabled);
    b.Float(TPropKind::Extended, "Ratio", &R::Ratio, &R::Ratio);
    b.Float(TPropKind::Double, "Half", &R::Half, &R::Half);
    b.Char("Letter", &R::Letter, &R::Letter);
    // Part and Items are published by getter alone. The component keeps ownership, and both
    // objects must exist before a stream is read into it.
    b.Object("Part", &R::GetPart);
    b.Object("Items", &R::GetItems);
    return b.Build();
  }();
  return &info;
}

// Adds the two values that have no published property. The names "Numbers" and "Blob" are what the
// stream carries, so renaming them breaks the fixtures.
void TFixtureRoot::DefineProperties(TFiler& filer) {
  TComponent::DefineProperties(filer);
  filer.DefineProperty(
      "Numbers",
      [this](TReader& r) {
        r.ReadListBegin();
        // Reads exactly as many integers as the array holds, so the list in the stream must have
        // three; the fixture has -1, 128 and -40000.
        for (Integer& n : Numbers) n = r.ReadInteger();
        r.ReadListEnd();
      },
      [this](TWriter& w) {
        w.WriteListBegin();
        for (Integer n : Numbers) w.WriteInteger(n);
        w.WriteListEnd();
      },
      true);
  filer.DefineBinaryProperty(
      "Blob",
      [this](TStream& s) {
        // The size comes from the stream that is passed in, so the old content is replaced as a
        // whole and an empty stream leaves an empty Blob.
        Blob.assign(size_t(s.GetSize()), '\0');
        if (!Blob.empty()) s.ReadBuffer(Blob.data(), Integer(Blob.size()));
      },
      [this](TStream& s) {
        if (!Blob.empty()) s.WriteBuffer(Blob.data(), Integer(Blob.size()));
      },
      !Blob.empty());
}

// Passes on the owned components in index order, which becomes their order in the stream. The
// second parameter is not used.
void TFixtureRoot::GetChildren(const TGetChildProc& proc, TComponent*) {
  for (Integer i = 0; i < ComponentCount(); ++i) proc(Components(i));
}

TAllKinds::TAllKinds(TComponent* owner) : TComponent(owner) {
  Items = std::make_unique<TOwnedCollection>(this, TFixtureItem::StaticClass());
}

TClass TAllKinds::StaticClass() {
  static const TClassInfo info = [] {
    using A = TAllKinds;
    TClassBuilder<A> b("TAllKinds", TComponent::StaticClass());
    b.Int("Int", &A::Int, &A::Int, 0);
    b.Enum("Kind", kKinds, &A::Kind, &A::Kind, 0);
    b.Set("Options", kOptions, &A::Options, &A::Options, 0);
    b.Char("Letter", &A::Letter, &A::Letter, 'a');
    b.Bool("Flag", &A::Flag, &A::Flag, false);
    b.Int64Prop("Huge", &A::Huge, &A::Huge, 0);
    b.Float(TPropKind::Double, "Dbl", &A::Dbl, &A::Dbl);
    b.Float(TPropKind::Extended, "Ext", &A::Ext, &A::Ext);
    b.Float(TPropKind::Single, "Sgl", &A::Sgl, &A::Sgl);
    // Money is an integer count of ten-thousandths, so -123456 stands for -12.3456.
    b.Currency("Money", &A::Money, &A::Money);
    b.Float(TPropKind::DateTime, "When", &A::When, &A::When);
    b.Str("Text", &A::Text, &A::Text);
    b.WStr("Wide", &A::Wide, &A::Wide);
    // An Ident property holds an integer that the map can turn into a name: the color -16777201 is
    // printed as clBtnFace.
    b.Ident("Color", ColorIdentMap(), &A::Color, &A::Color, 0);
    b.Ident("Charset", CharsetIdentMap(), &A::Charset, &A::Charset, 1);
    b.Ident("Cursor", CursorIdentMap(), &A::Cursor, &A::Cursor, 0);
    b.ComponentRef<TComponent>("Ref", &A::Ref, &A::Ref);
    b.Object("Part", &A::GetPart);
    b.Object("Items", &A::GetItems);
    return b.Build();
  }();
  return &info;
}

void TAllKinds::GetChildren(const TGetChildProc& proc, TComponent*) {
  for (Integer i = 0; i < ComponentCount(); ++i) proc(Components(i));
}

void RegisterFixtureClasses() {
  // TFixturePart is not in the list because its owners create it as a member. TFixtureItem is,
  // though it is no component; a test needs a class that is registered and still refused as a
  // stream's root.
  RegisterClasses({TFixtureRoot::StaticClass(), TFixtureChild::StaticClass(), TFixtureItem::StaticClass(),
                   TAllKinds::StaticClass()});
}

std::string ReadFixture(const std::string& name) {
  // Binary mode keeps the bytes unchanged on platforms that translate line ends.
  std::ifstream f(std::string(KX_TEST_DATA) + "/classes/" + name, std::ios::binary);
  std::ostringstream s;
  // If the file cannot be opened nothing is inserted and the result is "", so a caller has to
  // check for empty input itself.
  s << f.rdbuf();
  return s.str();
}

}  // namespace kx::test
