// A language library of the tray for the tests: the tooltips in another
// language, one of them longer than a tooltip may be.
extern "C" __attribute__((visibility("default"))) const char* GetLangString(unsigned id) {
    switch (id) {
        case 1020: return "Vermittler";
        case 1021: return "Vermittler - 1 Verbindung";
        case 1022: return "Vermittler der pers\xf6nlichen Suche im Browser - %d offene Verbindungen zum Rechner";
    }
    return nullptr;
}
