#pragma once
// The settings store that stands in for the registry. Keys are addressed by "\"-separated paths
// under a root key (HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE); key and value names compare ignoring
// ASCII case; values are strings or integers and keep the order in which they were first
// written.
//
// Everything lives in one UTF-8 file, by default $XDG_CONFIG_HOME (or ~/.config)
// /contract-templates/registry.ini; the environment variable KX_SETTINGS_FILE or
// TRegistry::SetStorePath (tests) name another. Both roots share the file. Its form:
//
//   [HKEY_CURRENT_USER\Sitora\填充库]
//   name=sz:text
//   count=dword:5
//
// where "\", "=", line breaks and a leading "[" in names, and "\" and line breaks in data, are
// escaped with "\". Every operation reads the file afresh (and parses it again only when its
// bytes differ from those parsed last); every change rewrites it atomically, so several TRegistry
// objects (and processes) see each other's changes. A file that exists but cannot be read is
// never written over: changes then raise ERegistryException.
//
// Missing data: ReadString of a missing value gives ""; ReadInteger and ReadBool of a missing
// value raise ERegistryException "Failed to get data for '%s'"; reading a value of the other
// kind raises ERegistryException "Invalid data type for '%s'". While no key is open, values are
// those of the root key itself.
#include <cstdint>
#include <string>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Types.h"

namespace kx {

using HKEY = uint32_t;
constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
constexpr HKEY HKEY_USERS = 0x80000003u;

KX_DECLARE_EXCEPTION(ERegistryException, Exception)

class TRegistry : public TObject {
 public:
  TRegistry() = default;
  ~TRegistry() override = default;

  HKEY GetRootKey() const { return rootKey_; }
  // Changing the root closes the open key.
  void SetRootKey(HKEY root);
  // The open key's path below the root, without a leading "\" ("" while none is open).
  const std::string& GetCurrentPath() const { return currentPath_; }

  // Opens Key: absolute when it starts with "\", else below the open key. With CanCreate the
  // key and its missing parents are made. False when the key does not exist (and may not be
  // made); the open key is then unchanged.
  bool OpenKey(const std::string& key, bool canCreate);
  void CloseKey();
  bool KeyExists(const std::string& key) const;
  // The names of the open key's subkeys in the order they were made.
  void GetKeyNames(TStrings& strings) const;
  // Removes Key and everything below it; false when it does not exist.
  bool DeleteKey(const std::string& key);

  bool ValueExists(const std::string& name) const;
  // The open key's value names in the order they were first written.
  void GetValueNames(TStrings& strings) const;
  bool DeleteValue(const std::string& name);

  std::string ReadString(const std::string& name) const;
  Integer ReadInteger(const std::string& name) const;
  bool ReadBool(const std::string& name) const;
  // Raise ERegistryException "Failed to set data for '%s'" when the store cannot be written.
  void WriteString(const std::string& name, const std::string& value);
  void WriteInteger(const std::string& name, Integer value);
  void WriteBool(const std::string& name, bool value);

  // The file the store is kept in; an empty path goes back to the default (or KX_SETTINGS_FILE).
  static void SetStorePath(const std::string& path);
  static std::string StorePath();

 private:
  std::string KeyPath(const std::string& key) const;  // full path (root name included) or ""
  // The open key's full path (the root's name while none is open), kept as keys open and close.
  const std::string& CurrentFullPath() const { return fullPath_; }
  void WriteValue(const std::string& name, bool isInteger, const std::string& data);

  HKEY rootKey_ = HKEY_CURRENT_USER;
  std::string currentPath_;
  std::string fullPath_ = "HKEY_CURRENT_USER";
  bool open_ = false;
};

}  // namespace kx
