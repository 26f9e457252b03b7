#pragma once
// The document engine's own exception: "Inner Error" for inconsistent internal state.
#include "platform/rtl/Exceptions.h"

namespace kx {

KX_DECLARE_EXCEPTION(EmyRichEditError, Exception)
[[noreturn]] inline void RaiseInnerError() { throw EmyRichEditError("Inner Error"); }

}  // namespace kx
