// A language library of the search window for the tests: it translates the
// product title and the hit line and leaves every other text to the window.
extern "C" __attribute__((visibility("default"))) const char* GetLangString(unsigned id) {
    switch (id) {
        case 121: return "Orvane Personnel 97";
        case 134: return "%d sur %d documents.";
        default: return nullptr;
    }
}
