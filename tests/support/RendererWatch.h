// Every test binary fails a test in which a web page's renderer process ends
// (the program logs it under "kvorn.renderer"). A test that ends a renderer on
// purpose sets this while it does.
#pragma once

extern bool kvRendererEndExpected;
