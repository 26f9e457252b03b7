#pragma once
// The regional settings the formatting tests run under.
#include "platform/rtl/SysUtils.h"

namespace kx::test {

inline const TRegionalSettings kChinese = TRegionalSettings::Chinese();
inline const TRegionalSettings kGerman = TRegionalSettings::German();

}  // namespace kx::test
