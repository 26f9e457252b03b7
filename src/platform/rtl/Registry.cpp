#include "platform/rtl/Registry.h"

#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

namespace {

struct Value {
  std::string name;
  bool isInteger = false;
  std::string data;
};

struct Key {
  std::string path;  // "HKEY_CURRENT_USER\a\b"
  std::vector<Value> values;
};

struct Store {
  std::vector<Key> keys;
  bool readable = true;  // false when the file exists but could not be read
};

// Makes each read-modify-write of the file whole, and guards the path override and the kept
// store.
std::mutex& StoreMutex() {
  static std::mutex m;
  return m;
}

std::string& StorePathOverride() {
  static std::string path;
  return path;
}

const char* RootName(HKEY root) {
  switch (root) {
    case HKEY_CLASSES_ROOT: return "HKEY_CLASSES_ROOT";
    case HKEY_LOCAL_MACHINE: return "HKEY_LOCAL_MACHINE";
    case HKEY_USERS: return "HKEY_USERS";
    default: return "HKEY_CURRENT_USER";
  }
}

std::string Escape(std::string_view s, bool isName) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (isName && (c == '=' || (c == '[' && i == 0))) {
      out += '\\';
      out += c;
    } else {
      out += c;
    }
  }
  return out;
}

std::string Unescape(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      char c = s[++i];
      out += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    } else {
      out += s[i];
    }
  }
  return out;
}

Store ParseStore(const std::string& text) {
  Store store;
  // Room for every section at once (a line that starts with "[" may be one).
  size_t sections = text.compare(0, 1, "[") == 0;
  for (size_t at = text.find("\n["); at != std::string::npos; at = text.find("\n[", at + 2)) ++sections;
  for (size_t at = text.find("\r["); at != std::string::npos; at = text.find("\r[", at + 2)) ++sections;
  store.keys.reserve(sections);
  size_t i = 0;
  while (i < text.size()) {
    size_t j = text.find_first_of("\r\n", i);
    if (j == std::string::npos) j = text.size();
    std::string_view line(text.data() + i, j - i);
    i = j + 1;
    if (line.empty()) continue;
    if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
      store.keys.push_back(Key{std::string(line.substr(1, line.size() - 2)), {}});
      continue;
    }
    if (store.keys.empty()) continue;
    // The name ends at the first "=" that is not escaped.
    size_t eq = 0;
    while (eq < line.size() && line[eq] != '=') eq += line[eq] == '\\' ? 2 : 1;
    if (eq >= line.size()) continue;
    std::string_view rest = line.substr(eq + 1);
    Value v;
    v.name = Unescape(line.substr(0, eq));
    if (rest.substr(0, 3) == "sz:") {
      v.data = Unescape(rest.substr(3));
    } else if (rest.substr(0, 6) == "dword:") {
      v.isInteger = true;
      v.data = std::string(rest.substr(6));
    } else {
      continue;
    }
    store.keys.back().values.push_back(std::move(v));
  }
  return store;
}

// The store as the file holds it now. The whole file is read on every call, as another process
// may have changed it in any way (rewritten in place or renamed over, within one tick of the
// file system's clock, to the same size; on a network file system whose attributes are cached):
// nothing short of its bytes tells a change for certain. Only the parse is kept, with the bytes
// it was parsed from, and made again when the bytes read differ. The result is valid while
// StoreMutex is held; a caller that changes it calls ForgetStore first, since it will no longer
// match those bytes (the next call parses what was written).
struct StoreCache {
  std::string bytes;  // what the kept store was parsed from
  std::string read;   // what the file holds now (its room is reused from call to call)
  Store store;
  bool parsed = false;
};

StoreCache& Cache() {
  static StoreCache cache;
  return cache;
}

Store& LoadStore(const std::string& path) {
  StoreCache& c = Cache();
  try {
    ReadFileBytes(path, c.read);
  } catch (const Exception&) {
    // No file is an empty store; a file that is there but does not read is no store at all.
    c.parsed = false;
    c.store = Store{};
    c.store.readable = !FileExists(path);
    return c.store;
  }
  if (!c.parsed || c.read != c.bytes) {
    c.parsed = false;
    c.store = ParseStore(c.read);
    c.bytes.swap(c.read);
    c.parsed = true;
  }
  return c.store;
}

void ForgetStore() { Cache().parsed = false; }

std::string DefaultStorePath() {
  if (const char* env = std::getenv("KX_SETTINGS_FILE"); env && *env) return env;
  std::string base;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::string(home) + "/.config";
  } else {
    base = ".config";
  }
  return IncludeTrailingPathDelimiter(base) + "contract-templates/registry.ini";
}

// The store's file, while StoreMutex is held (no copy of the override on each call).
const std::string& StoreFile() {
  if (!StorePathOverride().empty()) return StorePathOverride();
  static std::string path;
  path = DefaultStorePath();
  return path;
}

void SaveStore(const std::string& path, const Store& store) {
  std::string text;
  for (const auto& k : store.keys) {
    text += "[" + k.path + "]\n";
    for (const auto& v : k.values)
      text += Escape(v.name, true) + (v.isInteger ? "=dword:" : "=sz:") + Escape(v.data, false) +
              "\n";
    text += "\n";
  }
  std::string dir = ExtractFileDir(path);
  if (!dir.empty()) ForceDirectories(dir);
  WriteFileAtomic(path, text);
}

template <class S>
auto FindKey(S& store, std::string_view path) -> decltype(&store.keys.front()) {
  for (auto& k : store.keys)
    if (SameText(k.path, path)) return &k;
  return nullptr;
}

template <class K>
auto FindValue(K* key, std::string_view name) -> decltype(&key->values.front()) {
  if (!key) return nullptr;
  for (auto& v : key->values)
    if (SameText(v.name, name)) return &v;
  return nullptr;
}

// Makes the key and its missing parents (a root gets a section only when it holds values).
void EnsureKey(Store& store, const std::string& path) {
  if (FindKey(store, path)) return;
  size_t sep = path.rfind('\\');
  if (sep != std::string::npos && path.find('\\') < sep) EnsureKey(store, path.substr(0, sep));
  store.keys.push_back(Key{path, {}});
}

// Names gathered under the store's lock become the list's, outside it.
void HandOver(const std::vector<std::string>& names, TStrings& strings) {
  strings.BeginUpdate();
  try {
    strings.Clear();
    for (const auto& name : names) strings.Add(name);
  } catch (...) {
    strings.EndUpdate();
    throw;
  }
  strings.EndUpdate();
}

bool IsPrefixKey(std::string_view path, std::string_view parent) {
  return path.size() > parent.size() && path[parent.size()] == '\\' &&
         SameText(path.substr(0, parent.size()), parent);
}

}  // namespace

void TRegistry::SetStorePath(const std::string& path) {
  std::lock_guard<std::mutex> lock(StoreMutex());
  StorePathOverride() = path;
  // The store kept from the file of before is not needed any more, nor the room of its bytes.
  Cache() = StoreCache{};
}

std::string TRegistry::StorePath() {
  std::lock_guard<std::mutex> lock(StoreMutex());
  return StoreFile();
}

void TRegistry::SetRootKey(HKEY root) {
  rootKey_ = root;
  CloseKey();
}

std::string TRegistry::KeyPath(const std::string& key) const {
  std::string path = !key.empty() && key[0] == '\\' ? std::string(RootName(rootKey_))
                                                    : CurrentFullPath();
  size_t i = 0;
  while (i < key.size()) {
    size_t j = key.find('\\', i);
    if (j == std::string::npos) j = key.size();
    std::string_view part(key.data() + i, j - i);
    for (char c : part)
      if (static_cast<unsigned char>(c) < 0x20) return std::string();  // cannot be stored
    if (!part.empty()) {
      path += '\\';
      path += part;
    }
    i = j + 1;
  }
  return path;
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
  std::string path = KeyPath(key);
  if (path.empty()) return false;
  std::lock_guard<std::mutex> lock(StoreMutex());
  const std::string& file = StoreFile();
  Store& store = LoadStore(file);
  bool isRoot = path.find('\\') == std::string::npos;
  if (!isRoot && !FindKey(store, path)) {
    if (!canCreate || !store.readable) return false;
    ForgetStore();
    EnsureKey(store, path);
    try {
      SaveStore(file, store);
    } catch (const Exception&) {
      return false;
    }
  }
  size_t sep = path.find('\\');
  currentPath_ = sep == std::string::npos ? std::string() : path.substr(sep + 1);
  fullPath_ = std::move(path);
  open_ = true;
  return true;
}

void TRegistry::CloseKey() {
  currentPath_.clear();
  fullPath_ = RootName(rootKey_);
  open_ = false;
}

bool TRegistry::KeyExists(const std::string& key) const {
  std::string path = KeyPath(key);
  if (path.empty()) return false;
  if (path.find('\\') == std::string::npos) return true;
  std::lock_guard<std::mutex> lock(StoreMutex());
  const std::string& file = StoreFile();
  const Store& store = LoadStore(file);
  return FindKey(store, path) != nullptr;
}

void TRegistry::GetKeyNames(TStrings& strings) const {
  const std::string& parent = CurrentFullPath();
  // Gathered under the lock, handed over outside it (the list may tell others of its change).
  std::vector<std::string> names;
  {
    std::lock_guard<std::mutex> lock(StoreMutex());
    for (const auto& k : LoadStore(StoreFile()).keys) {
      if (!IsPrefixKey(k.path, parent)) continue;
      std::string_view rest = std::string_view(k.path).substr(parent.size() + 1);
      if (rest.find('\\') == std::string_view::npos) names.emplace_back(rest);
    }
  }
  HandOver(names, strings);
}

bool TRegistry::DeleteKey(const std::string& key) {
  std::string path = KeyPath(key);
  if (path.empty() || path.find('\\') == std::string::npos) return false;
  std::lock_guard<std::mutex> lock(StoreMutex());
  const std::string& file = StoreFile();
  Store& store = LoadStore(file);
  if (!store.readable || !FindKey(store, path)) return false;
  ForgetStore();
  std::vector<Key> kept;
  for (auto& k : store.keys)
    if (!SameText(k.path, path) && !IsPrefixKey(k.path, path)) kept.push_back(std::move(k));
  store.keys.swap(kept);
  try {
    SaveStore(file, store);
  } catch (const Exception&) {
    return false;
  }
  return true;
}

bool TRegistry::ValueExists(const std::string& name) const {
  std::lock_guard<std::mutex> lock(StoreMutex());
  const std::string& file = StoreFile();
  const Store& store = LoadStore(file);
  return FindValue(FindKey(store, CurrentFullPath()), name) != nullptr;
}

void TRegistry::GetValueNames(TStrings& strings) const {
  std::vector<std::string> names;
  {
    std::lock_guard<std::mutex> lock(StoreMutex());
    if (const Key* k = FindKey(LoadStore(StoreFile()), CurrentFullPath())) {
      names.reserve(k->values.size());
      for (const auto& v : k->values) names.push_back(v.name);
    }
  }
  HandOver(names, strings);
}

bool TRegistry::DeleteValue(const std::string& name) {
  std::lock_guard<std::mutex> lock(StoreMutex());
  const std::string& file = StoreFile();
  Store& store = LoadStore(file);
  Key* k = FindKey(store, CurrentFullPath());
  Value* v = FindValue(k, name);
  if (!v || !store.readable) return false;
  ForgetStore();
  k->values.erase(k->values.begin() + (v - k->values.data()));
  try {
    SaveStore(file, store);
  } catch (const Exception&) {
    return false;
  }
  return true;
}

std::string TRegistry::ReadString(const std::string& name) const {
  std::lock_guard<std::mutex> lock(StoreMutex());
  const std::string& file = StoreFile();
  const Store& store = LoadStore(file);
  const Value* v = FindValue(FindKey(store, CurrentFullPath()), name);
  if (!v) return std::string();
  if (v->isInteger) throw ERegistryException("Invalid data type for '" + name + "'");
  return v->data;
}

Integer TRegistry::ReadInteger(const std::string& name) const {
  std::lock_guard<std::mutex> lock(StoreMutex());
  const std::string& file = StoreFile();
  const Store& store = LoadStore(file);
  const Value* v = FindValue(FindKey(store, CurrentFullPath()), name);
  if (!v) throw ERegistryException("Failed to get data for '" + name + "'");
  if (!v->isInteger) throw ERegistryException("Invalid data type for '" + name + "'");
  // Stored by WriteInteger as a decimal number; anything else was edited by hand.
  Integer n = 0;
  if (!TryStrToInt(v->data, n)) throw ERegistryException("Invalid data type for '" + name + "'");
  return n;
}

bool TRegistry::ReadBool(const std::string& name) const { return ReadInteger(name) != 0; }

void TRegistry::WriteValue(const std::string& name, bool isInteger, const std::string& data) {
  std::lock_guard<std::mutex> lock(StoreMutex());
  const std::string& file = StoreFile();
  Store& store = LoadStore(file);
  if (!store.readable) throw ERegistryException("Failed to set data for '" + name + "'");
  const std::string& path = CurrentFullPath();
  ForgetStore();
  EnsureKey(store, path);  // the key may have been deleted meanwhile
  Key* k = FindKey(store, path);
  if (Value* v = FindValue(k, name)) {
    v->isInteger = isInteger;
    v->data = data;
  } else {
    k->values.push_back(Value{name, isInteger, data});
  }
  try {
    SaveStore(file, store);
  } catch (const Exception&) {
    throw ERegistryException("Failed to set data for '" + name + "'");
  }
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
  WriteValue(name, false, value);
}

void TRegistry::WriteInteger(const std::string& name, Integer value) {
  WriteValue(name, true, IntToStr(value));
}

void TRegistry::WriteBool(const std::string& name, bool value) { WriteInteger(name, value ? 1 : 0); }

}  // namespace kx
