// The entry forms' dictionary pages over the main program's dictionary view C.
#pragma once

#include "entry/ui/TermPager.h"

// The factory the program hands to the value-choice window and the
// dictionary multi-choice picker.
TTermPagerFactory MakeDictionTermPager();
