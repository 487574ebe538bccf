// A plug-in for the loader's tests that lacks the initAgent export.
extern "C" __attribute__((visibility("default"))) int notAnAgent() { return 0; }
