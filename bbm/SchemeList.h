#pragma once

// The registry as a freshly loaded module builds it: empty, then every scheme in registry order.
void BBSchemesStaticInit();
