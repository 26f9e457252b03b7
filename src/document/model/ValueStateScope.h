#pragma once
#include "document/model/CustomValue.h"

namespace kx {

// Sets state bits of a value for the length of a scope and clears them when it ends, also when
// an exception leaves it: the re-entrancy and in-progress marks of the value's routines.
class TValueStateScope {
 public:
  TValueStateScope(TkxCustomValue& value, Cardinal bits) : state_(value.State), bits_(bits) { state_ |= bits; }
  ~TValueStateScope() { state_ &= ~bits_; }
  TValueStateScope(const TValueStateScope&) = delete;
  TValueStateScope& operator=(const TValueStateScope&) = delete;

 private:
  Cardinal& state_;
  Cardinal bits_;
};

}  // namespace kx
