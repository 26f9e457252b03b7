#pragma once
// The windowing classes derive from the component framework's TComponent.
#include "platform/classes/Classes.h"
