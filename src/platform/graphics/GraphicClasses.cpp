/*
 * Keeps one table that pairs a class name with a function making an empty graphic of that class,
 * so that a name read from data can become an object. The functions that read or change the table
 * take the same mutex first. A name that is not listed gives a null result, not an error, so
 * callers have to test for it.
 */
#include "platform/graphics/GraphicClasses.h"

#include <mutex>
#include <string>
#include <vector>

#include "platform/graphics/Metafile.h"
#include "platform/graphics/Pictures.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

namespace {
struct TGraphicClassEntry {
  std::string Name;
  TGraphicClass Factory;
};
// Built on first use, so a registration made during static initialisation finds it ready. Callers
// hold RegistryLock() for as long as they touch the vector.
std::vector<TGraphicClassEntry>& Registry() {
  static std::vector<TGraphicClassEntry> registry;
  return registry;
}
std::mutex& RegistryLock() {
  static std::mutex lock;
  return lock;
}
}  // namespace

void RegisterGraphicClass(std::string_view name, TGraphicClass factory) {
  std::lock_guard<std::mutex> guard(RegistryLock());
  for (auto& e : Registry())
    if (SameText(e.Name, name)) {
      e.Factory = factory;
      return;
    }
  Registry().push_back({std::string(name), factory});
}

void UnRegisterGraphicClass(std::string_view name) {
  std::lock_guard<std::mutex> guard(RegistryLock());
  auto& r = Registry();
  for (size_t i = 0; i < r.size(); ++i)
    if (SameText(r[i].Name, name)) {
      r.erase(r.begin() + std::ptrdiff_t(i));
      return;
    }
}

TGraphicClass GetGraphicClass(std::string_view name) {
  std::lock_guard<std::mutex> guard(RegistryLock());
  for (const auto& e : Registry())
    if (SameText(e.Name, name)) return e.Factory;
  return nullptr;
}

std::unique_ptr<TGraphic> CreateGraphicByName(std::string_view name) {
  TGraphicClass factory = GetGraphicClass(name);
  // GetGraphicClass has released the lock by now, so a factory may use the registry itself; one
  // thread cannot lock a std::mutex twice.
  return factory ? factory() : nullptr;
}

// Calling this again replaces the factories in place and adds no entries.
void RegisterStandardGraphicClasses() {
  RegisterGraphicClass("TBitmap", []() -> std::unique_ptr<TGraphic> { return std::make_unique<TBitmap>(); });
  RegisterGraphicClass("TIcon", []() -> std::unique_ptr<TGraphic> { return std::make_unique<TIcon>(); });
  RegisterGraphicClass("TMetafile", []() -> std::unique_ptr<TGraphic> { return std::make_unique<TMetafile>(); });
  RegisterGraphicClass("TJPEGImage", []() -> std::unique_ptr<TGraphic> { return std::make_unique<TJPEGImage>(); });
  RegisterGraphicClass("TPNGObject", []() -> std::unique_ptr<TGraphic> { return std::make_unique<TPNGObject>(); });
  RegisterGraphicClass("TGIFImage", []() -> std::unique_ptr<TGraphic> { return std::make_unique<TGIFImage>(); });
  RegisterGraphicClass("TmyGIFImage", []() -> std::unique_ptr<TGraphic> { return std::make_unique<TmyGIFImage>(); });
}

}  // namespace kx
