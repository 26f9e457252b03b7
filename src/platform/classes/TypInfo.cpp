/*
 * Keeps a process-wide table of classes by name and gives access to an object's properties by
 * name. The typed getters and setters share one path: find the property in the object's class,
 * check that its kind fits, then call the function stored in the property record. An unknown
 * property or a wrong kind raises EPropertyError, while the lookup functions answer with null,
 * false, an empty string or -1. A lock guards the class table; property access takes none.
 */
#include "platform/classes/TypInfo.h"

#include <map>
#include <mutex>

#include "platform/classes/Classes.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

namespace {

// The lock must be held for any use of Classes. The map stores class pointers and does not own
// them.
struct Registry {
  std::mutex Lock;
  std::map<std::string, TClass> Classes;  // keyed by the upper-case name
};

Registry& TheRegistry() {
  // Created on first use, so a class can be registered from another file's static initialiser,
  // whatever order those run in.
  static Registry registry;
  return registry;
}

const TPropInfo& NeedProp(const TPersistent& instance, std::string_view name) {
  const TPropInfo* p = instance.ClassType()->FindProp(name);
  if (!p) throw EPropertyError("Property " + std::string(name) + " does not exist");
  return *p;
}

// Also raised by the setters when a property of the right kind has no setter, that is, when it is
// read-only.
[[noreturn]] void WrongKind(const TPropInfo& p) {
  throw EPropertyError("Invalid property type: " + p.Name);
}

}  // namespace

bool SamePropName(std::string_view a, std::string_view b) { return SameText(a, b); }

// These kinds exchange their value as Int64. Currency is among them and not among the floats, so
// GetFloatProp refuses it.
bool TPropInfo::IsOrdinal() const {
  switch (Kind) {
    case TPropKind::Integer:
    case TPropKind::Enumeration:
    case TPropKind::Set:
    case TPropKind::Char:
    case TPropKind::Boolean:
    case TPropKind::Int64:
    case TPropKind::Currency:
      return true;
    default:
      return false;
  }
}

bool TPropInfo::IsFloat() const {
  return Kind == TPropKind::Double || Kind == TPropKind::Extended || Kind == TPropKind::Single ||
         Kind == TPropKind::DateTime;
}

// A class counts as inheriting from itself; a null ancestor gives false.
bool TClassInfo::InheritsFrom(TClass ancestor) const {
  for (TClass c = this; c; c = c->Parent)
    if (c == ancestor) return true;
  return false;
}

// Searches this class's own Props and does not walk to Parent. The pointer returned points into
// Props, so it holds only as long as that container is left unchanged.
const TPropInfo* TClassInfo::FindProp(std::string_view name) const {
  // Most names differ from the one looked for in their length or first letter: those are passed
  // over without the full comparison.
  const char first = name.empty() ? '\0' : char(name[0] | 0x20);
  for (const auto& p : Props) {
    // Setting bit 0x20 folds the case of a letter. It may also make two other characters look
    // alike, which does no harm, as the full comparison decides: "Count" passes this test for
    // "Color" and fails the next.
    if (p.Name.size() != name.size() || (!name.empty() && char(p.Name[0] | 0x20) != first)) continue;
    if (SamePropName(p.Name, name)) return &p;
  }
  return nullptr;
}

TPersistent* TClassInfo::Create(TPersistent* owner) const {
  if (!Factory) throw EClassNotFound("Class " + ClassName + " not found");
  TPersistent* obj = Factory(owner);
  if (!obj) throw EClassNotFound("Class " + ClassName + " not found");
  try {
    // Runs once the factory has returned a complete object. If it throws, the object is deleted
    // here, since the caller never receives it.
    obj->AfterConstruction();
  } catch (...) {
    delete obj;
    throw;
  }
  return obj;
}

void RegisterClass(TClass c) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.Lock);
  // Registers the ancestors too, and stops at the first class already present. A different class
  // under the same name, ignoring case, raises an error; a null class does nothing.
  for (; c; c = c->Parent) {
    auto key = UpperCase(c->ClassName);
    auto it = r.Classes.find(key);
    if (it != r.Classes.end()) {
      if (it->second == c) return;
      throw EFilerError("A class named " + c->ClassName + " already exists");
    }
    r.Classes.emplace(key, c);
  }
}

void RegisterClasses(std::initializer_list<TClass> classes) {
  for (TClass c : classes) RegisterClass(c);
}

void UnRegisterClass(TClass c) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.Lock);
  auto it = r.Classes.find(UpperCase(c->ClassName));
  // Removes the entry only if it belongs to this very class, not to another of the same name.
  // Ancestors stay registered.
  if (it != r.Classes.end() && it->second == c) r.Classes.erase(it);
}

TClass GetClass(std::string_view className) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.Lock);
  auto it = r.Classes.find(UpperCase(className));
  return it == r.Classes.end() ? nullptr : it->second;
}

TClass FindClass(std::string_view className) {
  // Takes no lock itself: GetClass locks the mutex, which is not recursive.
  TClass c = GetClass(className);
  if (!c) throw EClassNotFound("Class " + std::string(className) + " not found");
  return c;
}

// Accepts a null class and then returns null, so the result of GetClass can be passed in
// unchecked.
const TPropInfo* GetPropInfo(TClass c, std::string_view name) { return c ? c->FindProp(name) : nullptr; }
const TPropInfo* GetPropInfo(const TPersistent& instance, std::string_view name) {
  return instance.ClassType()->FindProp(name);
}
bool IsPublishedProp(const TPersistent& instance, std::string_view name) {
  return GetPropInfo(instance, name) != nullptr;
}

Int64 GetOrdProp(const TPersistent& instance, std::string_view name) {
  const TPropInfo& p = NeedProp(instance, name);
  if (!p.IsOrdinal()) WrongKind(p);
  return p.GetOrd(instance);
}
void SetOrdProp(TPersistent& instance, std::string_view name, Int64 value) {
  const TPropInfo& p = NeedProp(instance, name);
  // The missing setter is tested before the call, since calling an empty one would not give a
  // property error.
  if (!p.IsOrdinal() || !p.SetOrd) WrongKind(p);
  p.SetOrd(instance, value);
}
Double GetFloatProp(const TPersistent& instance, std::string_view name) {
  const TPropInfo& p = NeedProp(instance, name);
  if (!p.IsFloat()) WrongKind(p);
  return p.GetFloat(instance);
}
void SetFloatProp(TPersistent& instance, std::string_view name, Double value) {
  const TPropInfo& p = NeedProp(instance, name);
  if (!p.IsFloat() || !p.SetFloat) WrongKind(p);
  p.SetFloat(instance, value);
}
AnsiString GetStrProp(const TPersistent& instance, std::string_view name) {
  const TPropInfo& p = NeedProp(instance, name);
  if (p.Kind != TPropKind::AnsiString) WrongKind(p);
  return p.GetStr(instance);
}
void SetStrProp(TPersistent& instance, std::string_view name, const AnsiString& value) {
  const TPropInfo& p = NeedProp(instance, name);
  if (p.Kind != TPropKind::AnsiString || !p.SetStr) WrongKind(p);
  p.SetStr(instance, value);
}
WideString GetWideStrProp(const TPersistent& instance, std::string_view name) {
  const TPropInfo& p = NeedProp(instance, name);
  if (p.Kind != TPropKind::WideString) WrongKind(p);
  return p.GetWStr(instance);
}
void SetWideStrProp(TPersistent& instance, std::string_view name, const WideString& value) {
  const TPropInfo& p = NeedProp(instance, name);
  if (p.Kind != TPropKind::WideString || !p.SetWStr) WrongKind(p);
  p.SetWStr(instance, value);
}
TPersistent* GetObjectProp(const TPersistent& instance, std::string_view name) {
  const TPropInfo& p = NeedProp(instance, name);
  if (p.Kind != TPropKind::Object && p.Kind != TPropKind::Component) WrongKind(p);
  return p.GetObj(instance);
}

std::string GetEnumName(const TPropInfo& prop, Int64 value) {
  // The ordinal is the index in Names: with two names, 0 and 1 have one, while -1 and 2 give an
  // empty string.
  if (value >= 0 && value < Int64(prop.Names.size())) return prop.Names[size_t(value)];
  return std::string();
}
Int64 GetEnumValue(const TPropInfo& prop, std::string_view name) {
  for (size_t i = 0; i < prop.Names.size(); ++i)
    if (SamePropName(prop.Names[i], name)) return Int64(i);
  return -1;
}

}  // namespace kx
