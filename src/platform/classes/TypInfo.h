#pragma once
// Run-time type information of the streamable classes: each class has one TClassInfo holding its
// name, its parent, a factory that makes a fully constructed instance, and its published
// properties in declaration order (inherited ones first). The component stream reader and writer
// walk these tables; undo and the property editors get and set values by property name.
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/classes/Idents.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Types.h"

namespace kx {

class TPersistent;
class TComponent;
class TCollection;
struct TClassInfo;
using TClass = const TClassInfo*;

KX_DECLARE_EXCEPTION(EPropertyError, Exception)

enum class TPropKind {
  Integer,      // 32-bit ordinal, optionally named through an identifier map
  Enumeration,  // ordinal whose values have names (Names[value])
  Set,          // bit set, bit i named Names[i]
  Char,         // one ANSI character
  Boolean,
  Int64,
  Double,       // written as Extended
  Extended,
  Single,
  Currency,     // held as the scaled 64-bit value (value x 10000) through the ordinal accessors
  DateTime,
  AnsiString,   // code page 936 bytes
  WideString,   // UTF-16
  Object,       // a persistent object the instance owns: nested properties, or a collection
  Component,    // a reference to a component, written by name
};

// One published property. The accessors that match the kind are set: ordinal kinds (Integer,
// Enumeration, Set, Char, Boolean, Int64, Currency) use GetOrd/SetOrd; float kinds GetFloat/
// SetFloat; AnsiString GetStr/SetStr; WideString GetWStr/SetWStr; Object and Component GetObj/
// SetObj (SetObj may be empty for an owned object that is read in place).
struct TPropInfo {
  std::string Name;
  TPropKind Kind = TPropKind::Integer;
  std::vector<std::string> Names;    // enumeration values or set elements, by ordinal
  const TIdentMap* Idents = nullptr;  // Integer values written as identifiers when named
  std::optional<Int64> Default;      // declared default of an ordinal, set or enumeration
  std::function<Int64(const TPersistent&)> GetOrd;
  std::function<void(TPersistent&, Int64)> SetOrd;
  std::function<Double(const TPersistent&)> GetFloat;
  std::function<void(TPersistent&, Double)> SetFloat;
  std::function<AnsiString(const TPersistent&)> GetStr;
  std::function<void(TPersistent&, const AnsiString&)> SetStr;
  std::function<WideString(const TPersistent&)> GetWStr;
  std::function<void(TPersistent&, const WideString&)> SetWStr;
  std::function<TPersistent*(const TPersistent&)> GetObj;
  std::function<void(TPersistent&, TPersistent*)> SetObj;
  std::function<bool(const TPersistent&)> Stored;  // empty: always stored
  // A string property whose new objects start non-empty: an empty value is written too (as an
  // empty string), since leaving it out would read back as the starting value.
  bool WriteEmpty = false;
  // An AnsiString property that keeps every letter (WholeText in platform/rtl/CodePage.h): its
  // UTF-8 form is written as a UTF-8 string, and a UTF-8 or UTF-16 string read (one this program
  // wrote, or another writer) is kept whole rather than narrowed to the code page
  // (TWriter::WriteWholeText, TReader::ReadWholeText). StrWhole properties set it too.
  bool WholeText = false;

  bool IsOrdinal() const;
  bool IsFloat() const;
  bool IsStored(const TPersistent& instance) const { return !Stored || Stored(instance); }
};

using TClassFactory = std::function<TPersistent*(TPersistent* owner)>;

struct TClassInfo {
  std::string ClassName;
  TClass Parent = nullptr;
  // Makes a new instance; the owner is the component owner (TComponent), the collection
  // (TCollectionItem) or the owning object. Empty for an abstract class.
  TClassFactory Factory;
  // Published properties, inherited first, in declaration order.
  std::vector<TPropInfo> Props;

  bool InheritsFrom(TClass ancestor) const;
  // Case-insensitive lookup; nullptr when the class has no such property.
  const TPropInfo* FindProp(std::string_view name) const;
  // A new instance through the factory, fully constructed (AfterConstruction has run). Raises
  // EClassNotFound when the class cannot be instantiated.
  TPersistent* Create(TPersistent* owner) const;
};

// The class registry: classes the stream reader may create by name.
// RegisterClass registers the class and its unregistered ancestors; a different class under a
// registered name raises EFilerError "A class named %s already exists".
void RegisterClass(TClass c);
void RegisterClasses(std::initializer_list<TClass> classes);
void UnRegisterClass(TClass c);
// Case-insensitive; FindClass raises EClassNotFound "Class %s not found", GetClass answers nullptr.
TClass FindClass(std::string_view className);
TClass GetClass(std::string_view className);

// Properties by name (case-insensitive). Unknown names raise EPropertyError
// "Property %s does not exist"; the wrong kind raises EPropertyError "Invalid property type: %s".
const TPropInfo* GetPropInfo(TClass c, std::string_view name);
const TPropInfo* GetPropInfo(const TPersistent& instance, std::string_view name);
bool IsPublishedProp(const TPersistent& instance, std::string_view name);
Int64 GetOrdProp(const TPersistent& instance, std::string_view name);
void SetOrdProp(TPersistent& instance, std::string_view name, Int64 value);
Double GetFloatProp(const TPersistent& instance, std::string_view name);
void SetFloatProp(TPersistent& instance, std::string_view name, Double value);
AnsiString GetStrProp(const TPersistent& instance, std::string_view name);
void SetStrProp(TPersistent& instance, std::string_view name, const AnsiString& value);
WideString GetWideStrProp(const TPersistent& instance, std::string_view name);
void SetWideStrProp(TPersistent& instance, std::string_view name, const WideString& value);
TPersistent* GetObjectProp(const TPersistent& instance, std::string_view name);
// An enumeration value's name, and the value of a name (-1 when unknown).
std::string GetEnumName(const TPropInfo& prop, Int64 value);
Int64 GetEnumValue(const TPropInfo& prop, std::string_view name);

namespace typinfo_detail {

template <class T>
Int64 ToOrd(T v) {
  if constexpr (std::is_enum_v<T>)
    return static_cast<Int64>(static_cast<std::underlying_type_t<T>>(v));
  else
    return static_cast<Int64>(v);
}
template <class T>
T FromOrd(Int64 v) {
  if constexpr (std::is_same_v<T, bool>)
    return v != 0;
  else if constexpr (std::is_enum_v<T>)
    return static_cast<T>(static_cast<std::underlying_type_t<T>>(v));
  else
    return static_cast<T>(v);
}

// The value type a setter takes: a member function void (C::*)(T) or a data member T C::*.
template <class S>
struct SetterArg;
template <class K, class R, class A>
struct SetterArg<R (K::*)(A)> {
  using type = std::decay_t<A>;
};
template <class K, class A>
struct SetterArg<A K::*> {
  using type = std::decay_t<A>;
};

template <class C, class S, class V>
void Assign(C& obj, S set, V&& value) {
  if constexpr (std::is_member_function_pointer_v<S>)
    (obj.*set)(std::forward<V>(value));
  else
    obj.*set = std::forward<V>(value);
}

// U, named through T so that a use inside a template of T is looked up when T is known (the owner
// classes are still incomplete where the factory template is defined).
template <class T, class U>
struct Dependent {
  using type = U;
};

}  // namespace typinfo_detail

// Default factory: a class constructible from (TComponent*), (TCollection*), (TPersistent*) or ()
// gets that constructor; an abstract class gets none.
template <class T>
TClassFactory DefaultFactory() {
  if constexpr (std::is_abstract_v<T>) {
    return nullptr;
  } else if constexpr (std::is_constructible_v<T, TComponent*>) {
    return [](TPersistent* owner) -> TPersistent* { return new T(dynamic_cast<typename typinfo_detail::Dependent<T, TComponent>::type*>(owner)); };
  } else if constexpr (std::is_constructible_v<T, TCollection*>) {
    return [](TPersistent* owner) -> TPersistent* { return new T(dynamic_cast<typename typinfo_detail::Dependent<T, TCollection>::type*>(owner)); };
  } else if constexpr (std::is_constructible_v<T, TPersistent*>) {
    return [](TPersistent* owner) -> TPersistent* { return new T(owner); };
  } else if constexpr (std::is_default_constructible_v<T>) {
    return [](TPersistent*) -> TPersistent* { return new T(); };
  } else {
    return nullptr;
  }
}

// Builds the TClassInfo of class C: starts from the parent's properties and adds (or redeclares,
// by name) its own, in declaration order. Getters are member functions or data members of C;
// setters likewise.
template <class C>
class TClassBuilder {
 public:
  TClassBuilder(std::string className, TClass parent) {
    info_.ClassName = std::move(className);
    info_.Parent = parent;
    if (parent) info_.Props = parent->Props;
    info_.Factory = DefaultFactory<C>();
  }

  TClassInfo Build() { return std::move(info_); }
  TClassBuilder& Factory(TClassFactory f) {
    info_.Factory = std::move(f);
    return *this;
  }

  // Adds a property, replacing an inherited one of the same name in place.
  TPropInfo& Add(TPropInfo p) {
    for (auto& q : info_.Props) {
      if (SameName(q.Name, p.Name)) {
        q = std::move(p);
        return q;
      }
    }
    info_.Props.push_back(std::move(p));
    return info_.Props.back();
  }
  // Changes the declared default of an inherited property (nullopt: no default).
  TClassBuilder& Redefault(std::string_view name, std::optional<Int64> def) {
    for (auto& q : info_.Props)
      if (SameName(q.Name, name)) q.Default = def;
    return *this;
  }

  template <class G, class S>
  TPropInfo& Ordinal(TPropKind kind, std::string name, G get, S set, std::optional<Int64> def) {
    using T = typename typinfo_detail::SetterArg<S>::type;
    TPropInfo p;
    p.Name = std::move(name);
    p.Kind = kind;
    p.Default = def;
    p.GetOrd = [get](const TPersistent& o) {
      return typinfo_detail::ToOrd(std::invoke(get, static_cast<const C&>(o)));
    };
    p.SetOrd = [set](TPersistent& o, Int64 v) {
      typinfo_detail::Assign(static_cast<C&>(o), set, typinfo_detail::FromOrd<T>(v));
    };
    return Add(std::move(p));
  }
  template <class G, class S>
  TPropInfo& Int(std::string name, G get, S set, std::optional<Int64> def = std::nullopt) {
    return Ordinal(TPropKind::Integer, std::move(name), get, set, def);
  }
  // An integer written through an identifier map (colours, character sets, cursors).
  template <class G, class S>
  TPropInfo& Ident(std::string name, const TIdentMap& map, G get, S set,
                   std::optional<Int64> def = std::nullopt) {
    TPropInfo& p = Ordinal(TPropKind::Integer, std::move(name), get, set, def);
    p.Idents = &map;
    return p;
  }
  template <class G, class S>
  TPropInfo& Enum(std::string name, std::vector<std::string> names, G get, S set,
                  std::optional<Int64> def = std::nullopt) {
    TPropInfo& p = Ordinal(TPropKind::Enumeration, std::move(name), get, set, def);
    p.Names = std::move(names);
    return p;
  }
  template <class G, class S>
  TPropInfo& Set(std::string name, std::vector<std::string> elements, G get, S set,
                 std::optional<Int64> def = std::nullopt) {
    TPropInfo& p = Ordinal(TPropKind::Set, std::move(name), get, set, def);
    p.Names = std::move(elements);
    return p;
  }
  template <class G, class S>
  TPropInfo& Bool(std::string name, G get, S set, std::optional<bool> def = std::nullopt) {
    std::optional<Int64> d;
    if (def) d = *def ? 1 : 0;
    return Ordinal(TPropKind::Boolean, std::move(name), get, set, d);
  }
  template <class G, class S>
  TPropInfo& Char(std::string name, G get, S set, std::optional<Int64> def = std::nullopt) {
    return Ordinal(TPropKind::Char, std::move(name), get, set, def);
  }
  template <class G, class S>
  TPropInfo& Int64Prop(std::string name, G get, S set, std::optional<Int64> def = std::nullopt) {
    return Ordinal(TPropKind::Int64, std::move(name), get, set, def);
  }
  // Currency through its scaled 64-bit value (value x 10000).
  template <class G, class S>
  TPropInfo& Currency(std::string name, G get, S set) {
    return Ordinal(TPropKind::Currency, std::move(name), get, set, std::nullopt);
  }
  // Double, Extended, Single or DateTime.
  template <class G, class S>
  TPropInfo& Float(TPropKind kind, std::string name, G get, S set) {
    using T = typename typinfo_detail::SetterArg<S>::type;
    TPropInfo p;
    p.Name = std::move(name);
    p.Kind = kind;
    p.GetFloat = [get](const TPersistent& o) {
      return static_cast<Double>(std::invoke(get, static_cast<const C&>(o)));
    };
    p.SetFloat = [set](TPersistent& o, Double v) {
      typinfo_detail::Assign(static_cast<C&>(o), set, static_cast<T>(v));
    };
    return Add(std::move(p));
  }
  template <class G, class S>
  TPropInfo& Str(std::string name, G get, S set) {
    TPropInfo p;
    p.Name = std::move(name);
    p.Kind = TPropKind::AnsiString;
    p.GetStr = [get](const TPersistent& o) { return AnsiString(std::invoke(get, static_cast<const C&>(o))); };
    p.SetStr = [set](TPersistent& o, const AnsiString& v) { typinfo_detail::Assign(static_cast<C&>(o), set, v); };
    return Add(std::move(p));
  }
  // A GBK string property that keeps a whole form beside (platform/classes/WholeText.h), stored as
  // a WholeText property is: written as a UTF-8 String value when GetWhole answers a text GBK
  // lacks letters of, else as its GBK String; such a value read goes to SetWhole, any other, in
  // GBK, to Set.
  template <class G, class S, class GW, class SW>
  TPropInfo& StrWhole(std::string name, G get, S set, GW getWhole, SW setWhole) {
    TPropInfo& p = Str(std::move(name), get, set);
    p.WholeText = true;
    p.GetWStr = [getWhole](const TPersistent& o) { return WideString(std::invoke(getWhole, static_cast<const C&>(o))); };
    p.SetWStr = [setWhole](TPersistent& o, const WideString& v) { typinfo_detail::Assign(static_cast<C&>(o), setWhole, v); };
    return p;
  }
  template <class G, class S>
  TPropInfo& WStr(std::string name, G get, S set) {
    TPropInfo p;
    p.Name = std::move(name);
    p.Kind = TPropKind::WideString;
    p.GetWStr = [get](const TPersistent& o) { return WideString(std::invoke(get, static_cast<const C&>(o))); };
    p.SetWStr = [set](TPersistent& o, const WideString& v) { typinfo_detail::Assign(static_cast<C&>(o), set, v); };
    return Add(std::move(p));
  }
  // An owned persistent object (nested properties, or a collection), read in place.
  template <class G>
  TPropInfo& Object(std::string name, G get) {
    TPropInfo p;
    p.Name = std::move(name);
    p.Kind = TPropKind::Object;
    p.GetObj = [get](const TPersistent& o) -> TPersistent* {
      return std::invoke(get, static_cast<const C&>(o));
    };
    return Add(std::move(p));
  }
  // A reference to a component (not owned), written by name and resolved after reading.
  template <class T, class G, class S>
  TPropInfo& ComponentRef(std::string name, G get, S set) {
    TPropInfo p;
    p.Name = std::move(name);
    p.Kind = TPropKind::Component;
    p.GetObj = [get](const TPersistent& o) -> TPersistent* {
      return std::invoke(get, static_cast<const C&>(o));
    };
    p.SetObj = [set](TPersistent& o, TPersistent* v) {
      typinfo_detail::Assign(static_cast<C&>(o), set, dynamic_cast<T*>(v));
    };
    return Add(std::move(p));
  }

 private:
  static bool SameName(std::string_view a, std::string_view b);
  TClassInfo info_;
};

bool SamePropName(std::string_view a, std::string_view b);

template <class C>
bool TClassBuilder<C>::SameName(std::string_view a, std::string_view b) {
  return SamePropName(a, b);
}

}  // namespace kx
