// A plug-in the library tests load by bare name from the installation
// directory.
extern "C" int platform_test_plugin_answer(int x) { return x * 2 + 1; }
