// A language resource library for tests, built as "ksd_runXX" and
// "ksd_brlinkXX": it translates the runner's text 3 and the bridge's "OR"
// (427), and leaves every other text to the module.
extern "C" const char* GetLangString(unsigned id) {
    switch (id) {
        case 3: return "Nur andere Teile des Produkts starten dieses Programm.";
        case 427: return "AND";
        default: return nullptr;
    }
}
