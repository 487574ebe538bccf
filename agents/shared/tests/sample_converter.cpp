// A converter library for the tests, built several times with other
// extensions (CONVERTER_EXTENSIONS) and marks (CONVERTER_MARK): the text it
// writes is the mark, a blank, and the source file's bytes in upper case.
// Built with CONVERTER_BROKEN it lacks ConvertToText and must be ignored.
#include <unistd.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <string>

extern "C" __attribute__((visibility("default"))) const char* ExtensionsSupported() {
    static std::string list = [] {
        std::string text = CONVERTER_EXTENSIONS;  // "," in the build files, where ";" separates list items
        for (char& c : text)
            if (c == ',') c = ';';
        return text;
    }();
    return list.c_str();
}

#ifndef CONVERTER_BROKEN
extern "C" __attribute__((visibility("default"))) int ConvertToText(const char* source, int output) {
    std::ifstream in(source, std::ios::binary);
    if (!in) return 0;
    std::string text = std::string(CONVERTER_MARK) + " ";
    for (auto it = std::istreambuf_iterator<char>(in); it != std::istreambuf_iterator<char>(); ++it)
        text += static_cast<char>(std::toupper(static_cast<unsigned char>(*it)));
    if (text.find("FAIL") != std::string::npos) return 0;  // a conversion that fails
    return write(output, text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 1 : 0;
}
#endif
