#pragma once
// The root of the class tree: a polymorphic base whose destructor is virtual, so that a list that
// owns the objects it holds (TStringList with OwnsObjects) can free them.
namespace kx {

class TObject {
 public:
  virtual ~TObject() = default;
};

}  // namespace kx
